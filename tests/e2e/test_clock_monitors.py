"""Where the window and the error box open on an X server with two monitors.

Xvfb has a single RandR output, so these tests run Xorg with its dummy video driver: one
screen whose RandR outputs are set up with xrandr (two monitors side by side, one of them
primary), and a second server with two X screens joined by Xinerama, where RandR is off.
Xorg runs as root here, so without root the tests cannot start their server.
"""

import os
import re
import subprocess
import time
import unittest

import harness
from harness import CLIENT_HEIGHT, CLIENT_WIDTH, ClockTestCase, program_path

DUMMY_DEVICE = """
Section "Device"
  Identifier "card{n}"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor{n}"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen{n}"
  Device "card{n}"
  Monitor "monitor{n}"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
  EndSubSection
EndSection
"""

SERVER_FLAGS = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
  Option "Xinerama" "{xinerama}"
EndSection
"""


class XorgServer(harness.XServer):
    """A private Xorg on the dummy driver, its configuration and log in the build folder.

    `screens` lists (width, height, x, y) of the X screens of a Xinerama layout; with
    None the server has one screen whose RandR outputs the test sets with xrandr."""

    def __init__(self, screens=None):
        super().__init__(0, 0)
        self.screens = screens
        folder = os.path.join(harness.artifacts_dir(), "xorg")
        os.makedirs(folder, exist_ok=True)
        name = f"xorg-{os.getpid()}-{time.monotonic_ns()}"
        self.config = os.path.join(folder, name + ".conf")
        self.logfile = os.path.join(folder, name + ".log")
        if screens:
            sections = [DUMMY_DEVICE.format(n=n, width=w, height=h)
                        for n, (w, h, _, _) in enumerate(screens)]
            layout = "\n".join(f'  Screen {n} "screen{n}" {x} {y}'
                               for n, (_, _, x, y) in enumerate(screens))
            xinerama = "on"
        else:
            sections = [DUMMY_DEVICE.format(n=0, width=4096, height=2048)]
            layout = '  Screen 0 "screen0" 0 0'
            xinerama = "off"
        with open(self.config, "w") as f:
            f.write("".join(sections) + SERVER_FLAGS.format(xinerama=xinerama) +
                    f'Section "ServerLayout"\n  Identifier "layout"\n{layout}\nEndSection\n')

    def command(self, displayfd):
        return ["Xorg", "-displayfd", str(displayfd), "-config", self.config, "-logfile",
                self.logfile, "-noreset", "-nolisten", "tcp", "-novtswitch"]

    def stop(self, remove_files=True):
        super().stop(remove_files)
        if remove_files:
            for path in (self.config, self.logfile, self.logfile + ".old"):
                try:
                    os.remove(path)
                except OSError:
                    pass

    def xrandr(self, *args):
        return harness.run(["xrandr", *args], self.env())

    def monitors(self):
        """xrandr's list of monitors: {name: (x, y, width, height, primary)}."""
        found = {}
        for line in self.xrandr("--listmonitors").splitlines()[1:]:
            m = re.match(r"\s*\d+: \+(\*?)(\S+) (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)", line)
            if m:
                found[m.group(2)] = (int(m.group(5)), int(m.group(6)), int(m.group(3)),
                                     int(m.group(4)), m.group(1) == "*")
        return found

    def arrange(self, outputs, primary):
        """Turns on the outputs {name: (width, height, x, y)}, makes `primary` (or none)
        the primary one, and turns the others off."""
        width = max(w + x for w, _, x, _ in outputs.values())
        height = max(h + y for _, h, _, y in outputs.values())
        args = []
        for name, (w, h, x, y) in outputs.items():
            # A disconnected output of the dummy driver takes any mode it is given; a size
            # that is not among the server's modes gets one (timings as CVT gives them,
            # which the dummy driver does not use).
            mode = f"{w}x{h}"
            if not re.search(rf"^\s+{mode}\s", self.xrandr(), re.M):
                hs, vs = w + 48, h + 3
                harness.run(["xrandr", "--newmode", mode, "85.25", str(w), str(hs),
                             str(hs + 136), str(hs + 344), str(h), str(vs), str(vs + 10),
                             str(vs + 27), "-hsync", "+vsync"], self.env(), check=False)
            harness.run(["xrandr", "--addmode", name, mode], self.env(), check=False)
            args += ["--output", name, "--mode", f"{w}x{h}", "--pos", f"{x}x{y}"]
            if name == primary:
                args.append("--primary")
        for name in self.xrandr().split():
            if re.fullmatch(r"DUMMY\d+", name) and name not in outputs:
                args += ["--output", name, "--off"]
        self.xrandr("--fb", f"{width}x{height}", *args)
        if primary is None:
            self.xrandr("--noprimary")


def need_root(test):
    return unittest.skipUnless(os.geteuid() == 0, "Xorg on the dummy driver needs root here")(
        test)


# Layouts of two monitors {output: (width, height, x, y)}, the primary one, and where the
# window's outer top-left corner goes: centred on the primary monitor by the client size.
RANDR_LAYOUTS = [
    ("primary on the right",
     {"DUMMY0": (1280, 1024, 0, 0), "DUMMY1": (1920, 1080, 1280, 0)}, "DUMMY1",
     (1280 + 748, 453)),
    ("primary on the left, lower",
     {"DUMMY0": (1920, 1080, 0, 200), "DUMMY1": (1280, 1024, 1920, 0)}, "DUMMY0",
     (748, 200 + 453)),
    ("primary smaller, right of the other",
     {"DUMMY0": (1920, 1080, 0, 0), "DUMMY1": (1366, 768, 1920, 0)}, "DUMMY1",
     (1920 + 471, 297)),
    ("primary smaller, left of the other, listed second",
     {"DUMMY0": (1920, 1080, 1280, 0), "DUMMY1": (1280, 1024, 0, 56)}, "DUMMY1",
     (428, 56 + 425)),
]


class MonitorCase(ClockTestCase):
    """Helpers shared by the server layouts below; one Xorg per class."""

    SERVER_SCREENS = None
    # Libraries preloaded into the programs besides libfaketime.
    PRELOAD = []

    @classmethod
    def setUpClass(cls):
        cls.server = XorgServer(cls.SERVER_SCREENS)
        try:
            cls.server.start()
        except BaseException:
            cls.server.stop()
            raise

    def preload(self):
        return [os.environ.get(variable) or os.path.join(os.path.dirname(program_path()),
                                                         default)
                for variable, default in self.PRELOAD]

    def check_window(self, monitor, corner, what):
        program = self.launch(extra_env={"LD_PRELOAD": " ".join(self.preload() +
                                                                [harness.faketime_preload()])})
        x, y, w, h, state = program.geometry()
        if ((x, y), (w, h), state) != (corner, (CLIENT_WIDTH, CLIENT_HEIGHT), "IsViewable"):
            self.fail_with_screenshot(
                f"{what}: the window is at {(x, y)} sized {(w, h)} ({state}), expected "
                f"{corner} sized {(CLIENT_WIDTH, CLIENT_HEIGHT)}", "-" + what[:30])
        program.stop()

    def check_error_box(self, monitor, what):
        """The error box opens centred on the same monitor as the clock."""
        probe = os.environ.get("QUORVEL_ERRORBOX_PROBE") or os.path.join(
            os.path.dirname(program_path()), "errorbox_probe")
        env = self.server.env()
        if self.preload():
            env["LD_PRELOAD"] = " ".join(self.preload())
        box = subprocess.Popen([probe, "show"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True, preexec_fn=harness.die_with_test)
        self.addCleanup(harness.stop_process, box)
        title = os.path.basename(probe)
        wid = harness.wait_for(
            lambda: harness.run(["xdotool", "search", "--onlyvisible", "--name",
                                 f"^{title}$"], env, check=False).split(),
            "the error box", harness.START_TIMEOUT)[0]
        out = harness.run(["xwininfo", "-id", wid], env)
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
        w = int(re.search(r"Width:\s+(\d+)", out).group(1))
        h = int(re.search(r"Height:\s+(\d+)", out).group(1))
        left, top, width, height = monitor
        expected = (left + (width - w) // 2, top + (height - h) // 2)
        if (x, y) != expected:
            self.fail_with_screenshot(f"{what}: the error box ({w}x{h}) is at {(x, y)}, "
                                      f"expected {expected}, centred on {monitor}",
                                      "-box-" + what[:30])
        harness.stop_process(box)


@need_root
class RandrPrimaryTest(MonitorCase):
    """RandR outputs with a primary one: the window opens centred on it."""

    def test_window_and_error_box_on_the_primary_monitor(self):
        for what, outputs, primary, corner in RANDR_LAYOUTS:
            with self.subTest(layout=what):
                self.server.arrange(outputs, primary)
                w, h, x, y = outputs[primary]
                listed = self.server.monitors()
                self.assertEqual(listed[primary], (x, y, w, h, True), f"xrandr: {listed}")
                self.check_window((x, y, w, h), corner, what)
                self.check_error_box((x, y, w, h), what)

    # Where the window goes without a primary output: (monitor, corner, what). RandR lists
    # its monitors in CRTC order when none is primary, as its Xinerama screens do; the
    # first here is DUMMY0, on the right.
    WITHOUT_PRIMARY = ((1280, 0, 1920, 1080), (1280 + 748, 453), "no primary output")

    def test_without_a_primary_output(self):
        self.server.arrange({"DUMMY0": (1920, 1080, 1280, 0), "DUMMY1": (1280, 1024, 0, 0)},
                            None)
        self.assertFalse(any(m[4] for m in self.server.monitors().values()))
        self.check_window(*self.WITHOUT_PRIMARY)


@need_root
class RandrWithoutXineramaTest(RandrPrimaryTest):
    """The same, with Xinerama hidden from the programs (a preloaded library answers that
    it is not there), as on a server with RandR alone: RandR's monitors alone place the
    window, on the primary one or, without one, on the first, never across two."""

    PRELOAD = [("QUORVEL_HIDE_XINERAMA", "tests/e2e/libhide_xinerama.so")]


@need_root
class RandrBeforeMonitorsTest(RandrWithoutXineramaTest):
    """The same, with RandR answering that it is 1.4 (a preloaded library lowers the
    version the server gives): the primary output's CRTC places the window. Without a
    primary output RandR 1.4 names no monitor, and with Xinerama hidden too the window
    is centred on the whole screen."""

    PRELOAD = RandrWithoutXineramaTest.PRELOAD + [("QUORVEL_RANDR_1_4",
                                                   "tests/e2e/librandr_1_4.so")]

    WITHOUT_PRIMARY = ((0, 0, 3200, 1080), ((3200 - CLIENT_WIDTH) // 2, 453),
                       "RandR 1.4, no primary output")


@need_root
class XineramaTest(MonitorCase):
    """Two X screens joined by Xinerama (RandR is then off): the first screen, even on
    the right of the other."""

    # Xorg rounds a screen's width up to a multiple of 8.
    SERVER_SCREENS = [(1600, 900, 1280, 100), (1280, 1024, 0, 0)]

    def test_window_and_error_box_on_the_first_screen(self):
        heads = re.findall(r"head #\d+: .*", harness.run(["xdpyinfo", "-ext", "XINERAMA"],
                                                         self.server.env()))
        self.assertEqual(heads, ["head #0: 1600x900 @ 1280,100", "head #1: 1280x1024 @ 0,0"])
        self.check_window((1280, 100, 1600, 900), (1280 + 588, 100 + 363), "Xinerama")
        self.check_error_box((1280, 100, 1600, 900), "Xinerama")


@need_root
class OpenboxOnTwoMonitorsTest(MonitorCase):
    """With a window manager, the frame's outer corner lands there too."""

    def test_frame_on_the_primary_monitor(self):
        what, outputs, primary, corner = RANDR_LAYOUTS[0]
        self.server.arrange(outputs, primary)
        self.server.wm = harness.start_openbox(self.server.env(), self.server.home)
        program = self.launch()
        frame = harness.wait_for(lambda: program.outer_window() != program.window and
                                 program.outer_window(), "openbox to frame the window",
                                 harness.START_TIMEOUT)
        time.sleep(0.3)
        fx, fy, _, _, _ = program.geometry(frame)
        if (fx, fy) != corner:
            self.fail_with_screenshot(f"{what}: the frame is at {(fx, fy)}, expected {corner}")


if __name__ == "__main__":
    unittest.main()
