"""Which mouse actions read the clock: a left click on the window's background does,
anything on the eyes, other buttons and a press that ends outside the window do not."""

import time
import unittest

from harness import PUPIL_COLOUR, WHITE, ClockTestCase, gaze_at

DAY = "2026-12-16"
START = (6, 15)

# Clock settings for one action after another: the clock steps backwards each time, and
# no hour folds onto the dial where the one before it or the start-up time (6) is, so an
# update that should not happen always shows.
STEPS = [(h, (h * 7) % 60) for h in (23, 22, 21, 20, 19, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                      8, 7, 5, 4, 3, 2, 1)]

# Points inside a white's box: the box corners outside the circle, the seam between the
# two boxes, the circle itself.
SHAPE_POINTS = [(8, 8), (9, 9), (215, 167), (216, 8), (423, 167), (215, 88), (216, 88),
                (112, 88), (320, 88)]

# What the README and the manual page tell users: the grey strips that read the clock run
# along the top (rows 0-7), the left (columns 0-7) and the bottom (rows 168-173), corners
# and edges included; grey that belongs to an eye's box is no strip, and a click there
# does nothing. Each point lies far from the one before it: two presses close together
# make a double click, whose second press is no click.
STRIPS = [("the top strip", (212, 4)), ("the left strip", (4, 88)),
          ("the bottom strip", (212, 171)), ("the top strip's first row, left end", (0, 0)),
          ("the bottom strip's right end", (423, 171)), ("the left strip's first column", (0, 88)),
          ("the top strip's last row, right end", (423, 7)),
          ("the left strip's last column, bottom", (7, 167)),
          ("the bottom strip's last row", (212, 173)),
          ("the left strip's last column, top", (7, 8)),
          ("the bottom strip's first row, left end", (0, 168))]
GREY_IN_THE_EYES = [("the grey between the eyes", (216, 88)),
                    ("the grey right of the right eye", (412, 88)),
                    ("the grey above and left of the left eye", (40, 12))]


class ClickTest(ClockTestCase):

    def start(self):
        program = self.launch(f"{DAY} {START[0]:02}:{START[1]:02}:00")
        self.wait_for_pupils(program, *gaze_at(*START), "start-up")
        return program, iter(STEPS)

    def set_clock(self, program, step, shown):
        # An update that should not happen must have something new to show.
        self.assertNotEqual(gaze_at(*step), shown, f"the clock step {step} shows nothing new")
        program.clock.set(f"{DAY} {step[0]:02}:{step[1]:02}:10")

    def test_the_grey_strips_update_and_the_grey_between_the_eyes_does_not(self):
        program, steps = self.start()
        # Every point named is the window's grey on the screen, not an eye's white or pupil.
        image = program.client_image()
        grey = image.at(0, 0)
        self.assertNotIn(grey, (WHITE, PUPIL_COLOUR))
        for what, (x, y) in STRIPS + GREY_IN_THE_EYES:
            self.assertEqual(image.at(x, y), grey, f"{what} at {(x, y)} is not the grey")
        shown = gaze_at(*START)
        for what, point in STRIPS:
            with self.subTest(click=what):
                step = next(steps)
                self.set_clock(program, step, shown)
                program.click(*point)
                self.wait_for_pupils(program, *gaze_at(*step), f"a click on {what} at {point}")
                shown = gaze_at(*step)
        for what, point in GREY_IN_THE_EYES:
            with self.subTest(click=what):
                step = next(steps)
                self.set_clock(program, step, shown)
                program.click(*point)
                self.assert_pupils_stay(program, *shown, f"a click on {what} at {point}")
        self.assert_tick_free(program)

    def test_press_on_the_background_released_over_a_white_updates(self):
        program, steps = self.start()
        step = next(steps)
        self.set_clock(program, step, gaze_at(*START))
        program.press_and_release((3, 3), (112, 88))
        self.wait_for_pupils(program, *gaze_at(*step), "press at (3, 3), release at (112, 88)")

    def test_actions_that_do_not_update(self):
        program, steps = self.start()
        shown = gaze_at(*START)
        left_pupil_centre = (shown[0][1] + 28, shown[0][0] + 28)
        right_pupil_centre = (shown[1][1] + 28, shown[1][0] + 28)
        actions = [(f"left click at {p}", lambda p=p: program.click(*p)) for p in SHAPE_POINTS]
        actions += [
            ("left click on the hour pupil", lambda: program.click(*left_pupil_centre)),
            ("left click on the minute pupil", lambda: program.click(*right_pupil_centre)),
            ("right click on the background", lambda: program.click(3, 3, button=3)),
            ("middle click on the background", lambda: program.click(420, 170, button=2)),
            ("press on the background, release above the window",
             lambda: program.press_and_release((3, 170), (3, -30))),
            ("press on the background, release right of the window",
             lambda: program.press_and_release((420, 3), (470, 3))),
            ("press on the background, release below the window",
             lambda: program.press_and_release((212, 172), (212, 174))),
            ("press on a white, release on the background",
             lambda: program.press_and_release((112, 88), (3, 88))),
        ]
        step = None
        for what, action in actions:
            with self.subTest(action=what):
                step = next(steps)
                self.set_clock(program, step, shown)
                action()
                self.assert_pupils_stay(program, *shown, what)
                self.assert_tick_free(program)
        # The clock read differently all along: a real click shows it, so the actions
        # above had something to show and did not.
        program.click(212, 2)
        self.wait_for_pupils(program, *gaze_at(*step), "the background click after them")

    def test_double_click_updates_once(self):
        program, steps = self.start()
        first, second, third = next(steps), next(steps), next(steps)
        self.set_clock(program, first, gaze_at(*START))
        program.click(3, 3)
        self.wait_for_pupils(program, *gaze_at(*first), "the first press of a double click")
        # The clock moves between the two presses; the second press, in the same place a
        # moment later, must leave the first one's time showing.
        self.set_clock(program, second, gaze_at(*first))
        program.click(3, 3)
        self.assert_pupils_stay(program, *gaze_at(*first), "the second press of a double click")
        # Once the double-click time is over, the same click in the same place updates.
        time.sleep(1.5)
        self.set_clock(program, third, gaze_at(*first))
        program.click(3, 3)
        self.wait_for_pupils(program, *gaze_at(*third), "a single click after a pause")


if __name__ == "__main__":
    unittest.main()
