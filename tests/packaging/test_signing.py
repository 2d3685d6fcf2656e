"""A signed release, checked as its users check it, with throwaway keys the tests make.

The release is the signed one the packaging tests share (releases.py): scripts/release.sh
run in a clone of the current commit with a GnuPG key, a small CA and a code-signing
certificate made for the run (signing_keys.py). In that clone release.sh also runs with
each kind of unusable key, which must stop the release before anything is built. On the
signed release:
  - `gpg --verify SHA256SUMS.asc SHA256SUMS` passes with the published public key, and
    fails on a changed SHA256SUMS; `sha256sum -c` then passes;
  - `osslsigncode verify` against the test CA passes for quorvel.exe (in the zip and in
    the installer) and for the installer, and fails on a changed byte;
  - apt (on this machine, in a folder of its own) takes the repository with the published
    keyring and refuses a changed index and a repository signed by another key;
  - on a clean Debian 12 (tests/packaging/clean_system.py), with the keyring in
    /etc/apt/keyrings and the published .sources entry pointing at the repository
    (file: here), apt installs Quorvel, then upgrades it to a later release published
    into the repository, refuses a changed index and another key's repository, and
    warns of nothing;
  - no password and no private key is anywhere in the release or its output.
What is tested is the commit: changes not committed are not in the clone.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import clean_system  # noqa: E402  (beside this file)
import releases  # noqa: E402
from packages import version  # noqa: E402

WORK = os.path.join(REPO, "build", "packaging", "signing")
RELEASE_TIMEOUT = 1800
VARIABLES = ["QUORVEL_GPG_KEY", "QUORVEL_CODESIGN_PKCS12", "QUORVEL_CODESIGN_PASSWORD_FILE"]


def run(args, check=True, timeout=300, **kwargs):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=timeout, **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}")
    return result


def clone():
    return releases.clone("signed")


def release(env, out):
    """scripts/release.sh in the signed release's clone, into out, with keys it must
    refuse before it builds anything; returns (exit code, output)."""
    env = dict(env, QUORVEL_RELEASE_DIR=out)
    env.pop("SOURCE_DATE_EPOCH", None)
    # The clean build systems and their downloaded packages are the run's, not the clone's.
    env["QUORVEL_CHROOTS"] = os.environ.get("QUORVEL_CHROOTS") or os.path.join(REPO, "build",
                                                                              "chroots")
    result = run([os.path.join(clone(), "scripts", "release.sh")], check=False, cwd=clone(),
                 env=env, timeout=RELEASE_TIMEOUT)
    return result.returncode, result.stdout


def commit_time():
    return int(run(["git", "-C", clone(), "log", "-1", "--format=%ct"]).stdout)


def setUpModule():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)


def signed_release():
    """(exit code, output) of the release with the good keys, made when first asked."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("a release builds its Debian packages in chroots: run as root")
    return releases.release("signed")[1:]


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


def keys():
    return releases.keys()


def out(*parts):
    return os.path.join(clone(), "build", "release", *parts)


def changed_copy(path, folder, change):
    """A copy of path in folder with change(bytes) -> bytes applied; returns its path."""
    copy = os.path.join(folder, os.path.basename(path))
    with open(path, "rb") as f:
        data = f.read()
    changed = change(data)
    assert changed != data
    with open(copy, "wb") as f:
        f.write(changed)
    return copy


def flip_middle_byte(data):
    middle = len(data) // 2
    return data[:middle] + bytes([data[middle] ^ 0x01]) + data[middle + 1:]


class UnusableKeysTest(unittest.TestCase):
    """Each key that is named but cannot sign stops the release before anything is built,
    naming the variable and the reason."""

    @classmethod
    def setUpClass(cls):
        k = keys()
        cls.expired = k.gpg_key(k.gnupg, "Expired test key", expire="1d")
        # Made now, so younger than the commit the release is made from.
        cls.young = k.gpg_key(k.gnupg, "Young test key", faked=None)
        cls.web, _ = k.code_signing("web", "Quorvel test web site", usage="serverAuth")
        cls.old, _ = k.code_signing("old", "Quorvel old publisher", days=1)
        cls.wrong_password = k.path("wrong.password")
        with open(cls.wrong_password, "w") as f:
            f.write("not the password\n")
        cls.not_pkcs12 = k.path("not.p12")
        with open(cls.not_pkcs12, "w") as f:
            f.write("not a PKCS#12 file\n")

    def cases(self):
        k = keys()
        missing = k.path("missing")
        return [
            ("only the OpenPGP key", {"QUORVEL_CODESIGN_PKCS12": "",
                                      "QUORVEL_CODESIGN_PASSWORD_FILE": ""},
             "QUORVEL_CODESIGN_PKCS12 QUORVEL_CODESIGN_PASSWORD_FILE not set", "or none"),
            ("no OpenPGP key", {"QUORVEL_GPG_KEY": ""}, "QUORVEL_GPG_KEY not set", "or none"),
            ("a name, not a fingerprint", {"QUORVEL_GPG_KEY": "Quorvel release test"},
             "QUORVEL_GPG_KEY", "not a fingerprint"),
            ("a key of another home", {"QUORVEL_GPG_KEY": k.stranger},
             "QUORVEL_GPG_KEY", "no secret key"),
            ("an expired OpenPGP key", {"QUORVEL_GPG_KEY": self.expired},
             "QUORVEL_GPG_KEY", "expired on 2020-01-02"),
            ("an OpenPGP key younger than the commit", {"QUORVEL_GPG_KEY": self.young},
             "QUORVEL_GPG_KEY", "cannot sign at the commit's time"),
            ("a missing PKCS#12 file", {"QUORVEL_CODESIGN_PKCS12": missing},
             "QUORVEL_CODESIGN_PKCS12", "no such file"),
            ("a missing password file", {"QUORVEL_CODESIGN_PASSWORD_FILE": missing},
             "QUORVEL_CODESIGN_PASSWORD_FILE", "no such file"),
            ("a wrong password", {"QUORVEL_CODESIGN_PASSWORD_FILE": self.wrong_password},
             "QUORVEL_CODESIGN_PASSWORD_FILE", "its password does not open"),
            ("not a PKCS#12 file", {"QUORVEL_CODESIGN_PKCS12": self.not_pkcs12},
             "QUORVEL_CODESIGN_PASSWORD_FILE", "not a PKCS#12 file"),
            # Their passwords are files beside them: the same password file does not open
            # them, so each case gives its own.
            ("a certificate for web servers",
             {"QUORVEL_CODESIGN_PKCS12": self.web,
              "QUORVEL_CODESIGN_PASSWORD_FILE": k.path("web.password")},
             "QUORVEL_CODESIGN_PKCS12", "not for code signing"),
            ("an expired certificate",
             {"QUORVEL_CODESIGN_PKCS12": self.old,
              "QUORVEL_CODESIGN_PASSWORD_FILE": k.path("old.password")},
             "QUORVEL_CODESIGN_PKCS12", "expired on 2020-01-02"),
        ]

    def test_each_unusable_key_stops_the_release_before_anything_is_built(self):
        with open(keys().password) as f:
            password = f.read().strip()
        for name, change, variable, reason in self.cases():
            with self.subTest(case=name):
                folder = os.path.join(WORK, "refused")
                shutil.rmtree(folder, ignore_errors=True)
                code, output = release(keys().env(**change), folder)
                self.assertNotEqual(code, 0, output)
                lines = [line for line in output.splitlines() if line.startswith("release.sh: ")]
                self.assertTrue(lines, output)
                self.assertIn(variable, lines[-1])
                self.assertIn(reason, lines[-1])
                # Nothing built: no step began, and the release folder is empty.
                self.assertNotIn("== ", output)
                self.assertEqual(os.listdir(folder), [])
                self.assertNotIn(password, output)

    def test_without_keys_the_release_says_in_one_line_it_is_unsigned(self):
        env = {k: v for k, v in os.environ.items() if k not in VARIABLES}
        env["SOURCE_DATE_EPOCH"] = str(commit_time())
        result = run([os.path.join(clone(), "packaging", "signing", "check-keys.sh")], env=env)
        self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
        self.assertTrue(result.stdout.startswith("release.sh: unsigned release: "),
                        result.stdout)


class SignedReleaseTest(unittest.TestCase):
    def setUp(self):
        code, output = signed_release()
        self.assertEqual(code, 0, f"scripts/release.sh with the test keys:\n{output[-6000:]}")
        self.scratch = tempfile.mkdtemp(prefix="scratch-", dir=WORK)
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def test_it_says_it_is_signed_and_with_what(self):
        output = signed_release()[1]
        self.assertIn(f"release.sh: signed release: OpenPGP key {keys().fingerprint}; "
                      "Authenticode certificate CN = Quorvel test publisher", output)
        # release.sh's own lines only: dpkg-source says "unsigned" of every source
        # package it unpacks, as Debian's own are signed by their uploaders.
        self.assertEqual([line for line in output.splitlines()
                          if line.startswith("release.sh: ") and "unsigned" in line], [], output)

    def test_no_secret_is_in_the_release_or_its_output(self):
        with open(keys().password) as f:
            password = f.read().strip().encode()
        self.assertNotIn(password.decode(), signed_release()[1])
        self.assertNotIn("PRIVATE KEY", signed_release()[1])
        # src/ is the copy of the tree the package is built from, not a release file.
        for path in glob.glob(out("**"), recursive=True):
            if os.path.isfile(path) and not path.startswith(out("src", "")):
                with open(path, "rb") as f:
                    data = f.read()
                self.assertNotIn(password, data, path)
                self.assertNotIn(b"PRIVATE KEY", data, path)
        # The public key only: gpg finds no secret part in the published keyring.
        home = self.user_home()
        run(["gpg", "--homedir", home, "--batch", "--no-autostart", "--import",
             out("apt", "quorvel-archive-keyring.gpg")])
        listing = run(["gpg", "--homedir", home, "--batch", "--no-autostart",
                       "--with-colons", "--list-secret-keys"], check=False).stdout
        self.assertNotIn("sec:", listing)

    def user_home(self):
        """A GnuPG home with public keys only. gpg needs no agent for them, and starts
        none (--no-autostart): an agent's socket path may be too long in a deep folder."""
        home = os.path.join(self.scratch, "user-gnupg")
        os.makedirs(home, mode=0o700)
        self.addCleanup(subprocess.run, ["gpgconf", "--homedir", home, "--kill", "all"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        return home

    def gpg_verify(self, home, signature, data):
        return run(["gpg", "--homedir", home, "--batch", "--no-autostart", "--verify",
                    signature, data], check=False)

    def test_sha256sums_signature_verifies_and_a_changed_file_fails(self):
        home = self.user_home()
        run(["gpg", "--homedir", home, "--batch", "--no-autostart", "--import",
             out("apt", "quorvel-archive-keyring.gpg")])
        good = self.gpg_verify(home, out("SHA256SUMS.asc"), out("SHA256SUMS"))
        self.assertEqual(good.returncode, 0, good.stdout)
        self.assertIn('Good signature from "Quorvel release test', good.stdout)
        self.assertIn(keys().fingerprint[-16:], good.stdout.replace(" ", ""))
        with open(out("SHA256SUMS.asc")) as f:
            self.assertTrue(f.read().startswith("-----BEGIN PGP SIGNATURE-----\n"))

        # The user's next step: every file the sums name is the one downloaded.
        sums = run(["sha256sum", "-c", "--ignore-missing", "SHA256SUMS"], cwd=out())
        with open(out("SHA256SUMS")) as f:
            named = [line.split(maxsplit=1)[1].strip() for line in f if line.strip()]
        self.assertEqual(sorted(line[:-len(": OK")] for line in sums.stdout.splitlines()
                                if line.endswith(": OK")), sorted(named), sums.stdout)
        release = {f"quorvel_{version()}-1_{arch}.deb" for arch in ("amd64", "arm64", "armhf")}
        self.assertTrue(release | {f"quorvel-{version()}-x64.msi"} <= set(named), named)

        def change_a_digit(data):
            digit = b"0" if data[0:1] != b"0" else b"1"
            return digit + data[1:]
        changed = changed_copy(out("SHA256SUMS"), self.scratch, change_a_digit)
        bad = self.gpg_verify(home, out("SHA256SUMS.asc"), changed)
        self.assertNotEqual(bad.returncode, 0, bad.stdout)
        self.assertIn("BAD signature", bad.stdout)

        # Nor does the signature pass with another key than the release's.
        stranger = os.path.join(self.scratch, "stranger.gpg")
        with open(stranger, "wb") as f:
            f.write(subprocess.run(["gpg", "--homedir", keys().stranger_gnupg, "--export",
                                    keys().stranger], stdout=subprocess.PIPE, check=True,
                                   timeout=60).stdout)
        other = os.path.join(self.scratch, "other-gnupg")
        os.makedirs(other, mode=0o700)
        self.addCleanup(subprocess.run, ["gpgconf", "--homedir", other, "--kill", "all"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        run(["gpg", "--homedir", other, "--batch", "--no-autostart", "--import", stranger])
        unknown = self.gpg_verify(other, out("SHA256SUMS.asc"), out("SHA256SUMS"))
        self.assertNotEqual(unknown.returncode, 0, unknown.stdout)

    def windows_files(self):
        top = f"quorvel-{version()}"
        exe = os.path.join(self.scratch, "quorvel.exe")
        with zipfile.ZipFile(out(f"{top}-win64.zip")) as z, \
                z.open(f"{top}/quorvel.exe") as src, open(exe, "wb") as dst:
            shutil.copyfileobj(src, dst)
        return exe, out(f"{top}-x64.msi")

    def verify(self, path, ca=None):
        return run(["osslsigncode", "verify", "-CAfile", ca or keys().ca, "-in", path],
                   check=False)

    def test_program_and_installer_verify_against_the_ca_and_a_changed_byte_fails(self):
        exe, msi = self.windows_files()
        for name, path in (("quorvel.exe", exe), ("the installer", msi)):
            with self.subTest(file=name):
                good = self.verify(path)
                self.assertEqual(good.returncode, 0, good.stdout)
                self.assertIn("Signature verification: ok", good.stdout)
                self.assertIn("Quorvel test publisher", good.stdout)
                self.assertRegex(good.stdout, r"(?i)message digest algorithm\s*:\s*SHA256")
                # The signing time is the commit's, so the same commit signs the same.
                stamp = run(["date", "-u", "-d", f"@{commit_time()}", "+%b %e %H:%M:%S %Y"])
                self.assertIn(stamp.stdout.strip(), good.stdout)

                changed = changed_copy(path, self.scratch, flip_middle_byte)
                bad = self.verify(changed)
                self.assertNotEqual(bad.returncode, 0, bad.stdout)

                # Only the test CA vouches for the certificate: the system's CAs do not.
                untrusted = self.verify(path, ca="/etc/ssl/certs/ca-certificates.crt")
                self.assertNotEqual(untrusted.returncode, 0, untrusted.stdout)

    def test_the_installer_holds_the_signed_program(self):
        exe, msi = self.windows_files()
        unpacked = os.path.join(self.scratch, "msi")
        run(["msiextract", "-C", unpacked, msi])
        installed = glob.glob(os.path.join(unpacked, "**", "quorvel.exe"), recursive=True)
        self.assertEqual(len(installed), 1, installed)
        with open(installed[0], "rb") as f, open(exe, "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_the_repository_holds_every_package_of_the_release(self):
        debs = sorted(os.path.basename(p) for p in glob.glob(out("*.deb")))
        self.assertTrue(debs)
        pool = sorted(os.listdir(out("apt", "pool", "main", "q", "quorvel")))
        self.assertEqual(pool, debs)
        for deb in debs:
            with open(out(deb), "rb") as f, \
                    open(out("apt", "pool", "main", "q", "quorvel", deb), "rb") as g:
                self.assertEqual(f.read(), g.read(), deb)
        for arch in ("amd64", "arm64", "armhf"):
            folder = out("apt", "dists", "stable", "main", f"binary-{arch}")
            with open(os.path.join(folder, "Packages")) as f:
                listed = re.findall(r"^Filename: pool/main/q/quorvel/(.*)$", f.read(), re.M)
            self.assertEqual(listed, [d for d in debs if d.endswith(f"_{arch}.deb")], arch)
            run(["sh", "-c", f"gzip -dc {folder}/Packages.gz | cmp - {folder}/Packages"])
        with open(out("apt", "quorvel.sources")) as f:
            entry = f.read()
        self.assertIn("Signed-By: /etc/apt/keyrings/quorvel-archive-keyring.gpg\n", entry)
        self.assertIn("URIs: https://", entry)
        # Binary OpenPGP, as apt's Signed-By takes a .gpg file.
        with open(out("apt", "quorvel-archive-keyring.gpg"), "rb") as f:
            self.assertFalse(f.read().startswith(b"-----BEGIN"))

    def test_release_files_are_signed_by_the_key(self):
        dists = out("apt", "dists", "stable")
        keyring = out("apt", "quorvel-archive-keyring.gpg")
        inline = run(["gpgv", "--keyring", keyring, os.path.join(dists, "InRelease")],
                     check=False)
        self.assertEqual(inline.returncode, 0, inline.stdout)
        detached = run(["gpgv", "--keyring", keyring, os.path.join(dists, "Release.gpg"),
                        os.path.join(dists, "Release")], check=False)
        self.assertEqual(detached.returncode, 0, detached.stdout)
        with open(os.path.join(dists, "Release")) as f:
            release_file = f.read()
        with open(os.path.join(dists, "InRelease")) as f:
            self.assertIn(release_file, f.read())
        self.assertIn("Suite: stable\n", release_file)
        self.assertIn("Architectures: amd64 arm64 armhf\n", release_file)
        date = run(["date", "-u", "-R", "-d", f"@{commit_time()}"],
                   env=dict(os.environ, LC_ALL="C")).stdout.strip()
        self.assertIn(f"Date: {date}\n", release_file)


def repacked(deb, folder, revision):
    """The package again with a higher revision: a later release, made in a second."""
    tree = os.path.join(folder, f"repack-{revision}")
    run(["dpkg-deb", "-R", deb, tree])
    control = os.path.join(tree, "DEBIAN", "control")
    with open(control) as f:
        text = f.read()
    text = re.sub(r"^Version: (.*)-1$", rf"Version: \1-{revision}", text, flags=re.M)
    with open(control, "w") as f:
        f.write(text)
    built = os.path.join(folder, os.path.basename(deb).replace("-1_", f"-{revision}_"))
    run(["dpkg-deb", "--root-owner-group", "-Zxz", "-b", tree, built])
    shutil.rmtree(tree)
    return built


def publish(repo, debs, env, epoch):
    """Publishes debs into the repository repo, as the next release does."""
    env = dict(env, SOURCE_DATE_EPOCH=str(epoch))
    return run([os.path.join(clone(), "packaging", "linux", "apt-repo.sh"), repo, *debs],
               env=env)


class HostApt:
    """apt on this machine, with a folder of its own for its sources, keyrings, lists and
    cache and an empty package database: it reads the repository as a user's apt does,
    and installs nothing here. (apt still reads this machine's apt.conf.d first: the
    checks it may turn off are turned on again.)"""

    def __init__(self, folder, repo, keyring):
        self.root = folder
        for sub in ("etc/apt/sources.list.d", "etc/apt/apt.conf.d", "etc/apt/preferences.d",
                    "etc/apt/trusted.gpg.d", "etc/apt/keyrings", "var/lib/apt/lists/partial",
                    "var/cache/apt/archives/partial", "var/lib/dpkg", "var/log/apt"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        open(os.path.join(folder, "var/lib/dpkg/status"), "w").close()
        self.keyring = os.path.join(folder, "etc/apt/keyrings/quorvel-archive-keyring.gpg")
        shutil.copyfile(keyring, self.keyring)
        # The published entry, with the repository's address and the keyring's place
        # changed to this folder's.
        with open(os.path.join(repo, "quorvel.sources")) as f:
            entry = f.read()
        entry = re.sub(r"^URIs: .*$", f"URIs: file:{repo}", entry, flags=re.M)
        entry = entry.replace("/etc/apt/keyrings/", os.path.join(folder, "etc/apt/keyrings/"))
        with open(os.path.join(folder, "etc/apt/sources.list.d/quorvel.sources"), "w") as f:
            f.write(entry)

    def __call__(self, *args, cwd=None):
        root = self.root
        options = {"Dir::Etc": f"{root}/etc/apt", "Dir::State": f"{root}/var/lib/apt",
                   "Dir::Cache": f"{root}/var/cache/apt", "Dir::Log": f"{root}/var/log/apt",
                   "Dir::State::status": f"{root}/var/lib/dpkg/status",
                   "Debug::NoLocking": "1", "APT::Architecture": "amd64",
                   "APT::Architectures": "amd64",
                   # The repository is in a folder of this build, not one apt's own user
                   # may read; a user's repository is on the web.
                   "APT::Sandbox::User": "root",
                   # apt's defaults, which this machine's own settings may turn off.
                   "Acquire::Check-Date": "true", "Acquire::Check-Valid-Until": "true",
                   "Acquire::AllowInsecureRepositories": "false",
                   "Acquire::AllowDowngradeToInsecureRepositories": "false"}
        command = ["apt-get", "-q"] if args[0] != "policy" else ["apt-cache"]
        for key, value in options.items():
            command += ["-o", f"{key}={value}"]
        env = dict(os.environ, LC_ALL="C.UTF-8", DEBIAN_FRONTEND="noninteractive")
        return run(command + list(args), check=False, cwd=cwd, env=env)


class AptRepositoryTest(unittest.TestCase):
    """The repository as apt reads it, with the published keyring and entry."""

    def setUp(self):
        code, output = signed_release()
        self.assertEqual(code, 0, f"scripts/release.sh with the test keys:\n{output[-6000:]}")
        self.scratch = tempfile.mkdtemp(prefix="apt-", dir=WORK)
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def copy_of_repository(self):
        repo = os.path.join(self.scratch, "repo")
        shutil.copytree(out("apt"), repo)
        return repo

    def apt(self, repo, keyring=None):
        return HostApt(os.path.join(self.scratch, f"root-{len(os.listdir(self.scratch))}"),
                       repo, keyring or out("apt", "quorvel-archive-keyring.gpg"))

    def assert_no_warning(self, result):
        self.assertEqual([line for line in result.stdout.splitlines()
                          if re.match(r"^[WEN]: ", line)], [], result.stdout)

    def test_apt_reads_the_repository_and_fetches_the_release_package(self):
        apt = self.apt(out("apt"))
        update = apt("update")
        self.assertEqual(update.returncode, 0, update.stdout)
        self.assert_no_warning(update)
        policy = apt("policy", "quorvel")
        self.assertIn(f"Candidate: {version()}-1", policy.stdout)
        download = apt("download", "quorvel", cwd=self.scratch)
        self.assertEqual(download.returncode, 0, download.stdout)
        self.assert_no_warning(download)
        deb = f"quorvel_{version()}-1_amd64.deb"
        with open(os.path.join(self.scratch, deb), "rb") as f, open(out(deb), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_a_later_release_published_into_it_is_the_new_candidate(self):
        repo = self.copy_of_repository()
        apt = self.apt(repo)
        self.assertEqual(apt("update").returncode, 0)
        later = repacked(out(f"quorvel_{version()}-1_amd64.deb"), self.scratch, 2)
        publish(repo, [later], keys().env(), commit_time() + 1)
        update = apt("update")
        self.assertEqual(update.returncode, 0, update.stdout)
        self.assert_no_warning(update)
        policy = apt("policy", "quorvel")
        self.assertIn(f"Candidate: {version()}-2", policy.stdout)
        # The earlier one stays in the pool, for whoever needs to go back.
        self.assertIn(f"{version()}-1 500", policy.stdout)

    def test_a_changed_index_is_refused(self):
        def change_packages(repo):
            folder = os.path.join(repo, "dists", "stable", "main", "binary-amd64")
            with open(os.path.join(folder, "Packages")) as f:
                text = f.read()
            text = text.replace(f"Version: {version()}-1", f"Version: {version()}-9")
            with open(os.path.join(folder, "Packages"), "w") as f:
                f.write(text)
            run(["sh", "-c", f"gzip -9nc {folder}/Packages >{folder}/Packages.gz"])

        def change_release(repo):
            path = os.path.join(repo, "dists", "stable", "InRelease")
            with open(path) as f:
                text = f.read()
            with open(path, "w") as f:
                f.write(text.replace("Label: Quorvel", "Label: Quorvel!"))

        for name, change, sign in (("Packages", change_packages, "Hash Sum mismatch"),
                                   ("InRelease", change_release, "BADSIG")):
            with self.subTest(index=name):
                repo = os.path.join(self.scratch, f"changed-{name}")
                shutil.copytree(out("apt"), repo)
                change(repo)
                # Release.gpg beside Release, unchanged: apt takes InRelease first.
                update = self.apt(repo)("update")
                self.assertNotEqual(update.returncode, 0, update.stdout)
                self.assertIn(sign, update.stdout)

    def test_a_repository_signed_by_another_key_is_refused(self):
        repo = self.copy_of_repository()
        # Published again, the same packages, but by someone with another key.
        stranger = dict(keys().env(), GNUPGHOME=keys().stranger_gnupg,
                        QUORVEL_GPG_KEY=keys().stranger)
        publish(repo, [], stranger, commit_time())
        # The repository now offers the stranger's keyring; the user's apt holds ours.
        update = self.apt(repo, out("apt", "quorvel-archive-keyring.gpg"))("update")
        self.assertNotEqual(update.returncode, 0, update.stdout)
        self.assertIn("NO_PUBKEY", update.stdout)


class CleanDebianTest(unittest.TestCase):
    """The user's way, on a clean Debian 12: add the repository, install, upgrade."""

    REPO_INSIDE = "/srv/quorvel-apt"

    def setUp(self):
        clean_system.require()
        code, output = signed_release()
        self.assertEqual(code, 0, f"scripts/release.sh with the test keys:\n{output[-6000:]}")
        self.scratch = tempfile.mkdtemp(prefix="clean-", dir=WORK)
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def put(self, system, repo):
        """The repository as it now is, where the entry points."""
        shutil.rmtree(system.path(self.REPO_INSIDE), ignore_errors=True)
        system.copy_in(repo, self.REPO_INSIDE)

    def apt(self, system, command, step, check=True):
        code, said = system.run(command, env={"DEBIAN_FRONTEND": "noninteractive"},
                                step=step, check=check)
        if check:
            warnings = [line for line in said.splitlines() if re.match(r"^[WN]: ", line)]
            self.assertEqual(warnings, [], f"{system.label}: {step}: apt warns:\n{said}")
        return code, said

    def installed_version(self, system):
        return system.run(["dpkg-query", "-W", "-f=${Version}", "quorvel"],
                          step="dpkg-query quorvel")[1].strip()

    def test_install_upgrade_and_refusals_on_a_clean_debian_12(self):
        repo = os.path.join(self.scratch, "repo")
        shutil.copytree(out("apt"), repo)
        with clean_system.CleanSystem("bookworm") as system:
            # What the README tells a user to do, with the address a file: one here.
            self.put(system, repo)
            system.copy_in(out("apt", "quorvel-archive-keyring.gpg"),
                           "/etc/apt/keyrings/quorvel-archive-keyring.gpg", mode=0o644)
            with open(out("apt", "quorvel.sources")) as f:
                entry = re.sub(r"^URIs: .*$", f"URIs: file:{self.REPO_INSIDE}", f.read(),
                               flags=re.M)
            with open(system.path("/etc/apt/sources.list.d/quorvel.sources"), "w") as f:
                f.write(entry)

            self.apt(system, "apt-get update && apt-get install -y quorvel",
                     "apt cannot install quorvel from the repository")
            self.assertEqual(self.installed_version(system), f"{version()}-1")
            self.assertTrue(os.path.isfile(system.path("/usr/bin/quorvel")))

            # The next release, published into the repository, comes with apt-get upgrade.
            later = repacked(out(f"quorvel_{version()}-1_amd64.deb"), self.scratch, 2)
            publish(repo, [later], keys().env(), commit_time() + 1)
            self.put(system, repo)
            self.apt(system, "apt-get update && apt-get upgrade -y",
                     "apt cannot upgrade quorvel from the repository")
            self.assertEqual(self.installed_version(system), f"{version()}-2")

            # An index changed after signing.
            changed = os.path.join(self.scratch, "changed")
            shutil.copytree(repo, changed)
            folder = os.path.join(changed, "dists", "stable", "main", "binary-amd64")
            with open(os.path.join(folder, "Packages")) as f:
                text = f.read()
            with open(os.path.join(folder, "Packages"), "w") as f:
                f.write(text.replace(f"Version: {version()}-2", f"Version: {version()}-9"))
            run(["sh", "-c", f"gzip -9nc {folder}/Packages >{folder}/Packages.gz"])
            self.put(system, changed)
            # Its InRelease is the one apt already holds, so apt would keep the lists it
            # has and never read the changed index: as on a system that adds the
            # repository now, it has none of them.
            system.run("rm -f /var/lib/apt/lists/_srv_quorvel-apt_*",
                       step="remove the repository's lists")
            code, said = self.apt(system, "apt-get update", "a changed index", check=False)
            self.assertNotEqual(code, 0, said)
            self.assertIn("Hash Sum mismatch", said)
            self.assertNotIn(f"{version()}-9", system.run(["apt-cache", "policy", "quorvel"],
                                                          step="apt-cache policy")[1])

            # The same packages, published by someone with another key.
            stranger = os.path.join(self.scratch, "stranger")
            shutil.copytree(repo, stranger)
            publish(stranger, [], dict(keys().env(), GNUPGHOME=keys().stranger_gnupg,
                                       QUORVEL_GPG_KEY=keys().stranger),
                    commit_time() + 2)
            self.put(system, stranger)
            code, said = self.apt(system, "apt-get update", "another key's repository",
                                  check=False)
            self.assertNotEqual(code, 0, said)
            self.assertIn("NO_PUBKEY", said)
            self.assertEqual(self.installed_version(system), f"{version()}-2")


if __name__ == "__main__":
    unittest.main()
