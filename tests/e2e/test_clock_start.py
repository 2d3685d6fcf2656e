"""Start-up as the X server sees it, watched from outside by the recorder: the window's first
pictures, the request to activate it, and a start-up whose timer the system refuses."""

import os
import signal
import subprocess
import time
import unittest

import errorbox_screen
import harness
import recorder  # tools/x11, which the harness puts on the path
from harness import (DESIGN_LEFT_EYE, DESIGN_RIGHT_EYE, PUPIL_COLOUR, START_TIMEOUT,
                     ClockTestCase, Image, expected_pupils, faketime_preload, gaze_at,
                     helper, wait_for)

DAY = "2026-12-16"


class Watch(recorder.Recorder):
    """The recorder on a test's server, its pictures in the server's folder."""

    def __init__(self, server, name=None):
        super().__init__(server.env(), server.path(f"frames-{time.monotonic_ns()}"),
                         frames_of=name,
                         path=helper("QUORVEL_XRECORDER", "xrecorder"),
                         preexec_fn=harness.die_with_test)

    def pictures_of(self, window):
        return [Image(*recorder.read_ppm(f.path)) for f in self.frames() if f.window == window]


def covers_design_box(image, box):
    """True when any pupil-coloured pixel lies inside the circle of a pupil's 56 x 56
    design box (top, left): a pupil, or part of one, drawn there."""
    top, left = box
    for y in range(top, top + 56):
        for x in range(left, left + 56):
            if (x - left - 27.5) ** 2 + (y - top - 27.5) ** 2 < 27 ** 2 and \
                    image.at(x, y) == PUPIL_COLOUR:
                return True
    return False


class FirstFramesTest(ClockTestCase):
    """Every picture the window shows from its first map has the pupils away from their
    design positions: the first update ran before the window appeared."""

    # Neither pupil's box here overlaps its design box, so any pupil colour inside a
    # design box is a pupil the update had not moved yet.
    TIMES = [(3, 15), (6, 0), (1, 5)]

    def test_no_frame_shows_a_pupil_at_its_design_position(self):
        for hour, minute in self.TIMES:
            with self.subTest(time=f"{hour}:{minute:02}"):
                watch = Watch(self.server, "Quorvel")
                self.addCleanup(watch.stop)
                program = self.launch(f"{DAY} {hour:02}:{minute:02}:10")
                try:
                    self.wait_for_pupils(program, *gaze_at(hour, minute), "start-up")
                    time.sleep(harness.SETTLE_SECONDS)
                    watch.stop()
                    self.check_frames(watch, program, hour, minute)
                finally:
                    program.stop()

    def check_frames(self, watch, program, hour, minute):
        window = int(program.window, 0)
        self.assertIsNone(watch.error)
        frames = watch.pictures_of(window)
        self.assertTrue(frames, f"the recorder saw no picture of the window: {watch.lines}")
        expected = expected_pupils(*gaze_at(hour, minute))
        self.assertEqual(harness.describe_pupils(frames[-1]), expected, "the last picture")
        face = frames[-1].at(0, 0)

        def keep(n, image):
            path = os.path.join(harness.artifacts_dir(), f"start-frame-{hour}-{minute}-{n}.png")
            with open(path, "wb") as f:
                f.write(image.png())
            return path

        for n, image in enumerate(frames):
            for eye, box in (("LeftEye", DESIGN_LEFT_EYE), ("RightEye", DESIGN_RIGHT_EYE)):
                if covers_design_box(image, box):
                    self.fail(f"picture {n + 1} of {len(frames)} shows {eye} at its design "
                              f"position {box}: {keep(n, image)}")
            # Before its first paint the window shows what the server fills it with, one
            # colour; every picture after that is the finished one, never pupils drawn on
            # a window that was not painted yet.
            blank = len(set(image.pixels)) == 1
            if not blank and (image.at(0, 0) != face or
                              harness.describe_pupils(image) != expected):
                self.fail(f"picture {n + 1} of {len(frames)} is neither blank nor the "
                          f"finished picture: {keep(n, image)}")


class PaintedOnceTest(ClockTestCase):
    """The window is drawn once at start-up: the map shows the finished picture, and
    nothing paints it again while nothing changes. The recorder counts every drawing on
    the screen that touches the window (DAMAGE reports) until it has held still."""

    def test_start_up_draws_the_window_once(self):
        env = self.server.env(LC_ALL="C.UTF-8", LANG="C.UTF-8", LD_PRELOAD=faketime_preload(),
                              FAKETIME="@2026-12-16 10:10:00")
        for run in range(3):
            with self.subTest(run=run):
                result = subprocess.run(
                    [helper("QUORVEL_XRECORDER", "xrecorder"), "-settle", "500", "-timeout",
                     str(START_TIMEOUT * 1000), "--", harness.program_path()],
                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, text=True, timeout=START_TIMEOUT + 10,
                    preexec_fn=harness.die_with_test)
                self.assertEqual(result.returncode, 0, result.stderr)
                report = dict(field.split("=", 1) for field in result.stdout.split()
                              if "=" in field)
                self.assertEqual(report.get("size"), "424x174", result.stdout)
                self.assertEqual(report.get("damage_events"), "1",
                                 f"drawings of the window at start-up: {result.stdout}")


class PictureWithTheMapTest(ClockTestCase):
    """The window comes with its finished picture: stopped right after its map, before it
    has answered a single Expose, the clock already shows the background, both whites and
    both pupils where the time puts them."""

    def test_the_map_alone_shows_the_finished_picture(self):
        stopper = helper("QUORVEL_STOP_AFTER_MAP", "tests/e2e/libstop_after_map.so")
        for hour, minute in ((3, 15), (10, 40)):
            with self.subTest(time=f"{hour}:{minute:02}"):
                preload = f"{stopper} {faketime_preload()}"
                program = self.launch(f"{DAY} {hour:02}:{minute:02}:10",
                                      extra_env={"LD_PRELOAD": preload})
                self.addCleanup(lambda p=program: p.running() and
                                os.killpg(p.proc.pid, signal.SIGCONT))
                wait_for(lambda: process_state(program.proc.pid) == "T",
                         "the clock to stop after its map", START_TIMEOUT)
                image = program.client_image()
                if harness.describe_pupils(image) != expected_pupils(*gaze_at(hour, minute)):
                    self.fail_with_screenshot(f"{hour}:{minute:02}: with the map alone the "
                                              f"window shows {harness.describe_pupils(image)}")
                face = image.at(0, 0)
                self.assertNotIn(face, (0x000000, 0xFFFFFF, PUPIL_COLOUR), "no background")
                os.killpg(program.proc.pid, signal.SIGCONT)
                self.wait_for_pupils(program, *gaze_at(hour, minute), "after it went on")
                program.stop()


def process_state(pid):
    """The state letter /proc gives the process: R, S, T (stopped), ..."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


class ActivationTest(ClockTestCase):
    """The window asks the window manager to activate it, as an application, with the
    time of the user's launch."""
    WINDOW_MANAGER = True

    def test_activation_request_carries_the_launch_time(self):
        for startup_id, expected_time in (("launcher-42-host-quorvel-0_TIME7340", 7340),
                                          (None, None)):
            with self.subTest(startup_id=startup_id):
                watch = Watch(self.server, "Quorvel")
                self.addCleanup(watch.stop)
                extra = {"DESKTOP_STARTUP_ID": startup_id} if startup_id else {}
                program = self.launch(extra_env=extra)
                wid = int(program.window, 0)
                requests = wait_for(
                    lambda: [a for a in watch.activations() if a.window == wid and
                             (expected_time is None or a.time == expected_time)],
                    f"an activation request for the clock: {watch.lines}", START_TIMEOUT)
                self.assertEqual(requests[0].source, 1, "source: an application")
                program.stop()
                watch.stop()


class RefusedTimerCase(ClockTestCase):
    """The system refuses the timer (every timerfd_create fails with EMFILE): the real
    program shows the error box and ends without ever showing its window. No window
    manager, so every window the program maps is a map on the root that the recorder
    sees."""

    def launch_refused(self, preload=(), extra_env=None):
        shim = helper("QUORVEL_REFUSE_TIMERS", "tests/e2e/librefuse_timers.so")
        watch = Watch(self.server, "Quorvel")
        self.addCleanup(watch.stop)
        env = {"LD_PRELOAD": " ".join([*preload, shim, faketime_preload()]),
               **(extra_env or {})}
        program = self.launch(extra_env=env, find_window=False)
        box = errorbox_screen.find_box(self.server, "quorvel", program)
        return watch, program, box

    def answer(self, watch, program, box, answer, keys, code):
        errorbox_screen.assert_box(self, errorbox_screen.read_box(self, self.server, box),
                                   ["No timers available."])
        self.server.xdotool("windowfocus", "--sync", box)
        for key in keys:
            self.server.xdotool("key", key)
        try:
            exit_code = program.wait_exit()
        except subprocess.TimeoutExpired:
            self.fail_with_screenshot(f"still running after {answer}")
        self.assertEqual(exit_code, code,
                         f"exit code after {answer} ({keys}); stderr: {program.stderr()}")
        time.sleep(harness.SETTLE_SECONDS)
        watch.stop()
        clock_maps = [m for m in watch.mapped("Quorvel") if not m.override_redirect]
        self.assertEqual(clock_maps, [], "the clock's window was shown")


class RefusedTimerTest(RefusedTimerCase):
    """Each answer of the box, and the exit code it gives."""

    def test_box_then_217_after_ok_and_0_after_cancel(self):
        for answer, keys, code in (("OK", ("Return",), 217), ("OK", ("alt+o",), 217),
                                   ("Cancel", ("Escape",), 0), ("Cancel", ("Tab", "Return"), 0)):
            with self.subTest(keys=keys):
                watch, program, box = self.launch_refused()
                try:
                    self.answer(watch, program, box, answer, keys, code)
                finally:
                    program.stop()
                    watch.stop()


class MissingTextLibraryTest(RefusedTimerCase):
    """Xft and fontconfig draw the error box's text and nothing else, and are opened when
    the first box shows. Without one of them the clock starts and shows the time all the
    same, and an error box still shows, its text in the X server's own font: readable, and
    answered as ever. Standard error says which library is missing."""

    def without(self, library):
        shim = helper("QUORVEL_HIDE_LIBRARIES", "tests/e2e/libhide_libraries.so")
        return {"LD_PRELOAD": " ".join([shim, faketime_preload()]),
                "QUORVEL_HIDDEN_LIBRARIES": library}

    def test_clock_runs_and_an_error_box_shows_in_the_servers_font(self):
        hide = helper("QUORVEL_HIDE_LIBRARIES", "tests/e2e/libhide_libraries.so")
        for library in ("libXft.so.2", "libfontconfig.so.1"):
            with self.subTest(library=library, timer="given"):
                program = self.launch(f"{DAY} 13:25:10", extra_env=self.without(library))
                self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
                program.click_background()
                if program.running():
                    program.settle()  # the click handled, or the wait fails
                self.assertTrue(program.running(), f"ended: {program.stderr()}")
                program.stop()
            for answer, keys, code in (("OK", ("Return",), 217), ("Cancel", ("Escape",), 0)):
                with self.subTest(library=library, timer="refused", keys=keys):
                    watch, program, box = self.launch_refused(
                        [hide], {"QUORVEL_HIDDEN_LIBRARIES": library})
                    try:
                        self.answer(watch, program, box, answer, keys, code)
                        self.assertIn(f"quorvel: cannot load {library}", program.stderr())
                    finally:
                        program.stop()
                        watch.stop()


if __name__ == "__main__":
    unittest.main()
