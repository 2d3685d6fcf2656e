"""The error box of the Windows widget set, driven through the probe program: a form
whose click fails, and a form whose definition is broken, run by ui::Application."""

import time
import unittest

import wine_harness as wine

PROBE = "errorbox_probe"
ADVICE = "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program."


class ErrorBoxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = wine.program(PROBE + ".exe")
        # Keyboard focus and closing a box by its frame need a window manager.
        cls.display = wine.Display(1280, 1024, window_manager=True)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def start(self, mode):
        probe = wine.WineProgram(self.display, self.exe, [mode])
        self.addCleanup(probe.close)
        return probe

    def click_form(self, probe):
        probe.next_line("ready", wine.START_TIMEOUT)
        form = self.display.wait_for(lambda: self.display.windows_named("Quorvel probe"),
                                     "the probe's form")[0]
        x, y, _, _ = self.display.geometry(form)
        self.display.click(x + 20, y + 20)

    def open_box(self, probe):
        """Waits for the next box, checks it names the program, and focuses it."""
        box = probe.next_box(wine.START_TIMEOUT)
        self.assertEqual(box["title"], PROBE)
        # OK is the default button ('*') and O is its access key.
        self.assertEqual(box["buttons"], ["*&OK", "Cancel"])
        self.assertTrue(box["errorIcon"], box)
        window = self.display.wait_for(self.box_windows, "the box's window")[0]
        self.display.xdotool("windowactivate", "--sync", str(window))
        return box, window

    def box_windows(self):
        # The application's own window bears the same title, but it has no size.
        return [w for w in self.display.windows_named(PROBE) if self.display.geometry(w)[2] > 1]

    def count_ticks(self, probe, seconds):
        before = len([line for line in probe.output if line.startswith("tick")])
        time.sleep(seconds)
        return len([line for line in probe.output if line.startswith("tick")]) - before

    def test_a_failed_click_is_shown_and_ok_carries_on(self):
        probe = self.start("click")
        self.click_form(probe)
        box, window = self.open_box(probe)
        self.assertEqual(box["text"], '"x" is an invalid integer.' + ADVICE)
        self.assertEqual(self.display.xdotool("getwindowname", str(window)).strip(), PROBE)
        # The timer ticks every 250 ms, also while the box waits for its answer.
        self.assertGreaterEqual(self.count_ticks(probe, 1.5), 3)

        # Enter takes the default button, O its access key; each time the program carries
        # on, so the next failure shows again.
        for key in ("Return", "o"):
            with self.subTest(answer=key):
                self.display.key(key)
                self.display.wait_for(lambda: not self.box_windows(), "the box to close")
                self.assertGreaterEqual(self.count_ticks(probe, 1.0), 2)
                self.assertTrue(probe.running())
                self.click_form_again(probe)
                self.open_box(probe)
        self.display.key("Escape")
        self.assertEqual(probe.wait(), 0)

    def click_form_again(self, probe):
        form = self.display.windows_named("Quorvel probe")[0]
        x, y, _, _ = self.display.geometry(form)
        self.display.click(x + 150, y + 20)

    def test_every_way_to_cancel_ends_the_program_with_zero(self):
        answers = {
            "Escape": ["Escape"],
            "the Cancel button": ["Tab", "space"],
            "closing the box": ["alt+F4"],
        }
        for answer, keys in answers.items():
            with self.subTest(answer=answer):
                probe = self.start("click")
                self.click_form(probe)
                self.open_box(probe)
                self.display.key(*keys)
                self.assertEqual(probe.wait(), 0)
                self.assertEqual(probe.output[-1], "exit 0")

    def test_a_failed_creation_ends_with_217_after_ok_and_0_after_cancel(self):
        for key, code in (("Return", 217), ("Escape", 0)):
            with self.subTest(answer=key):
                probe = self.start("create")
                box, _ = self.open_box(probe)
                self.assertEqual(
                    box["text"], "probe.form:5: TProbeForm has no handler named Missing." + ADVICE)
                self.display.key(key)
                self.assertEqual(probe.wait(), code)
                self.assertNotIn("ready", probe.output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
