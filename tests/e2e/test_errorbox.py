#!/usr/bin/env python3
"""The Linux error box, driven like a user would drive it.

Runs errorbox_probe (the real Linux widget set under the component layer, with a form
whose handlers or timer fail) on an X server of its own with a window manager, answers
the box with the keyboard, the mouse and the window manager's close, and checks what the
program does next.

Usage: test_errorbox.py path/to/errorbox_probe
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import errorbox_screen
import harness

PROBE = None
SERVER = None

FAILURE_TEXT = (
    "Probe failure: 100% & @-> %s %n.\n"
    "\n"
    "Press OK to ignore and risk data corruption.\n"
    "Press Cancel to kill the program."
)
BROKEN_TEXT = (
    "probe.form:5: a timer's interval must be positive.\n"
    "\n"
    "Press OK to ignore and risk data corruption.\n"
    "Press Cancel to kill the program."
)
PROBE_CAPTION = "Error box probe"


class Desktop(harness.XServer):
    """The shared private X server with openbox, and what the tests do on it."""

    def __init__(self):
        super().__init__(1280, 1024, window_manager=True)
        try:
            self.start()
        except BaseException:
            self.stop()
            raise

    def run(self, *command):
        return harness.run(list(command), self.env(), check=False)

    def wait_for(self, condition, what, timeout=10):
        return harness.wait_for(condition, what, timeout)

    def windows(self, name):
        """Ids of the visible windows called exactly `name`."""
        return self.run("xdotool", "search", "--onlyvisible", "--name", "^" + name + "$").split()

    def window(self, name, timeout=10):
        return self.wait_for(lambda: self.windows(name), "a window called " + repr(name),
                             timeout)[0]

    def keys(self, window, *keys):
        self.run("xdotool", "windowactivate", "--sync", window)
        for key in keys:
            self.run("xdotool", "key", key)

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def clipboard(self):
        # Tk is the one X client in Python's standard library.
        return self.run(sys.executable, "-c",
                        "import tkinter\n"
                        "root = tkinter.Tk()\n"
                        "root.withdraw()\n"
                        "print(root.clipboard_get(type='UTF8_STRING'), end='')\n")


class Probe:
    """One run of the probe; `ticks` counts the timer's lines so far, `clicks` the
    form's."""

    def __init__(self, mode, executable=None):
        self.process = subprocess.Popen([executable or PROBE, mode], env=SERVER.env(),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        self.ticks = 0
        self.clicks = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.strip() == "tick":
                self.ticks += 1
            elif line.strip() == "click":
                self.clicks += 1

    def exit_code(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.kill()
        self.process.wait()
        self.reader.join(timeout=5)
        self.process.stdout.close()
        self.process.stderr.close()


class ProbeCase(unittest.TestCase):
    def setUp(self):
        self.title = os.path.basename(PROBE)

    @contextlib.contextmanager
    def probe(self, mode, executable=None):
        # Ended by the time the next case starts, so no window of this run is left over to
        # be taken for the next one's.
        probe = Probe(mode, executable)
        try:
            yield probe
        finally:
            probe.stop()


class ErrorBoxTest(ProbeCase):
    """What the box does: its title, its place, its answers by key, mouse and window
    manager, and what the program does while and after it is open."""

    def test_title_is_the_executable_name_without_directory_or_extension(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        copy = os.path.join(folder, "box-probe.bin")
        shutil.copy(PROBE, copy)
        with self.probe("show", copy) as probe:
            box = SERVER.window("box-probe")
            self.assertEqual(SERVER.run("xdotool", "getwindowname", box).strip(), "box-probe")
            SERVER.keys(box, "Escape")
            self.assertEqual(probe.exit_code(), 0)

    def test_the_box_is_a_modal_dialog_of_the_form_of_fixed_size(self):
        # What the window manager reads to keep the box above the form, decorate it as a
        # dialog, and neither resize nor lose it.
        with self.probe("tick") as probe:
            window = SERVER.window(PROBE_CAPTION)
            probe.process.send_signal(signal.SIGUSR1)
            box = SERVER.window(self.title)
            props = SERVER.run("xprop", "-id", box)
            self.assertIn("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG", props)
            self.assertRegex(props, r"_NET_WM_STATE\(ATOM\) = [^\n]*_NET_WM_STATE_MODAL")
            owner = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)", props)
            self.assertIsNotNone(owner, props)
            self.assertEqual(int(owner.group(1), 16), int(window))
            self.assertIn('WM_CLASS(STRING) = "errorbox_probe", "Errorbox_probe"', props)
            self.assertIn("Client accepts input or input focus: True", props)
            self.assertRegex(props, r"WM_PROTOCOLS\(ATOM\): protocols [^\n]*WM_DELETE_WINDOW")
            size = re.search(r"Geometry: (\d+)x(\d+)",
                             SERVER.run("xdotool", "getwindowgeometry", box)).groups()
            for bound in ("minimum", "maximum"):
                self.assertIn(f"program specified {bound} size: {size[0]} by {size[1]}", props)
            SERVER.keys(box, "Escape")
            self.assertEqual(probe.exit_code(), 0)

    def test_ctrl_c_copies_the_title_and_the_text_as_given(self):
        for mode, text in [("show", FAILURE_TEXT), ("broken", BROKEN_TEXT)]:
            with self.subTest(mode=mode), self.probe(mode) as probe:
                box = SERVER.window(self.title)
                SERVER.keys(box, "ctrl+c")
                rule = "---------------------------\n"
                self.assertEqual(SERVER.clipboard(), rule + self.title + "\n" + rule + text + "\n" +
                                 rule + "OK   Cancel   \n" + rule)
                SERVER.keys(box, "Escape")
                self.assertEqual(probe.exit_code(), 0)

    def test_timer_ticks_while_the_box_is_open(self):
        with self.probe("show") as probe:
            box = SERVER.window(self.title)
            before = probe.ticks
            time.sleep(1.5)
            # A 100 ms timer: a box that held up the loop would let through none at all.
            self.assertGreaterEqual(probe.ticks - before, 3)
            SERVER.keys(box, "Escape")
            self.assertEqual(probe.exit_code(), 0)

    def test_a_tick_that_fails_while_minimised_shows_one_box(self):
        with self.probe("tick") as probe:
            window = SERVER.window(PROBE_CAPTION)
            SERVER.run("xdotool", "windowminimize", "--sync", window)
            probe.process.send_signal(signal.SIGUSR1)
            box = SERVER.window(self.title)
            # From now on every tick fails; those that fail while the box is open add none.
            time.sleep(1.5)
            self.assertEqual(SERVER.windows(self.title), [box])
            SERVER.keys(box, "Escape")
            self.assertEqual(probe.exit_code(), 0)

    def test_the_form_takes_no_clicks_while_the_box_is_open(self):
        with self.probe("tick") as probe:
            window = SERVER.window(PROBE_CAPTION)
            # Out of the middle of the screen, where the box opens over it.
            SERVER.run("xdotool", "windowmove", "--sync", window, "0", "0")
            SERVER.click(window, 10, 10)
            SERVER.wait_for(lambda: probe.clicks == 1, "the form to hear a click")
            probe.process.send_signal(signal.SIGUSR1)
            box = SERVER.window(self.title)
            # Once the window manager has done showing the box, which takes the pointer
            # for a moment.
            SERVER.run("xdotool", "windowactivate", "--sync", box)
            # Far enough from the first that the two are no double click.
            SERVER.click(window, 100, 60)
            time.sleep(1)
            self.assertEqual(probe.clicks, 1, "clicks the form heard")
            SERVER.keys(box, "Escape")
            self.assertEqual(probe.exit_code(), 0)

    def test_ok_carries_on(self):
        for keys in [("Return",), ("o",), ("alt+o",), ("Tab", "Tab", "Return"), ("space",)]:
            with self.subTest(keys=keys), self.probe("show") as probe:
                SERVER.keys(SERVER.window(self.title), *keys)
                # The failure was in the show handler: the window still appears, and
                # handles the next click, which fails again.
                window = SERVER.window(PROBE_CAPTION)
                self.assertTrue(probe.alive())
                SERVER.wait_for(lambda: not SERVER.windows(self.title), "the box to close")
                SERVER.click(window, 10, 10)
                SERVER.keys(SERVER.window(self.title), "Escape")
                self.assertEqual(probe.exit_code(), 0)

    def test_cancel_ends_the_program_at_once_with_exit_code_0(self):
        for keys in [("Escape",), ("alt+F4",), ("Tab", "Return"), ("Tab", "space")]:
            with self.subTest(keys=keys), self.probe("show") as probe:
                SERVER.keys(SERVER.window(self.title), *keys)
                self.assertEqual(probe.exit_code(), 0)
                self.assertEqual(SERVER.windows(PROBE_CAPTION), [], "the form never showed")

    def test_more_keys_press_the_focused_button(self):
        # The keypad's Enter as Return; Shift+Tab back to OK; the arrows move the focus too.
        for keys, ok in [(("KP_Enter",), True), (("Tab", "shift+Tab", "Return"), True),
                         (("Right", "space"), False), (("Tab", "Left", "KP_Enter"), True),
                         (("Tab", "KP_Enter"), False)]:
            with self.subTest(keys=keys), self.probe("show") as probe:
                SERVER.keys(SERVER.window(self.title), *keys)
                if ok:
                    SERVER.window(PROBE_CAPTION)
                    SERVER.wait_for(lambda: not SERVER.windows(self.title), "the box to close")
                    self.assertTrue(probe.alive())
                else:
                    self.assertEqual(probe.exit_code(), 0)

    def test_a_click_on_a_button_answers_and_a_press_moved_off_it_does_not(self):
        for caption in ("OK", "Cancel"):
            with self.subTest(button=caption), self.probe("show") as probe:
                box = SERVER.window(self.title)
                # Where the buttons are, as the screen shows them.
                seen = errorbox_screen.read_box(self, SERVER, box)
                where = {button["caption"]: button["box"] for button in seen["buttons"]}
                self.assertIn(caption, where, seen)
                left, top, width, height = where[caption]
                x, y = str(left + width // 2), str(top + height // 2)
                # At a hand's pace: pressed, moved off over the page, let go there.
                SERVER.run("xdotool", "mousemove", "--window", box, x, y, "sleep", "0.2",
                           "mousedown", "1", "sleep", "0.2", "mousemove", "--window", box, x,
                           str(top // 2), "sleep", "0.2", "mousemove", "--window", box, x, "5",
                           "sleep", "0.2", "mouseup", "1")
                time.sleep(1)
                self.assertEqual(SERVER.windows(self.title), [box], "a press let go off it")
                self.assertTrue(probe.alive())
                SERVER.click(box, int(x), int(y))
                if caption == "OK":
                    SERVER.window(PROBE_CAPTION)
                    SERVER.wait_for(lambda: not SERVER.windows(self.title), "the box to close")
                    self.assertTrue(probe.alive())
                else:
                    self.assertEqual(probe.exit_code(), 0)

    def test_a_box_destroyed_by_another_client_is_a_cancel(self):
        # xdotool's windowclose destroys the box outright, as a misbehaving tool could. A
        # box that is gone has been closed: the program ends with 0, whether the box came
        # at start-up or over the shown window.
        for mode, shown in [("show", False), ("tick", True)]:
            with self.subTest(mode=mode), self.probe(mode) as probe:
                if shown:
                    SERVER.window(PROBE_CAPTION)
                    probe.process.send_signal(signal.SIGUSR1)
                SERVER.run("xdotool", "windowclose", SERVER.window(self.title))
                self.assertEqual(probe.exit_code(), 0)
                if not shown:
                    self.assertEqual(SERVER.windows(PROBE_CAPTION), [], "the form showed")

    def test_closing_the_window_while_the_box_is_open_ends_the_program(self):
        # The user asked the program to end: it does, box and all, with 0, as Cancel does.
        closes = [("a taskbar's Close", SERVER.ask_window_manager_to_close),
                  ("xdotool windowclose", lambda window: SERVER.run("xdotool", "windowclose",
                                                                    window))]
        for what, close in closes:
            with self.subTest(close=what), self.probe("tick") as probe:
                window = SERVER.window(PROBE_CAPTION)
                probe.process.send_signal(signal.SIGUSR1)
                SERVER.window(self.title)
                close(window)
                self.assertEqual(probe.exit_code(), 0, f"exit code after {what}")

    def test_failed_creation_ends_with_217_after_ok_and_0_after_cancel(self):
        for keys, code in [(("Return",), 217), (("o",), 217), (("Escape",), 0),
                           (("alt+F4",), 0), (("Tab", "Return"), 0)]:
            with self.subTest(keys=keys), self.probe("broken") as probe:
                SERVER.keys(SERVER.window(self.title), *keys)
                self.assertEqual(probe.exit_code(), code)

    def test_no_display_is_one_plain_line_and_exit_code_1(self):
        for display in [None, ":97"]:
            with self.subTest(display=display):
                env = dict(os.environ)
                env.pop("DISPLAY", None)
                if display:
                    env["DISPLAY"] = display
                result = subprocess.run([PROBE, "show"], env=env, capture_output=True,
                                        text=True, timeout=10)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn("Quorvel needs a graphical desktop", lines[0])
                if display:
                    self.assertIn('"' + display + '"', lines[0])

    def test_losing_the_display_is_one_plain_line_and_exit_code_1(self):
        server = harness.XServer(640, 480)
        self.addCleanup(server.stop)
        server.start()
        probe = subprocess.Popen([PROBE, "tick"], env=server.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            server.xdotool("search", "--sync", "--onlyvisible", "--name", "^" + PROBE_CAPTION + "$")
            harness.stop_process(server.xvfb)
            _, stderr = probe.communicate(timeout=10)
        finally:
            harness.stop_process(probe)
        self.assertEqual(probe.returncode, 1)
        lines = stderr.splitlines()
        self.assertEqual(len(lines), 1, stderr)
        self.assertIn('lost the connection to the X display "' + server.display + '"', lines[0])


class ErrorBoxLooksTest(ProbeCase):
    """How the box looks on the screen, read as a user reads it: its text and buttons by
    OCR, the marks on the button Return presses, and antialiased text."""

    def test_box_as_it_shows_on_the_screen(self):
        # Read from a picture of the box: the text and captions by OCR, the access key,
        # the default button and the icon by their pixels (errorbox_screen).
        for mode, text in [("show", FAILURE_TEXT), ("broken", BROKEN_TEXT)]:
            with self.subTest(mode=mode), self.probe(mode) as probe:
                box = SERVER.window(self.title)
                seen = errorbox_screen.read_box(self, SERVER, box)
                errorbox_screen.assert_box(self, seen, text.split("\n")[:1])
                SERVER.keys(box, "Escape")
                self.assertEqual(probe.exit_code(), 0)

    def test_the_focus_and_default_marks_show_the_button_return_presses(self):
        # Return presses the focused button, so it is the one drawn as the default too.
        with self.probe("show") as probe:
            box = SERVER.window(self.title)
            for keys, marked in [((), "OK"), (("Tab",), "Cancel"), (("Right",), "OK"),
                                 (("shift+Tab",), "Cancel")]:
                with self.subTest(keys=keys):
                    SERVER.keys(box, *keys)
                    seen = errorbox_screen.read_box(self, SERVER, box)
                    for mark in ("focused", "default"):
                        self.assertEqual([b["caption"] for b in seen["buttons"] if b[mark]],
                                         [marked], f"buttons {mark}: {seen['buttons']}")
            SERVER.keys(box, "Return")
            self.assertEqual(probe.exit_code(), 0, "Return pressed the marked Cancel")

    def test_text_is_antialiased(self):
        # Xft draws the letters' edges in greys between ink and page; the X server's own
        # fonts, which the box falls back to without Xft, draw only ink.
        with self.probe("show"):
            box = SERVER.window(self.title)
            seen = errorbox_screen.read_box(self, SERVER, box)
            self.assertTrue(seen["text"], seen)
            image = self.last_box_image
            strip_top = next(y for y in range(image.height)
                             if image.at(1, y) == errorbox_screen.STRIP)
            # Right of the icon, which is drawn without antialiasing.
            levels = [errorbox_screen.grey(image.at(x, y))
                      for y in range(strip_top) for x in range(56, image.width)]
            ink = sum(1 for level in levels if level < errorbox_screen.DARK)
            edges = sum(1 for level in levels if errorbox_screen.DARK <= level < 230)
            self.assertGreater(ink, 0)
            self.assertGreater(edges / ink, 0.3, "grey edge pixels for each ink pixel")
            SERVER.keys(box, "Escape")


class ReplacedExecutableTest(unittest.TestCase):
    """A package upgrade writes the new executable beside the old one and renames it over
    it while the program runs; from then on /proc/<pid>/exe reads ".../name (deleted)"."""

    def test_box_after_the_file_is_replaced_keeps_the_executable_name(self):
        folder = os.path.join(os.path.dirname(PROBE), "replaced-probe")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "upgrade-probe")
        shutil.copy(PROBE, path)
        probe = Probe("show", path)
        self.addCleanup(probe.stop)
        SERVER.keys(SERVER.window("upgrade-probe"), "Return")
        window = SERVER.window(PROBE_CAPTION)

        # The way dpkg does it: the new file under a temporary name, then rename(2).
        shutil.copy(PROBE, path + ".dpkg-new")
        os.rename(path + ".dpkg-new", path)
        self.assertTrue(os.readlink("/proc/%d/exe" % probe.process.pid).endswith(" (deleted)"))

        SERVER.click(window, 10, 10)
        box = SERVER.window("upgrade-probe")
        self.assertEqual(SERVER.run("xdotool", "getwindowname", box).strip(), "upgrade-probe")
        self.assertEqual(SERVER.run("xdotool", "search", "--name", "deleted").split(), [])
        SERVER.keys(box, "Escape")
        self.assertEqual(probe.exit_code(), 0)


def setUpModule():
    global SERVER
    SERVER = Desktop()


def tearDownModule():
    SERVER.stop()


if __name__ == "__main__":
    PROBE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
