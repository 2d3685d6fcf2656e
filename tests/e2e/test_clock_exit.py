"""How the program ends: closing the window in any of the ways a window manager offers
ends it with exit code 0; without a display, or on an error outside every handler, it says
so and fails."""

import subprocess
import time
import unittest

from harness import START_TIMEOUT, ClockTestCase, faketime_preload, helper, program_path


class CloseTest(ClockTestCase):
    WINDOW_MANAGER = True

    def alt_f4(self, program):
        program.server.xdotool("windowactivate", "--sync", program.window)
        program.keys("alt+F4")

    def close_button(self, program):
        # The rightmost button of Debian's default openbox theme, in the title bar.
        frame = program.outer_window()
        fx, fy, fw, _, _ = program.geometry(frame)
        extents = program.properties(None, "_NET_FRAME_EXTENTS")["_NET_FRAME_EXTENTS"]
        top = int(extents.split(",")[2])
        program.server.xdotool("mousemove", fx + fw - 12, fy + top // 2, "click", 1)

    def taskbar_close(self, program):
        program.server.ask_window_manager_to_close(program.window)

    def test_closing_exits_with_zero(self):
        for what, close in (("Alt+F4", self.alt_f4), ("the close button", self.close_button),
                            ("a taskbar's Close (_NET_CLOSE_WINDOW)", self.taskbar_close)):
            with self.subTest(close=what):
                program = self.launch()
                time.sleep(0.3)  # framed and focused
                close(program)
                try:
                    code = program.wait_exit()
                except subprocess.TimeoutExpired:
                    self.fail_with_screenshot(f"still running {START_TIMEOUT} s after {what}")
                self.assertEqual(code, 0, f"exit code after {what}; stderr: {program.stderr()}")


    def test_window_destroyed_by_another_client_ends_without_a_crash(self):
        # Not a close request: xdotool's windowclose destroys the window outright, as a
        # misbehaving tool could. What the program does then is open, but not a crash.
        program = self.launch()
        program.server.xdotool("windowclose", program.window)
        try:
            code = program.wait_exit()
        except subprocess.TimeoutExpired:
            self.fail(f"still running {START_TIMEOUT} s after its window was destroyed")
        self.assertGreaterEqual(code, 0, f"killed by signal {-code}; stderr: "
                                         f"{program.stderr()}")


class LostDisplayTest(ClockTestCase):

    def test_server_going_away_ends_the_program_with_a_message(self):
        server = self.extra_server(1920, 1080)
        program = self.launch(server=server)
        server.stop(remove_files=False)  # the program's output is kept there
        try:
            code = program.wait_exit()
        except subprocess.TimeoutExpired:
            self.fail(f"still running {START_TIMEOUT} s after its X server ended")
        self.assertGreater(code, 0, f"ended by signal {-code}" if code < 0 else "exit code 0")
        self.assertIn("display", program.stderr().lower())


class ErrorOutsideAHandlerTest(ClockTestCase):
    """Failures outside every handler, which no error box takes: one line on stderr
    naming the program and the error, and exit code 1, not an abort or a silent wait."""

    def setUp(self):
        super().setUp()
        # AddressSanitizer's runtime brings its own operator new and looks symbols up with
        # dlsym before a preloaded hook is ready, so neither hook can reach a sanitized
        # program; the plain build's run of these tests checks its edges.
        with open(program_path(), "rb") as f:
            if b"libasan.so" in f.read():
                self.skipTest("the hooks cannot reach a program built with AddressSanitizer")

    def fails_with_one(self, hook_variable, hook_library, what, preload_after=""):
        """Starts the program with a preloaded hook; its stderr once it ended with 1."""
        hook = helper(hook_variable, hook_library)
        program = self.launch(extra_env={"LD_PRELOAD": f"{hook} {preload_after}".strip()},
                              find_window=False)
        try:
            code = program.wait_exit()
        except subprocess.TimeoutExpired:
            self.fail(f"still running {START_TIMEOUT} s {what}")
        stderr = program.stderr()
        self.assertEqual(code, 1, f"exit code; stderr: {stderr}")
        return stderr

    def test_failed_paint_says_what_went_wrong_and_ends_with_one(self):
        # std::bad_alloc from inside the first paint: every filled arc fails.
        stderr = self.fails_with_one("QUORVEL_FAIL_PAINT", "tests/e2e/libfail_paint.so",
                                     "after a paint failed", faketime_preload())
        naming = [line for line in stderr.splitlines() if "bad_alloc" in line]
        self.assertEqual(naming, ["quorvel: std::bad_alloc"], f"stderr: {stderr}")
        self.assertNotIn("terminate", stderr)


class NoDisplayTest(unittest.TestCase):

    def test_fails_with_a_message_naming_the_display(self):
        # A display number nothing listens on, and no DISPLAY at all.
        for display in (":65000", None):
            with self.subTest(display=display):
                env = {"PATH": "/usr/bin:/bin", "HOME": "/nonexistent", "LC_ALL": "C.UTF-8"}
                if display:
                    env["DISPLAY"] = display
                result = subprocess.run([program_path()], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, timeout=START_TIMEOUT)
                self.assertGreater(result.returncode, 0,
                                   f"exit code {result.returncode}; stderr: {result.stderr}")
                self.assertIn("display", result.stderr.lower())
                if display:
                    self.assertIn(display, result.stderr)


if __name__ == "__main__":
    unittest.main()
