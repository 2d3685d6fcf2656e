"""Start-up as the X server sees it, watched from outside by xwatch: the window's first
pictures, the request to activate it, and a start-up whose timer the system refuses."""

import os
import subprocess
import threading
import time
import unittest

import errorbox_screen
import harness
from harness import (DESIGN_LEFT_EYE, DESIGN_RIGHT_EYE, FAKETIME_LIB, PUPIL_COLOUR,
                     START_TIMEOUT, ClockTestCase, Image, expected_pupils, gaze_at,
                     program_path, wait_for)

DAY = "2026-12-16"


def helper(variable, name):
    """A test helper the build makes, found beside the program unless `variable` says."""
    path = os.environ.get(variable) or os.path.join(os.path.dirname(program_path()), name)
    if not os.path.exists(path):
        raise RuntimeError(f"no {name} at {path}; build the tests or set {variable}")
    return path


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, _, pixels = data.split(b"\n", 3)
    if magic != b"P6":
        raise RuntimeError(f"{path} is not a binary PPM")
    width, height = map(int, size.split())
    return Image(width, height, [(pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]
                                 for i in range(0, 3 * width * height, 3)])


class Watch:
    """xwatch on a server: what it saw, as lines, in order."""

    def __init__(self, server, name=None):
        self.folder = server.path(f"frames-{time.monotonic_ns()}")
        os.makedirs(self.folder)
        args = [helper("QUORVEL_XWATCH", "xwatch"), self.folder] + ([name] if name else [])
        self.proc = subprocess.Popen(args, env=server.env(), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     start_new_session=True, preexec_fn=harness.die_with_test)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        wait_for(lambda: "ready" in self.lines or self.proc.poll() is not None,
                 "xwatch to start", START_TIMEOUT)
        if "ready" not in self.lines:
            raise RuntimeError(f"xwatch ended: {self.proc.stderr.read()}")

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.strip())

    def events(self, kind):
        return [line.split()[1:] for line in self.lines if line.split()[0] == kind]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(START_TIMEOUT)
            except subprocess.TimeoutExpired:
                harness.stop_process(self.proc)
        self.reader.join(START_TIMEOUT)
        self.proc.stdout.close()
        self.proc.stderr.close()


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
        frames = [read_ppm(path) for wid, path in watch.events("frame")
                  if wid == str(int(program.window, 0))]
        self.assertTrue(frames, f"xwatch saw no picture of the window: {watch.lines}")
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


class ActivationTest(ClockTestCase):
    """The window asks the window manager to activate it, as an application, with the
    time of the user's launch."""
    WINDOW_MANAGER = True

    def test_activation_request_carries_the_launch_time(self):
        for startup_id, expected_time in (("launcher-42-host-quorvel-0_TIME7340", "7340"),
                                          (None, None)):
            with self.subTest(startup_id=startup_id):
                watch = Watch(self.server, "Quorvel")
                self.addCleanup(watch.stop)
                extra = {"DESKTOP_STARTUP_ID": startup_id} if startup_id else {}
                program = self.launch(extra_env=extra)
                wid = str(int(program.window, 0))
                requests = wait_for(
                    lambda: [e for e in watch.events("activate") if e[0] == wid and
                             (expected_time is None or e[2] == expected_time)],
                    f"an activation request for the clock: {watch.lines}", START_TIMEOUT)
                self.assertEqual(requests[0][1], "1", "source: an application")
                program.stop()
                watch.stop()


class RefusedTimerTest(ClockTestCase):
    """The system refuses the timer (every timerfd_create fails with EMFILE): the real
    program shows the error box and ends without ever showing its window. No window
    manager, so every window the program maps is a map on the root that xwatch sees."""

    def launch_refused(self):
        shim = helper("QUORVEL_REFUSE_TIMERS", "tests/e2e/librefuse_timers.so")
        watch = Watch(self.server, "Quorvel")
        self.addCleanup(watch.stop)
        program = self.launch(extra_env={"LD_PRELOAD": f"{shim} {FAKETIME_LIB}"},
                              find_window=False)
        box = errorbox_screen.find_box(self.server, "quorvel", program)
        return watch, program, box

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
        self.assertEqual(exit_code, code, f"exit code after {answer} ({keys})")
        time.sleep(harness.SETTLE_SECONDS)
        watch.stop()
        clock_maps = [e for e in watch.events("map") if e[1] == "Quorvel"]
        self.assertEqual(clock_maps, [], "the clock's window was shown")


class MissingTextLibraryTest(ClockTestCase):
    """Xft and fontconfig draw the error box's text and nothing else, and are opened when
    text is first drawn. Without one of them the clock starts and shows the time all the
    same; an error box, which cannot be drawn then, ends the program with a message and
    exit code 1 rather than a crash."""

    def without(self, library, *preload):
        shim = helper("QUORVEL_HIDE_LIBRARIES", "tests/e2e/libhide_libraries.so")
        return {"LD_PRELOAD": " ".join([shim, *preload, FAKETIME_LIB]),
                "QUORVEL_HIDDEN_LIBRARIES": library}

    def test_clock_runs_and_an_error_box_ends_it_with_a_message(self):
        refuse = helper("QUORVEL_REFUSE_TIMERS", "tests/e2e/librefuse_timers.so")
        for library in ("libXft.so.2", "libfontconfig.so.1"):
            with self.subTest(library=library, timer="given"):
                program = self.launch(f"{DAY} 13:25:10", extra_env=self.without(library))
                self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
                program.click_background()
                time.sleep(harness.SETTLE_SECONDS)
                self.assertTrue(program.running(), f"ended: {program.stderr()}")
                program.stop()
            with self.subTest(library=library, timer="refused"):
                program = self.launch(extra_env=self.without(library, refuse),
                                      find_window=False)
                try:
                    exit_code = program.wait_exit()
                except subprocess.TimeoutExpired:
                    self.fail_with_screenshot("still running where the box cannot be drawn")
                self.assertEqual(exit_code, 1, f"exit code; stderr: {program.stderr()}")
                self.assertIn(f"quorvel: cannot load {library}", program.stderr())


if __name__ == "__main__":
    unittest.main()
