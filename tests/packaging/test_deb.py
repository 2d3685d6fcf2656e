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
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, HERE)
os.environ["QUORVEL_PROGRAM"] = "/usr/bin/quorvel"
os.environ.setdefault("QUORVEL_E2E_ARTIFACTS", os.path.join(REPO, "build", "packaging",
                                                            "artifacts"))
import clean_system  # noqa: E402  (found through the paths above)
import harness  # noqa: E402
import packages  # noqa: E402
from packages import version  # noqa: E402

APP_ID = "io.github.quorvel.Quorvel"
OUT = os.path.join(REPO, "build", "packaging")
DEBS = {}
BUILD_TIMEOUT = 900
APT_TIMEOUT = 300


def run(args, timeout=APT_TIMEOUT, check=True, **kwargs):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=timeout, **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


ARCHES = ("amd64", "arm64", "armhf")
TRIPLETS = {"amd64": "x86_64-linux-gnu", "arm64": "aarch64-linux-gnu",
            "armhf": "arm-linux-gnueabihf"}


def setUpModule():
    clean_system.require()
    DEBS[1] = packages.deb(1, "amd64")
    DEBS[2] = packages.deb(2, "amd64")
    for arch in ARCHES[1:]:
        DEBS[arch] = packages.deb(1, arch)
        DEBS[arch, 2] = packages.deb(2, arch)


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
        for arch, deb in (("amd64", DEBS[1]), *((a, DEBS[a]) for a in ARCHES[1:])):
            with self.subTest(arch=arch):
                out = run(["lintian", "--display-level", ">=pedantic", "--display-experimental",
                           deb], timeout=BUILD_TIMEOUT, check=False)
                print(out, file=sys.stderr)
                tags = [line for line in out.splitlines() if re.match(r"^[EW]: ", line)]
                self.assertEqual(tags, [], f"{arch}: lintian on {deb}:\n{out}")

    def test_each_package_holds_a_program_of_its_architecture(self):
        # ELF's e_machine: what the kernel and the dynamic loader check before they run it.
        machines = {"amd64": 62, "arm64": 183, "armhf": 40}
        for arch, deb in (("amd64", DEBS[1]), *((a, DEBS[a]) for a in ARCHES[1:])):
            with self.subTest(arch=arch):
                self.assertEqual(packages.control_field(deb, "Architecture"), arch)
                tree = tempfile.mkdtemp(prefix=f"deb-{arch}-", dir=OUT)
                self.addCleanup(shutil.rmtree, tree, True)
                run(["dpkg-deb", "-x", deb, tree])
                program = os.path.join(tree, "usr", "bin", "quorvel")
                with open(program, "rb") as f:
                    header = f.read(40)
                self.assertEqual(header[:4], b"\x7fELF", f"{arch}: usr/bin/quorvel")
                self.assertEqual(struct.unpack("<H", header[18:20])[0], machines[arch],
                                 f"{arch}: usr/bin/quorvel is built for another machine")
                if arch == "armhf":
                    self.assert_armv7_hard_float(program, header)

    def assert_armv7_hard_float(self, program, header):
        """32-bit ARM has two calling conventions: the program must pass floating-point
        arguments in VFP registers (e_flags: EABI 5, hard-float), as the armhf libraries
        it is loaded with do. And it is ARMv7 code, which the README's table promises
        (the Pi 2 and later, not the ARMv6 Pi 1 and Zero): a change here changes the
        boards it runs on."""
        flags = struct.unpack("<I", header[36:40])[0]
        self.assertEqual(flags >> 24, 5, "armhf: usr/bin/quorvel is not EABI version 5")
        self.assertTrue(flags & 0x400, "armhf: usr/bin/quorvel is not built for hard float")
        attributes = run(["readelf", "--arch-specific", program], timeout=60)
        self.assertRegex(attributes, r"Tag_CPU_arch: v7\n", attributes)
        self.assertRegex(attributes, r"Tag_ABI_VFP_args: VFP registers\n", attributes)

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


def desktop_entry(name, system):
    """The menu entry called `name`, found as desktops find it on `system`: the first
    applications/<name> in ~/.local/share, then freedesktop's default data folders.
    Returns its path inside, the entry and the host's paths of the folders."""
    dirs = [system.path(d) for d in ("/root/.local/share", "/usr/local/share", "/usr/share")]
    for folder in dirs:
        path = os.path.join(folder, "applications", name)
        if os.path.isfile(path):
            entry = {}
            with open(path) as f:
                for line in f:
                    if "=" in line and not line.startswith("#"):
                        key, value = line.rstrip("\n").split("=", 1)
                        entry.setdefault(key, value)
            return "/" + os.path.relpath(path, system.root), entry, dirs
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


class InChroot(harness.Quorvel):
    """One run of the installed /usr/bin/quorvel inside a clean system, shown on the
    test's X server outside, at a wall clock faked with the system's own libfaketime."""

    def __init__(self, server, system, start_time, rate, cpu=None):
        self.server = server
        self.system = system
        inside = f"/tmp/clock-{time.monotonic_ns()}"
        self.clock = harness.FakeClock(system.path(inside), rate)
        self.clock.set(start_time)
        faketime = f"/usr/lib/{TRIPLETS[system.arch]}/faketime/libfaketime.so.1"
        env = {"DISPLAY": server.display, "TZ": "UTC", "LC_ALL": "C.UTF-8",
               "LD_PRELOAD": faketime, "FAKETIME_TIMESTAMP_FILE": inside,
               "FAKETIME_NO_CACHE": "1"}
        if cpu:
            env["QEMU_CPU"] = cpu  # qemu-user's -cpu, for the program and what it starts
        self.started = time.monotonic()
        self.proc = system.popen(["/usr/bin/quorvel"], env=env)
        self.stderr_path = self.proc.log_path
        self.window = None
        self.next_background_point = 0

    def stop(self):
        self.system.stop(self.proc)

    def find_window(self, timeout=harness.START_TIMEOUT):
        # The program's own pid lies in the system's namespace: on this test's private
        # server, the one window captioned Quorvel is its window.
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.running():
                raise AssertionError(f"{self.system.label}: quorvel ended with "
                                     f"{self.proc.returncode} before its window showed: "
                                     f"{self.stderr()}")
            found = self.captioned_windows()
            if found:
                self.window = found[0]
                return self.window
            time.sleep(0.1)
        raise AssertionError(f"{self.system.label}: no Quorvel window within {timeout} s; "
                             f"its output: {self.stderr()}")

    def program_file(self):
        """The device and inode of the system's /usr/bin/quorvel now."""
        found = os.stat(self.system.path("/usr/bin/quorvel"))
        return found.st_dev, found.st_ino

    def maps_replaced_program(self, old):
        """True when a process of the system still maps the file `old` (device, inode),
        under qemu too, which maps the program it runs, and that file has no name left.
        Processes and files are known by what they are: from inside a chroot or a
        container, the paths /proc writes for another mount namespace are the outer
        machine's."""
        for pid in self.system.processes():
            try:
                for area in os.listdir(f"/proc/{pid}/map_files"):
                    mapped = os.stat(f"/proc/{pid}/map_files/{area}")
                    if (mapped.st_dev, mapped.st_ino) == old and mapped.st_nlink == 0:
                        return True
            except OSError:
                continue  # ended meanwhile
        return False


class InstalledTest(harness.ClockTestCase):
    """The package installed with apt on a clean system, as its user installs it. One
    test, in steps: each needs the state the last one left. Subclasses name the system."""

    WINDOW_MANAGER = True
    RATE = 20  # the four-minute tick every 12 s
    RELEASE = ARCH = None
    UPGRADE = True
    # Under qemu every instruction is translated: starts and updates take longer.
    SLOWER = 1
    # The processor qemu emulates for the program, where it matters which one.
    CPU = None

    @classmethod
    def setUpClass(cls):
        if cls.RELEASE is None:
            raise unittest.SkipTest("names no system")
        super().setUpClass()

    def step(self, what):
        return f"{self.where}: {what}"

    def test_install_run_close_and_purge(self):
        with clean_system.CleanSystem(self.RELEASE, self.ARCH) as system:
            self.system = system
            self.where = system.label
            self.run_steps()

    def run_steps(self):
        system = self.system
        deb = DEBS[1] if self.ARCH == "amd64" else DEBS[self.ARCH]
        system.copy_in(deb, "/tmp/" + os.path.basename(deb))
        # apt, not dpkg: the package's dependencies come from the system's archive. A
        # desktop has the hicolor icon theme (GTK and Qt depend on it), where the icon is
        # looked up; a minimal system has no desktop.
        system.apt_install("libfaketime", "hicolor-icon-theme", "/tmp/" + os.path.basename(deb))
        self.assertEqual(self.version_installed(), f"{version()}-1",
                         self.step("apt installed another version"))
        files = [f for f in system.run(["dpkg-query", "-L", "quorvel"],
                                       step="list the package's files")[1].split("\n")
                 if f.startswith("/")]

        self.check_menu_entry_and_icon()

        program = InChroot(self.server, system, "2026-12-16 10:10:20", self.RATE, self.CPU)
        self.addCleanup(program.stop)
        self.program = program
        program.find_window(timeout=harness.START_TIMEOUT * self.SLOWER)
        update = harness.UPDATE_TIMEOUT * self.SLOWER
        self.wait_for_pupils(program, *harness.gaze_at(10, 10),
                             self.step("installed, at 10:10"), timeout=update)
        names_before = program.properties(None, "WM_NAME", "WM_CLASS", "WM_ICON_NAME")

        if self.UPGRADE:
            before = program.program_file()
            newer = DEBS[2] if self.ARCH == "amd64" else DEBS[self.ARCH, 2]
            system.copy_in(newer, "/tmp/" + os.path.basename(newer))
            system.apt_install("/tmp/" + os.path.basename(newer))
            self.assertEqual(self.version_installed(), f"{version()}-2",
                             self.step("apt did not upgrade to revision 2"))
            # The running clock's file was replaced under it, as dpkg replaces every file.
            self.assertNotEqual(program.program_file(), before,
                                self.step("the upgrade left the same program file"))
            self.assertTrue(program.maps_replaced_program(before),
                            self.step("the running clock's program was not replaced"))

        program.clock.set("2026-12-16 03:40:00")
        program.click_background()
        self.wait_for_pupils(program, *harness.gaze_at(3, 40),
                             self.step("clicked at 03:40"), timeout=update)
        # Nothing clicks from here. The first tick after 03:40 comes by 03:44; if it still
        # reads the 38-42 sector, the next one comes by 03:47. Either way the first change
        # the screen shows is to the 43-47 sector, within two ticks.
        self.wait_for_pupils(program, *harness.gaze_at(3, 45), self.step("ticked"),
                             timeout=2 * harness.TICK_SECONDS / self.RATE + 10 * self.SLOWER)
        names_after = program.properties(None, "WM_NAME", "WM_CLASS", "WM_ICON_NAME")
        self.assertEqual(names_after, names_before, self.step("the window's names changed"))
        self.assertIn('"quorvel"', names_after["WM_CLASS"])

        self.server.ask_window_manager_to_close(program.window)
        try:
            code = program.wait_exit(harness.START_TIMEOUT * self.SLOWER)
        except subprocess.TimeoutExpired:
            self.fail(self.step("quorvel did not end when its window was closed"))
        self.assertEqual(code, 0, self.step(f"closing quorvel ended it with {code}: "
                                            f"{program.stderr()}"))

        system.run(["apt-get", "purge", "-y", "-q", "quorvel"],
                   env={"DEBIAN_FRONTEND": "noninteractive"}, step="apt cannot purge quorvel")
        self.assertEqual(self.version_installed(), "",
                         self.step("quorvel is still installed after purge"))
        left = [f for f in files
                if os.path.lexists(system.path(f)) and not os.path.isdir(system.path(f))]
        self.assertEqual(left, [], self.step("files of the package left after purge"))
        for folder in (f for f in files if os.path.isdir(system.path(f))):
            # A folder stays only while another package owns it or has files in it.
            code, _ = system.run(["dpkg-query", "-S", folder], check=False,
                                 step=f"ask dpkg who owns {folder}")
            self.assertTrue(code == 0 or os.listdir(system.path(folder)),
                            self.step(f"{folder} left empty after purge"))
        # Nor anything it made itself, wherever a package keeps things; looked for from
        # here, where none of the system's mounts is.
        strays = run(["find", *(system.path(d) for d in ("/etc", "/opt", "/usr", "/var")
                                if os.path.isdir(system.path(d))),
                      "-xdev", "-iname", "*quorvel*"])
        self.assertEqual(strays, "", self.step("left after purge"))

    def version_installed(self):
        code, out = self.system.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}${Version}",
                                     "quorvel"], check=False, step="ask dpkg for quorvel")
        return out[3:].strip() if code == 0 and out.startswith("ii") else ""

    def check_menu_entry_and_icon(self):
        path, entry, data_dirs = desktop_entry(APP_ID + ".desktop", self.system)
        self.assertEqual(path, f"/usr/share/applications/{APP_ID}.desktop", self.where)
        self.assertEqual(entry["Name"], "Quorvel")
        found = self.system.run(["sh", "-c", 'command -v "$0"', entry["Exec"].split()[0]],
                                step="look for the menu entry's program")[1]
        self.assertEqual(found.strip(), "/usr/bin/quorvel", self.where)
        icons = dict(hicolor_icons(entry["Icon"], data_dirs))
        self.assertEqual(sorted(icons), ["48x48/apps", "scalable/apps"])
        with open(icons["48x48/apps"], "rb") as f:
            header = f.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", header[16:24]), (48, 48))
        with open(icons["scalable/apps"]) as f:
            self.assertIn("<svg", f.read())
        metainfo = self.system.path(f"/usr/share/metainfo/{APP_ID}.metainfo.xml")
        with open(metainfo) as f:
            self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>',
                          f.read())


class Bookworm(InstalledTest):
    RELEASE, ARCH = "bookworm", "amd64"


class Trixie(InstalledTest):
    RELEASE, ARCH = "trixie", "amd64"


class BookwormArm64(InstalledTest):
    """The older Raspberry Pi OS and the other arm64 desktops of Debian 12: the arm64
    program runs through qemu and draws on the amd64 X server, which the X protocol does
    not tell apart."""
    RELEASE, ARCH = "bookworm", "arm64"
    # The arm64 upgrade is checked on Debian 13 below; the path is the same here.
    UPGRADE = False
    SLOWER = 6


class TrixieArm64(InstalledTest):
    """Raspberry Pi OS of today, built on Debian 13, and other arm64 Debian 13 systems:
    installed, upgraded while it runs and purged, through qemu."""
    RELEASE, ARCH = "trixie", "arm64"
    SLOWER = 6


class BookwormArmhf(InstalledTest):
    """Raspberry Pi OS (32-bit) of Debian 12 and other armhf Debian 12 systems: installed,
    upgraded while it runs and purged, through qemu. The program runs on a Cortex-A7, the
    Raspberry Pi 2's processor and the least of the ARMv7 boards; the Pi 3, 4 and Zero 2
    W run 32-bit ARMv7 code on their ARMv8 cores."""
    RELEASE, ARCH = "bookworm", "armhf"
    CPU = "cortex-a7"
    SLOWER = 6


class TrixieArmhf(BookwormArmhf):
    """Raspberry Pi OS (32-bit) of Debian 13 and other armhf Debian 13 systems, the same
    way."""
    RELEASE = "trixie"


if __name__ == "__main__":
    unittest.main()
