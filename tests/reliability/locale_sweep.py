"""Locale sweep: the Linux program tells the time right in every installed locale.

Each program runs with LC_ALL and LANG naming one locale from `locale -a`, at 09:05:03 on
a fake clock; its pupils must show that time, then, after its clock file says 14:35:03
and its background is clicked, that time, with no error box at any point. Programs run in
batches on one large Xvfb, each window moved into a cell of its own so none overlaps
another, and each window is read on its own.

Short form (ctest): python3 -m unittest -v locale_sweep
    one locale for each distinct pair of C library time formats (T_FMT, T_FMT_AMPM)
Long form: QUORVEL_LOCALES=all python3 -m unittest -v locale_sweep   (every locale)
QUORVEL_LOCALES may also list locales, separated by spaces.
"""

import collections
import ctypes
import locale
import os
import subprocess
import time
import unittest

import pupils
from pupils import harness, xlib

DAY = "2026-12-16"
TIMES = [(9, 5, 3), (14, 35, 3)]
COLUMNS = 8
ROWS = 6
CELL = (harness.CLIENT_WIDTH + 8, harness.CLIENT_HEIGHT + 8)

_libc = ctypes.CDLL(None)
_libc.setlocale.restype = ctypes.c_char_p
_libc.setlocale.argtypes = [ctypes.c_int, ctypes.c_char_p]
_libc.nl_langinfo.restype = ctypes.c_char_p
_libc.nl_langinfo.argtypes = [ctypes.c_int]


def installed_locales():
    out = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True, check=True,
                         timeout=30).stdout
    return out.split()


def time_formats(name):
    """(T_FMT, T_FMT_AMPM) of a locale as bytes in its own encoding, or None if the C
    library cannot load it."""
    previous = _libc.setlocale(locale.LC_TIME, None)
    try:
        if _libc.setlocale(locale.LC_TIME, name.encode()) is None:
            return None
        return _libc.nl_langinfo(locale.T_FMT), _libc.nl_langinfo(locale.T_FMT_AMPM)
    finally:
        _libc.setlocale(locale.LC_TIME, previous)


def one_of_each_format(names):
    groups = collections.OrderedDict()
    for name in sorted(names):
        groups.setdefault(time_formats(name), name)
    return list(groups.values())


def chosen_locales():
    wanted = os.environ.get("QUORVEL_LOCALES", "")
    names = installed_locales()
    if wanted == "all":
        return names
    if wanted:
        return wanted.split()
    return one_of_each_format(names)


def sweep(names, log=print):
    """Runs every locale; returns [(locale, T_FMT, what went wrong)]."""
    failures = []
    batch = COLUMNS * ROWS
    server = harness.XServer(COLUMNS * CELL[0], ROWS * CELL[1])
    server.start()
    try:
        connection = xlib.Connection(server.display)
        try:
            for first in range(0, len(names), batch):
                failures += _run_batch(server, connection, names[first:first + batch])
                log(f"{min(first + batch, len(names))} of {len(names)} locales swept, "
                    f"{len(failures)} failures")
        finally:
            connection.close()
    finally:
        server.stop()
    return failures


def _run_batch(server, connection, names):
    h, m, s = TIMES[0]
    programs = [harness.Quorvel(server, f"{DAY} {h:02}:{m:02}:{s:02}", locale=name)
                for name in names]
    failures = []
    try:
        windows = _windows(connection, programs)
        for index, (name, program) in enumerate(zip(names, programs)):
            if program.proc.pid not in windows:
                failures.append((name, "no window showed: exit "
                                 f"{program.proc.poll()}, stderr {program.stderr()!r}"))
                continue
            x, y = index % COLUMNS * CELL[0], index // COLUMNS * CELL[1]
            server.xdotool("windowmove", windows[program.proc.pid], x, y)
        for step, (h, m, s) in enumerate(TIMES):
            if step:
                for index, program in enumerate(programs):
                    if program.proc.pid in windows:
                        program.clock.set(f"{DAY} {h:02}:{m:02}:{s:02}")
                        x, y = index % COLUMNS * CELL[0], index // COLUMNS * CELL[1]
                        server.xdotool("mousemove", x + 3, y + 3, "click", 1)
            for name, program in zip(names, programs):
                wid = windows.get(program.proc.pid)
                if wid is not None:
                    problem = _check(connection, program, wid, h, m)
                    if problem:
                        failures.append((name, f"at {h:02}:{m:02}:{s:02}: {problem}"))
    finally:
        for program in programs:
            program.stop()
    return failures


def _windows(connection, programs):
    """{pid: window} once every program that is still running has its window up."""
    deadline = time.monotonic() + harness.START_TIMEOUT + len(programs) * 0.2
    pids = {p.proc.pid for p in programs}
    while True:
        found = {owner: wid for wid, owner, name, viewable in connection.top_level_windows()
                 if owner in pids and viewable and name == "Quorvel"}
        waiting = [p for p in programs if p.proc.pid not in found and p.running()]
        if not waiting or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def _check(connection, program, window, hour, minute):
    want = pupils.expected(hour, minute)
    reader = pupils.PupilReader(connection, window)
    deadline = time.monotonic() + harness.UPDATE_TIMEOUT
    while True:
        seen = reader.read()
        others = [w for w in connection.windows_of(program.proc.pid) if w[0] != window]
        if others:
            return f"another window showed: {others}; stderr {program.stderr()!r}"
        if not program.running():
            return f"the program ended with {program.proc.returncode}: {program.stderr()!r}"
        if seen == want:
            return None
        if time.monotonic() > deadline:
            return f"pupils {seen}, expected {want}"
        time.sleep(0.05)


def describe(name):
    formats = time_formats(name)
    return "not loadable" if formats is None else f"T_FMT {formats[0]!r}, T_FMT_AMPM {formats[1]!r}"


class LocaleSweepTest(unittest.TestCase):

    def test_every_locale_tells_the_time(self):
        names = chosen_locales()
        self.assertTrue(names, "no locales to sweep")
        failures = sweep(names, log=lambda text: print(text, flush=True))
        print(f"{len(names)} locales swept, {len(failures)} failures", flush=True)
        if failures:
            self.fail(f"{len(failures)} of {len(names)} locales failed:\n" +
                      "\n".join(f"{name} ({describe(name)}): {what}" for name, what in failures))


if __name__ == "__main__":
    unittest.main()
