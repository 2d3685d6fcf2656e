"""Drives the Linux program under valgrind's memcheck for about a minute: ticks of a
sped-up clock without clicks, then clicks at clock settings of their own, then Alt+F4, so
the leak check runs at a normal exit. Run through memcheck.sh, which says how.

The program under valgrind still runs under libfaketime: valgrind puts its own preloads
before LD_PRELOAD, and libfaketime shortens the program's timer as without it. valgrind
slows the program down some twenty times, so the factor is low (a tick every six real
seconds) and every wait is generous.
"""

import os
import sys
import time
import unittest

from pupils import harness

RATE = 40
PERIOD = harness.TICK_SECONDS / RATE
TICK_SECONDS_OF_RUN = float(os.environ.get("QUORVEL_MEMCHECK_TICK_PHASE", "30"))
# Each ten seconds into a five-minute sector, so the minutes a slow click takes to come
# through at this factor stay in it.
CLICKS = ["03:18:10", "16:43:10", "11:03:10", "07:38:10", "22:13:10", "00:48:10"]
SLOW = 20  # how much longer valgrind takes for everything


class MemcheckRun(harness.ClockTestCase):
    WINDOW_MANAGER = True

    def test_ticks_clicks_and_close(self):
        program = self.launch("2026-12-16 09:06:00", rate=RATE, find_window=False)
        program.find_window(timeout=harness.START_TIMEOUT * SLOW)
        # Start-up reads 09:06 or, if valgrind took long, a little later.
        start = program.pupils()
        ticks = 0
        seen = start
        deadline = time.monotonic() + TICK_SECONDS_OF_RUN
        while time.monotonic() < deadline:
            now = program.pupils()
            if now != seen:
                ticks += 1
                seen = now
            time.sleep(0.2)
        self.assertGreaterEqual(ticks, int(TICK_SECONDS_OF_RUN / PERIOD) // 2,
                                f"only {ticks} ticks changed the pupils in "
                                f"{TICK_SECONDS_OF_RUN:.0f} s")
        for text in CLICKS:
            with self.subTest(click=text):
                hour, minute = int(text[:2]), int(text[3:5])
                program.clock.set(f"2026-12-16 {text}")
                program.click_background()
                # A tick may come between the click and the look, reading a few fake
                # minutes later; the click's own picture is what the first look sees.
                self.wait_for_pupils(program, *harness.gaze_at(hour, minute), text,
                                     timeout=harness.UPDATE_TIMEOUT * 5)
        program.server.xdotool("windowactivate", "--sync", program.window)
        program.keys("alt+F4")
        code = program.wait_exit(harness.START_TIMEOUT * SLOW)
        print(f"{ticks} ticks and {len(CLICKS)} clicks; exit code {code}", file=sys.stderr)
        self.assertEqual(code, 0, f"exit code {code}; stderr {program.stderr()[-3000:]}")


if __name__ == "__main__":
    unittest.main()
