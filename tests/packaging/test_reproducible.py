"""Two release builds of the same commit make the same bytes.

The two releases are the ones the packaging tests share (releases.py): scripts/release.sh
in two fresh clones of the current commit, one after the other, with a different time
zone, locale and umask, one signed with throwaway keys and one unsigned. Compared byte for
byte: the source package (.dsc, .orig.tar.xz, .debian.tar.xz) and the amd64, arm64 and
armhf .debs built from it in clean chroots, which signing leaves alone; and the Windows
program as built. Then each release's remaining files are made again the other way round
from what it built, as release.sh makes them: the signed release's zip, MSI and SHA256SUMS
unsigned, the unsigned one's signed with the same keys, with SHA256SUMS.asc and the apt
repository (Release, InRelease, Release.gpg). Each such file must equal the one the
other release.sh made. The clones lie in different folders, so a package that carried
the folder it was built from would differ. On a mismatch diffoscope shows where the two
differ. What is compared is the commit: changes not committed are not in the clones. Run
as root: the packages are built in chroots.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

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
import releases  # noqa: E402  (beside this file)

# The one place that lets the MSI differ between the two builds. Keep it False unless
# wixl cannot write the same bytes twice; the README then says which bytes differ.
MSI_MAY_DIFFER = False

RESULTS = {}


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(quorvel VERSION ([0-9.]+)", f.read(), re.M).group(1)


def release_files():
    """The files release.sh makes and sums, in the order it sums them."""
    v = version()
    return [f"quorvel_{v}-1.dsc", f"quorvel_{v}.orig.tar.xz", f"quorvel_{v}-1.debian.tar.xz",
            *(f"quorvel_{v}-1_{arch}.deb" for arch in ("amd64", "arm64", "armhf")),
            f"quorvel-{v}-win64.zip", f"quorvel-{v}-x64.msi"]


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("builds the Debian packages in chroots: run as root")
    for name in releases.RUNS:
        RESULTS[name] = releases.release(name)


def made_again(name, env, into):
    """The zip, the MSI and SHA256SUMS of release `name` made again from its own build of
    the program, in `env` (with or without the keys), into the clone's build/`into`/, and
    then signed as release.sh signs: SHA256SUMS.asc with a key, and the apt repository.
    The Debian files are the release's own."""
    clone, code, _ = RESULTS[name]
    if code != 0:
        return None
    settings = releases.RUNS[name]
    epoch = subprocess.run(["git", "-C", clone, "log", "-1", "--format=%ct"], check=True,
                           stdout=subprocess.PIPE, text=True).stdout.strip()
    commit = subprocess.run(["git", "-C", clone, "rev-parse", "HEAD"], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    env = dict(env, TZ=settings["TZ"], LC_ALL=settings["LC_ALL"], SOURCE_DATE_EPOCH=epoch)
    out = os.path.join(clone, "build", into)
    stage = os.path.join(clone, "build", into + "-stage")
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(stage, ignore_errors=True)

    def step(*command):
        subprocess.run(command, cwd=clone, env=env, check=True, timeout=300,
                       preexec_fn=lambda: os.umask(settings["umask"]))
    step(sys.executable, "packaging/windows/package.py", version(),
         "build/windows-release/quorvel.exe", out, stage, commit)
    files = release_files()
    for file in files:
        if file.endswith((".dsc", ".xz", ".deb")):
            shutil.copyfile(os.path.join(clone, "build", "release", file),
                            os.path.join(out, file))
    step("sh", "-c", f"cd {out} && sha256sum {' '.join(files)} >SHA256SUMS")
    step("packaging/signing/sign-release.sh", out)
    return out


class ReproducibleTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        signed, unsigned = (os.path.join(RESULTS[name][0], "build") for name in releases.RUNS)
        # Each side's files as the other release.sh made them: unsigned from the signed
        # release, signed with the same keys from the unsigned one.
        cls.unsigned = {"release": os.path.join(unsigned, "release"),
                        "again": made_again("signed", releases.environment("unsigned"),
                                            "unsigned")}
        cls.signed = {"release": os.path.join(signed, "release"),
                      "again": made_again("unsigned", releases.environment("signed"),
                                          "signed")}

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
        for name in releases.RUNS:
            with self.subTest(run=name):
                self.assert_release_made(name)

    def test_debian_files_are_the_same(self):
        for name in release_files()[:6]:
            with self.subTest(file=name):
                self.assert_same(*(os.path.join(RESULTS[run][0], "build", "release", name)
                                   for run in releases.RUNS), name)

    def test_the_windows_program_is_built_the_same(self):
        self.assert_same(*(os.path.join(RESULTS[run][0], "build", "windows-release",
                                        "quorvel.exe") for run in releases.RUNS),
                         "quorvel.exe as built")

    def test_unsigned_windows_files_and_sums_are_the_same(self):
        self.compare(self.unsigned, [*self.exe_in_zip(), f"quorvel-{version()}-win64.zip",
                                     f"quorvel-{version()}-x64.msi", "SHA256SUMS"], "unsigned")

    def test_signed_files_are_the_same(self):
        self.compare(self.signed, [*self.exe_in_zip(), f"quorvel-{version()}-win64.zip",
                                   f"quorvel-{version()}-x64.msi", "SHA256SUMS",
                                   "SHA256SUMS.asc", "apt/dists/stable/Release",
                                   "apt/dists/stable/InRelease", "apt/dists/stable/Release.gpg"],
                     "signed")

    @staticmethod
    def exe_in_zip():
        return [f"quorvel-{version()}-win64.zip!quorvel.exe"]

    def compare(self, side, files, how):
        for name in releases.RUNS:
            self.assert_release_made(name)
        self.assertIsNotNone(side["again"], f"the {how} files were not made again")
        for file in files:
            with self.subTest(file=file):
                if file.endswith("-x64.msi") and MSI_MAY_DIFFER:
                    self.skipTest("MSI_MAY_DIFFER is set: the msi is not compared")
                pair = [self.member(folder, file) for folder in side.values()]
                self.assert_same(*pair, f"{how} {file}")

    def member(self, folder, file):
        """The file in folder; zip!name is the program inside the zip, unpacked beside it."""
        if "!" not in file:
            return os.path.join(folder, file)
        zip_name, _ = file.split("!")
        unpacked = tempfile.mkdtemp(prefix="exe-", dir=releases.WORK)
        target = os.path.join(unpacked, "quorvel.exe")
        with zipfile.ZipFile(os.path.join(folder, zip_name)) as z, \
                z.open(f"quorvel-{version()}/quorvel.exe") as src, open(target, "wb") as dst:
            shutil.copyfileobj(src, dst)
        return target

    def test_the_unsigned_release_says_so_and_holds_no_signature(self):
        clone, code, out = RESULTS["unsigned"]
        self.assertEqual(code, 0, out[-4000:])
        self.assertIn("release.sh: unsigned release: ", out)
        release = os.path.join(clone, "build", "release")
        for file in ("SHA256SUMS.asc", "apt/dists/stable/InRelease",
                     "apt/dists/stable/Release.gpg", "apt/quorvel-archive-keyring.gpg"):
            self.assertFalse(os.path.exists(os.path.join(release, file)), file)
        self.assertTrue(os.path.isfile(os.path.join(release, "apt/dists/stable/Release")))


if __name__ == "__main__":
    unittest.main()
