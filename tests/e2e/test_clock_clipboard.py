"""The CLIPBOARD selection at its boundary with other clients, which may send anything:
what the clock serves as the selection's owner (TIMESTAMP and MULTIPLE, as the ICCCM
asks of every owner, and a text larger than one request, in chunks), what a paste of
broken UTF-8 leaves in a field, and what requests that name windows that do not exist,
or no longer do, cost the program: nothing on standard error, where an error of the
program's own still says its line, and a flood of them a bounded number."""

import time
import unittest

import harness  # noqa: F401  (puts tools/x11 on the path)
import xlib
from harness import START_TIMEOUT, faketime_preload, gaze_at, helper, program_path, wait_for
from test_clock_keys import AT, KeysTestCase

REPLACEMENT = "\ufffd"
# A window id no client has: the server hands out ids far below it.
NO_SUCH_WINDOW = 0x1FFFFFF0


def sanitized():
    with open(program_path(), "rb") as f:
        return b"libasan.so" in f.read()


class ClipboardTestCase(KeysTestCase):

    def requestor(self):
        connection = xlib.Requestor(self.server.display)
        self.addCleanup(connection.close)
        return connection

    def preloaded(self, variable, library):
        if sanitized():
            self.skipTest("a preloaded hook cannot reach a program built with AddressSanitizer")
        return {"LD_PRELOAD": f"{helper(variable, library)} {faketime_preload()}"}


class OwnerTest(ClipboardTestCase):

    def test_timestamp_and_multiple(self):
        program = self.start()
        program.keys("eacute", "rightarrow")
        text = "13\u00e9\u2192"
        self.assertEqual(self.field_text(program), text)
        asker = self.requestor()
        self.assertEqual(asker.convert("CLIPBOARD", "TIMESTAMP", "T"), "T")
        acquired = asker.read("T")
        self.assertEqual(len(acquired), 1, acquired)
        acquired = acquired[0]
        self.assertGreater(acquired, 0)
        # TIMESTAMP is the time the selection was taken: a request of that time is
        # served, one from before it is someone else's.
        self.assertEqual(asker.convert("CLIPBOARD", "UTF8_STRING", "A", at=acquired), "A")
        self.assertEqual(asker.read("A"), text.encode())
        self.assertIsNone(asker.convert("CLIPBOARD", "UTF8_STRING", "B", at=acquired - 1))

        # MULTIPLE: each pair converted as if asked alone, the ones that cannot be (a
        # refused target, MULTIPLE itself) with their property set to None.
        pairs = [("UTF8_STRING", "P1"), ("image/png", "P2"), ("STRING", "P3"),
                 ("TIMESTAMP", "P4"), ("MULTIPLE", "P5"), ("TARGETS", "P6")]
        self.assertEqual(asker.convert("CLIPBOARD", "MULTIPLE", "M", pairs=pairs), "M")
        self.assertEqual(asker.pairs("M"), [("UTF8_STRING", "P1"), ("image/png", None),
                                            ("STRING", "P3"), ("TIMESTAMP", "P4"),
                                            ("MULTIPLE", None), ("TARGETS", "P6")])
        self.assertEqual(asker.read("P1"), text.encode())
        self.assertIsNone(asker.read("P2"))
        self.assertEqual(asker.read("P3"), b"13\xe9?")
        self.assertEqual(asker.read("P4"), [acquired])
        self.assertIn(asker.atom("UTF8_STRING"), asker.read("P6"))
        # MULTIPLE with no list of pairs to read is refused, and so is one far longer
        # than any requestor needs, which would have the program copy the text for each.
        self.assertIsNone(asker.convert("CLIPBOARD", "MULTIPLE", "EMPTY"))
        self.assertIsNone(asker.convert("CLIPBOARD", "MULTIPLE", "MANY",
                                        pairs=[("UTF8_STRING", "P1")] * 10000))
        self.assertEqual(program.stderr(), "")

    def test_a_text_larger_than_one_request_goes_in_chunks(self):
        # The server seems to take 4 KB a request: 6000 characters are more in UTF-8
        # and in Latin-1, and the program must serve them by INCR.
        program = self.launch(AT, extra_env=self.preloaded("QUORVEL_SMALL_REQUESTS",
                                                           "tests/e2e/libsmall_requests.so"))
        self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
        wait_for(lambda: self.server.xdotool("getwindowfocus").strip() == program.window,
                 "the clock to have the focus", START_TIMEOUT)
        long_text = "\u00e9" * 6000
        self.offer(long_text.encode(), "UTF8_STRING")
        program.keys("ctrl+a", "ctrl+v")
        self.assertEqual(self.field_bytes(program), long_text.encode())
        self.assertEqual(self.clipboard("STRING"), long_text.encode("latin-1"))
        # As the ICCCM has it, to the chunk of no length that says the text is whole.
        asker = self.requestor()
        self.assertEqual(asker.convert("CLIPBOARD", "UTF8_STRING", "W"), "W")
        self.assertEqual(asker.take_in_chunks("W"),
                         ([len(long_text.encode())], long_text.encode()))

        # A requestor that takes the start of the text and is gone before the first
        # chunk: the chunk goes to no window, and that is no error of the program's.
        self.assertEqual(asker.convert("CLIPBOARD", "UTF8_STRING", "V"), "V")
        self.assertEqual(asker.read("V"), [len(long_text.encode())])
        asker.delete_property("V")
        asker.destroy_window(asker.window)
        asker.sync()
        time.sleep(0.5)
        self.assertEqual(self.clipboard(), long_text.encode())
        self.assertEqual(program.stderr(), "")


class PasteTest(ClipboardTestCase):

    def test_ill_formed_utf8_becomes_replacement_characters(self):
        program = self.start()
        for data, text in (
                (b"a\xff\xc3(b\xe2\x82", f"a{REPLACEMENT}{REPLACEMENT}(b{REPLACEMENT}"),
                # A surrogate and an overlong slash, each byte a subpart of its own.
                (b"\xed\xa0\x80/\xc0\xaf", REPLACEMENT * 3 + "/" + REPLACEMENT * 2)):
            with self.subTest(data=data):
                program.clock.set(AT)
                program.click_background()
                time.sleep(0.2)
                self.offer(data, "UTF8_STRING")
                program.keys("ctrl+v")
                self.assertEqual(self.field_bytes(program), ("13" + text).encode())


class HostileRequestorTest(ClipboardTestCase):

    def test_requests_for_windows_that_are_not_there_say_nothing(self):
        program = self.start()
        self.assertEqual(self.field_text(program), "13")
        asker = self.requestor()
        owner = self.clipboard_owner()
        for _ in range(50):
            for target in ("UTF8_STRING", "TARGETS", "TIMESTAMP", "MULTIPLE", "image/png"):
                asker.forge_request(owner, NO_SUCH_WINDOW, "CLIPBOARD", target, "X")
        # Windows that are there when asked for and gone before the answer.
        for _ in range(20):
            window = asker.make_window()
            asker.forge_request(owner, window, "CLIPBOARD", "UTF8_STRING", "X")
            asker.destroy_window(window)
        asker.sync()
        # The program has answered all of them once it answers a real request after them.
        self.assertEqual(self.clipboard(), b"13")
        self.assertEqual(program.stderr(), "")
        self.assertTrue(program.running())

    def test_errors_of_its_own_say_a_line_each_up_to_a_bound(self):
        # Each paint also asks for a window that does not exist to be mapped.
        program = self.launch(AT, extra_env=self.preloaded("QUORVEL_OWN_ERRORS",
                                                           "tests/e2e/libown_errors.so"))
        self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
        told = "quorvel: the X server refused request 8: BadWindow"
        wait_for(lambda: program.stderr(), "the error of the first paint", START_TIMEOUT)
        first = program.stderr().splitlines()
        self.assertLessEqual(len(first), 10, first)
        for line in first:
            self.assertTrue(line.startswith(told), line)
        for _ in range(20):
            program.click_background()
            time.sleep(0.1)
        wait_for(lambda: len(program.stderr().splitlines()) > 10, "eleven lines",
                 START_TIMEOUT)
        # Many more errors, and not one line more.
        for _ in range(10):
            program.click_background()
            time.sleep(0.1)
        time.sleep(0.5)
        lines = program.stderr().splitlines()
        self.assertEqual(len(lines), 11, lines)
        for line in lines[:10]:
            self.assertTrue(line.startswith(told), line)
        self.assertEqual(lines[10],
                         "quorvel: the X server refused more requests; no more are told")
        self.assertTrue(program.running())


if __name__ == "__main__":
    unittest.main()
