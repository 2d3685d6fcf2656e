"""Takes the README's pictures from the programs as built now, through the tests'
harnesses, and writes them where it is told. scripts/screenshots.sh runs it and copies
the pictures to docs/; it is not a test.

    screenshots.py linux PNG      the Linux program in Xvfb at ten past ten, its client area
    screenshots.py errorbox PNG   the Linux program's error box, its timer refused, read
                                  and answered as the tests read and answer it
    screenshots.py windows PNG    the Windows program under Wine at five past nine, in
                                  openbox's frame (QUORVEL_WINDOWS_BUILD names the build)
"""

import os
import sys
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, os.path.join(REPO, "tests", "wine"))

import harness  # noqa: E402

DAY = "2026-12-16"


def linux(path):
    server = harness.XServer()
    program = None
    try:
        server.start()
        program = harness.Quorvel(server, f"{DAY} 10:10:00")
        program.find_window()
        # The picture is taken once the pupils read ten past ten, and nothing else.
        expected = harness.expected_pupils(*harness.gaze_at(10, 10))
        harness.wait_for(lambda: program.pupils() == expected, "the pupils at 10:10",
                         harness.UPDATE_TIMEOUT)
        with open(path, "wb") as f:
            f.write(program.client_image().png())
    finally:
        if program:
            program.stop()
        server.stop()


def errorbox(path):
    import test_clock_start  # the refused timer and the box's reader, as the tests have them

    class Picture(test_clock_start.RefusedTimerCase):
        def runTest(self):
            watch, program, box = self.launch_refused()
            try:
                self.answer(watch, program, box, "Cancel", ("Escape",), 0)
            finally:
                program.stop()
                watch.stop()
            # The picture the box was read from, so only a box that reads right is kept.
            with open(path, "wb") as f:
                f.write(self.last_box_image.png())

    if not unittest.TextTestRunner(verbosity=0).run(unittest.TestSuite([Picture()])).wasSuccessful():
        sys.exit("screenshots.py: the error box did not read as it should; no picture taken")


def windows(path):
    import wine_harness as wine  # only here: it needs QUORVEL_WINDOWS_BUILD

    display = wine.Display(window_manager=True)
    clock = None
    try:
        clock = wine.WineProgram(display, wine.program("quorvel.exe"),
                                 fake_time=f"{DAY} 09:05:03")

        def window():
            found = [w for w in display.windows_named("Quorvel")
                     if display.geometry(w)[2:] == wine.CLIENT_SIZE]
            return found[0] if found else None

        shown = clock.wait_for_window(window, "the Quorvel window")
        display.xdotool("windowactivate", "--sync", str(shown))
        x, y, _, _ = display.geometry(shown)

        def at_five_past_nine():
            shot = display.screenshot()
            return all(shot.at(x + left + 28, y + top + 28) == wine.PUPIL
                       for top, left in wine.gaze_at(9, 5))

        display.wait_for(at_five_past_nine, "the pupils at 9:05")
        # The client area with openbox's frame and title bar around it.
        display.save_png(path, (x - 6, y - 40, 424 + 12, 174 + 46))
    finally:
        if clock:
            clock.close()
        display.close()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("linux", "errorbox", "windows"):
        sys.exit(__doc__)
    {"linux": linux, "errorbox": errorbox, "windows": windows}[sys.argv[1]](
        os.path.abspath(sys.argv[2]))
