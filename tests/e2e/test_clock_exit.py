"""How the program ends: closing the window in any of the ways a window manager offers,
or another client destroying it, ends it with exit code 0 and says nothing; on an error
outside every handler it says so and ends with 1. Without a display, or when the X server
goes away, it ends with 1 and the README's one line: tests/reliability/hostile.py."""

import subprocess
import unittest

from harness import (START_TIMEOUT, ClockTestCase, faketime_preload, helper, program_path,
                     wait_for)


class CloseTest(ClockTestCase):
    WINDOW_MANAGER = True

    @staticmethod
    def framed_and_focused(program):
        return ("_NET_FRAME_EXTENTS" in program.properties(None, "_NET_FRAME_EXTENTS") and
                program.server.xdotool("getwindowfocus").strip() == program.window)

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

    def destroyed(self, program):
        # Not a close request: xdotool's windowclose destroys the window outright, as a
        # misbehaving tool could. The window is gone all the same, so that is a close too.
        program.server.xdotool("windowclose", program.window)

    def test_closing_exits_with_zero(self):
        for what, close in (("Alt+F4", self.alt_f4), ("the close button", self.close_button),
                            ("a taskbar's Close (_NET_CLOSE_WINDOW)", self.taskbar_close),
                            ("another client destroying the window", self.destroyed)):
            with self.subTest(close=what):
                program = self.launch()
                wait_for(lambda: self.framed_and_focused(program),
                         "the window to be framed and focused", START_TIMEOUT)
                close(program)
                try:
                    code = program.wait_exit()
                except subprocess.TimeoutExpired:
                    self.fail_with_screenshot(f"still running {START_TIMEOUT} s after {what}")
                self.assertEqual(code, 0, f"exit code after {what}; stderr: {program.stderr()}")
                self.assertEqual(program.stderr(), "", f"standard error after {what}")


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


if __name__ == "__main__":
    unittest.main()
