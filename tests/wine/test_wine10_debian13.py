"""The Windows suite under Debian 13's Wine 10, in a clean Debian 13 chroot.

The same ctest run as `ctest --preset windows` on Debian 12's Wine 8: the unit tests, the
end-to-end cases of this folder and the package tests (wine.packages, signed and not),
against the very programs the host built (the windows preset's build folder, or
QUORVEL_WINDOWS_BUILD). The chroot (tests/packaging/clean_system.py) gets Wine, the X
server, openbox and the tools the tests read the screen with from Debian 13 itself. The
source tree and the build folder go in at the same absolute paths as here, because the
CTest files name them so; the build folder goes in without its Wine prefixes, so Wine 10
makes a fresh one of its own inside, and the host's Wine 8 prefix is never touched.

Root only (the chroot); scripts/test-wine-debian13.sh runs it, with
QUORVEL_WINE_DEBIAN13=1 (the chroot downloads several hundred megabytes the first time).
What ctest wrote goes to BUILD/wine-debian13/LastTest.log, for a failure to be read.
"""

import os
import re
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "packaging"))
import clean_system  # noqa: E402

RELEASE = "trixie"
PACKAGES = [
    # Wine 10 (64-bit only, as the host's Wine 8 runs), the X server, the window manager.
    "wine", "wine64", "xvfb", "xauth", "openbox",
    # Of what Wine recommends, what a desktop program's windows, texts and signatures use:
    # apt installs recommendations, so Debian 12's test machine has them all, while
    # mmdebstrap takes only what it is named. Without fonts-wine, Wine draws the message
    # boxes' texts in another font than its Tahoma; the X extensions' libraries are loaded
    # by Wine's X driver when they are there (RandR, Xinerama, XInput2 and the rest).
    "fonts-wine", "fonts-liberation", "libxcomposite1", "libxcursor1", "libxfixes3", "libxi6",
    "libxinerama1", "libxrandr2", "libxrender1", "libxxf86vm1", "libgnutls30t64",
    "libdbus-1-3",
    # What the tests send input with and read the screen and the windows' texts with.
    "xdotool", "x11-utils", "x11-apps", "imagemagick", "tesseract-ocr",
    # The recorder built on the host (tools/x11) runs with these libraries.
    "libx11-6", "libxdamage1", "libxext6",
    # The fake clock, the locales of the gaze cases, ctest and the test scripts.
    "libfaketime", "locales-all", "python3", "cmake",
    # What the package tests make the zip and the installer with and sign them with.
    "msitools", "wixl", "osslsigncode", "openssl",
]
# Made by the run inside, never carried in: the prefixes are Wine 8's, ctest's records
# are the host's run's, and a build folder from before the unit tests were one ctest test
# may still hold their list as the program told it to Wine 8.
LEFT_OUT = {"wineprefix", "wineprefix.lock", "packages-wine", "packages-wine-signed",
            "Testing", "unit_tests[1]_tests.cmake", "wine-debian13"}
RUN_TIMEOUT = 3600
# Every test of tests/wine and tests/packaging/windows: each must be seen to pass, so a
# run that never found them (a build folder without them) is no pass.
WINE_TESTS = ["wine.server.start", "wine.unit_tests", "wine.test_clock",
              "wine.test_errorbox", "wine.test_keyboard", "wine.packages",
              "wine.packages.signed", "wine.server.stop"]


def build_dir():
    return os.path.abspath(os.environ.get("QUORVEL_WINDOWS_BUILD")
                           or os.path.join(REPO, "build", "windows"))


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    return None


@unittest.skipUnless(os.environ.get("QUORVEL_WINE_DEBIAN13") == "1",
                     "set QUORVEL_WINE_DEBIAN13=1 (scripts/test-wine-debian13.sh does): it "
                     "makes a Debian 13 chroot")
class Wine10OnDebian13(unittest.TestCase):

    def test_the_windows_suite_under_wine_10(self):
        clean_system.require()
        build = build_dir()
        for needed in ("quorvel.exe", "unit_tests.exe", "CTestTestfile.cmake",
                       "host-tools/xrecorder"):
            if not os.path.exists(os.path.join(build, needed)):
                # A failure, not a skip: a build that is not there must not pass.
                self.fail(f"no {needed} in {build}: build the windows preset first "
                          "(cmake --preset windows && cmake --build --preset windows)")
        with clean_system.CleanSystem(RELEASE, include=PACKAGES) as system:
            self.carry_in(system, build)
            _, said = system.run(["wine", "--version"], step="wine --version")
            version = said.strip().splitlines()[-1]
            print(f"\n{system.label}: {version}", flush=True)
            # The run is named after the Wine it measures; a Debian 13 that moved on to
            # another Wine must say so rather than pass as this one.
            self.assertRegex(version, r"^wine-10\.", "Debian 13's Wine is no longer 10")
            code, said = system.run(
                ["ctest", "--test-dir", build, "--output-on-failure"],
                env={"PYTHONDONTWRITEBYTECODE": "1"}, timeout=RUN_TIMEOUT, check=False,
                step="ctest of the windows build under Wine 10")
            self.keep_records(system, build)
        print("\n".join(line for line in said.splitlines()
                        if re.search(r"Test +#|tests passed|Total Test time", line)),
              flush=True)
        passed = set(re.findall(r"Test +#\d+: (\S+) \.+ +Passed", said))
        unseen = [name for name in WINE_TESTS if name not in passed]
        if code != 0 or unseen or not re.search(r"100% tests passed", said):
            self.fail(f"{system.label}: ctest ended with {code}; not passed: {unseen}:\n"
                      f"{clean_system.tail(said, 120)}")

    def carry_in(self, system, build):
        system.make_x_socket_folder()
        # The tree the build was configured from (this one, or a scratch copy), as it is,
        # edits not yet committed included, as the host's ctest runs it; not the build
        # folders, nor git's.
        source = cache_value(build, "CMAKE_HOME_DIRECTORY")
        shutil.copytree(source, system.path(source), symlinks=True,
                        ignore=lambda folder, names: [
                            n for n in names if (folder == source and n in ("build", ".git"))
                            or n == "__pycache__"])
        shutil.copytree(build, system.path(build), symlinks=True, ignore=lambda folder, names: [
            n for n in names if n in LEFT_OUT and folder in (build, f"{build}/tests")])
        # The CTest files also name the host's Python and CMake's module folder (for the
        # unit tests' discovery), which Debian 13 keeps elsewhere: there, Debian 13's own.
        for host_path, inside in (
                (cache_value(build, "_Python3_EXECUTABLE"), "/usr/bin/python3"),
                (cache_value(build, "CMAKE_ROOT"), self.cmake_root(system))):
            if host_path and not os.path.lexists(system.path(host_path)):
                os.makedirs(os.path.dirname(system.path(host_path)), exist_ok=True)
                os.symlink(inside, system.path(host_path))

    def cmake_root(self, system):
        found = [n for n in os.listdir(system.path("/usr/share"))
                 if re.fullmatch(r"cmake-\d+\.\d+", n)]
        if len(found) != 1:
            self.fail(f"{system.label}: no single CMake module folder: {found}")
        return f"/usr/share/{found[0]}"

    def keep_records(self, system, build):
        saved = os.path.join(build, "wine-debian13")
        shutil.rmtree(saved, ignore_errors=True)
        os.makedirs(saved)
        log = system.path(os.path.join(build, "Testing", "Temporary", "LastTest.log"))
        if os.path.exists(log):
            shutil.copyfile(log, os.path.join(saved, "LastTest.log"))


if __name__ == "__main__":
    unittest.main()
