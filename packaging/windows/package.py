#!/usr/bin/env python3
"""Packs a built quorvel.exe into the Windows release files, the same bytes every time:

  quorvel-VERSION-win64.zip   a folder quorvel-VERSION/ with quorvel.exe, README.txt,
                              LICENSE.txt and THIRD-PARTY.txt
  quorvel-VERSION-x64.msi     the installer, built by wixl from quorvel.wxs: the same
                              files, but a README.txt of its own, since an installed
                              program is run and removed in other ways

Every time stamp is SOURCE_DATE_EPOCH (from the environment). release.sh calls this after
building the program; the installer tests call it too, for a package of another version.

With QUORVEL_CODESIGN_PKCS12 and QUORVEL_CODESIGN_PASSWORD_FILE in the environment, both
quorvel.exe (before it goes into the zip and the installer) and the installer are signed
with Authenticode (packaging/signing/authenticode.sh); without them, neither is.

Usage: package.py VERSION EXE OUTDIR WORKDIR COMMIT
"""

import ctypes
import hashlib
import os
import shutil
import subprocess
import sys
import time
import uuid
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
AUTHENTICODE = os.path.join(REPO, "packaging", "signing", "authenticode.sh")

# The product and package codes are name-based UUIDs in a namespace of Quorvel's own, so
# the same release always gets the same codes and a different one different codes.
NAMESPACE = uuid.UUID("0D5C7E52-3B8A-4C47-9E0F-6E1B2A7D4F93")

# The zip's members, in this order: (name in the folder, source, text for Windows).
TEXTS = [
    ("README.txt", os.path.join(HERE, "README.txt")),
    ("LICENSE.txt", os.path.join(REPO, "LICENSE")),
    ("THIRD-PARTY.txt", os.path.join(REPO, "THIRD-PARTY.md")),
]
# README.txt's part on running and removing the program: the zip's, the installer's.
RUNNING = {"portable": os.path.join(HERE, "running-portable.txt"),
           "installed": os.path.join(HERE, "running-installed.txt")}
# The folder beside the zip's where the installer's own README.txt is staged.
INSTALLED_TEXTS = "installed"


def windows_text(path, version, running="portable"):
    """A text file as Windows editors expect it: CRLF line ends, the version filled in and,
    in README.txt, the part on running it for the zip or for the installer."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "@RUNNING@" in text:
        with open(RUNNING[running], encoding="utf-8") as f:
            text = text.replace("@RUNNING@\n", f.read())
    text = fit_underlines(text.replace("@VERSION@", version))
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def fit_underlines(text):
    """Each heading's line of = or - as long as the heading, which the version filled
    into it may have made longer or shorter."""
    lines = text.split("\n")
    for i in range(1, len(lines)):
        line, above = lines[i], lines[i - 1]
        if len(line) >= 3 and set(line) in ({"="}, {"-"}) and above.strip():
            lines[i] = line[0] * len(above)
    return "\n".join(lines)


def signing():
    """Whether the environment names the Authenticode certificate (all or nothing)."""
    names = ["QUORVEL_CODESIGN_PKCS12", "QUORVEL_CODESIGN_PASSWORD_FILE"]
    given = [name for name in names if os.environ.get(name)]
    if given and len(given) != len(names):
        sys.exit(f"package.py: {given[0]} is set, but not the other of {' and '.join(names)}")
    return bool(given)


def sign(unsigned, signed):
    subprocess.run([AUTHENTICODE, unsigned, signed], check=True)


def stage(version, exe, folder, epoch):
    """The release folder's files, and the installer's README.txt in a folder beside it,
    every one dated at epoch; returns the release folder's names in order."""
    os.makedirs(folder)
    names = ["quorvel.exe"]
    if signing():
        sign(exe, os.path.join(folder, "quorvel.exe"))
    else:
        shutil.copyfile(exe, os.path.join(folder, "quorvel.exe"))
    for name, source in TEXTS:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(windows_text(source, version))
        names.append(name)
    for name in names:
        os.utime(os.path.join(folder, name), (epoch, epoch))
    installed = os.path.join(os.path.dirname(folder), INSTALLED_TEXTS)
    os.makedirs(installed)
    readme = os.path.join(installed, "README.txt")
    with open(readme, "wb") as f:
        f.write(windows_text(TEXTS[0][1], version, "installed"))
    os.utime(readme, (epoch, epoch))
    return names


def make_zip(path, top, folder, names, epoch):
    # A zip holds local times without a zone and nothing before 1980: UTC, clamped.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    # MS-DOS attributes only (no Unix modes or owners, no extra fields): directory, archive.
    entries = [(top + "/", None, 0x10)] + [(f"{top}/{n}", os.path.join(folder, n), 0x20)
                                            for n in names]
    with zipfile.ZipFile(path + ".new", "w") as archive:
        for name, source, attributes in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0
            info.external_attr = attributes
            if source is None:
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(source, "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
    os.replace(path + ".new", path)


def make_msi(path, version, work, folder, epoch, commit):
    """Builds the installer with wixl, with its clock and package code fixed.

    wixl (msitools 0.101) dates the summary information (created, last saved) with the
    current time and ignores Package/@Id, writing a random package code instead. So it runs
    under libfaketime, stopped at epoch, and msibuild then writes the package code: a UUID
    of the version, the commit and every file packed, so two different packages never share
    one. The cabinet inside dates its files by their modification times, set to epoch."""
    digest = hashlib.sha256()
    installed = os.path.join(work, INSTALLED_TEXTS)
    packed = [os.path.join(folder, n) for n in sorted(os.listdir(folder))]
    packed += [os.path.join(installed, n) for n in sorted(os.listdir(installed))]
    for file in packed:
        with open(file, "rb") as f:
            name = os.path.relpath(file, work)
            digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    product_code = str(uuid.uuid5(NAMESPACE, f"product {version}")).upper()
    package_code = str(uuid.uuid5(NAMESPACE, f"package {version} {commit} {digest.hexdigest()}"))
    package_code = "{" + package_code.upper() + "}"

    # wixl takes only paths relative to the folder it runs in.
    icon = os.path.join(work, "quorvel.ico")
    shutil.copyfile(os.path.join(REPO, "src", "app", "quorvel.ico"), icon)
    os.utime(icon, (epoch, epoch))
    env = dict(os.environ, TZ="UTC", LD_PRELOAD=FAKETIME_LIB, NO_FAKE_STAT="1",
               FAKETIME=time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch)))
    output = os.path.abspath(path + ".new")
    defines = {"Version": version, "ProductCode": product_code, "PackageCode": package_code,
               "Stage": os.path.relpath(folder, work), "InstalledTexts": INSTALLED_TEXTS,
               "Icon": "quorvel.ico"}
    command = ["wixl", "-a", "x64", "-o", output]
    for key, value in defines.items():
        command += ["-D", f"{key}={value}"]
    # wixl only warns about what it does not know (an attribute it ignores, a file it
    # cannot find) and builds an installer all the same: take a warning as the error it is.
    built = subprocess.run(command + [os.path.join(HERE, "quorvel.wxs")], cwd=work, env=env,
                           stderr=subprocess.PIPE, text=True)
    sys.stderr.write(built.stderr)
    if built.returncode != 0 or "WARNING" in built.stderr or "CRITICAL" in built.stderr:
        if os.path.exists(output):
            os.remove(output)
        sys.exit(f"package.py: wixl did not build {path} cleanly")
    subprocess.run(["msibuild", output, "-s", "Quorvel desktop clock", "The Quorvel authors",
                    "x64;1033", package_code], cwd=work, env=env, check=True)
    set_title(output, f"Quorvel {version} installer")
    if signing():
        sign(output, output + ".signed")
        os.replace(output + ".signed", output)
    os.replace(output, path)


def load_libmsi():
    """libmsi by the name its msitools gives it: libmsi.so.0 in msitools 0.101 (Debian 12),
    libmsi-1.0.so.0 in 0.106 (Debian 13), with the same functions."""
    for name in ("libmsi.so.0", "libmsi-1.0.so.0"):
        try:
            return ctypes.CDLL(name)
        except OSError:
            pass
    sys.exit("package.py: no libmsi (libmsi.so.0 or libmsi-1.0.so.0); is msitools "
             "installed? ./scripts/deps.sh package")


def set_title(msi, title):
    """Gives the installer's summary a title of its own. wixl and msibuild both write
    "Installation Database" and take no other; libmsi, the library they are built on,
    sets it."""
    libmsi = load_libmsi()
    gobject = ctypes.CDLL("libgobject-2.0.so.0")
    libmsi.libmsi_database_new.restype = ctypes.c_void_p
    libmsi.libmsi_database_new.argtypes = [ctypes.c_char_p, ctypes.c_uint, ctypes.c_char_p,
                                           ctypes.c_void_p]
    libmsi.libmsi_summary_info_new.restype = ctypes.c_void_p
    libmsi.libmsi_summary_info_new.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
    libmsi.libmsi_summary_info_set_string.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                                      ctypes.c_char_p, ctypes.c_void_p]
    libmsi.libmsi_summary_info_persist.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    libmsi.libmsi_database_commit.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    gobject.g_object_unref.argtypes = [ctypes.c_void_p]
    transact, title_property, updates = 4, 2, 1  # LIBMSI_DB_FLAGS_TRANSACT, _PROPERTY_TITLE
    database = libmsi.libmsi_database_new(msi.encode(), transact, None, None)
    if not database:
        sys.exit(f"package.py: libmsi cannot open {msi}")
    summary = libmsi.libmsi_summary_info_new(database, updates, None)
    done = bool(summary and
                libmsi.libmsi_summary_info_set_string(summary, title_property, title.encode(),
                                                      None) and
                libmsi.libmsi_summary_info_persist(summary, None) and
                libmsi.libmsi_database_commit(database, None))
    if summary:
        gobject.g_object_unref(summary)
    gobject.g_object_unref(database)
    if not done:
        sys.exit(f"package.py: libmsi cannot set the title of {msi}")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    version, exe, outdir, work, commit = sys.argv[1:]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    top = f"quorvel-{version}"
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, top)
    names = stage(version, exe, folder, epoch)
    os.makedirs(outdir, exist_ok=True)
    zip_path = os.path.join(outdir, f"{top}-win64.zip")
    msi_path = os.path.join(outdir, f"{top}-x64.msi")
    make_zip(zip_path, top, folder, names, epoch)
    make_msi(msi_path, version, work, folder, epoch, commit)
    print(zip_path)
    print(msi_path)


if __name__ == "__main__":
    main()
