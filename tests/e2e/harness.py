"""Runs the real quorvel program in a private X server and watches what it shows.

Each test class gets its own Xvfb (picked with -displayfd, so parallel runs never share a
display), optionally with openbox managing it. The program runs under libfaketime with a
timestamp file, so a test can set the wall clock, move it while the program runs, and
speed it up to bring the four-minute tick into seconds. Observations are screenshots
(xwd) read pixel by pixel and window properties (xwininfo, xprop); input goes in through
xdotool, which uses the XTEST extension like a real mouse and keyboard.

ctest runs the test_clock_*.py files (tests/e2e/clock_tests.cmake); by hand, from this
folder: QUORVEL_PROGRAM=../../build/linux/quorvel python3 -m unittest -v test_clock_time
A failing check saves the screen as a PNG under $QUORVEL_E2E_ARTIFACTS (by default
e2e-artifacts beside the program) and names the file in its message.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
# The recorder's reader and the one Xlib binding, shared by every test and the bench.
sys.path.insert(0, os.path.join(REPO, "tools", "x11"))

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

CLIENT_WIDTH = 424
CLIENT_HEIGHT = 174
PUPIL_COLOUR = 0x400040
WHITE = 0xFFFFFF
# Nowhere in the window: what Quorvel.settle() covers part of it with for a moment.
COVER_COLOUR = 0xFF0000
TICK_SECONDS = 240

# Where each pupil's 56 x 56 box goes, as (top, left) in client pixels.
HOUR_GAZE = {
    1: (24, 104), 2: (32, 120), 3: (64, 128), 4: (80, 120), 5: (96, 104), 6: (104, 84),
    7: (96, 56), 8: (80, 48), 9: (64, 40), 10: (40, 40), 11: (24, 64), 12: (16, 84),
}
MINUTE_SECTORS = [
    (3, 7, (24, 312)), (8, 12, (32, 328)), (13, 17, (64, 336)), (18, 22, (80, 328)),
    (23, 27, (96, 320)), (28, 32, (104, 290)), (33, 37, (96, 272)), (38, 42, (80, 256)),
    (43, 47, (64, 248)), (48, 52, (40, 248)), (53, 57, (24, 264)),
]
TOP_SECTOR = (16, 294)
# Where the window definition puts the pupils before any update.
DESIGN_LEFT_EYE = (40, 40)
DESIGN_RIGHT_EYE = (96, 272)

# Background pixels far apart: two presses in one place within about a second make a
# double click, whose second press is no click, so clicks in a row take turns.
BACKGROUND_POINTS = [(3, 3), (420, 170), (3, 170), (420, 3)]

# The eye whites: centre and radius of the circle each white's box holds.
WHITES = {"left": (112, 88, 80), "right": (320, 88, 80)}

# The programs the tests run, and the group of scripts/deps.sh that installs each; what is
# not named here comes with "test".
INSTALLED_BY = {
    "mutter": "desktops", "xfwm4": "desktops", "xfce4-panel": "desktops",
    "gnome-shell": "desktops", "Xwayland": "desktops",
    "dbus-daemon": "desktops",
    "kwin_x11": "desktops-all", "fluxbox": "desktops-all", "weston": "desktops-all",
    "kwin_wayland": "desktops-all",
    "mmdebstrap": "package", "unshare": "package", "chroot": "package",
    "lintian": "package", "dpkg-buildpackage": "package", "diffoscope": "package",
    "qemu-aarch64-static": "package", "autopkgtest": "package", "piuparts": "package",
}


def need(*programs):
    """Makes sure the programs a test runs are installed. Under CI (CI=true) one that is
    missing fails the test, since deps.sh should have installed it and a skip would pass
    unseen; elsewhere it skips the test, with the same sentence."""
    missing = [p for p in programs if shutil.which(p) is None]
    if not missing:
        return
    lacking("; ".join(f"{p} is not installed (./scripts/deps.sh "
                      f"{INSTALLED_BY.get(p, 'test')} installs it)" for p in missing))


def lacking(sentence):
    """Ends a test whose tool is missing: a failure under CI, a skip elsewhere."""
    if os.environ.get("CI") == "true":
        raise RuntimeError(sentence)
    raise unittest.SkipTest(sentence)


# Bounds for everything that waits, in real seconds; SETTLE_SECONDS where no event
# shows that the program is done.
START_TIMEOUT = 10.0
COMMAND_TIMEOUT = 10.0
SETTLE_SECONDS = 0.4
UPDATE_TIMEOUT = 3.0


def fold_hour(hour):
    if hour > 12:
        hour -= 12
    return 12 if hour < 1 else hour


def minute_gaze(minute):
    for first, last, gaze in MINUTE_SECTORS:
        if first <= minute <= last:
            return gaze
    return TOP_SECTOR


def gaze_at(hour, minute):
    """The (left eye, right eye) boxes an update at hour:minute (24-hour) gives."""
    return HOUR_GAZE[fold_hour(hour)], minute_gaze(minute)


def program_path():
    path = os.environ.get("QUORVEL_PROGRAM") or os.path.join(REPO, "build", "linux", "quorvel")
    if not os.access(path, os.X_OK):
        # A failure, not a skip: a missing program must not pass for a working one.
        raise RuntimeError(f"no quorvel program at {path}; build it or set QUORVEL_PROGRAM")
    return path


def helper(variable, name):
    """A test helper the build makes: where `variable` says, else beside the program, else
    in the Linux build (for a program a test has wrapped in a script elsewhere)."""
    places = [os.environ.get(variable) or os.path.join(os.path.dirname(program_path()), name),
              os.path.join(REPO, "build", "linux", name)]
    for path in places:
        if os.path.exists(path):
            return path
    raise RuntimeError(f"no {name} at {places[0]}; build the tests or set {variable}")


def faketime_preload():
    """LD_PRELOAD's entries that fake the program's clock: libfaketime, with the build's
    faketime_alone in front of it, which keeps libfaketime from sharing its clock through
    a semaphore it goes on using after closing it (tests/e2e/faketime_alone.cpp)."""
    alone = helper("QUORVEL_FAKETIME_ALONE", "tests/e2e/libfaketime_alone.so")
    return f"{alone} {FAKETIME_LIB}"


def artifacts_dir():
    path = os.environ.get("QUORVEL_E2E_ARTIFACTS") or os.path.join(
        os.path.dirname(program_path()), "e2e-artifacts")
    os.makedirs(path, exist_ok=True)
    return path


def run(args, env, timeout=COMMAND_TIMEOUT, check=True):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=timeout, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({result.returncode}): {result.stderr}")
    return result.stdout


def wait_for(condition, what, timeout, interval=0.05):
    """Polls until `condition` returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def die_with_test():
    """Run in a started process before it executes: it is killed when the test process
    dies, so an X server or a program never outlives a test killed by a timeout."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL)


def stop_process(proc, grace=3.0):
    """Ends a process we started, and its process group, if it is still running."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(grace)


class Image:
    """A screenshot: rows of 0xRRGGBB pixels, with its origin on the screen."""

    def __init__(self, width, height, pixels, origin=(0, 0)):
        self.width = width
        self.height = height
        self.pixels = pixels  # flat list, row by row
        self.origin = origin

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def crop(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = y * self.width + left
            rows.extend(self.pixels[start:start + width])
        return Image(width, height, rows, (self.origin[0] + left, self.origin[1] + top))

    def __eq__(self, other):
        if not isinstance(other, Image):
            return NotImplemented
        return (self.width, self.height, self.pixels) == (other.width, other.height, other.pixels)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def parse_xwd(data, origin=(0, 0)):
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolours = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel != 32 or depth != 24:
        raise RuntimeError(f"unexpected xwd image: {fields}")
    offset = header_size + 12 * ncolours
    fmt = "<" if byte_order == 0 else ">"
    pixels = []
    for y in range(height):
        row = data[offset + y * bytes_per_line:offset + y * bytes_per_line + 4 * width]
        pixels.extend(v & 0xFFFFFF for v in struct.unpack(f"{fmt}{width}I", row))
    return Image(width, height, pixels, origin)


def pupil_box(image, eye):
    """The box (top, left, height, width) of what is not white inside an eye white.

    The pupils sit well inside their whites, so a ring just inside the white's outline
    holds the white's own edge out of the search; anything dark found inside is pupil,
    including a stale image of one that was not cleared.
    """
    cx, cy, r = WHITES[eye]
    inner = (r - 3) ** 2
    top = left = 10 ** 6
    bottom = right = -1
    for y in range(cy - r, cy + r):
        dy = (y - cy) ** 2
        row = y * image.width
        for x in range(cx - r, cx + r):
            if (x - cx) ** 2 + dy < inner and image.pixels[row + x] != WHITE:
                top, bottom = min(top, y), max(bottom, y)
                left, right = min(left, x), max(right, x)
    if bottom < 0:
        return None
    return (top, left, bottom - top + 1, right - left + 1)


def describe_pupils(image):
    """What a client-area image shows: each eye's pupil box, and the pupil colour at its
    centre."""
    found = {}
    for eye in ("left", "right"):
        box = pupil_box(image, eye)
        if box is None:
            found[eye] = None
        else:
            top, left, height, width = box
            centre = image.at(left + width // 2, top + height // 2)
            found[eye] = (top, left, height, width, centre)
    return found


def expected_pupils(left_eye, right_eye):
    return {
        "left": (left_eye[0], left_eye[1], 56, 56, PUPIL_COLOUR),
        "right": (right_eye[0], right_eye[1], 56, 56, PUPIL_COLOUR),
    }


def add_keys(server, extra_keys):
    """Puts keysyms the server's keyboard lacks on unused key codes ({code: keysym})."""
    for code, keysym in extra_keys.items():
        run(["xmodmap", "-e", f"keycode {code} = {keysym}"], server.env())


def keyboard_server(screen, extra_keys):
    """A private X server with `extra_keys` on its keyboard, then openbox, which binds
    its keys to that final keymap; stopped again if any step fails."""
    server = XServer(*screen)
    try:
        server.start()
        add_keys(server, extra_keys)
        server.wm = start_openbox(server.env(), server.home)
    except BaseException:
        server.stop()
        raise
    return server


def start_openbox(env, folder, focus_new=True):
    """Starts openbox on env's display, with its configuration and log in `folder`, and
    returns it once it manages new windows and takes its key bindings. Without
    `focus_new`, openbox leaves the focus where it is when a window maps."""
    # Debian's configuration, without the minimise animation, whose frames show the
    # window off its place for a moment after a restore.
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = f.read().replace("<animateIconify>yes</animateIconify>",
                                  "<animateIconify>no</animateIconify>")
    if not focus_new:
        config = config.replace("<focusNew>yes</focusNew>", "<focusNew>no</focusNew>")
    config_path = os.path.join(folder, "rc.xml")
    log_path = os.path.join(folder, "openbox.log")
    with open(config_path, "w") as f:
        f.write(config)
    with open(log_path, "w") as log:
        # --debug (on standard output), because what openbox says about the keyboard is
        # how the start-up below knows when it may send keys.
        wm = subprocess.Popen(["openbox", "--sm-disable", "--debug", "--config-file",
                               config_path], env=env, stdin=subprocess.DEVNULL, stdout=log,
                              stderr=log, start_new_session=True, preexec_fn=die_with_test)

    def said():
        with open(log_path, errors="replace") as f:
            return f.read()

    def running(ready):
        def check():
            if wm.poll() is not None:
                raise RuntimeError(f"openbox ended: {said()}")
            return ready()
        return check

    def started():
        out = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_OB_THEME"], env, check=False)
        return "window id" in out and "_OB_THEME(UTF8_STRING)" in out

    try:
        wait_for(running(started), "openbox to start", START_TIMEOUT)
        # The first XTEST key press switches the server's keyboard to the XTEST device,
        # and openbox answers that keymap change by dropping and regrabbing its key
        # bindings; a test's Alt+F4 sent in that gap is lost. So press Shift once now and
        # wait for openbox to rebind. It does so from its event loop, which it enters
        # only once its start-up is done, so this also means it manages the windows that
        # map from now on.
        # Now and then (about one start in thirty under load) openbox never answers: it
        # sits idle in its event loop, as gdb shows, and further presses bring nothing
        # either. With no rebinding to come there is no gap to wait out, so after a few
        # presses the start-up goes on without it.
        for _ in range(3):
            run(["xdotool", "key", "shift"], env)
            try:
                wait_for(running(lambda: "Keyboard map changed" in said()),
                         "openbox to rebind its keys after a key press", 2.0)
                break
            except AssertionError:
                pass
    except BaseException:
        stop_process(wm)
        raise
    return wm


class XServer:
    """A private Xvfb, optionally with openbox managing its windows."""

    def __init__(self, width=1920, height=1080, window_manager=False):
        self.width = width
        self.height = height
        self.window_manager = window_manager
        self.xvfb = None
        self.wm = None
        self.display = None
        self.home = None

    def command(self, displayfd):
        """The X server's command line; it writes its display number to `displayfd`."""
        return ["Xvfb", "-displayfd", str(displayfd), "-screen", "0",
                f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"]

    def start(self):
        # Every test watches and drives its server with these.
        need(self.command(0)[0], "xdotool", "xwd", "xwininfo", "xprop",
             *(["openbox"] if self.window_manager else []))
        self.home = tempfile.mkdtemp(prefix="quorvel-e2e-")
        read_end, write_end = os.pipe()
        try:
            with open(self.path("xvfb.log"), "w") as log:
                self.xvfb = subprocess.Popen(
                    self.command(write_end),
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=log, start_new_session=True,
                    preexec_fn=die_with_test)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + START_TIMEOUT
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise RuntimeError(f"{self.command(0)[0]} did not report its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError(f"{self.command(0)[0]} ended: {self.log('xvfb.log')}")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            if write_end is not None:
                os.close(write_end)
            os.close(read_end)
        if self.window_manager:
            self.wm = start_openbox(self.env(), self.home)

    def stop(self, remove_files=True):
        stop_process(self.wm)
        stop_process(self.xvfb)
        if self.home and remove_files:
            shutil.rmtree(self.home, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.home, name)

    def log(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read()
        except OSError:
            return ""

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_RUNTIME_DIR": self.home,
            "DISPLAY": self.display,
            "TZ": "UTC",
            "LC_ALL": "C.UTF-8",
        }
        # A sanitized build needs its runtime's settings (the asan preset sets them).
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(extra)
        return env

    def xdotool(self, *args):
        return run(["xdotool", *[str(a) for a in args]], self.env())

    def ask_window_manager_to_close(self, window):
        """Asks the window manager to close `window` with a _NET_CLOSE_WINDOW message to
        the root window, as a taskbar's Close does; the window manager then asks the
        program to close."""
        run(["wmctrl", "-i", "-c", str(window)], self.env())

    def screenshot(self):
        return parse_xwd(subprocess.run(["xwd", "-root", "-silent"], env=self.env(),
                                        stdout=subprocess.PIPE, check=True,
                                        timeout=COMMAND_TIMEOUT).stdout)


class FakeClock:
    """The wall clock the program sees, held in a libfaketime timestamp file.

    libfaketime re-reads the file on each clock call (FAKETIME_NO_CACHE). A new 'start
    at' time takes effect at the program's first clock call after the file changed, and
    runs on from there at `rate` times real speed; libfaketime also shortens the
    program's timers and waits by the same factor.
    """

    def __init__(self, path, rate=None):
        self.path = path
        self.rate = rate

    def set(self, when):
        """`when` is 'YYYY-MM-DD hh:mm:ss' in the program's zone (UTC)."""
        text = "@" + when + (f" x{self.rate}" if self.rate else "") + "\n"
        temporary = self.path + ".new"
        with open(temporary, "w") as f:
            f.write(text)
        os.replace(temporary, self.path)

    def env(self):
        return {"LD_PRELOAD": faketime_preload(), "FAKETIME_TIMESTAMP_FILE": self.path,
                "FAKETIME_NO_CACHE": "1"}


class Quorvel:
    """One run of the program on an XServer."""

    def __init__(self, server, start_time="2026-12-16 09:05:03", rate=None, locale="C.UTF-8",
                 extra_env=None):
        self.server = server
        self.clock = FakeClock(server.path(f"clock-{time.monotonic_ns()}"), rate)
        self.clock.set(start_time)
        env = server.env(LC_ALL=locale, LANG=locale, **self.clock.env())
        env.update(extra_env or {})
        self.stdout_path = self.clock.path + ".stdout"
        self.stderr_path = self.clock.path + ".stderr"
        self.started = time.monotonic()
        with open(self.stdout_path, "w") as out, open(self.stderr_path, "w") as err:
            self.proc = subprocess.Popen([program_path()], env=env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, start_new_session=True,
                                         preexec_fn=die_with_test)
        self.window = None
        self.next_background_point = 0

    def stop(self):
        stop_process(self.proc)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def wait_exit(self, timeout=START_TIMEOUT):
        return self.proc.wait(timeout)

    def running(self):
        return self.proc.poll() is None

    def no_tick_yet(self):
        """True while the first timer tick cannot have come: at real speed it is due four
        minutes after start-up."""
        return self.clock.rate is None and time.monotonic() - self.started < TICK_SECONDS - 30

    def find_window(self, timeout=START_TIMEOUT):
        """The main window: a top-level window of this process captioned exactly
        'Quorvel', once it is viewable."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.running():
                raise AssertionError(
                    f"quorvel ended with {self.proc.returncode} before its window showed: "
                    f"{self.stderr()}")
            found = self.captioned_windows(self.proc.pid)
            if found:
                self.window = found[0]
                return self.window
            time.sleep(0.05)
        raise AssertionError(f"no Quorvel window within {timeout} s; stderr: {self.stderr()}")

    def captioned_windows(self, pid=None):
        """The viewable windows on this server captioned exactly 'Quorvel', only those of
        process `pid` when it is given."""
        out = run(["xdotool", "search", "--onlyvisible", "--name", "^Quorvel$"],
                  self.server.env(), check=False)
        found = []
        for wid in out.split():
            props = self.properties(wid, "WM_NAME", "_NET_WM_PID")
            if props.get("WM_NAME") == '"Quorvel"' and (
                    pid is None or props.get("_NET_WM_PID") == str(pid)):
                found.append(wid)
        return found

    def properties(self, wid=None, *names):
        out = run(["xprop", "-id", str(wid or self.window), *names], self.server.env(),
                  check=False)
        props = {}
        for line in out.splitlines():
            m = re.match(r"^([A-Z_]+)(?:\([^)]*\))?\s*(?:=|:)\s*(.*)$", line)
            if m:
                props[m.group(1)] = m.group(2).strip()
        return props

    def xprop(self, *names):
        """xprop's own text about this window's properties."""
        return run(["xprop", "-id", self.window, *names], self.server.env(), check=False)

    def size_hints(self):
        out = run(["xprop", "-id", self.window, "WM_NORMAL_HINTS"], self.server.env())
        hints = {}
        for key, pattern in (("min", r"minimum size: (\d+) by (\d+)"),
                             ("max", r"maximum size: (\d+) by (\d+)")):
            m = re.search(pattern, out)
            hints[key] = (int(m.group(1)), int(m.group(2))) if m else None
        return hints

    def geometry(self, wid=None):
        """(x, y, width, height, map state) of a window, x and y on the root window."""
        out = run(["xwininfo", "-id", str(wid or self.window)], self.server.env())
        value = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height",
                    "Map State"):
            m = re.search(rf"{key}:\s+(\S+)", out)
            value[key] = m.group(1)
        return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]),
                int(value["Width"]), int(value["Height"]), value["Map State"])

    def outer_window(self):
        """The top-level ancestor of the client window: the window manager's frame if
        there is one, else the client window itself."""
        wid = self.window
        while True:
            out = run(["xwininfo", "-tree", "-id", str(wid)], self.server.env())
            root = re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1)
            if parent == root:
                return wid
            wid = parent

    def client_origin(self):
        x, y, _, _, _ = self.geometry()
        return x, y

    def client_image(self):
        """The client area as it shows on the screen."""
        data = subprocess.run(["xwd", "-id", str(self.window), "-silent"],
                              env=self.server.env(), stdout=subprocess.PIPE, check=True,
                              timeout=COMMAND_TIMEOUT).stdout
        return parse_xwd(data, self.client_origin())

    def pupils(self):
        return describe_pupils(self.client_image())

    def settle(self):
        """Returns once the program has handled what was sent to it before, as far as
        its window shows. The window has no background of its own, so a box of another
        colour mapped over its grey strip and taken away again stays on it until the
        program answers the Expose, which comes after everything sent before. Under a
        compositing window manager the box never reaches the window's own picture, and
        a fixed wait stands in."""
        import xlib  # tools/x11, which this module puts on the path
        # Xlib takes the authority file from this process's environment.
        authority = self.server.env().get("XAUTHORITY")
        before = os.environ.get("XAUTHORITY")
        if authority:
            os.environ["XAUTHORITY"] = authority
        try:
            connection = xlib.Connection(self.server.display)
        finally:
            if authority and before is None:
                del os.environ["XAUTHORITY"]
            elif authority:
                os.environ["XAUTHORITY"] = before
        try:
            composited = bool(connection.selection_owner("_NET_WM_CM_S0"))
            if not composited:
                # In the strip farther from the pointer, so the box brings no crossing
                # events.
                _, pointer_y = connection.pointer()
                top = 1 if pointer_y - self.client_origin()[1] > CLIENT_HEIGHT // 2 else 169
                connection.destroy(connection.cover(*self.to_root(208, top), 5, 5,
                                                    COVER_COLOUR))
                window = int(self.window, 0)

                def painted():
                    picture = connection.capture(window, 1, 1, 210, top + 2)
                    return picture is not None and picture.at(0, 0) != COVER_COLOUR

                wait_for(painted, "the program to paint over a box taken away from its "
                         "window", UPDATE_TIMEOUT, interval=0.01)
        finally:
            connection.close()
        if composited:
            time.sleep(SETTLE_SECONDS)

    def to_root(self, x, y):
        ox, oy = self.client_origin()
        return ox + x, oy + y

    def click(self, x, y, button=1):
        """A press and release at client pixel (x, y)."""
        rx, ry = self.to_root(x, y)
        self.server.xdotool("mousemove", rx, ry, "click", button)

    def click_background(self):
        """A left click on the background, away from where the last one went."""
        point = BACKGROUND_POINTS[self.next_background_point % len(BACKGROUND_POINTS)]
        self.next_background_point += 1
        self.click(*point)

    def press_and_release(self, press_at, release_at, button=1):
        px, py = self.to_root(*press_at)
        qx, qy = self.to_root(*release_at)
        self.server.xdotool("mousemove", px, py, "mousedown", button,
                            "mousemove", qx, qy, "mouseup", button)

    def keys(self, *keys):
        self.server.xdotool("key", "--delay", 30, *keys)

    def type_text(self, text):
        self.server.xdotool("type", "--delay", 30, text)


class ClockTestCase(unittest.TestCase):
    """Base for the tests: one private X server per class, one program run per test."""

    SCREEN = (1920, 1080)
    WINDOW_MANAGER = False

    @classmethod
    def setUpClass(cls):
        cls.server = XServer(*cls.SCREEN, window_manager=cls.WINDOW_MANAGER)
        try:
            cls.server.start()
        except BaseException:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def launch(self, start_time="2026-12-16 09:05:03", rate=None, locale="C.UTF-8",
               extra_env=None, find_window=True, server=None):
        program = Quorvel(server or self.server, start_time, rate, locale, extra_env)
        self.addCleanup(program.stop)
        self.program = program
        if find_window:
            program.find_window()
        return program

    def extra_server(self, width, height, window_manager=False):
        """Another private X server, for a test that needs a screen of its own."""
        server = XServer(width, height, window_manager)
        self.addCleanup(server.stop)
        server.start()
        return server

    def save_screenshot(self, label=""):
        """Saves the whole screen as a PNG under the build directory; returns its path."""
        name = re.sub(r"[^A-Za-z0-9_.-]+", "_", self.id().split(".", 1)[-1] + label)
        path = os.path.join(artifacts_dir(), name + ".png")
        try:
            image = (self.program.server if getattr(self, "program", None)
                     else self.server).screenshot()
        except Exception as e:  # the picture is a help, not the finding
            return f"(no screenshot: {e})"
        with open(path, "wb") as f:
            f.write(image.png())
        return path

    def fail_with_screenshot(self, message, label=""):
        self.fail(f"{message}\nscreenshot: {self.save_screenshot(label)}")

    def wait_for_pupils(self, program, left_eye, right_eye, what="", timeout=UPDATE_TIMEOUT):
        """Waits until the pupils show at these boxes (top, left), and nowhere else."""
        expected = expected_pupils(left_eye, right_eye)
        deadline = time.monotonic() + timeout
        while True:
            seen = program.pupils()
            if seen == expected:
                return
            if time.monotonic() > deadline:
                self.fail_with_screenshot(
                    f"{what}: pupils (top, left, height, width, centre colour) are {seen}, "
                    f"expected {expected}", "-" + re.sub(r"\W+", "_", what)[:40])
            time.sleep(0.05)

    def assert_pupils_stay(self, program, left_eye, right_eye, what=""):
        """After an action that must not update, the pupils are still where they were
        once the program has handled the action."""
        program.settle()
        expected = expected_pupils(left_eye, right_eye)
        seen = program.pupils()
        if seen != expected:
            self.fail_with_screenshot(
                f"{what}: pupils moved to {seen}, expected them to stay at {expected}",
                "-" + re.sub(r"\W+", "_", what)[:40])

    def assert_tick_free(self, program):
        """Clicks are told apart from ticks only while no tick can have come."""
        if not program.no_tick_yet():
            raise AssertionError("the test ran so long that a timer tick could have moved "
                                 "the pupils; it can no longer tell clicks from ticks")
