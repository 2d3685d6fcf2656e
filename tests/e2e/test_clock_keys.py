"""The readouts as text fields, typed into as a person would: editing keys, Tab and
Shift+Tab between the two fields, and the CLIPBOARD selection, read and written by
another program (xclip) as any other would. A field's text is read back by selecting
all of it and copying it (Ctrl+A, Ctrl+C), then asking the clipboard for it."""

import os
import subprocess
import sys
import time
import unittest

import harness
import xlib  # tools/x11, which the harness puts on the path
from harness import START_TIMEOUT, ClockTestCase, gaze_at, stop_process, wait_for

DAY = "2026-12-16"
# At 13:25 the hour readout Edit1 holds "13" and the minute readout Edit2 "25".
AT = f"{DAY} 13:25:10"

# Keys typed into Edit1 just after an update has set it to "13", and the text they leave.
EDITING = [
    (["a", "b"], "13ab"),
    (["BackSpace"], "1"),
    (["BackSpace", "BackSpace", "BackSpace", "x"], "x"),
    (["Delete", "x"], "13x"),
    (["Home", "Delete"], "3"),
    (["Left", "x"], "1x3"),
    (["Left", "Left", "Left", "x"], "x13"),
    (["Right", "x"], "13x"),
    (["Home", "a", "End", "b"], "a13b"),
    (["KP_Home", "a", "KP_End", "b"], "a13b"),
    (["shift+Left", "x"], "1x"),
    (["Home", "shift+End", "x"], "x"),
    (["shift+Home", "y"], "y"),
    (["shift+Home", "shift+Right", "z"], "1z"),
    (["shift+Left", "shift+Left", "Left", "x"], "x13"),
    (["Home", "shift+Right", "Right", "x"], "1x3"),
    (["shift+Left", "BackSpace"], "1"),
    (["Home", "shift+Right", "Delete"], "3"),
    (["ctrl+a", "7"], "7"),
    (["shift+Left", "ctrl+x", "Home", "ctrl+v"], "31"),
    (["ctrl+a", "ctrl+x", "q", "ctrl+v", "ctrl+v"], "q1313"),
    (["shift+Home", "ctrl+c", "End", "ctrl+v"], "1313"),
    (["eacute", "rightarrow"], "13\u00e9\u2192"),
    (["space", "a", "b", "ctrl+Left", "x"], "13 xab"),
    (["space", "a", "ctrl+Left", "ctrl+Left", "x"], "x13 a"),
    (["space", "a", "Home", "ctrl+Right", "x"], "13 xa"),
    (["space", "a", "b", "ctrl+shift+Left", "x"], "13 x"),
    # Ctrl or Alt with another key types nothing, nor do Enter and Esc.
    (["ctrl+b", "ctrl+u", "alt+a", "ctrl+Up", "x"], "13x"),
    (["Return", "KP_Enter", "Escape", "x"], "13x"),
]

# Keys from start-up, and the text of the field that then has the focus: each field
# holds its own readout, and Tab selects all of the field it comes to.
TABBING = [
    ([], "13"),
    (["Tab"], "25"),
    (["Tab", "Tab"], "13"),
    (["shift+Tab"], "25"),
    (["shift+Tab", "shift+Tab"], "13"),
    (["Tab", "shift+Tab"], "13"),
    (["Tab", "x"], "x"),
    (["Tab", "x", "Tab", "y", "Tab"], "x"),
    (["Tab", "x", "Tab", "y", "shift+Tab", "End", "z"], "xz"),
]

# The most characters a field holds, as a Windows single-line EDIT does by default.
LIMIT = 32767

# A clipboard owner of the test's own (clipboard_owner.py), run beside the program.
OWNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "clipboard_owner.py")



def setUpModule():
    harness.need("xclip")

class KeysTestCase(ClockTestCase):
    # Keys for two characters the server's keyboard lacks, on unused key codes: xdotool
    # would otherwise map them on a spare key in turn, and a program that reads a key
    # after the next one was mapped there sees the wrong character.
    EXTRA_KEYS = {120: "eacute", 132: "rightarrow"}

    @classmethod
    def setUpClass(cls):
        cls.server = harness.keyboard_server(cls.SCREEN, cls.EXTRA_KEYS)

    def setUp(self):
        super().setUp()
        # No owner at all counts as another's: the copy has not been made yet.
        self.other_owners = {0}

    def start(self):
        program = self.launch(AT)
        self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
        wait_for(lambda: self.server.xdotool("getwindowfocus").strip() == program.window,
                 "the clock to have the focus", START_TIMEOUT)
        return program

    def clipboard(self, target="UTF8_STRING", check=True):
        """What the clipboard's owner gives for `target`, as bytes; None where it
        refuses."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target],
                                env=self.server.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=10)
        if result.returncode != 0:
            if check:
                self.fail(f"xclip could not read {target}: {result.stderr.decode()}")
            return None
        return result.stdout

    def field_text(self, program, settle=0.2):
        return self.field_bytes(program, settle).decode()

    def field_bytes(self, program, settle=0.2):
        program.keys("ctrl+a", "ctrl+c")
        # The copy is the program's to make before another client asks for it: a moment
        # for a clipboard it owned already, and, where another client owned it, until
        # the program has taken it (keys after a paste of megabytes wait for the paste,
        # longest in a sanitized build).
        time.sleep(settle)
        wait_for(lambda: self.clipboard_owner() not in self.other_owners,
                 "the program to own the clipboard after Ctrl+C", START_TIMEOUT)
        return self.clipboard()

    def clipboard_owner(self):
        connection = xlib.Connection(self.server.display)
        try:
            return connection.selection_owner("CLIPBOARD")
        finally:
            connection.close()

    def owned_by_another(self):
        """Notes the clipboard's owner now as another program's, not the clock's."""
        self.other_owners.add(self.clipboard_owner())

    def offer(self, data, target):
        """Another program (xclip) takes the clipboard with `data` as `target`, until
        the test ends or something else takes it."""
        # Whoever owns it now, the clock after an earlier copy among them, answers for
        # the clipboard too: xclip has it only once the owner has changed.
        before = self.clipboard_owner()
        owner = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", "clipboard", "-t",
                                  target], env=self.server.env(), stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        self.addCleanup(stop_process, owner)
        owner.stdin.write(data)
        owner.stdin.close()
        wait_for(lambda: self.clipboard_owner() not in (0, before), "xclip to own the clipboard",
                 START_TIMEOUT)
        self.owned_by_another()
        return owner

    def own(self, *mode):
        """The clipboard taken by clipboard_owner.py in `mode`, until the test ends."""
        owner = subprocess.Popen([sys.executable, OWNER, *mode], env=self.server.env(),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        self.addCleanup(stop_process, owner)
        self.addCleanup(owner.stdout.close)
        self.assertEqual(owner.stdout.readline().strip(), b"owner")
        self.owned_by_another()


class EditingTest(KeysTestCase):

    def test_keys_edit_the_focused_field(self):
        program = self.start()
        for keys, text in EDITING:
            with self.subTest(keys=keys):
                # An update sets the field's text, with the caret after it; the program
                # handles the click before the keys that come after it.
                program.clock.set(AT)
                program.click_background()
                program.keys(*keys)
                self.assertEqual(self.field_text(program), text, f"after {' '.join(keys)}")

    def test_tab_and_shift_tab_move_between_the_fields(self):
        # One program: the first case is the start-up's focus; before each later one an
        # update sets both readouts again, and a Tab brings the focus back to the hour
        # field where it was left on the minutes. Every later case starts with a Tab or
        # Shift+Tab, which selects all of the field it comes to, so the caret the start-up
        # left no longer matters.
        program = self.start()
        focus = 0
        for number, (keys, text) in enumerate(TABBING):
            with self.subTest(keys=keys):
                if number:
                    self.assertTrue(keys[0].endswith("Tab"), keys)
                    program.clock.set(AT)
                    program.click_background()
                    if focus:
                        program.keys("Tab")
                        focus = 0
                    # Another owner first, so the copy below shows by the owner changing.
                    self.offer(b"-", "UTF8_STRING")
                focus = (focus + keys.count("Tab") - keys.count("shift+Tab")) % 2
                if keys:
                    program.keys(*keys)
                if keys and keys[-1].endswith("Tab"):
                    program.keys("ctrl+c")
                    wait_for(lambda: self.clipboard_owner() not in self.other_owners,
                             "the program to own the clipboard after Ctrl+C", START_TIMEOUT)
                    self.assertEqual(self.clipboard().decode(), text, "the Tab's selection")
                self.assertEqual(self.field_text(program), text,
                                 f"the focused field after {' '.join(keys)}")


class ClipboardTest(KeysTestCase):

    def test_serves_each_target_it_offers(self):
        program = self.start()
        program.keys("eacute", "rightarrow")
        self.assertEqual(self.field_text(program), "13\u00e9\u2192")
        targets = self.clipboard("TARGETS").decode().split()
        self.assertEqual(sorted(targets), ["MULTIPLE", "STRING", "TARGETS", "TEXT", "TIMESTAMP",
                                           "UTF8_STRING"])
        for target, data in (("UTF8_STRING", "13\u00e9\u2192".encode()),
                             ("TEXT", "13\u00e9\u2192".encode()),
                             # Latin-1 has é but no arrow.
                             ("STRING", b"13\xe9?")):
            with self.subTest(target=target):
                self.assertEqual(self.clipboard(target), data)
        for refused in ("image/png", "text/html", "COMPOUND_TEXT"):
            with self.subTest(target=refused):
                self.assertIsNone(self.clipboard(refused, check=False))
        # What was copied stays there after the fields have changed.
        program.keys("BackSpace")
        self.assertEqual(self.clipboard(), "13\u00e9\u2192".encode())

    def test_pastes_from_another_program(self):
        program = self.start()
        for data, target, keys, text in (
                ("x\u2192y\nsecond line".encode(), "UTF8_STRING", ["ctrl+v"], "13x\u2192y"),
                # Offered as STRING, which is Latin-1, when asked for UTF-8.
                (b"caf\xe9", "STRING", ["Home", "ctrl+v"], "caf\u00e913"),
                (b"pasted", "UTF8_STRING", ["ctrl+a", "shift+Insert", "exclam"], "pasted!"),
                # More than one request holds: xclip sends it in chunks (INCR), and the
                # field takes as much as its limit leaves room for.
                (b"z" * 2000000, "UTF8_STRING", ["ctrl+v"], "13" + "z" * (LIMIT - 2)),
                # Nothing it can read: the paste brings nothing, and the field types on.
                (b"\x89PNG", "image/png", ["ctrl+v", "x"], "13x")):
            with self.subTest(target=target, keys=keys, length=len(data)):
                program.clock.set(AT)
                program.click_background()
                self.offer(data, target)
                program.keys(*keys)
                self.assertEqual(self.field_text(program), text)

    def test_pastes_from_an_owner_that_offers_only_latin1(self):
        program = self.start()
        # UTF8_STRING refused, the paste asks again for STRING.
        self.own("string", "d\u00e9j\u00e0 ")
        program.keys("Home", "ctrl+v")
        self.assertEqual(self.field_text(program), "d\u00e9j\u00e0 13")

    def test_keys_after_a_paste_land_after_its_text(self):
        program = self.start()
        self.own("slow", "\u2192P")
        program.keys("ctrl+v", "x", "Home", "y")
        self.assertEqual(self.field_text(program, settle=1.0), "y13\u2192Px")

    def test_an_owner_that_never_answers_holds_up_nothing_for_long(self):
        program = self.start()
        self.own("silent")
        program.keys("ctrl+v", "x")
        # The keys after the paste wait for it, a second at most, then type on.
        self.assertEqual(self.field_text(program, settle=1.5), "13x")
        program.clock.set(f"{DAY} 07:40:10")
        program.click_background()
        self.wait_for_pupils(program, *gaze_at(7, 40), "a click after the paste")


if __name__ == "__main__":
    unittest.main()
