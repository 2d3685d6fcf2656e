"""Two release builds of the same commit make the same bytes.

Clones the current commit twice under build/packaging/reproducible/ and runs
scripts/release.sh in each, one after the other, with a different time zone, locale and
umask, then compares byte for byte the source package (.dsc, .orig.tar.xz,
.debian.tar.xz), the amd64, arm64 and armhf .debs built from it in clean chroots, the zip,
the program inside the zip, the MSI and SHA256SUMS. The clones lie in different folders, so a
package that carried the folder it was built from would differ. On a mismatch diffoscope
shows where the two differ. What is compared is the commit: changes not committed are not
in the clones. Both releases share the clean build system and its downloaded packages
under build/chroots/. Run as root: the packages are built in chroots.

The releases are unsigned (no keys in the environment). SignedTest then signs each
clone's files with one set of throwaway keys, as release.sh does with keys, and compares
the signed quorvel.exe, zip and MSI, SHA256SUMS.asc and the apt repository's Release,
InRelease and Release.gpg.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
WORK = os.path.join(REPO, "build", "packaging", "reproducible")
# Each release builds two Debian packages in chroots, and the Windows files.
RELEASE_TIMEOUT = 3600

# The one place that lets the MSI differ between the two builds. Keep it False unless
# wixl cannot write the same bytes twice; the README then says which bytes differ.
MSI_MAY_DIFFER = False

RUNS = {
    "first": {"TZ": "UTC", "LC_ALL": "C.UTF-8", "umask": 0o022},
    "second": {"TZ": "Pacific/Chatham", "LC_ALL": "de_DE.UTF-8", "umask": 0o002},
}
RESULTS = {}
SIGNING = ["QUORVEL_GPG_KEY", "QUORVEL_CODESIGN_PKCS12", "QUORVEL_CODESIGN_PASSWORD_FILE"]


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(quorvel VERSION ([0-9.]+)", f.read(), re.M).group(1)


def release(name):
    """Runs scripts/release.sh in a fresh clone; returns (clone, exit code, output)."""
    clone = os.path.join(WORK, name)
    subprocess.run(["git", "clone", "-q", "--no-local", REPO, clone], check=True, timeout=300)
    settings = RUNS[name]
    env = dict(os.environ, TZ=settings["TZ"], LC_ALL=settings["LC_ALL"], LANG=settings["LC_ALL"])
    for variable in ["SOURCE_DATE_EPOCH", "QUORVEL_RELEASE_DIR", "QUORVEL_KEPT_DEBS"] + SIGNING:
        env.pop(variable, None)
    env["QUORVEL_CHROOTS"] = os.environ.get("QUORVEL_CHROOTS") or os.path.join(REPO, "build",
                                                                              "chroots")
    result = subprocess.run([os.path.join(clone, "scripts", "release.sh")], cwd=clone, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=RELEASE_TIMEOUT,
                            preexec_fn=lambda: os.umask(settings["umask"]))
    return clone, result.returncode, result.stdout


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("builds the Debian packages in chroots: run as root")
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for name in RUNS:
        RESULTS[name] = release(name)


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class ReproducibleTest(unittest.TestCase):

    def output(self, name, file):
        return os.path.join(RESULTS[name][0], "build", "release", file)

    def assert_release_made(self, name):
        clone, code, out = RESULTS[name]
        self.assertEqual(code, 0, f"scripts/release.sh in {clone}:\n{out[-4000:]}")

    def assert_same(self, first, second, what):
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() == b.read():
                return
        diff = subprocess.run(["diffoscope", "--no-progress", "--max-report-size", "200000",
                               first, second], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=600).stdout
        self.fail(f"the two builds' {what} differ:\n{diff[-20000:]}")

    def test_both_runs_made_their_files(self):
        for name in RUNS:
            with self.subTest(run=name):
                self.assert_release_made(name)

    def test_debian_files_are_the_same(self):
        v = version()
        for name in (f"quorvel_{v}-1.dsc", f"quorvel_{v}.orig.tar.xz",
                     f"quorvel_{v}-1.debian.tar.xz", f"quorvel_{v}-1_amd64.deb",
                     f"quorvel_{v}-1_arm64.deb", f"quorvel_{v}-1_armhf.deb"):
            with self.subTest(file=name):
                self.assert_same(self.output("first", name), self.output("second", name), name)

    def test_windows_files_are_the_same(self):
        zip_name = f"quorvel-{version()}-win64.zip"
        msi = f"quorvel-{version()}-x64.msi"
        zips = [self.output(name, zip_name) for name in RUNS]
        with self.subTest(file="quorvel.exe"):
            exes = []
            for path in zips:
                with zipfile.ZipFile(path) as z:
                    member = f"quorvel-{version()}/quorvel.exe"
                    target = path + ".quorvel.exe"
                    with z.open(member) as src, open(target, "wb") as dst:
                        shutil.copyfileobj(src, dst)
                    exes.append(target)
            self.assert_same(*exes, "quorvel.exe")
        with self.subTest(file=zip_name):
            self.assert_same(*zips, zip_name)
        with self.subTest(file=msi):
            if MSI_MAY_DIFFER:
                self.skipTest("MSI_MAY_DIFFER is set: the msi is not compared")
            self.assert_same(*(self.output(name, msi) for name in RUNS), msi)
        with self.subTest(file="SHA256SUMS"):
            self.assert_same(*(self.output(name, "SHA256SUMS") for name in RUNS),
                             "SHA256SUMS")


class SignedTest(unittest.TestCase):
    """The same keys and commit sign the same bytes; an unsigned release says so."""

    SIGNED = ["quorvel.exe", f"quorvel-{version()}-win64.zip", f"quorvel-{version()}-x64.msi",
              "SHA256SUMS.asc", "apt/dists/stable/Release", "apt/dists/stable/InRelease",
              "apt/dists/stable/Release.gpg"]

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, HERE)
        import signing_keys
        cls.keys = signing_keys.Keys(WORK)
        for name in RUNS:
            cls.sign(name)

    @classmethod
    def tearDownClass(cls):
        cls.keys.close()

    @classmethod
    def sign(cls, name):
        """The clone's release signed again, into its build/signed/."""
        clone, code, _ = RESULTS[name]
        if code != 0:
            return
        settings = RUNS[name]
        epoch = subprocess.run(["git", "-C", clone, "log", "-1", "--format=%ct"], check=True,
                               stdout=subprocess.PIPE, text=True).stdout.strip()
        commit = subprocess.run(["git", "-C", clone, "rev-parse", "HEAD"], check=True,
                                stdout=subprocess.PIPE, text=True).stdout.strip()
        env = cls.keys.env(TZ=settings["TZ"], LC_ALL=settings["LC_ALL"],
                           SOURCE_DATE_EPOCH=epoch)
        signed = os.path.join(clone, "build", "signed")
        stage = os.path.join(clone, "build", "signed-stage")

        def step(*command):
            subprocess.run(command, cwd=clone, env=env, check=True, timeout=300,
                           preexec_fn=lambda: os.umask(settings["umask"]))
        step(sys.executable, "packaging/windows/package.py", version(),
             "build/windows-release/quorvel.exe", signed, stage, commit)
        shutil.copyfile(os.path.join(stage, f"quorvel-{version()}", "quorvel.exe"),
                        os.path.join(signed, "quorvel.exe"))
        deb = f"quorvel_{version()}-1_amd64.deb"
        shutil.copyfile(os.path.join(clone, "build", "release", deb), os.path.join(signed, deb))
        step("sh", "-c", f"cd {signed} && sha256sum {deb} quorvel-{version()}-win64.zip "
             f"quorvel-{version()}-x64.msi >SHA256SUMS")
        step("packaging/signing/sign-release.sh", signed)

    def test_signed_files_are_the_same(self):
        for name in RUNS:
            self.assertEqual(RESULTS[name][1], 0, f"the {name} release was not made")
        for file in self.SIGNED:
            with self.subTest(file=file):
                first, second = (os.path.join(RESULTS[name][0], "build", "signed", file)
                                 for name in RUNS)
                self.assert_same(first, second, f"signed {file}")

    assert_same = ReproducibleTest.assert_same

    def test_an_unsigned_release_says_so_and_holds_no_signature(self):
        for name in RUNS:
            with self.subTest(run=name):
                clone, code, out = RESULTS[name]
                self.assertEqual(code, 0, out[-4000:])
                self.assertIn("release.sh: unsigned release: ", out)
                release = os.path.join(clone, "build", "release")
                for file in ("SHA256SUMS.asc", "apt/dists/stable/InRelease",
                             "apt/dists/stable/Release.gpg", "apt/quorvel-archive-keyring.gpg"):
                    self.assertFalse(os.path.exists(os.path.join(release, file)), file)
                self.assertTrue(os.path.isfile(os.path.join(release, "apt/dists/stable/Release")))


if __name__ == "__main__":
    unittest.main()
