"""The Windows release files under Wine, in a prefix of their own: the portable zip runs
from the folder it unpacks to, and the installer installs, runs, upgrades to a newer
version and uninstalls, leaving nothing behind.

The packages are made by packaging/windows/package.py from the build's quorvel.exe (the
windows preset's program, the one release.sh packs), once as the project's version and once
as the next one, for the upgrade.

With QUORVEL_PACKAGES_SIGNED=1 the packages are signed with Authenticode, as a signed
release's are, with a throwaway CA and certificate made under the build folder
(tests/packaging/signing_keys.py) and removed afterwards: the signed program must still
run, and the signed installer still install, upgrade and uninstall."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(REPO, "tests", "wine"))
import wine_harness as wine  # noqa: E402
from test_clock import DAY, ClockCase  # noqa: E402
sys.path.insert(0, os.path.dirname(HERE))
import signing_keys  # noqa: E402

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS = r"HKLM\Software\Classes\Installer\Products"
PUBLISHER = "The Quorvel authors"
TEXTS = {"README.txt": None, "LICENSE.txt": "LICENSE", "THIRD-PARTY.txt": "THIRD-PARTY.md"}
INSTALLED = {"quorvel.exe", *TEXTS}
# Wine's own installer is slow to start; these bound one msiexec or reg run.
MSIEXEC_TIMEOUT = 120
REG_TIMEOUT = 60
SIGNED = os.environ.get("QUORVEL_PACKAGES_SIGNED") == "1"
KEYS = []


def built_program():
    return os.environ["QUORVEL_WINDOWS_PROGRAM"]


def project_version():
    header = os.path.join(os.path.dirname(built_program()), "generated", "quorvel_version.h")
    with open(header) as f:
        for line in f:
            if line.startswith("#define QUORVEL_VERSION_TEXT "):
                return line.split('"')[1]
    raise AssertionError(f"no version in {header}")


def packed_program(version):
    """The quorvel.exe that the packages of version hold: signed or not, as they are."""
    return work("stage-" + version, f"quorvel-{version}", "quorvel.exe")


def next_version(version):
    major, minor, patch = (int(part) for part in version.split("."))
    return f"{major}.{minor}.{patch + 1}"


def work(*parts):
    # The harness's build folder, this test's own: the prefix is work("wineprefix").
    return os.path.join(wine.build_dir(), *parts)


def drive_c(*parts):
    return work("wineprefix", "drive_c", *parts)


def crlf(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\n", b"\r\n")


def run_wine(*args, timeout=MSIEXEC_TIMEOUT):
    """Runs a Windows program of the prefix to its end; returns (exit code, output)."""
    # Output to a file, not a pipe: Wine's services inherit it and outlive the program.
    with tempfile.TemporaryFile("w+") as out:
        code = subprocess.run(["timeout", "--kill-after=10", str(timeout), "wine", *args],
                              env=wine.wine_env(), stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, timeout=timeout + 30).returncode
        out.seek(0)
        return code, out.read()


def registry(key):
    """Every key below `key` (in the 64-bit view) with its values, {key: {name: value}}."""
    code, out = run_wine("reg", "query", key, "/s", "/reg:64", timeout=REG_TIMEOUT)
    if code != 0:
        return {}
    keys, current = {}, None
    for line in out.splitlines():
        if line.startswith("HKEY_"):
            current = keys.setdefault(line.strip(), {})
        elif current is not None and line.startswith("    "):
            name, _, rest = line.strip().partition("    ")
            kind, _, value = rest.strip().partition("    ")
            if kind.startswith("REG_"):
                current[name] = value.strip()
    return keys


def entries(key):
    """The keys below `key` that belong to Quorvel, by the name they show."""
    return {k: v for k, v in registry(key).items()
            if v.get("DisplayName", v.get("ProductName")) == "Quorvel"}


def shortcuts():
    """Quorvel.lnk in the Start menu's Programs folders, all users' and each user's."""
    menus = [drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")]
    menus += glob.glob(drive_c("users", "*", "AppData", "Roaming", "Microsoft", "Windows",
                               "Start Menu", "Programs"))
    return [os.path.join(m, "Quorvel.lnk") for m in menus
            if os.path.exists(os.path.join(m, "Quorvel.lnk"))]


def setUpModule():
    """The two versions' packages and a fresh prefix, with nothing installed yet."""
    # Only what this test makes: the folder may hold other things.
    # keys-* are the signing keys of a run that was killed before it could remove them.
    for made in ["wineprefix", "packages", "unpacked"] + glob.glob(work("stage-*")) + \
            glob.glob(work("keys-*")):
        shutil.rmtree(work(made), ignore_errors=True)
    os.makedirs(wine.build_dir(), exist_ok=True)
    env = dict(os.environ, SOURCE_DATE_EPOCH="1765843200")
    for name in ("QUORVEL_CODESIGN_PKCS12", "QUORVEL_CODESIGN_PASSWORD_FILE"):
        env.pop(name, None)
    if SIGNED:
        KEYS.append(signing_keys.Keys(wine.build_dir(), openpgp=False))
        env.update(QUORVEL_CODESIGN_PKCS12=KEYS[0].pkcs12,
                   QUORVEL_CODESIGN_PASSWORD_FILE=KEYS[0].password)
    for version in (project_version(), next_version(project_version())):
        subprocess.run([sys.executable, os.path.join(REPO, "packaging", "windows", "package.py"),
                        version, built_program(), work("packages"), work("stage-" + version),
                        "test"], env=env, check=True, stdout=subprocess.DEVNULL, timeout=120)
        check_signatures(version)
    subprocess.run([os.path.join(REPO, "tests", "wine", "prefix.sh"), wine.build_dir()],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=420)


def check_signatures(version):
    """The packages of version are signed, if SIGNED, and verify against the test CA;
    otherwise their program is the build's own."""
    with open(built_program(), "rb") as f, open(packed_program(version), "rb") as g:
        same = f.read() == g.read()
    if not SIGNED:
        if not same:
            raise AssertionError(f"the unsigned packages of {version} hold another program")
        return
    if same:
        raise AssertionError(f"the signed packages of {version} hold the unsigned program")
    for path in (packed_program(version), work("packages", f"quorvel-{version}-x64.msi")):
        result = subprocess.run(["osslsigncode", "verify", "-CAfile", KEYS[0].ca, "-in", path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"osslsigncode verify {path}:\n{result.stdout}")


def tearDownModule():
    wine.stop_wine_server()
    for keys in KEYS:
        keys.close()


def read_shortcut(path):
    """(target, working folder, icon file, icon index) of a shell link (.lnk) file."""
    with open(path, "rb") as f:
        data = f.read()

    def number(at, size):
        return int.from_bytes(data[at:at + size], "little")

    flags, at = number(0x14, 4), 0x4C
    icon_index = number(0x38, 4)
    if flags & 0x1:  # an item ID list
        at += 2 + number(at, 2)
    target = None
    if flags & 0x2:  # link info, with the target's local path
        base = at + number(at + 0x10, 4)
        target = data[base:data.index(b"\0", base)].decode("cp1252")
        at += number(at, 4)
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = number(at, 2)
            # Wine counts a string's terminating null as well.
            strings[name] = data[at + 2:at + 2 + 2 * count].decode("utf-16-le").rstrip("\0")
            at += 2 + 2 * count
    return target, strings.get("folder"), strings.get("icon"), icon_index


class PackageCase(ClockCase):
    def assert_shows_clock(self, exe, args=(), own_process=True):
        """Starts exe (a path in the prefix or on the Unix side) with the clock at 16:20
        and checks the pupils read it: both away from where the window's definition has
        them before the first update. Without own_process, exe only starts the clock
        and ends (as start.exe does with a shortcut)."""
        display = wine.Display()
        self.addCleanup(display.close)
        clock = wine.WineProgram(display, exe, args, fake_time=f"{DAY} 16:20:20")
        self.addCleanup(clock.close)
        if own_process:
            window = clock.wait_for_window(lambda: self.window(display), "the Quorvel window")
        else:
            window = display.wait_for(lambda: self.window(display), "the Quorvel window",
                                      wine.START_TIMEOUT)
        self.assert_gaze(display, self.client_origin(display, window), 16, 20)
        clock.close()
        display.close()


class ZipTest(PackageCase):
    def test_the_folder_holds_the_program_and_its_texts_and_runs_where_unpacked(self):
        version = project_version()
        top = f"quorvel-{version}"
        archive = work("packages", f"{top}-win64.zip")
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(z.namelist(), [f"{top}/", f"{top}/quorvel.exe", f"{top}/README.txt",
                                            f"{top}/LICENSE.txt", f"{top}/THIRD-PARTY.txt"])
            unpacked = work("unpacked")
            shutil.rmtree(unpacked, ignore_errors=True)
            z.extractall(unpacked)
        folder = os.path.join(unpacked, top)
        with open(packed_program(version), "rb") as f, \
                open(os.path.join(folder, "quorvel.exe"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        for name, source in TEXTS.items():
            with self.subTest(text=name):
                with open(os.path.join(folder, name), "rb") as f:
                    data = f.read()
                self.assertGreater(data.count(b"\r\n"), 10)
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a bare LF")
                if source:
                    self.assertEqual(data, crlf(os.path.join(REPO, source)))
        with open(os.path.join(folder, "README.txt"), encoding="utf-8") as f:
            readme = f.read()
        for words in (f"Quorvel {version} for Windows", "Reading the time", "Left eye, hours",
                      "Right eye, minutes", "grey strip", "needs no installation",
                      "delete the folder", "shell:startup", f"quorvel-{version}-x64.msi",
                      "tested under Wine", "LICENSE.txt", "THIRD-PARTY.txt"):
            self.assertIn(words, readme)
        for words in ("@", "Removing it", "Uninstall"):
            self.assertNotIn(words, readme)

        self.assert_shows_clock(os.path.join(folder, "quorvel.exe"))


class InstallerTest(PackageCase):
    def zip_readme(self, version):
        top = f"quorvel-{version}"
        with zipfile.ZipFile(work("packages", f"{top}-win64.zip")) as z:
            return z.read(f"{top}/README.txt").decode("utf-8")

    def install(self, version):
        msi = work("packages", f"quorvel-{version}-x64.msi")
        code, out = run_wine("msiexec", "/i", msi, "/qn")
        self.assertEqual(code, 0, f"msiexec /i {msi}: {out}")

    def the_entry(self, version):
        """The one Installed apps entry, checked against `version`; returns its key."""
        found = entries(UNINSTALL)
        self.assertEqual(len(found), 1, f"Quorvel's uninstall entries: {found}")
        (key, values), = found.items()
        product_code = key.rsplit("\\", 1)[1]
        self.assertEqual(values.get("DisplayVersion"), version)
        self.assertEqual(values.get("Publisher"), PUBLISHER)
        self.assertEqual(values.get("DisplayIcon"), r"C:\Program Files\Quorvel\quorvel.exe,0")
        self.assertEqual(values.get("UninstallString"), f"MsiExec.exe /X{product_code}")
        return key, values

    def assert_installed(self, version):
        folder = drive_c("Program Files", "Quorvel")
        self.assertEqual(set(os.listdir(folder)), INSTALLED)
        with open(packed_program(version), "rb") as f, \
                open(os.path.join(folder, "quorvel.exe"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        # The installed README.txt is the zip's, but for how an installed program is
        # started at login and removed.
        with open(os.path.join(folder, "README.txt"), encoding="utf-8", newline="") as f:
            readme = f.read()
        self.assertEqual(readme.splitlines()[0], f"Quorvel {version} for Windows")
        self.assertEqual(readme.count("\n"), readme.count("\r\n"), "a bare LF")
        for words in ("Reading the time", "grey strip", "Removing it", "Installed apps",
                      "Uninstall", "shell:startup", "tested under Wine", "LICENSE.txt"):
            self.assertIn(words, readme)
        for words in ("@", "needs no installation", "delete the folder", ".msi"):
            self.assertNotIn(words, readme)
        self.assertEqual(readme.split("Running it")[0], self.zip_readme(version).split(
            "Running it")[0])
        for name, source in TEXTS.items():
            if source:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), crlf(os.path.join(REPO, source)), name)
        # Windows' installer puts a per-machine shortcut into the all users' menu; Wine's
        # (8.0) into the user's, whatever ALLUSERS says.
        self.assertEqual(len(shortcuts()), 1, shortcuts())
        target, start_in, icon, index = read_shortcut(shortcuts()[0])
        self.assertEqual(target, r"C:\Program Files\Quorvel\quorvel.exe")
        self.assertEqual(start_in, "C:\\Program Files\\Quorvel\\")
        # The shortcut's icon and Installed apps' are the installer's copy of MAINICON.
        # Registered for the machine: a per-user install registers under HKCU instead.
        products = entries(PRODUCTS)
        self.assertEqual(len(products), 1, f"Quorvel's per-machine registrations: {products}")
        (_, product), = products.items()
        self.assertEqual((product["ProductIcon"], index), (icon, 0))
        self.assertTrue(icon.startswith("C:\\"), icon)
        with open(drive_c(*icon[3:].split("\\")), "rb") as f, \
                open(os.path.join(REPO, "src", "app", "quorvel.ico"), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_install_run_upgrade_and_uninstall(self):
        first, second = project_version(), next_version(project_version())
        self.assertEqual(entries(UNINSTALL), {})

        self.install(first)
        first_key, _ = self.the_entry(first)
        self.assert_installed(first)
        # Started from the Start-menu shortcut, as a user does.
        self.assert_shows_clock("start", ("/unix", shortcuts()[0]), own_process=False)

        # The newer version replaces the older: one entry, the newer files.
        self.install(second)
        second_key, entry = self.the_entry(second)
        self.assertNotEqual(second_key, first_key)
        self.assert_installed(second)
        self.assert_shows_clock(r"C:\Program Files\Quorvel\quorvel.exe")

        # The older version over the newer is refused and changes nothing.
        msi = work("packages", f"quorvel-{first}-x64.msi")
        code, out = run_wine("msiexec", "/i", msi, "/qn")
        self.assertNotEqual(code, 0, f"msiexec /i {msi} over {second}: {out}")
        self.assertEqual(self.the_entry(second), (second_key, entry))
        self.assert_installed(second)

        # Uninstalling with the entry's own command (quietly) leaves nothing of Quorvel.
        code, out = run_wine(*entry["UninstallString"].split(), "/qn")
        self.assertEqual(code, 0, out)
        self.assertEqual(entries(UNINSTALL), {})
        self.assertEqual(entries(PRODUCTS), {})
        self.assertEqual(registry(r"HKLM\Software\Quorvel"), {})
        folder = drive_c("Program Files", "Quorvel")
        left = os.listdir(folder) if os.path.exists(folder) else None
        self.assertIsNone(left, "Program Files\\Quorvel is left, holding these")
        self.assertEqual(shortcuts(), [])
        self.assertEqual(glob.glob(drive_c("windows", "Installer", "*")), [])


def version_strings(exe):
    """The StringFileInfo values of a Windows program's version resource, by name."""
    with open(exe, "rb") as f:
        data = f.read()
    values = {}
    for name in ("CompanyName", "FileDescription", "ProductName"):
        key = (name + "\0").encode("utf-16-le")
        at = data.find(key)
        if at < 0:
            continue
        # The value starts at the next 32-bit boundary after the key, counted from the
        # String block's start, 6 bytes before the key: length, value length, type.
        block = at - 6
        start = block + (6 + len(key) + 3) // 4 * 4
        end = start
        while data[end:end + 2] != b"\0\0":
            end += 2
        values[name] = data[start:end].decode("utf-16-le")
    return values


def summary(msi):
    """The installer's summary information as msiinfo shows it, {field: value}."""
    out = subprocess.run(["msiinfo", "suminfo", msi], stdout=subprocess.PIPE, text=True,
                         check=True, timeout=60).stdout
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


class PublisherTest(unittest.TestCase):
    """The program, the installer's summary and the product name one publisher, and the
    installer has a title of its own (not wixl's "Installation Database")."""

    def test_program_and_installer_name_the_same_publisher(self):
        version = project_version()
        self.assertEqual(version_strings(built_program()),
                         {"CompanyName": PUBLISHER, "FileDescription": "Quorvel desktop clock",
                          "ProductName": "Quorvel"})
        msi = work("packages", f"quorvel-{version}-x64.msi")
        fields = summary(msi)
        self.assertEqual((fields.get("Title"), fields.get("Author")),
                         (f"Quorvel {version} installer", PUBLISHER), fields)
        properties = subprocess.run(["msiinfo", "export", msi, "Property"],
                                    stdout=subprocess.PIPE, text=True, check=True,
                                    timeout=60).stdout
        self.assertIn(f"Manufacturer\t{PUBLISHER}", properties.splitlines())


if __name__ == "__main__":
    unittest.main()
