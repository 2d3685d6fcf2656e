"""The Windows widget set's text fields, through the probe's form: Tab and Shift+Tab move
the focus between them and wrap around; Enter and Esc do nothing to the form."""

import time
import unittest

import wine_harness as wine


class KeyboardTest(unittest.TestCase):
    def test_tab_cycles_the_fields_and_enter_and_esc_do_nothing(self):
        display = wine.Display(1280, 1024, window_manager=True)
        self.addCleanup(display.close)
        probe = wine.WineProgram(display, wine.program("errorbox_probe.exe"), ["click"])
        self.addCleanup(probe.close)
        probe.next_line("ready", wine.START_TIMEOUT)
        form = display.wait_for(lambda: display.windows_named("Quorvel probe"), "the form")[0]
        display.xdotool("windowactivate", "--sync", str(form))

        def focused():
            # The next tick after the key reports where the focus went.
            probe.next_line("tick")
            return probe.next_line("tick")[len("tick "):]

        self.assertEqual(focused(), "First")
        for keys, field in ((["Tab"], "Second"), (["Tab"], "First"), (["shift+Tab"], "Second"),
                            (["shift+Tab"], "First"), (["Return", "Escape"], "First")):
            with self.subTest(keys=keys):
                display.key(*keys)
                self.assertEqual(focused(), field)
        time.sleep(0.5)
        self.assertTrue(probe.running())
        self.assertFalse([line for line in probe.output if line.startswith("box ")])

        display.key("alt+F4")
        self.assertEqual(probe.wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
