"""Runs the recorder (xrecorder, built from tools/x11) on an X server for a test, and
reads what it says while it runs: every window mapped, activation requests and, for the
windows of one name, every new picture the server showed them from their first map on,
read whole with the server held.

The recorder is a program of its own, not a thread of the test: it answers the server
at once, whatever the test process is doing, and the bench times start-ups with it too.
"""

import collections
import os
import subprocess
import threading
import time

Map = collections.namedtuple("Map", "window name width height override_redirect")
Frame = collections.namedtuple("Frame", "window time path")
Activation = collections.namedtuple("Activation", "window source time")

START_TIMEOUT = 30


def program(fallback=None):
    """The recorder the build made: QUORVEL_XRECORDER, which every test command sets, or
    `fallback` where the build puts it, for a test run by hand."""
    path = os.environ.get("QUORVEL_XRECORDER") or fallback
    if not path or not os.path.isfile(path):
        raise RuntimeError(f"no recorder at {path!r}: build the tests, or set QUORVEL_XRECORDER")
    return path


def read_ppm(path):
    """(width, height, pixels): a picture the recorder wrote, pixels as 0xRRGGBB row by
    row."""
    with open(path, "rb") as f:
        data = f.read()
    magic, size, _, pixels = data.split(b"\n", 3)
    if magic != b"P6":
        raise RuntimeError(f"{path} is not a binary PPM")
    width, height = map(int, size.split())
    return width, height, [(pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]
                           for i in range(0, 3 * width * height, 3)]


class Recorder:
    def __init__(self, env, folder, frames_of=None, server_pid=None, path=None,
                 preexec_fn=None):
        """Starts recording at once, on the display env names. folder: where the pictures
        go. frames_of: the name of the windows whose pictures to record, or None for maps
        only. server_pid: the X server's process, given the recorder's priority, so that
        it answers the recorder first."""
        self.folder = folder
        os.makedirs(self.folder, exist_ok=True)
        if server_pid is not None:
            try:
                os.setpriority(os.PRIO_PROCESS, server_pid, -20)
            except OSError:
                pass

        def prepare():
            # A picture lasts as long as the program takes to draw the next, a few
            # milliseconds: on a busy machine the recorder must get the CPU before the
            # program does, so it asks for the highest priority, which root is given.
            try:
                os.setpriority(os.PRIO_PROCESS, 0, -20)
            except OSError:
                pass
            if preexec_fn is not None:
                preexec_fn()

        args = [path or program(), "-folder", self.folder]
        if frames_of is not None:
            args += ["-frames", frames_of]
        self._lines = []
        self._lock = threading.Lock()
        self._proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True, start_new_session=True, preexec_fn=prepare)
        self._stderr = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        deadline = time.monotonic() + START_TIMEOUT
        while not self._seen("ready"):
            if self._proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"the recorder did not start: {self.error}")
            time.sleep(0.01)

    def _read(self):
        for line in self._proc.stdout:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def _seen(self, kind):
        with self._lock:
            return [line.split(" ", 1)[-1] for line in self._lines
                    if line.split(" ", 1)[0] == kind]

    @property
    def lines(self):
        with self._lock:
            return list(self._lines)

    def maps(self):
        """Every map of a root child, in order."""
        found = []
        for rest in self._seen("map"):
            window, width, height, override, *name = rest.split(" ", 4)
            size = [None if v == "-" else int(v) for v in (width, height)]
            found.append(Map(int(window), name[0] if name else None, *size, override == "1"))
        return found

    def mapped(self, name):
        return [m for m in self.maps() if m.name == name]

    def frames(self):
        """Every new picture of a frames_of window, in order."""
        found = []
        for rest in self._seen("frame"):
            window, at, path = rest.split(" ", 2)
            found.append(Frame(int(window), float(at) / 1e3, path))
        return found

    def activations(self):
        found = []
        for rest in self._seen("activate"):
            window, source, at = rest.split()
            found.append(Activation(int(window), int(source), int(at)))
        return found

    @property
    def error(self):
        """What went wrong with the recorder, or None: it runs, or ended when told."""
        code = self._proc.poll()
        if code is None or (code == 0 and self._stderr is not None):
            return None
        return f"ended with {code}: {self._stderr or ''}".strip()

    def stop(self):
        """Ends the recording: its findings stay readable."""
        if self._proc.poll() is None:
            self._proc.stdin.close()
            try:
                self._proc.wait(START_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        if self._stderr is None:
            self._reader.join(START_TIMEOUT)
            self._stderr = self._proc.stderr.read()
            self._proc.stdout.close()
            self._proc.stderr.close()
            if not self._proc.stdin.closed:
                self._proc.stdin.close()

    def close(self):
        self.stop()
