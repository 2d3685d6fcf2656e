"""Typing through an input-method server, IBus over XIM as `ibus-daemon --xim` serves
it, named by XMODIFIERS=@im=ibus. What only the server can make shows it was in the
way: IBus turns Ctrl+Shift+U, hex digits and Space into that code point, which Xlib's
own method knows nothing of (there Ctrl+Shift+U types nothing and the digits come
through). The server stops and starts again while the clock runs; meanwhile Xlib's own
method types, Compose included. The field's text is read back through the clipboard."""

import os
import subprocess
import sys
import time
import unittest

import harness
from harness import (START_TIMEOUT, ClockTestCase, die_with_test, gaze_at, run, stop_process,
                     wait_for)

AT = "2026-12-16 13:25:10"
EXTRA_KEYS = {93: "Multi_key"}

# What the server makes of a code point typed in hex.
ARROW = ["ctrl+shift+u", "2", "1", "9", "2", "space"]
EURO = ["ctrl+shift+u", "2", "0", "a", "c", "space"]
# What Xlib's own method makes of a Compose sequence.
COMPOSED_ARROW = ["Multi_key", "minus", "greater"]


# Whether a client owns the selection an XIM server is reached through: the root window's
# XIM_SERVERS still names a server that has gone, so only the owner tells it is there.
OWNER_OF = r"""
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
print(x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0)))
"""


class IBus:
    """ibus-daemon with its XIM server, in the test's own home, without its panel."""

    def __init__(self, server):
        self.server = server
        self.proc = None

    def env(self):
        return self.server.env(LC_ALL="en_US.UTF-8")

    def serving(self):
        out = run(["ibus", "engine"], self.env(), check=False)
        return out.strip() == "xkb:us::eng"

    def start(self):
        log = open(self.server.path("ibus.log"), "a")
        self.proc = subprocess.Popen(["ibus-daemon", "--xim", "--panel=disable", "--replace"],
                                     env=self.env(), stdin=subprocess.DEVNULL, stdout=log,
                                     stderr=log, start_new_session=True,
                                     preexec_fn=die_with_test)
        log.close()

        def ready():
            if self.proc.poll() is not None:
                raise RuntimeError(f"ibus-daemon ended: {self.server.log('ibus.log')}")
            # The daemon starts its XIM server (ibus-x11) as a process of its own; the
            # engine that handles Ctrl+Shift+U is the plain US keyboard, set once the
            # bus answers.
            if not self.xim_server_up():
                return False
            run(["ibus", "engine", "xkb:us::eng"], self.env(), check=False)
            return self.serving()

        wait_for(ready, "IBus to serve XIM with the US engine", 20)
        # Setting the engine loads its layout into the X server, which replaces the
        # keymap, the Multi_key added to it too. Keys typed while that happens were seen
        # lost, so the keymap gets a moment, then its Multi_key back.
        time.sleep(1.0)
        harness.add_keys(self.server, EXTRA_KEYS)

    def xim_server_up(self):
        owner = run([sys.executable, "-c", OWNER_OF, "@server=ibus"], self.env())
        return owner.strip() != "0"

    def stop(self):
        if self.proc is None:
            return
        stop_process(self.proc)
        # The daemon's helpers, its XIM server among them, are in its process group; the
        # server's windows go with its connection once it has ended.
        wait_for(lambda: not self.group_alive(), "IBus's processes to end", START_TIMEOUT)
        wait_for(lambda: not self.xim_server_up(), "IBus's XIM server to go", START_TIMEOUT)

    def group_alive(self):
        try:
            os.killpg(self.proc.pid, 0)
        except ProcessLookupError:
            return False
        return True


class InputMethodServerTest(ClockTestCase):

    @classmethod
    def setUpClass(cls):
        harness.need("ibus-daemon", "xclip")
        cls.server = harness.keyboard_server(cls.SCREEN, EXTRA_KEYS)

    def setUp(self):
        # The last test's IBus may have replaced the keymap.
        harness.add_keys(self.server, EXTRA_KEYS)
        self.ibus = IBus(self.server)
        self.addCleanup(lambda: self.ibus.stop())

    def start_clock(self):
        program = self.launch(AT, locale="en_US.UTF-8", extra_env={"XMODIFIERS": "@im=ibus"})
        self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
        wait_for(lambda: self.server.xdotool("getwindowfocus").strip() == program.window,
                 "the clock to have the focus", START_TIMEOUT)
        return program

    def field_text(self, program):
        program.keys("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        text = run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                   self.server.env())
        # Typing after the copy: the caret goes back to the end.
        program.keys("End")
        return text

    def type(self, program, keys):
        # The server answers each key in turn; a slower pace leaves it no queue.
        self.server.xdotool("key", "--delay", 80, *keys)
        time.sleep(0.3)

    def test_server_that_restarts_while_the_clock_runs(self):
        self.ibus.start()
        program = self.start_clock()
        # The very first keys the clock gets already go through the server.
        self.type(program, ARROW)
        self.assertEqual(self.field_text(program), "13\u2192", "typed through IBus")
        self.ibus.stop()
        time.sleep(0.5)
        self.type(program, ["a"] + COMPOSED_ARROW)
        self.assertEqual(self.field_text(program), "13\u2192a\u2192",
                         "typed while IBus was away, through Xlib's own method")
        self.ibus.start()
        self.type(program, ["b"] + EURO)
        self.assertEqual(self.field_text(program), "13\u2192a\u2192b\u20ac",
                         "typed through IBus once it was back")

    def test_server_that_starts_after_the_clock(self):
        program = self.start_clock()
        self.type(program, COMPOSED_ARROW + ["x"])
        self.assertEqual(self.field_text(program), "13\u2192x",
                         "typed before IBus ran, through Xlib's own method")
        self.ibus.start()
        self.type(program, EURO)
        self.assertEqual(self.field_text(program), "13\u2192x\u20ac", "typed through IBus")


if __name__ == "__main__":
    unittest.main()
