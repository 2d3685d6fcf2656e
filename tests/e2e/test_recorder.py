"""The recorder itself, on a window that paints late and in steps (step_painter): the
bench's timing sees the finished picture and times it no earlier than its last step, and
the tests' stream shows every step flushed on its own, in order, each picture whole."""

import os
import re
import subprocess
import time
import unittest

import harness
import recorder  # tools/x11, which the harness puts on the path

STEP_WIDTH = 4
BLACK = 0x000000


def painter():
    path = os.environ.get("QUORVEL_STEP_PAINTER")
    if not path or not os.path.isfile(path):
        raise RuntimeError(f"no step_painter at {path!r}: build the tests")
    return path


def steps_shown(width, height, pixels):
    """How many columns of 4 pixels from the left are black, top to bottom; None when the
    picture is not a run of black columns and then white."""
    def column_black(x):
        return all(pixels[y * width + x] == BLACK for y in range(height))
    black = [column_black(x) for x in range(width)]
    count = black.index(False) if False in black else width
    if any(black[count:]) or count % STEP_WIDTH:
        return None
    return count // STEP_WIDTH


class RecorderTest(unittest.TestCase):
    def setUp(self):
        self.server = harness.XServer(640, 480)
        self.server.start()
        self.addCleanup(self.server.stop)

    def test_timing_ends_at_the_finished_picture(self):
        # (steps, gap between them in ms): back to back, where the last lands while a
        # read is under way, and spread out. The settling time is long, so that a painter
        # held up by a busy machine does not look finished.
        for steps, gap in ((40, 0), (40, 1), (10, 30)):
            for run in range(3):
                with self.subTest(steps=steps, gap=gap, run=run):
                    picture = self.server.path(f"final-{steps}-{gap}-{run}.ppm")
                    result = subprocess.run(
                        [recorder.program(), "-settle", "1000", "-picture", picture, "--",
                         painter(), str(steps), str(gap)],
                        env=self.server.env(), capture_output=True, text=True, timeout=60)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    figures = dict(re.findall(r"(\w+)=(\S+)", result.stdout))
                    self.assertEqual(steps_shown(*recorder.read_ppm(picture)), steps,
                                     result.stdout)
                    # The last step comes a whole gap after the one before. The recorder
                    # times the map when it reads the map's event, which a busy machine
                    # can delay by a fraction of a millisecond, so the span it reports
                    # may fall short of every gap by that much: half a gap tells the
                    # last step from the one before it and allows for the delay.
                    self.assertGreaterEqual(
                        float(figures["paint_ms"]) - float(figures["map_ms"]),
                        (steps - 0.5) * gap, result.stdout)

    def test_stream_shows_each_step_in_order(self):
        recording = recorder.Recorder(self.server.env(), self.server.path("frames"),
                                      frames_of="steps",
                                      preexec_fn=harness.die_with_test)
        self.addCleanup(recording.close)
        program = subprocess.Popen([painter(), "5", "200"], env=self.server.env(),
                                   start_new_session=True, preexec_fn=harness.die_with_test)
        self.addCleanup(harness.stop_process, program)
        harness.wait_for(lambda: len(recording.frames()) >= 6,
                         "the painter's five steps", 30)
        time.sleep(0.5)
        recording.stop()
        self.assertIsNone(recording.error)
        shown = [steps_shown(*recorder.read_ppm(f.path)) for f in recording.frames()]
        # The server's own white, then each step: nothing half drawn, nothing missed.
        self.assertEqual(shown, [0, 1, 2, 3, 4, 5])
        self.assertEqual([(m.name, m.width, m.height) for m in recording.maps()],
                         [("steps", 200, 40)])


if __name__ == "__main__":
    unittest.main()
