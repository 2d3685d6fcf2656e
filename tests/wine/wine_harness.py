"""Runs the Windows programs under Wine in a private X server and watches what they show.

Each case starts its own Xvfb (a free display picked with -displayfd), optionally with
openbox, stops the prefix's Wine server so the program's own wine starts a fresh one with
the same settings (the fake clock, the display, the locale), and ends everything it
started when done. Screenshots come from ImageMagick's import as raw RGB; input goes in
through xdotool.
"""

import datetime
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

CLIENT_SIZE = (424, 174)
PUPIL = 0x400040
WHITE = 0xFFFFFF

# The gaze tables the Linux tests check against: both programs must show the same eyes.
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import harness  # noqa: E402

# Bounds for every wait, in real seconds: Wine's start under libfaketime is slow.
START_TIMEOUT = 60
STEP_TIMEOUT = 15


def gaze_at(hour, minute):
    """The (hour pupil, minute pupil) boxes as (top, left) for a 24-hour time."""
    return harness.gaze_at(hour, minute)


def build_dir():
    # Absolute, since Wine refuses a relative WINEPREFIX.
    return os.path.abspath(os.environ.get("QUORVEL_WINDOWS_BUILD")
                           or os.path.join(REPO, "build", "windows"))


def program(name):
    path = os.path.join(build_dir(), name)
    if not os.path.isfile(path):
        # A failure, not a skip: a missing program must not pass for a working one.
        raise RuntimeError(f"no {name} at {path}; build the Windows preset or set "
                           "QUORVEL_WINDOWS_BUILD")
    return path


def windows_path(path):
    """A file's name as Windows programs under Wine know it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env(display=None):
    env = dict(os.environ)
    # Wine's own errors stay on: they go to standard error, which a failing test shows.
    env.update(WINEPREFIX=os.path.join(build_dir(), "wineprefix"), WINEDEBUG="fixme-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", TZ="UTC", LC_ALL="C.UTF-8", LANG="C.UTF-8")
    for key in ("LD_PRELOAD", "FAKETIME", "FAKETIME_TIMESTAMP_FILE", "FAKETIME_NO_CACHE"):
        env.pop(key, None)
    if display is not None:
        env["DISPLAY"] = display
    return env


def stop_wine_server():
    """Ends the prefix's Wine server and waits for it, so the next program starts its own."""
    env = wine_env()
    subprocess.run(["timeout", "30", "wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["timeout", "60", "wineserver", "-w"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def set_double_click_time(milliseconds):
    """Sets the prefix's double-click time for programs started from now on."""
    stop_wine_server()
    with tempfile.TemporaryFile() as out:
        subprocess.run(["timeout", "60", "wine", "reg", "add", r"HKCU\Control Panel\Mouse", "/v",
                        "DoubleClickSpeed", "/d", str(milliseconds), "/f"], env=wine_env(),
                       stdin=subprocess.DEVNULL, stdout=out, stderr=out, check=True, timeout=90)
    # The server writes the registry to the prefix when it ends.
    stop_wine_server()


class Display:
    """A private Xvfb, optionally managed by openbox."""

    def __init__(self, width=1920, height=1080, window_manager=False):
        harness.need("Xvfb", "wine", "wineserver", "xdotool", "import",
                     *(["openbox"] if window_manager else []))
        self.size = (width, height)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        number = b""
        deadline = time.monotonic() + STEP_TIMEOUT
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.wm = None
        self.wm_folder = None
        if window_manager:
            self.wm_folder = tempfile.mkdtemp(prefix="quorvel-wine-wm-")
            try:
                self.wm = harness.start_openbox(self.env(), self.wm_folder)
            except BaseException:
                self.close()
                raise

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def close(self):
        for proc in (getattr(self, "wm", None), self.xvfb):
            harness.stop_process(proc, STEP_TIMEOUT)
        if getattr(self, "wm_folder", None):
            shutil.rmtree(self.wm_folder, ignore_errors=True)

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True,
                                text=True, timeout=STEP_TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def wait_for(self, condition, what, timeout=STEP_TIMEOUT):
        # Each look at a Wine window costs a few X round trips and a process; no need to
        # look more often.
        return harness.wait_for(condition, what, timeout, interval=0.2)

    def visible_windows(self):
        """Every visible window's name and geometry, for a failing test to show."""
        out = self.xdotool("search", "--onlyvisible", "--name", "", check=False)
        return [(self.xdotool("getwindowname", line, check=False).strip(),
                 self.geometry(int(line))) for line in out.split()]

    def windows_named(self, name):
        """Visible windows whose name is exactly `name` (xdotool matches without case)."""
        out = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False)
        found = []
        for line in out.split():
            if self.xdotool("getwindowname", line, check=False).strip() == name:
                found.append(int(line))
        return found

    def geometry(self, window):
        """(x, y, width, height) of an X window on the screen, wherever a window manager
        has put it in its frame."""
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(),
                             capture_output=True, text=True, timeout=STEP_TIMEOUT,
                             check=True).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def screenshot(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.env(), capture_output=True, timeout=STEP_TIMEOUT,
                              check=True).stdout
        return Screenshot(self.size[0], self.size[1], data)

    def save_png(self, path, crop=None):
        args = ["import", "-window", "root"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        subprocess.run(args + [path], env=self.env(), timeout=STEP_TIMEOUT, check=True,
                       capture_output=True)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("click", str(button))

    def key(self, *keys):
        self.xdotool("key", *keys)


class Screenshot:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        r, g, b = self.data[i:i + 3]
        return (r << 16) | (g << 8) | b


class WineProgram:
    """A Windows program running under Wine on a display, its stdout read line by line."""

    def __init__(self, display, exe, args=(), fake_time=None, locale=None, rate=None,
                 seconds=180, extra_env=None):
        """Starts exe, ended after `seconds`. fake_time, e.g. "2026-12-16 09:05:03", sets
        the clock; a rate makes it run that many times as fast, for long runs only (see
        set_clock for what that costs). extra_env: more environment for every Wine
        process of the run."""
        self.display = display
        self.tmp = tempfile.mkdtemp(prefix="quorvel-wine-")
        self.clock_file = None
        env = wine_env(display.name)
        if locale:
            env["LC_ALL"] = locale
            env["LANG"] = locale
        if fake_time is not None:
            # Every Wine process must share the fake clock, the server included.
            self.clock_file = os.path.join(self.tmp, "clock")
            if rate is None:
                self.set_clock(fake_time)
            else:
                # A speed factor exists only in the start-at form.
                self._write_clock(f"@{fake_time} x{rate}")
            env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME_TIMESTAMP_FILE=self.clock_file,
                       FAKETIME_NO_CACHE="1", NO_FAKE_STAT="1")
        env.update(extra_env or {})
        self.env = env
        stop_wine_server()
        self.lines = queue.Queue()
        self.output = []
        # Wine's own complaints (a failed load, a crash) land here, for a failing test to show.
        self.stderr_path = os.path.join(self.tmp, "stderr")
        with open(self.stderr_path, "w") as stderr:
            self.proc = subprocess.Popen(
                ["timeout", "--kill-after=5", str(int(seconds)), "wine", exe, *args], env=env,
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr,
                start_new_session=True, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.output.append(line.rstrip("\n"))
            self.lines.put(line.rstrip("\n"))

    def set_clock(self, stamp):
        """Sets the fake wall clock of every Wine process at once, e.g. to
        "2026-12-16 09:05:03" (UTC, the processes' zone); from then on it runs on.

        The clock is written as an offset from the real one, which every process applies
        alike. libfaketime's start-at form ("@stamp") would start each process's clocks,
        the monotonic one too, at the stamp when that process starts, so Wine's server,
        service manager, desktop and the program would each keep a different time. Runs
        like that now and then never showed a window: the program waited on the desktop
        process, which waited for ever on the service manager to start the RPC service."""
        when = datetime.datetime.fromisoformat(stamp).replace(tzinfo=datetime.timezone.utc)
        self._write_clock(f"{when.timestamp() - time.time():+.3f}")

    def _write_clock(self, contents):
        # In one step, so no process reads half of it.
        with open(self.clock_file + ".new", "w") as f:
            f.write(contents + "\n")
        os.replace(self.clock_file + ".new", self.clock_file)

    def next_line(self, prefix, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no '{prefix}' line; output so far: {self.output}")
            try:
                line = self.lines.get(timeout=remaining)
            except queue.Empty:
                continue
            if line.startswith(prefix):
                return line

    def run_beside(self, exe, *args, timeout=START_TIMEOUT):
        """Runs another Windows program on the same Wine server, desktop and fake clock,
        and returns what it printed."""
        # Output to a file, not a pipe: Wine's services inherit it and outlive the program.
        with tempfile.TemporaryFile("w+") as out:
            result = subprocess.run(["timeout", str(int(timeout)), "wine", exe, *args],
                                    env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.DEVNULL, timeout=timeout + 10)
            out.seek(0)
            text = out.read()
        if result.returncode != 0:
            raise AssertionError(f"{os.path.basename(exe)} {' '.join(args)} ended with "
                                 f"{result.returncode}: {text!r}")
        return text

    def controls(self, *args):
        """What read_controls.exe reads from the program's windows: the words of its line,
        after the first."""
        out = self.run_beside(program("read_controls.exe"), *args)
        lines = [line for line in out.splitlines() if line.startswith(args[0])]
        if not lines:
            raise AssertionError(f"read_controls {' '.join(args)} said {out!r}")
        return lines[0].split(" ", 1)[1]

    def next_box(self, timeout=STEP_TIMEOUT):
        return json.loads(self.next_line("box ", timeout)[len("box "):])

    def wait(self, timeout=STEP_TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end; output: {self.output}")

    def running(self):
        return self.proc.poll() is None

    def wait_for_window(self, find, what):
        """What find() returns once it is something: the program's window. Fails as soon
        as the program ends without it, or after START_TIMEOUT, saying what the program
        did and which windows were showing."""
        def shown():
            found = find()
            if not found and not self.running():
                raise AssertionError(f"the program ended before {what} showed")
            return found

        try:
            return self.display.wait_for(shown, what, START_TIMEOUT)
        except AssertionError as e:
            raise AssertionError(f"{e}; the program {self.state()}; visible windows: "
                                 f"{self.display.visible_windows()}") from None

    def state(self):
        """What a failing test reports of the program: running or its exit code, its
        output, and the end of what Wine wrote on standard error."""
        code = self.proc.poll()
        try:
            with open(self.stderr_path, errors="replace") as f:
                stderr = f.read()[-2000:]
        except OSError:
            stderr = ""
        status = "still running" if code is None else f"ended with {code}"
        return f"{status}; output: {self.output}; stderr: {stderr!r}"

    def close(self):
        harness.stop_process(self.proc, STEP_TIMEOUT)
        # Wine's services hold the output open until their server ends.
        stop_wine_server()
        self.reader.join(STEP_TIMEOUT)
        if not self.reader.is_alive():
            self.proc.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


_frame = None


def frame_offset():
    """(dx, dy) from a form's outer top-left corner to its client area, as the system
    frames the form's style: measured by the probe, since it depends on Wine's metrics."""
    global _frame
    if _frame is None:
        # Output to a file, not a pipe: Wine's services inherit it and outlive the probe.
        with tempfile.TemporaryFile("w+") as out_file:
            subprocess.run(
                ["timeout", "60", "wine", program("errorbox_probe.exe"), "frame"],
                env=wine_env(), stdin=subprocess.DEVNULL, stdout=out_file,
                stderr=subprocess.DEVNULL, timeout=90)
            out_file.seek(0)
            out = out_file.read()
        words = [line.split() for line in out.splitlines() if line.startswith("frame ")]
        if not words:
            raise AssertionError(f"the probe gave no frame: {out!r}")
        _frame = (int(words[0][1]), int(words[0][2]))
    return _frame
