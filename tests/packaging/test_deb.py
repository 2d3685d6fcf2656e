"""The Debian package, checked by Debian's own tools and installed the way a user does.

Builds the package twice from this tree's source package in a clean chroot (packages.py):
revision 1, and revision 2 (the same source with one more changelog entry) to upgrade to. Then, as
root on this machine: lintian, appstreamcli and desktop-file-validate on what it ships;
`apt-get install ./quorvel_*.deb`; /usr/bin/quorvel in Xvfb at a faked time; the menu
entry and the icon found by name where desktops look; an upgrade while the clock runs;
and `apt-get purge`, which must leave none of its files. The machine gets its state back
at the end, pass or fail: quorvel is purged.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, HERE)
os.environ["QUORVEL_PROGRAM"] = "/usr/bin/quorvel"
os.environ.setdefault("QUORVEL_E2E_ARTIFACTS", os.path.join(REPO, "build", "packaging",
                                                            "artifacts"))
import harness  # noqa: E402  (found through the path above)
import packages  # noqa: E402

APP_ID = "io.github.quorvel.Quorvel"
OUT = os.path.join(REPO, "build", "packaging")
DEBS = {}
OURS = []  # not empty once the tests know that any quorvel installed is theirs
BUILD_TIMEOUT = 900
APT_TIMEOUT = 300


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(quorvel VERSION ([0-9.]+)", f.read(), re.M).group(1)


def run(args, timeout=APT_TIMEOUT, check=True, **kwargs):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=timeout, **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def apt(*args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run(["apt-get", "-y", "-q", *args], env=env)


def installed():
    return run(["dpkg-query", "-W", "-f=${Status}", "quorvel"], check=False).startswith(
        "install ok installed")


def purge():
    if OURS and run(["dpkg-query", "-W", "quorvel"], check=False).startswith("quorvel"):
        apt("purge", "quorvel")


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("installs a package: run as root")
    # Someone's own quorvel is theirs: the tests remove only the one they installed.
    if run(["dpkg-query", "-W", "quorvel"], check=False).startswith("quorvel"):
        raise RuntimeError("quorvel is installed on this machine, and these tests install "
                           "and purge it: remove it first (apt-get purge quorvel)")
    OURS.append(True)
    for revision in (1, 2):
        DEBS[revision] = packages.deb(revision, "amd64")


def tearDownModule():
    purge()


class CheckersTest(unittest.TestCase):
    """Debian's and freedesktop's checkers have nothing to say about the package."""

    @classmethod
    def setUpClass(cls):
        cls.tree = tempfile.mkdtemp(prefix="deb-", dir=OUT)
        run(["dpkg-deb", "-x", DEBS[1], cls.tree])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def test_lintian_has_no_error_and_no_warning(self):
        # Tags of every level, so a new info or pedantic tag shows in the log; overridden
        # tags (debian/quorvel.lintian-overrides, each with its reason) are not shown.
        out = run(["lintian", "--display-level", ">=pedantic", "--display-experimental",
                   DEBS[1]], timeout=BUILD_TIMEOUT, check=False)
        print(out, file=sys.stderr)
        tags = [line for line in out.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [], out)

    def test_appstream_metainfo_validates(self):
        path = os.path.join(self.tree, "usr", "share", "metainfo", APP_ID + ".metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual([line for line in result.stdout.splitlines()
                          if re.match(r"^[EW]: ", line)], [], result.stdout)
        with open(path) as f:
            text = f.read()
        self.assertIn(f'<release version="{version()}"', text)

    def test_desktop_entry_validates_silently(self):
        path = os.path.join(self.tree, "usr", "share", "applications", APP_ID + ".desktop")
        result = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_manual_page_reads(self):
        page = os.path.join(self.tree, "usr", "share", "man", "man1", "quorvel.1.gz")
        self.assertIn("quorvel - a desktop clock", run(["lexgrog", page], timeout=60))
        text = run(["man", "-l", page], timeout=60,
                   env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        for heading in ("READING THE TIME", "EXIT STATUS", "ENVIRONMENT"):
            self.assertIn(heading, text)


def desktop_entry(name):
    """The menu entry called `name`, found as desktops find it: the first
    applications/<name> in $XDG_DATA_HOME, then $XDG_DATA_DIRS (freedesktop's defaults)."""
    dirs = [os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share")]
    dirs += (os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share").split(":")
    for folder in dirs:
        path = os.path.join(folder, "applications", name)
        if os.path.isfile(path):
            entry = {}
            with open(path) as f:
                for line in f:
                    if "=" in line and not line.startswith("#"):
                        key, value = line.rstrip("\n").split("=", 1)
                        entry.setdefault(key, value)
            return path, entry, dirs
    return None, None, dirs


def hicolor_icons(name, data_dirs):
    """The files the hicolor theme gives for icon `name`: every directory its
    index.theme lists, in each data directory, as icon theme lookup walks them."""
    found = []
    for folder in data_dirs:
        theme = os.path.join(folder, "icons", "hicolor")
        index = os.path.join(theme, "index.theme")
        if not os.path.isfile(index):
            continue
        with open(index) as f:
            listed = re.search(r"^Directories=(.*)$", f.read(), re.M).group(1).split(",")
        for sub in filter(None, listed):
            for ext in ("png", "svg", "xpm"):
                path = os.path.join(theme, sub, f"{name}.{ext}")
                if os.path.isfile(path):
                    found.append((sub, path))
    return found


class InstalledTest(harness.ClockTestCase):
    """The package installed with apt, as a user installs it. One test, in steps: each
    needs the state the last one left."""

    WINDOW_MANAGER = True
    RATE = 20  # the four-minute tick every 12 s

    def setUp(self):
        self.addCleanup(purge)

    def test_install_run_upgrade_while_running_and_purge(self):
        # apt, not dpkg: the package's dependencies come from the archive.
        apt("install", DEBS[1])
        self.assertTrue(installed())
        self.assertEqual(run(["dpkg-query", "-W", "-f=${Version}", "quorvel"]),
                         f"{version()}-1")
        files = run(["dpkg-query", "-L", "quorvel"]).split("\n")
        files = [f for f in files if f.startswith("/")]

        self.check_menu_entry_and_icon()

        program = self.launch("2026-12-16 10:10:20", rate=self.RATE)
        self.wait_for_pupils(program, *harness.gaze_at(10, 10), "installed, at 10:10")
        names_before = program.properties(None, "WM_NAME", "WM_CLASS", "WM_ICON_NAME")

        apt("install", DEBS[2])
        self.assertEqual(run(["dpkg-query", "-W", "-f=${Version}", "quorvel"]),
                         f"{version()}-2")
        # The running clock's file was replaced under it, as dpkg replaces every file.
        self.assertTrue(os.readlink(f"/proc/{program.proc.pid}/exe").endswith(" (deleted)"))

        program.clock.set("2026-12-16 03:40:00")
        program.click_background()
        self.wait_for_pupils(program, *harness.gaze_at(3, 40), "clicked after the upgrade")
        # Nothing clicks from here. The first tick after 03:40 comes by 03:44; if it still
        # reads the 38-42 sector, the next one comes by 03:47. Either way the first change
        # the screen shows is to the 43-47 sector, within two ticks.
        self.wait_for_pupils(program, *harness.gaze_at(3, 45), "ticked after the upgrade",
                             timeout=2 * harness.TICK_SECONDS / self.RATE + 10)
        names_after = program.properties(None, "WM_NAME", "WM_CLASS", "WM_ICON_NAME")
        self.assertEqual(names_after, names_before)
        self.assertNotIn("deleted", repr(names_after))
        self.assertIn('"quorvel"', names_after["WM_CLASS"])
        program.stop()

        apt("purge", "quorvel")
        self.assertFalse(installed())
        left = [f for f in files if os.path.lexists(f) and not os.path.isdir(f)]
        self.assertEqual(left, [], "files of the package left after purge")
        for folder in (f for f in files if os.path.isdir(f)):
            # A folder stays only while another package owns it or has files in it.
            owned = run(["dpkg-query", "-S", folder], check=False).strip() != ""
            self.assertTrue(owned or os.listdir(folder), f"{folder} left empty after purge")
        # Nor anything it made itself, wherever a package keeps things.
        strays = run(["find", *filter(os.path.isdir, ["/etc", "/opt", "/usr", "/var"]), "-xdev",
                      "-iname", "*quorvel*"])
        self.assertEqual(strays, "", "left after purge")

    def check_menu_entry_and_icon(self):
        path, entry, data_dirs = desktop_entry(APP_ID + ".desktop")
        self.assertEqual(path, f"/usr/share/applications/{APP_ID}.desktop")
        self.assertEqual(entry["Name"], "Quorvel")
        self.assertEqual(shutil.which(entry["Exec"].split()[0]), "/usr/bin/quorvel")
        icons = dict(hicolor_icons(entry["Icon"], data_dirs))
        self.assertEqual(sorted(icons), ["48x48/apps", "scalable/apps"])
        with open(icons["48x48/apps"], "rb") as f:
            header = f.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", header[16:24]), (48, 48))
        with open(icons["scalable/apps"]) as f:
            self.assertIn("<svg", f.read())
        metainfo = f"/usr/share/metainfo/{APP_ID}.metainfo.xml"
        with open(metainfo) as f:
            self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>',
                          f.read())


if __name__ == "__main__":
    unittest.main()
