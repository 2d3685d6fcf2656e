"""The window itself: where it opens, what it tells the window manager, and that the
keyboard changes nothing in it."""

import os
import re
import socket
import subprocess
import sys
import time
import unittest

import harness
import insisting_wm
import test_clock_keys
from harness import (CLIENT_HEIGHT, CLIENT_WIDTH, START_TIMEOUT, ClockTestCase,
                     gaze_at, run, start_openbox, stop_process, wait_for)

DAY = "2026-12-16"

# Screen size and where the window's outer top-left corner goes: centred by the client
# size, halves truncated, never clamped to the screen.
PLACEMENTS = [
    ((1920, 1080), (748, 453)),
    ((1366, 768), (471, 297)),
    ((1280, 1024), (428, 425)),
    ((1025, 769), (300, 297)),
    ((400, 150), (-12, -12)),
]

def wait_framed(program):
    """Until the window manager has framed the window: it then says how wide the frame
    is, and which actions it allows."""
    wait_for(lambda: "_NET_FRAME_EXTENTS" in program.properties(None, "_NET_FRAME_EXTENTS"),
             "the window manager to frame the window", START_TIMEOUT)


class PlacementTest(ClockTestCase):
    """Without a window manager the window is its own outer frame."""

    def test_centred_on_each_screen_size(self):
        for (width, height), corner in PLACEMENTS:
            with self.subTest(screen=f"{width}x{height}"):
                server = self.server if (width, height) == self.SCREEN else self.extra_server(
                    width, height)
                program = self.launch(server=server)
                self.assertEqual(program.outer_window(), program.window,
                                 "no window manager, so nothing should frame the window")
                x, y, w, h, state = program.geometry()
                if ((x, y), (w, h)) != (corner, (CLIENT_WIDTH, CLIENT_HEIGHT)):
                    self.fail_with_screenshot(
                        f"on {width}x{height} the window is at {(x, y)} sized {(w, h)}, "
                        f"expected {corner} sized {(CLIENT_WIDTH, CLIENT_HEIGHT)}",
                        f"-{width}x{height}")
                self.assertEqual(state, "IsViewable")
                program.stop()


class WindowPropertiesTest(ClockTestCase):

    def test_caption_class_icon_and_fixed_size(self):
        program = self.launch()
        props = program.properties(None, "WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME",
                                   "WM_CLASS")
        self.assertEqual(props.get("WM_NAME"), '"Quorvel"')
        self.assertEqual(props.get("_NET_WM_NAME"), '"Quorvel"')
        # Taskbars group and label the program by its executable's name.
        self.assertEqual(props.get("WM_ICON_NAME"), '"quorvel"')
        self.assertTrue(props.get("WM_CLASS", "").startswith('"quorvel",'),
                        f"WM_CLASS is {props.get('WM_CLASS')}")
        # The ICCCM's names are Latin-1 STRINGs, which every window manager reads; the
        # machine and the locale are what session managers read.
        said = program.xprop("WM_NAME", "WM_ICON_NAME", "WM_CLIENT_MACHINE", "WM_LOCALE_NAME")
        for line in ('WM_NAME(STRING) = "Quorvel"', 'WM_ICON_NAME(STRING) = "quorvel"',
                     f'WM_CLIENT_MACHINE(STRING) = "{socket.gethostname()}"',
                     'WM_LOCALE_NAME(STRING) = "C.UTF-8"'):
            self.assertIn(line, said.splitlines())
        # Minimum and maximum both the client size: nothing offers a resize.
        self.assertEqual(program.size_hints(), {"min": (CLIENT_WIDTH, CLIENT_HEIGHT),
                                                "max": (CLIENT_WIDTH, CLIENT_HEIGHT)})
        self.assertEqual(icon_property(program), drawn_icon(face=program.client_image().at(0, 0)),
                         "_NET_WM_ICON is not the drawn icon")
        self.assertEqual(program.geometry()[2:4], (CLIENT_WIDTH, CLIENT_HEIGHT))


def icon_property(program):
    """The window's _NET_WM_ICON as numbers: width, height, then ARGB pixels."""
    out = program.xprop("-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    _, _, values = out.partition("=")
    return [int(v) for v in values.replace(",", " ").split()]


def drawn_icon(face):
    """src/app/quorvel.xpm as _NET_WM_ICON holds it: opaque pixels in their colours, and
    the transparent ones in the button face's colour with alpha 0, for desktops that
    ignore alpha."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "src", "app", "quorvel.xpm")
    with open(path) as f:
        lines = re.findall(r'"([^"]*)"', f.read())
    width, height, count, chars = (int(v) for v in lines[0].split()[:4])
    palette = {}
    for line in lines[1:1 + count]:
        keys = line[chars:].split()
        value = keys[keys.index("c") + 1]
        palette[line[:chars]] = face if value == "None" else 0xFF000000 | int(value[1:], 16)
    rows = lines[1 + count:1 + count + height]
    return [width, height] + [palette[row[x:x + chars]] for row in rows
                              for x in range(0, width * chars, chars)]


class DrawingTest(ClockTestCase):

    def test_background_and_whites(self):
        # At 09:05 neither pupil covers the lower middle of its white.
        program = self.launch(f"{DAY} 09:05:03")
        image = program.client_image()
        face = image.at(0, 0)
        self.assertNotIn(face, (0x000000, 0xFFFFFF, 0x400040), "no button-face background")
        background = ([(x, y) for y in list(range(8)) + list(range(168, 174))
                       for x in range(CLIENT_WIDTH)] +
                      [(x, y) for y in range(8, 168) for x in range(8)])
        stray = [(x, y) for x, y in background if image.at(x, y) != face]
        self.assertEqual(stray, [], "background pixels not in the background colour")
        # Each white is the largest circle in its 208 x 160 box: a 160-pixel square
        # centred across, right and bottom edges exclusive, with a black outline.
        for box_left, square_left in ((8, 32), (216, 240)):
            with self.subTest(white=box_left):
                drawn = [(x, y) for y in range(8, 168) for x in range(box_left, box_left + 208)
                         if image.at(x, y) != face]
                xs = [x for x, _ in drawn]
                ys = [y for _, y in drawn]
                self.assertEqual((min(xs), max(xs), min(ys), max(ys)),
                                 (square_left, square_left + 159, 8, 167))
                middle = square_left + 80
                for x, y in ((square_left, 88), (square_left + 159, 88), (middle, 8),
                             (middle, 167)):
                    self.assertEqual(image.at(x, y), 0x000000, f"outline at {(x, y)}")
                self.assertEqual(image.at(middle, 140), 0xFFFFFF)


    def test_background_is_the_x_resources_colour(self):
        # The desktop's colours reach X programs as X resources; the window's grey is the
        # background they give, for every program or for this one by its name or its
        # class, the most specific winning, and the classic grey where they give none the
        # server knows. They come from the server (xrdb) where it holds any, else from
        # ~/.Xdefaults; the file XENVIRONMENT names goes on top of either.
        self.addCleanup(run, ["xrdb", "-remove"], self.server.env())
        xdefaults = self.server.path(".Xdefaults")
        self.addCleanup(lambda: os.path.exists(xdefaults) and os.remove(xdefaults))
        more = self.server.path("more-resources")
        # (resources loaded with xrdb, or None for none on the server; ~/.Xdefaults, or
        # None for no such file; the file XENVIRONMENT names, or None; the grey.)
        for server, home, environment, face in (
                ("", None, None, 0xC0C0C0),
                ("*background: #3366cc\n", None, None, 0x3366CC),
                ("*background: #3366cc\nquorvel.background: SeaGreen\n", None, None, 0x2E8B57),
                ("*background: no-such-colour\n", None, None, 0xC0C0C0),
                ("*Background: #3366cc\n", None, None, 0x3366CC),
                ("Quorvel.background: SeaGreen\n", None, None, 0x2E8B57),
                ("Quorvel*Background: SeaGreen\n*background: #3366cc\n", None, None, 0x2E8B57),
                ("quorvel.background: SeaGreen\nQuorvel.Background: #3366cc\n", None, None,
                 0x2E8B57),
                ("xterm.background: SeaGreen\nXTerm*Background: SeaGreen\n", None, None,
                 0xC0C0C0),
                (None, "quorvel.background: SeaGreen\n", None, 0x2E8B57),
                (None, "*Background: #3366cc\n", None, 0x3366CC),
                ("*background: #3366cc\n", "quorvel.background: SeaGreen\n", None, 0x3366CC),
                (None, "*background: #3366cc\n", "Quorvel.background: SeaGreen\n", 0x2E8B57),
                ("*background: #3366cc\n", None, "quorvel.background: SeaGreen\n", 0x2E8B57)):
            with self.subTest(server=server, xdefaults=home, xenvironment=environment):
                if server is None:
                    run(["xrdb", "-remove"], self.server.env())
                else:
                    subprocess.run(["xrdb", "-nocpp", "-load", "-"], input=server.encode(),
                                   env=self.server.env(), check=True, timeout=10)
                if home is None:
                    if os.path.exists(xdefaults):
                        os.remove(xdefaults)
                else:
                    with open(xdefaults, "w") as f:
                        f.write(home)
                extra = {}
                if environment is not None:
                    with open(more, "w") as f:
                        f.write(environment)
                    extra["XENVIRONMENT"] = more
                program = self.launch(f"{DAY} 09:05:03", extra_env=extra)
                image = program.client_image()
                # A strip, the grey between the eyes, a corner of a white's box.
                for point in ((3, 170), (212, 88), (10, 10)):
                    self.assertEqual(hex(image.at(*point)), hex(face), f"at {point}")
                program.stop()


class ExposureTest(ClockTestCase):
    """A part of the window that another window covered shows the clock's picture again
    once it is uncovered, with the pupils where they were, without an update."""

    def test_an_uncovered_part_shows_the_picture_again(self):
        program = self.launch(f"{DAY} 09:05:03")
        before = program.client_image()
        x, y = program.client_origin()
        for dx, dy in ((60, 40), (250, 90)):
            with self.subTest(at=(dx, dy)):
                cover = subprocess.Popen(
                    ["xmessage", "-name", "quorvel-cover", "-geometry",
                     f"150x60+{x + dx}+{y + dy}", "cover"], env=self.server.env(),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, start_new_session=True)
                self.addCleanup(stop_process, cover)
                wait_for(lambda: self.server.xdotool("search", "--sync", "--onlyvisible",
                                                     "--classname", "quorvel-cover").split(),
                         "the covering window", START_TIMEOUT)
                wait_for(lambda: program.client_image() != before,
                         "the covering window on the clock", START_TIMEOUT)
                stop_process(cover)
                try:
                    wait_for(lambda: program.client_image() == before,
                             "the clock's picture back", START_TIMEOUT)
                except AssertionError:
                    self.fail_with_screenshot(f"uncovered at {(dx, dy)}, the clock does not "
                                              "show its picture again")


class OpenboxWindowTest(ClockTestCase):
    WINDOW_MANAGER = True

    def test_frame_centred_on_the_screen(self):
        # Several starts: where the window lands can depend on how the program's requests
        # and the window manager's handling of the new window interleave.
        small = self.extra_server(1366, 768, window_manager=True)
        for attempt, (server, corner) in enumerate([(self.server, (748, 453))] * 4 +
                                                   [(small, (471, 297))] * 2):
            with self.subTest(attempt=attempt, screen=f"{server.width}x{server.height}"):
                program = self.launch(server=server)
                time.sleep(0.3)  # the window manager frames the window after it maps
                frame = program.outer_window()
                self.assertNotEqual(frame, program.window, "openbox did not frame the window")
                fx, fy, _, _, _ = program.geometry(frame)
                cx, cy, cw, ch, _ = program.geometry()
                self.assertEqual((cw, ch), (CLIENT_WIDTH, CLIENT_HEIGHT))
                if (fx, fy) != corner:
                    self.fail_with_screenshot(
                        f"the frame's outer top-left corner is at {(fx, fy)} (client area at "
                        f"{(cx, cy)}), expected {corner} on {server.width}x{server.height}",
                        f"-{attempt}")
                program.stop()

    def test_window_manager_offers_no_resize_or_maximise(self):
        program = self.launch()
        wait_framed(program)
        actions = program.properties(None, "_NET_WM_ALLOWED_ACTIONS").get(
            "_NET_WM_ALLOWED_ACTIONS", "")
        for offered in ("_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE",
                        "_NET_WM_ACTION_CLOSE"):
            self.assertIn(offered, actions)
        for refused in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                        "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(refused, actions)

    def test_maximise_leaves_the_window_alone(self):
        program = self.launch()
        wait_framed(program)
        frame = program.outer_window()
        placed = (program.geometry(frame)[:4], program.geometry()[:4])
        fx, fy, fw, _ = placed[0]
        # Debian's default theme draws a maximise button left of the close button even
        # for a window it may not maximise; a title bar double click maximises too.
        for what, action in (
                ("the maximise button", ("mousemove", fx + fw - 28, fy + 10, "click", 1)),
                ("a title bar double click",
                 ("mousemove", fx + 150, fy + 10, "click", "--repeat", 2, "--delay", 80, 1))):
            with self.subTest(action=what):
                program.server.xdotool(*action)
                time.sleep(0.4)
                self.assertEqual((program.geometry(frame)[:4], program.geometry()[:4]), placed,
                                 f"(frame, client) geometry after {what}")
                self.assertNotIn("MAXIMIZED", program.xprop("_NET_WM_STATE"))

    def test_keyboard_changes_nothing(self):
        program = self.launch(f"{DAY} 13:25:10")
        self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
        deadline = time.monotonic() + 3
        while program.server.xdotool("getwindowfocus").strip() != program.window:
            self.assertLess(time.monotonic(), deadline, "the window never got the focus")
            time.sleep(0.05)
        # A different time from here on, so a key that ran an update would show it.
        program.clock.set(f"{DAY} 07:40:10")
        before = program.client_image()
        for keys in (["Tab"], ["shift+Tab"], ["Tab", "Tab", "Tab"], ["Return"], ["Escape"],
                     ["KP_Enter"], ["shift+Tab", "Escape", "Escape"]):
            with self.subTest(keys=keys):
                program.keys(*keys)
                self.assert_nothing_changed(program, before, " ".join(keys))
        with self.subTest(keys="digits"):
            program.type_text("0123456789")
            program.keys("Return")
            self.assert_nothing_changed(program, before, "typing digits")
        # Still working: a click reads the clock set above.
        program.click_background()
        self.wait_for_pupils(program, *gaze_at(7, 40), "a click after the keys")

    def assert_nothing_changed(self, program, before, what):
        if program.running():
            program.settle()  # the keys handled, or the wait fails
        self.assertTrue(program.running(), f"the program ended after {what}")
        self.assertEqual(program.geometry()[4], "IsViewable", f"the window went after {what}")
        windows = program.server.xdotool("search", "--onlyvisible", "--pid",
                                         program.proc.pid).split()
        self.assertEqual(windows, [program.window], f"windows after {what}")
        if program.client_image() != before:
            self.fail_with_screenshot(f"the window changed after {what}")


class FocusAtStartTest(ClockTestCase):
    """The clock is the active window after start-up, also when another program's window
    had the keyboard: the program asks the window manager to activate it. Openbox is set
    not to focus new windows by itself, so only that request can give the clock the
    focus (with openbox's default, a window that is only mapped and raised gets it too)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.server.wm = start_openbox(cls.server.env(), cls.server.home, focus_new=False)
        except BaseException:
            cls.server.stop()
            raise

    def focused(self):
        return self.server.xdotool("getwindowfocus").strip()

    def other_window(self, clicked):
        """Another program's window (xmessage), activated, and clicked if `clicked`: a
        user action in it just before the clock starts."""
        env = self.server.env()
        other = subprocess.Popen(["xmessage", "-name", "quorvel-focus-other", "-geometry",
                                  "+40+40", "another program"], env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(stop_process, other)
        wid = wait_for(lambda: self.server.xdotool("search", "--sync", "--onlyvisible",
                                                   "--classname", "quorvel-focus-other"
                                                   ).split(), "xmessage", START_TIMEOUT)[0]
        self.server.xdotool("windowactivate", "--sync", wid)
        wait_for(lambda: self.focused() == wid, "xmessage to have the focus", START_TIMEOUT)
        if clicked:
            # Away from its button, which would end it.
            self.server.xdotool("mousemove", "--window", wid, 5, 5, "click", 1)
        return other, wid

    def test_clock_has_the_focus_after_start_up(self):
        for before in ("nothing", "another window", "another window, just clicked"):
            with self.subTest(before=before):
                other = None
                if before != "nothing":
                    other, wid = self.other_window(clicked=before.endswith("clicked"))
                program = self.launch()
                try:
                    wait_for(lambda: self.focused() == program.window,
                             "the clock to have the focus", START_TIMEOUT)
                except AssertionError:
                    self.fail_with_screenshot(
                        f"with {before} focused before, the focus is on {self.focused()}, "
                        f"not on the clock {program.window}", "-" + before[:20])
                program.stop()
                stop_process(other)


class ComposeTest(test_clock_keys.KeysTestCase):
    """The readouts are real text fields: a dead key or a Compose sequence typed into the
    focused one makes one character, also when those are the first keys the program
    gets. The field's text is read back through the clipboard (select all, copy)."""

    # The server's keyboard has no Compose or dead keys; these go on unused key codes
    # before the window manager starts, so it binds its keys to the final keymap.
    EXTRA_KEYS = {93: "Multi_key", 97: "dead_acute", 103: "dead_diaeresis"}
    CASES = [
        (("dead_acute", "e"), "\u00e9"),
        (("Multi_key", "apostrophe", "e"), "\u00e9"),
        (("dead_diaeresis", "u"), "\u00fc"),
        (("Multi_key", "o", "c"), "\u00a9"),
        (("Multi_key", "equal", "e"), "\u20ac"),
        (("Multi_key", "minus", "greater"), "\u2192"),
    ]

    def test_composed_characters_reach_the_focused_field(self):
        # One program per locale. Its first keys are a dead key in one and a Compose
        # sequence in the other; each read of the field leaves all of it selected, so the
        # next sequence takes the place of what the one before made.
        for locale, first in (("C.UTF-8", 0), ("en_US.UTF-8", 1)):
            program = self.launch(f"{DAY} 13:25:10", locale=locale)
            self.wait_for_pupils(program, *gaze_at(13, 25), "start-up")
            wait_for(lambda: self.server.xdotool("getwindowfocus").strip() ==
                     program.window, "the clock to have the focus", START_TIMEOUT)
            for keys, character in self.CASES[first:] + self.CASES[:first]:
                with self.subTest(locale=locale, keys=keys):
                    program.keys(*keys)
                    text = self.field_text(program)
                    # The field holds its readout's digits (the first time) and what was
                    # typed into it.
                    self.assertEqual(re.sub(r"[0-9]", "", text), character,
                                     f"the field's text after {' '.join(keys)}: {text!r}")
            program.stop()


class InsistingWindowManagerTest(ClockTestCase):
    """Against a window manager that keeps its own rule for the window (insisting_wm.py):
    the program asks for its own size back a few times, then leaves the window as the
    manager keeps it, rather than the two taking turns for ever."""

    SCREEN = (800, 600)
    # Where the window maps, centred by its client size.
    PLACE = ((800 - CLIENT_WIDTH) // 2, (600 - CLIENT_HEIGHT) // 2)
    # How long the program must ask nothing more to have given up (it waits a second
    # before it asks for a size back), how long it may take to get there, and how many
    # requests make "a few".
    QUIET_SECONDS = 2.5
    GIVE_UP_TIMEOUT = 15.0
    FEW = 5
    FACE = 0xC0C0C0

    def manager(self, server, mode):
        """insisting_wm.py in `mode` on `server`, and a reader of the requests it has
        heard so far."""
        log = server.path(f"wm-{mode}.log")
        with open(log, "w") as out:
            wm = subprocess.Popen([sys.executable, insisting_wm.__file__, mode,
                                   server.display], stdout=out, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, start_new_session=True,
                                  preexec_fn=harness.die_with_test)
        self.addCleanup(stop_process, wm)

        def said():
            with open(log) as f:
                return f.read().splitlines()
        wait_for(lambda: "ready" in said() or wm.poll() is not None, "the window manager",
                 START_TIMEOUT)
        self.assertIsNone(wm.poll(), f"insisting_wm.py {mode} ended: {said()}")
        return wm, lambda: [line for line in said() if line != "ready"]

    def wait_until_quiet(self, mode, requests):
        start = quiet_since = time.monotonic()
        seen = 0
        while time.monotonic() - quiet_since < self.QUIET_SECONDS:
            if len(requests()) != seen:
                quiet_since, seen = time.monotonic(), len(requests())
            if time.monotonic() - start > self.GIVE_UP_TIMEOUT:
                self.fail_with_screenshot(
                    f"against {mode} the program asked {seen} times in "
                    f"{self.GIVE_UP_TIMEOUT:.0f} s and goes on asking: {requests()[-4:]}",
                    f"-{mode}")
            time.sleep(0.1)
        return requests()

    def test_asks_a_few_times_then_leaves_the_window_as_the_manager_keeps_it(self):
        own = insisting_wm.OWN_SIZES
        # The manager's rule, and the window's (x, y, width, height) as it keeps it once
        # the program has stopped asking, from the requests it heard.
        for mode, kept in (
                ("maximised", lambda asks: (0, 0) + self.SCREEN),
                ("fullscreen", lambda asks: (0, 0) + self.SCREEN),
                ("alternate", lambda asks: self.PLACE + own[len(asks) % 2]),
                ("reapply", lambda asks: self.PLACE + own[0])):
            with self.subTest(manager=mode):
                # A server each: a manager that goes on holds its screen until the end.
                server = self.extra_server(*self.SCREEN)
                wm, requests = self.manager(server, mode)
                program = self.launch(f"{DAY} 09:05:03", server=server)
                asks = self.wait_until_quiet(mode, requests)
                self.assertGreaterEqual(len(asks), 1, "the program never asked for its size")
                self.assertLessEqual(len(asks), self.FEW, f"it asked this often: {asks}")
                x, y, width, height = kept(asks)
                self.assertEqual(program.geometry()[:4], (x, y, width, height),
                                 f"where the window is after {asks}")
                # What the user sees holds still, at the manager's size: the eyes at the
                # top left and the background to the window's far corner, no further.
                screens = []
                for _ in range(3):
                    screens.append(server.screenshot())
                    time.sleep(0.5)
                if any(other != screens[0] for other in screens[1:]):
                    self.fail_with_screenshot(f"the window still changes against {mode}",
                                              f"-{mode}-moving")
                screen = screens[-1]
                client = screen.crop(x, y, CLIENT_WIDTH, CLIENT_HEIGHT)
                self.assertEqual(harness.describe_pupils(client),
                                 harness.expected_pupils(*gaze_at(9, 5)))
                self.assertEqual(hex(screen.at(x + width - 1, y + height - 1)), hex(self.FACE))
                for outside in ((x + width, y + height - 1), (x + width - 1, y + height)):
                    if outside[0] < self.SCREEN[0] and outside[1] < self.SCREEN[1]:
                        self.assertNotEqual(hex(screen.at(*outside)), hex(self.FACE),
                                            f"the window reaches {outside}")
                program.stop()
                stop_process(wm)


if __name__ == "__main__":
    unittest.main()
