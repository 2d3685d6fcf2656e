"""Hostile environments: the Linux program either ends at once with exit code 1 and the
one line on standard error that the README and the manual page give, or runs and tells
the time. Never a hang, a signal or a core dump.

Here: every display that cannot be reached (DISPLAY unset or empty, a display number
nothing listens on, names that are no display), the X server ending while the program
runs (SIGTERM, as at log out, and SIGKILL), locales that are not installed, and a missing,
unreadable or bogus HOME.

python3 -m unittest -v hostile   (about half a minute; no long form)
"""

import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from pupils import harness

# What every message about the display ends with.
NEEDS_DESKTOP = "; Quorvel needs a graphical desktop"


class Checks(unittest.TestCase):

    def assert_one_line(self, stderr, line):
        self.assertEqual(stderr.splitlines(), [line],
                         f"expected exactly this one line on standard error: {line!r}")


class UnreachableDisplayTest(Checks):
    # (DISPLAY or None to unset it, the line on standard error)
    CASES = [
        (None, "quorvel: DISPLAY is not set" + NEEDS_DESKTOP),
        ("", "quorvel: DISPLAY is not set" + NEEDS_DESKTOP),
    ] + [(name, f'quorvel: cannot open the X display "{name}"' + NEEDS_DESKTOP)
         for name in (":999", ":999.3", ":65000", "nohost:0", "localhost:999",
                      "not a display", "unix:/no/such/socket")]

    def test_ends_with_exit_code_1_and_one_line(self):
        for display, message in self.CASES:
            with self.subTest(display=display):
                env = {"PATH": "/usr/bin:/bin", "HOME": "/nonexistent", "LC_ALL": "C.UTF-8"}
                if display is not None:
                    env["DISPLAY"] = display
                started = time.monotonic()
                result = subprocess.run([harness.program_path()], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=30)
                self.assertEqual(result.returncode, 1,
                                 f"exit code {result.returncode}; stderr {result.stderr!r}")
                self.assert_one_line(result.stderr, message)
                self.assertEqual(result.stdout, "")
                self.assertLess(time.monotonic() - started, 30)


class ServerKilledTest(Checks, harness.ClockTestCase):

    def test_x_server_ending_while_the_program_runs(self):
        # SIGTERM: the server shuts down in order, as at log out; SIGKILL: it is just gone.
        for how in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=how.name):
                server = self.extra_server(1920, 1080)
                program = self.launch(server=server)
                self.wait_for_pupils(program, *harness.gaze_at(9, 5), "start-up")
                os.killpg(server.xvfb.pid, how)
                server.xvfb.wait(10)
                try:
                    code = program.wait_exit(10)
                except subprocess.TimeoutExpired:
                    self.fail(f"still running 10 s after its X server got {how.name}")
                self.assertEqual(code, 1, f"exit code {code}; stderr {program.stderr()!r}")
                self.assert_one_line(program.stderr(), "quorvel: lost the connection to the "
                                     f'X display "{server.display}"' + NEEDS_DESKTOP)


def wrapper(directory, name, lines):
    """A script that prepares the environment and execs the program, so the process id
    stays the one the harness started."""
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + "\n".join(lines) + f"\nexec '{harness.program_path()}'\n")
    os.chmod(path, 0o755)
    return path


class RunsAnywayTest(Checks, harness.ClockTestCase):
    """Environments the program must put up with: it shows its window, tells the time at
    start-up and after a click, prints nothing, and is still running."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="quorvel-hostile-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.locked = os.path.join(self.scratch, "locked-home")
        os.mkdir(self.locked, 0o000)
        self.addCleanup(os.chmod, self.locked, 0o700)
        # Another user must reach the fake clock file; the harness makes the X server's
        # directory private to us.
        os.chmod(self.server.home, 0o755)

    @staticmethod
    def as_nobody():
        """As root every directory is readable, so then the program runs as nobody;
        libfaketime's shared memory belongs to root's processes before the switch."""
        if os.geteuid() != 0:
            return []
        return ["unset FAKETIME_SHARED",
                "exec setpriv --reuid=nobody --regid=nogroup --clear-groups "
                f"'{harness.program_path()}'"]

    def cases(self):
        # (what, extra environment, lines the wrapper runs first)
        no_xdg = "unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR"
        return [
            ("LC_TIME not installed", {"LC_ALL": "", "LANG": "C.UTF-8",
                                       "LC_TIME": "xx_YY.UTF-8"}, []),
            ("LC_ALL not installed", {"LC_ALL": "xx_YY.UTF-8", "LANG": "xx_YY.UTF-8"}, []),
            ("LANG malformed", {"LC_ALL": "", "LANG": "../../etc/passwd"}, []),
            ("no HOME", {}, ["unset HOME", no_xdg]),
            ("HOME missing", {"HOME": "/nonexistent/quorvel-home"}, [no_xdg]),
            ("HOME a file", {"HOME": "/dev/null"}, [no_xdg]),
            ("HOME unreadable", {"HOME": self.locked, "FAKETIME_DISABLE_SHM": "1"},
             [no_xdg] + self.as_nobody()),
        ]

    def test_tells_the_time(self):
        for what, env, lines in self.cases():
            with self.subTest(environment=what):
                script = wrapper(self.scratch, re.sub(r"\W+", "-", what), lines)
                previous = os.environ.get("QUORVEL_PROGRAM")
                os.environ["QUORVEL_PROGRAM"] = script
                try:
                    program = self.launch(extra_env=env)
                finally:
                    if previous is None:
                        del os.environ["QUORVEL_PROGRAM"]
                    else:
                        os.environ["QUORVEL_PROGRAM"] = previous
                self.wait_for_pupils(program, *harness.gaze_at(9, 5), f"{what}: start-up")
                if "unreadable" in what and os.geteuid() == 0:
                    owner = os.stat(f"/proc/{program.proc.pid}").st_uid
                    self.assertEqual(owner, pwd.getpwnam("nobody").pw_uid, "not run as nobody")
                program.clock.set("2026-12-16 04:35:03")
                program.click_background()
                self.wait_for_pupils(program, *harness.gaze_at(4, 35), f"{what}: a click")
                self.assertTrue(program.running(), f"{what}: ended")
                self.assertEqual(program.stderr(), "", what)
                program.stop()


if __name__ == "__main__":
    unittest.main()
