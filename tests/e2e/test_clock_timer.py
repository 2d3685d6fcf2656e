"""The four-minute timer: it ticks without a click, also while the window is minimised,
and not early when the wall clock steps; minimising and restoring neither move the
window nor read the clock again."""

import time
import unittest

from harness import TICK_SECONDS, ClockTestCase, expected_pupils, gaze_at, wait_for

DAY = "2026-12-16"


class TimerTest(ClockTestCase):
    """The timer's tick, with the clock sped up so four minutes pass in four seconds."""

    RATE = 60

    def test_ticks_every_four_minutes_without_a_click(self):
        started = time.monotonic()
        # The first update reads 09:06 (sector 3-7); ticks come at 09:10 and 09:14, in the
        # next two sectors, and nothing clicks in between.
        program = self.launch(f"{DAY} 09:06:00", rate=self.RATE)
        self.wait_for_pupils(program, *gaze_at(9, 6), "start-up")
        changes = []
        seen = program.pupils()
        deadline = started + (2 * TICK_SECONDS) / self.RATE + 5
        while len(changes) < 2 and time.monotonic() < deadline:
            now = program.pupils()
            if now != seen:
                changes.append(((time.monotonic() - started) * self.RATE, now))
                seen = now
            time.sleep(0.05)
        self.assertEqual(len(changes), 2,
                         f"expected two ticks within {deadline - started:.0f} s, saw {changes}; "
                         f"screenshot: {self.save_screenshot()}")
        (first_at, first), (second_at, second) = changes
        self.assertEqual(first, expected_pupils(*gaze_at(9, 10)), "the first tick")
        self.assertEqual(second, expected_pupils(*gaze_at(9, 14)), "the second tick")
        # Fake seconds since the program was started: no tick before one interval.
        self.assertGreaterEqual(first_at, TICK_SECONDS * 0.99,
                                f"the first tick came {first_at:.0f} fake seconds after start")
        self.assertGreaterEqual(second_at - first_at, TICK_SECONDS * 0.9,
                                f"the second tick came {second_at - first_at:.0f} fake seconds "
                                f"after the first")


class WallClockStepTest(ClockTestCase):

    def test_step_of_the_wall_clock_brings_no_tick(self):
        # The interval is four minutes of time passing, not of the wall clock: a clock
        # set hours ahead (a time zone change, a correction) must not fire the timer now.
        program = self.launch(f"{DAY} 09:06:00")
        self.wait_for_pupils(program, *gaze_at(9, 6), "start-up")
        program.clock.set(f"{DAY} 13:25:00")
        # Events wake the program, so a timer that counted wall-clock time would find
        # itself overdue: the pointer crosses the window and clicks a white.
        program.click(112, 88)
        program.click(320, 140)
        time.sleep(1.0)
        self.assert_pupils_stay(program, *gaze_at(9, 6), "after the clock stepped ahead")
        self.assert_tick_free(program)
        # The program does see the new time.
        program.click_background()
        self.wait_for_pupils(program, *gaze_at(13, 25), "a click after the step")


class MinimiseTest(ClockTestCase):
    WINDOW_MANAGER = True
    # A tick every six real seconds.
    RATE = 40

    def wait_for_change(self, program, seen, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            now = program.pupils()
            if now != seen:
                return now
            time.sleep(0.05)
        self.fail_with_screenshot(f"no tick within {timeout:.0f} s")

    def placement(self, program):
        return program.geometry(program.outer_window())[:2], program.geometry()[:2]

    def test_ticks_while_minimised_and_restores_in_place(self):
        period = TICK_SECONDS / self.RATE
        program = self.launch(f"{DAY} 09:06:00", rate=self.RATE)
        self.wait_for_pupils(program, *gaze_at(9, 6), "start-up")
        time.sleep(0.3)
        placed = self.placement(program)
        # The phase of the ticks, from the first one: 09:10.
        after_first = self.wait_for_change(program, program.pupils(), period + 3)
        ticked = time.monotonic()
        self.assertEqual(after_first, expected_pupils(*gaze_at(9, 10)), "the first tick")

        program.server.xdotool("windowminimize", "--sync", program.window)
        self.assertEqual(program.geometry()[4], "IsUnMapped", "minimised window still shows")
        # openbox unmaps the window first and writes the state it is in after; --sync
        # waits only for the unmap.
        wait_for(lambda: "window state: Iconic" in program.xprop("WM_STATE"),
                 "openbox to mark the window minimised (WM_STATE Iconic)", 2.0)
        # The next tick comes while minimised. A new time takes effect at the program's
        # next look at the clock, anywhere from now to the tick, so the tick reads
        # between 11:28:10 and one sped-up interval later, 11:32:10: sector 28-32.
        program.clock.set(f"{DAY} 11:28:10")
        sleep_until = ticked + period + 1.0
        time.sleep(max(0.0, sleep_until - time.monotonic()))
        # Set far back just before restoring: if restoring ran the show handler again, or
        # a tick came first, the pupils would read 03:40.
        program.clock.set(f"{DAY} 03:40:00")
        program.server.xdotool("windowactivate", "--sync", program.window)
        deadline = time.monotonic() + 3
        while program.geometry()[4] != "IsViewable":
            self.assertLess(time.monotonic(), deadline, "the window did not come back")
            time.sleep(0.05)
        self.wait_for_pupils(program, *gaze_at(11, 30), "after restoring", timeout=1.0)
        self.assertLess(time.monotonic(), ticked + 2 * period,
                        "too slow to tell the restore from the tick after it")
        self.assertEqual(self.placement(program), placed,
                         "(frame, client) corners moved across minimise and restore")


if __name__ == "__main__":
    unittest.main()
