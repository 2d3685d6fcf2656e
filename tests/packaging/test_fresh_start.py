"""The README's first command, run as a newcomer runs it, on fresh Debian systems.

What is tested is this tree's committed HEAD, not what is uncommitted: it is cloned (as
a newcomer clones the repository) into a clean system that holds what the README assumes
and no more, git, sudo and ca-certificates on Debian's smallest installed base
(mmdebstrap's minbase). ./scripts/start.sh then runs there, from a terminal nobody types
into, so a question from apt or debconf hangs it and fails the test:
  - first with no DISPLAY: it must install what it needs, build, say that there is no
    display and exit with code 1;
  - then with DISPLAY pointing at an Xvfb (with openbox) that this test started outside
    the chroot: the clock's window must appear centred on the screen, its pupils at the
    time the test faked, and closing it through the window manager must end start.sh
    with code 0.
Debian 12 runs as a user whom sudo lets do anything without a password (no prompts even
though sudo drops the environment); Debian 13 as root.

One package more than the README's three goes in: libfaketime, so that the clock shows
a time the test chose rather than the real time, which could match the expected pupils
by chance. It depends on libc6 alone, so it brings nothing the build could use, and it
is active only in the program (FAKETIME_ONLY_CMDS), not in apt, CMake or the compiler.

Root only (chroots); run from the top of the tree:
    python3 -m unittest -v tests/packaging/test_fresh_start.py
QUORVEL_FRESH_RELEASES=bookworm (comma-separated) runs only those releases.
"""

import datetime
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
os.environ.setdefault("QUORVEL_E2E_ARTIFACTS", os.path.join(REPO, "build", "packaging",
                                                            "fresh-artifacts"))
import clean_system  # noqa: E402  (found through the path above)
import harness  # noqa: E402

README_PACKAGES = ("git", "sudo", "ca-certificates")
USER = "newcomer"
BUILD_TIMEOUT = 2400   # installing the build group and building, on a slow machine
WINDOW_TIMEOUT = 600   # start.sh's second run: nothing to install or build, it reconfigures
EXIT_TIMEOUT = 30
# The window's outer top-left corner on a 1920 x 1080 screen (the placement tests in
# tests/e2e/test_clock_window.py hold the rule).
SCREEN = (1920, 1080)
CORNER = (748, 453)
NO_DISPLAY = ("start.sh: built build/linux/quorvel, but there is no display to show it on"
              "\n(DISPLAY is not set). Run this from a graphical session.")
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def fake_time():
    """A time whose hour pupil differs from the real time's, now and for the next hour, so
    that pupils at the fake time prove the program drew the time the test chose."""
    now = datetime.datetime.now(datetime.timezone.utc)
    real_hours = {harness.gaze_at(t.hour, 0)[0]
                  for t in (now + datetime.timedelta(minutes=m) for m in range(0, 61, 5))}
    for when in ("2026-12-16 02:47:03", "2026-12-16 07:22:03", "2026-12-16 11:13:03"):
        left, right = harness.gaze_at(int(when[11:13]), int(when[14:16]))
        if left not in real_hours:
            return when, (left, right)
    raise AssertionError("no fake time whose pupils differ from the real time's")


def releases():
    chosen = os.environ.get("QUORVEL_FRESH_RELEASES")
    return chosen.split(",") if chosen else ["bookworm", "trixie"]


class SeenWindow(harness.Quorvel):
    """A Quorvel window found on the screen, of a program this test did not start itself
    (start.sh did, inside the chroot, whose process numbers are not the host's)."""

    def __init__(self, server, window):
        self.server = server
        self.window = window


def clock_windows(server):
    return SeenWindow(server, None).captioned_windows()


class FreshStartTest(harness.ClockTestCase):
    SCREEN = SCREEN
    WINDOW_MANAGER = True

    @classmethod
    def setUpClass(cls):
        clean_system.require()
        super().setUpClass()
        folder = os.path.join(clean_system.chroots_dir(), "bundles")
        os.makedirs(folder, exist_ok=True)
        cls.bundle = os.path.join(folder, f"quorvel-{os.getpid()}.bundle")
        subprocess.run(["git", "-C", REPO, "bundle", "create", "-q", cls.bundle, "HEAD"],
                       check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    @classmethod
    def tearDownClass(cls):
        os.unlink(cls.bundle)
        super().tearDownClass()

    def test_start_sh_on_fresh_systems(self):
        for release in releases():
            with self.subTest(release=release):
                user = USER if release == "bookworm" else None
                self.newcomer_starts(release, user)

    def newcomer_starts(self, release, user):
        who = f"as {user}, with sudo" if user else "as root"
        with clean_system.CleanSystem(release, include=README_PACKAGES) as system:
            label = f"{system.label} ({who})"
            # Only to fake the time; see the module's description.
            system.apt_install("libfaketime")
            home = "/root"
            if user:
                system.add_user_with_sudo(user)
                home = f"/home/{user}"
            system.copy_in(self.bundle, "/tmp/quorvel.bundle", mode=0o644)
            system.run(["git", "-c", "advice.detachedHead=false", "clone", "-q",
                        "/tmp/quorvel.bundle", "quorvel"], user=user,
                       step="git clone of the tree")

            code, said = system.run("cd quorvel && ./scripts/start.sh", user=user,
                                    timeout=BUILD_TIMEOUT, check=False, tty=True,
                                    step="start.sh without a display")
            if code != 1 or NO_DISPLAY not in said:
                self.fail(f"{label}: start.sh without a display should build, say\n"
                          f"{NO_DISPLAY}\nand exit with 1; it exited with {code}:\n"
                          f"{clean_system.tail(said)}")
            self.assertTrue(os.access(system.path(f"{home}/quorvel/build/linux/quorvel"),
                                      os.X_OK), f"{label}: start.sh built no program")

            when, (left, right) = fake_time()
            env = {"DISPLAY": self.server.display, "TZ": "UTC",
                   "LD_PRELOAD": FAKETIME_LIB, "FAKETIME": "@" + when,
                   "FAKETIME_ONLY_CMDS": "quorvel"}
            start = system.popen("cd quorvel && exec ./scripts/start.sh", user=user,
                                 env=env, tty=True)
            window = self.wait_for_window(system, start, label)
            program = SeenWindow(self.server, window)
            self.program = program
            time.sleep(0.3)  # the window manager frames the window after it maps
            frame = program.outer_window()
            self.assertNotEqual(frame, window, f"{label}: openbox did not frame the window")
            corner = program.geometry(frame)[:2]
            if corner != CORNER:
                self.fail_with_screenshot(f"{label}: the window's frame is at {corner}, not "
                                          f"centred at {CORNER}", f"-{release}")
            self.wait_for_pupils(program, left, right, f"{label}, faked time {when}")

            self.server.ask_window_manager_to_close(window)
            try:
                code = start.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.fail_with_screenshot(f"{label}: the clock did not end within "
                                          f"{EXIT_TIMEOUT} s of being closed", f"-{release}")
            self.assertEqual(code, 0, f"{label}: closing the clock ended start.sh with "
                             f"{code}:\n{clean_system.tail(system.output(start))}")

    def wait_for_window(self, system, start, label):
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while time.monotonic() < deadline:
            found = clock_windows(self.server)
            if found:
                self.assertEqual(len(found), 1, f"{label}: more than one Quorvel window")
                return found[0]
            if start.poll() is not None:
                self.fail(f"{label}: start.sh with a display ended with {start.returncode} "
                          f"before a window showed:\n{clean_system.tail(system.output(start))}")
            time.sleep(0.2)
        self.fail_with_screenshot(f"{label}: no Quorvel window within {WINDOW_TIMEOUT} s; "
                                  f"start.sh said:\n{clean_system.tail(system.output(start))}")


if __name__ == "__main__":
    unittest.main()
