"""The Windows program under Wine in Xvfb: where its window goes, where the pupils look
for a given time and regional format, what clicks do, and how it ends."""

import datetime
import os
import subprocess
import time
import unittest

import wine_harness as wine
import recorder  # tools/x11, which the harness puts on the path (after wine_harness)

CAPTION = "Quorvel"
DAY = "2026-12-16"
# Background: the whites' boxes cover x 8..423 and y 8..167, so the margins are all there
# is. Then a point inside the left white's box but outside its circle (its corner).
BACKGROUND = (4, 88)
WHITE_BOX_CORNER = (12, 12)
# Where the window definition puts the pupils, (top, left): LeftEye, RightEye.
DESIGN = (wine.harness.DESIGN_LEFT_EYE, wine.harness.DESIGN_RIGHT_EYE)


def recording(display, **options):
    """The recorder on the display, with a folder of its own in the build directory; the
    Windows build makes the recorder with the host's compiler, in host-tools."""
    return recorder.Recorder(
        display.env(), os.path.join(wine.build_dir(), "recordings", str(time.monotonic_ns())),
        path=recorder.program(os.path.join(wine.build_dir(), "host-tools", "xrecorder")),
        **options)


class ClockCase(unittest.TestCase):
    def start(self, display, time_of_day, locale=None):
        clock = wine.WineProgram(display, wine.program("quorvel.exe"),
                                 fake_time=f"{DAY} {time_of_day}", locale=locale)
        self.addCleanup(clock.close)
        return clock, clock.wait_for_window(lambda: self.window(display), "the Quorvel window")

    def window(self, display):
        # The application's own window is titled "quorvel" and has no size.
        found = [w for w in display.windows_named(CAPTION)
                 if display.geometry(w)[2:] == wine.CLIENT_SIZE]
        return found[0] if found else None

    def application_window(self, display):
        # It holds the taskbar entry; Wine maps its empty size as one pixel.
        found = [w for w in display.windows_named("quorvel") if display.geometry(w)[2:] == (1, 1)]
        return found[0] if found else None

    def client_origin(self, display, window):
        x, y, width, height = display.geometry(window)
        self.assertEqual((width, height), wine.CLIENT_SIZE)
        return x, y

    def pupils_at(self, shot, origin, boxes):
        """Whether a pupil sits exactly on each box (top, left): its centre pixel is the
        pupil's colour and the ring just outside a 56-pixel circle there is not, which a
        pupil in any neighbouring box would cross."""
        ring = [(31, 0), (-31, 0), (0, 31), (0, -31), (22, 22), (22, -22), (-22, 22), (-22, -22)]
        for top, left in boxes:
            cx, cy = origin[0] + left + 28, origin[1] + top + 28
            if shot.at(cx, cy) != wine.PUPIL:
                return False
            if any(shot.at(cx + dx, cy + dy) == wine.PUPIL for dx, dy in ring):
                return False
        return True

    def assert_gaze(self, display, origin, hour, minute):
        expected = wine.gaze_at(hour, minute)
        display.wait_for(lambda: self.pupils_at(display.screenshot(), origin, expected),
                         f"the pupils at {expected} for {hour}:{minute:02}")

class PlacementAndGazeTest(ClockCase):
    # (screen, locale, time) -> the pupils look at hour and minute; the window's outer
    # corner is centred on the screen. fi_FI separates with ".", de_DE pads hours, en_US
    # uses a 12-hour picture (the program's text stays 24-hour).
    CASES = [
        ((1920, 1080), "C.UTF-8", "09:05:03", 9, 5),
        ((1366, 768), "fi_FI.UTF-8", "09:05:03", 9, 5),
        ((1920, 1080), "de_DE.UTF-8", "15:40:00", 15, 40),
        ((1280, 1024), "en_US.UTF-8", "23:58:30", 23, 58),
        ((1920, 1080), "en_US.UTF-8", "00:30:59", 0, 30),
    ]

    def test_cases(self):
        dx, dy = wine.frame_offset()
        for (width, height), locale, time_of_day, hour, minute in self.CASES:
            with self.subTest(screen=f"{width}x{height}", locale=locale, time=time_of_day):
                display = wine.Display(width, height)
                self.addCleanup(display.close)
                clock, window = self.start(display, time_of_day, locale)
                origin = self.client_origin(display, window)
                outer = ((width - 424) // 2, (height - 174) // 2)
                self.assertEqual(origin, (outer[0] + dx, outer[1] + dy))
                self.assert_gaze(display, origin, hour, minute)
                clock.close()
                display.close()

    def test_circles_fill_their_square_with_exclusive_right_and_bottom_edges(self):
        display = wine.Display()
        self.addCleanup(display.close)
        _, window = self.start(display, "09:05:03")
        ox, oy = self.client_origin(display, window)
        self.assert_gaze(display, (ox, oy), 9, 5)
        shot = display.screenshot()
        face = shot.at(ox + BACKGROUND[0], oy + BACKGROUND[1])
        # Shape1's circle has the square (32,8)-(192,168): outline on columns 32 and 191
        # and rows 8 and 167 through its centre (112,88), background just outside.
        edges = {(31, 88): face, (32, 88): 0, (191, 88): 0, (192, 88): face,
                 (112, 7): face, (112, 8): 0, (112, 167): 0, (112, 168): face,
                 (112, 88): wine.WHITE, (0, 0): face, (423, 173): face}
        for (x, y), colour in edges.items():
            with self.subTest(pixel=(x, y)):
                self.assertEqual(shot.at(ox + x, oy + y), colour)
        self.assertNotIn(face, (0, wine.WHITE))


class ClickTest(ClockCase):
    def test_background_clicks_update_and_clicks_elsewhere_do_not(self):
        display = wine.Display()
        self.addCleanup(display.close)
        clock, window = self.start(display, "09:05:03")
        origin = self.client_origin(display, window)
        self.assert_gaze(display, origin, 9, 5)

        def click(point, button=1):
            display.click(origin[0] + point[0], origin[1] + point[1], button)

        # The clock steps backwards, so the timer cannot fall due on its own.
        clock.set_clock(f"{DAY} 04:40:00")
        click(BACKGROUND)
        self.assert_gaze(display, origin, 4, 40)

        clock.set_clock(f"{DAY} 02:20:00")
        for point, button in ((WHITE_BOX_CORNER, 1), ((112, 88), 1), (BACKGROUND, 3)):
            with self.subTest(point=point, button=button):
                click(point, button)
                time.sleep(1.0)
                self.assertTrue(self.pupils_at(display.screenshot(), origin, wine.gaze_at(4, 40)))

        # Away from the last press, so it is no double click.
        click((212, 171))
        self.assert_gaze(display, origin, 2, 20)

        self.assertTrue(clock.running())

    def test_the_second_press_of_a_double_click_updates_nothing(self):
        # Long enough that the test can see the first click's update before the second
        # press; Windows' own default is 500 ms.
        wine.set_double_click_time(5000)
        self.addCleanup(wine.set_double_click_time, 500)
        display = wine.Display()
        self.addCleanup(display.close)
        clock, window = self.start(display, "09:05:03")
        origin = self.client_origin(display, window)
        self.assert_gaze(display, origin, 9, 5)
        display.xdotool("mousemove", str(origin[0] + 4), str(origin[1] + 88))

        clock.set_clock(f"{DAY} 01:50:00")
        pressed = time.monotonic()
        display.xdotool("click", "1")
        self.assert_gaze(display, origin, 1, 50)
        clock.set_clock(f"{DAY} 00:45:00")
        display.xdotool("click", "1")
        self.assertLess(time.monotonic() - pressed, 4.0, "too slow for a double click")
        time.sleep(1.0)
        self.assertTrue(self.pupils_at(display.screenshot(), origin, wine.gaze_at(1, 50)))

        # Past the double-click time the same press is a click again.
        time.sleep(5.0)
        display.xdotool("click", "1")
        self.assert_gaze(display, origin, 0, 45)


class WindowManagerTest(ClockCase):
    def test_minimise_restore_esc_and_alt_f4(self):
        display = wine.Display(window_manager=True)
        self.addCleanup(display.close)
        clock, window = self.start(display, "09:05:03")
        display.xdotool("windowactivate", "--sync", str(window))
        placed = display.geometry(window)
        self.assert_gaze(display, placed[:2], 9, 5)

        # A fixed border: the window manager is told the one size it may have, and that it
        # may move, minimise and close the window but neither resize nor maximise it.
        hints = subprocess.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"],
                               env=display.env(), capture_output=True, text=True,
                               timeout=wine.STEP_TIMEOUT).stdout
        self.assertIn("minimum size: 424 by 174", hints)
        self.assertIn("maximum size: 424 by 174", hints)
        functions = int(hints.split("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ")[1].split(",")[1], 16)
        move, minimise, close, resize, maximise = 0x4, 0x8, 0x20, 0x2, 0x10
        self.assertEqual(functions & (move | minimise | close | resize | maximise),
                         move | minimise | close)

        # Minimising goes through the application's window, which holds the taskbar
        # entry; bringing that back shows the clock where it was, drawn.
        application = self.application_window(display)
        self.assertIsNotNone(application)
        display.xdotool("windowminimize", str(window))
        display.wait_for(lambda: not self.window(display), "the clock to hide")
        state = subprocess.run(["xprop", "-id", str(application), "WM_STATE"],
                               env=display.env(), capture_output=True, text=True,
                               timeout=wine.STEP_TIMEOUT).stdout
        self.assertIn("Iconic", state)
        display.xdotool("windowactivate", str(application))
        window = display.wait_for(lambda: self.window(display), "the clock to come back")
        self.assertEqual(display.geometry(window), placed)
        self.assert_gaze(display, placed[:2], 9, 5)

        display.xdotool("windowactivate", "--sync", str(window))
        for key in ("Escape", "Return", "Tab"):
            display.key(key)
        time.sleep(1.5)
        self.assertTrue(clock.running())

        display.key("alt+F4")
        self.assertEqual(clock.wait(), 0)


class TimerTest(ClockCase):
    def readouts(self, clock):
        """(visible, iconic, hour text, minute text) as the program's own text fields
        hold them, read through the system while nothing of the window may show."""
        words = clock.controls("clock").split()
        self.assertEqual(len(words), 4, words)
        return (words[0] == "visible=1", words[1] == "iconic=1", words[2], words[3])

    def test_the_tick_falls_due_while_minimised_and_a_restore_updates_nothing(self):
        # The fake clock jumps instead of running fast: a speed factor would give each Wine
        # process its own clock. Timer1 starts before the window first shows, so it falls
        # due between four minutes after the clock was set and four after that sight.
        display = wine.Display(window_manager=True)
        self.addCleanup(display.close)
        set_at = time.monotonic()
        clock, window = self.start(display, "09:00:30")
        seen = datetime.datetime.fromisoformat(f"{DAY} 09:00:30") + datetime.timedelta(
            seconds=time.monotonic() - set_at)
        placed = display.geometry(window)
        self.assert_gaze(display, placed[:2], 9, 0)
        self.assertEqual(self.readouts(clock), (True, False, "9", "00"))

        # Ten seconds before the earliest it may fall due: a tick now would show 9:04.
        clock.set_clock(f"{DAY} 09:04:20")
        time.sleep(1.5)
        self.assertTrue(self.pupils_at(display.screenshot(), placed[:2], wine.gaze_at(9, 0)))

        application = self.application_window(display)
        display.xdotool("windowminimize", str(window))
        display.wait_for(lambda: not self.window(display), "the clock to hide")
        self.assertEqual(self.readouts(clock), (False, True, "9", "00"))
        due = seen + datetime.timedelta(minutes=4, seconds=5)
        clock.set_clock(due.strftime("%Y-%m-%d %H:%M:%S"))
        # The tick comes while the window is still minimised: its readouts show the new
        # time before anything brings the window back. Minute 4 or 5 (a start-up of up
        # to a minute): the same sector either way.
        def after_tick():
            seen_now = self.readouts(clock)
            return seen_now if seen_now[3] != "00" else None

        ticked = display.wait_for(after_tick, "the tick while minimised", wine.START_TIMEOUT)
        self.assertEqual(ticked[:3], (False, True, "9"))
        self.assertIn(ticked[3], ("04", "05"))

        # Back a few hours while minimised, so that no tick can fall due before the check
        # below; the restore must show the tick's time, not read the clock again.
        clock.set_clock(f"{DAY} 03:30:00")
        time.sleep(1.0)
        display.xdotool("windowactivate", str(application))
        window = display.wait_for(lambda: self.window(display), "the clock to come back")
        self.assertEqual(display.geometry(window), placed)
        self.assert_gaze(display, placed[:2], 9, 4)
        time.sleep(1.5)
        self.assertTrue(self.pupils_at(display.screenshot(), placed[:2], wine.gaze_at(9, 4)))
        self.assertEqual(self.readouts(clock), (True, False, "9", ticked[3]))


class FirstFrameTest(ClockCase):
    def test_no_picture_shows_the_pupils_where_the_definition_puts_them(self):
        # At 9:05 both pupils look away from where the window definition puts them
        # (LeftEye top 40 left 40, RightEye top 96 left 272), so a window shown before its
        # first update would show them there, if only for one picture.
        self.assertTrue(all(d != g for d, g in zip(DESIGN, wine.gaze_at(9, 5))))
        display = wine.Display()
        self.addCleanup(display.close)
        watch = recording(display, frames_of=CAPTION, server_pid=display.xvfb.pid)
        self.addCleanup(watch.close)
        _, window = self.start(display, "09:05:03")
        origin = self.client_origin(display, window)
        self.assert_gaze(display, origin, 9, 5)
        display.wait_for(watch.frames, "a picture of the window")
        watch.stop()
        self.assertIsNone(watch.error)
        pictures = [wine.harness.Image(*recorder.read_ppm(f.path)) for f in watch.frames()]
        for number, picture in enumerate(pictures):
            with self.subTest(picture=number):
                self.assertEqual((picture.width, picture.height), wine.CLIENT_SIZE)
                for eye, box in zip(("LeftEye", "RightEye"), DESIGN):
                    self.assertFalse(self.pupils_at(picture, (0, 0), [box]),
                                     f"{eye} at its design place in picture {number} of "
                                     f"{len(pictures)}")
        self.assertTrue(self.pupils_at(pictures[-1], (0, 0), wine.gaze_at(9, 5)))


class RefusedTimerTest(unittest.TestCase):
    # The box's line breaks, as read_controls writes them.
    ADVICE = ("\\r\\rPress OK to ignore and risk data corruption.\\r"
              "Press Cancel to kill the program.")

    def controls(self, line):
        """read_controls' words for a box: (class, id, style, (left, top, right, bottom),
        text) for each control."""
        found = []
        for control in line.split("|"):
            kind, ident, style, box, text = control.split(":", 4)
            found.append((kind, int(ident), int(style, 16), tuple(map(int, box.split(","))),
                          text))
        return found

    def test_the_box_then_217_after_ok_and_0_after_cancel_and_never_a_window(self):
        # The real program, unchanged: a system-wide hook loads refuse_timers_hook.dll into
        # it as it creates its first window, and that points its SetTimer import at a
        # stand-in that refuses every timer. The box is answered with the mouse, so no
        # window manager is needed, and every window mapped is the root's own child.
        for button, code in (("&OK", 217), ("Cancel", 0)):
            with self.subTest(answer=button):
                display = wine.Display(1280, 1024)
                self.addCleanup(display.close)
                watch = recording(display)
                self.addCleanup(watch.close)
                run = wine.WineProgram(
                    display, wine.program("refuse_timers.exe"),
                    [wine.windows_path(wine.program("quorvel.exe"))],
                    extra_env={"QUORVEL_REFUSE_TIMERS": "quorvel.exe"})
                self.addCleanup(run.close)
                run.next_line("started", wine.START_TIMEOUT)

                def box():
                    if not run.running():
                        raise AssertionError(f"no box: {run.state()}")
                    line = run.controls("box", "quorvel")
                    return None if line == "none" else self.controls(line)

                controls = display.wait_for(box, "the error box", wine.START_TIMEOUT)
                texts = {(kind, text) for kind, _, _, _, text in controls}
                self.assertIn(("Static", "No timers available." + self.ADVICE), texts)
                buttons = [(text, style & 0xF) for kind, _, style, _, text in controls
                           if kind == "Button"]
                # OK is the default push button, with O as its access key.
                self.assertEqual(buttons, [("&OK", 1), ("Cancel", 0)])
                self.assertTrue(any(kind == "Static" and style & 0x1F == 3  # SS_ICON
                                    for kind, _, style, _, _ in controls), controls)
                self.assertTrue([m for m in watch.mapped("quorvel") if (m.width or 0) > 1],
                                f"no box on the screen: {watch.maps()}")

                left, top, right, bottom = next(c[3] for c in controls if c[4] == button)
                display.click((left + right) // 2, (top + bottom) // 2)
                self.assertEqual(run.next_line("exit ", wine.START_TIMEOUT), f"exit {code}")
                self.assertEqual(run.wait(), 0)
                watch.stop()
                self.assertIsNone(watch.error)
                # Only the program's box (and its application window) may show, both
                # titled after the program; a window gone before its name could be read
                # counts as shown too.
                self.assertEqual([m for m in watch.maps() if m.name != "quorvel"], [],
                                 "a window other than the box showed")
                run.close()
                watch.close()
                display.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
