"""Soak: many hours of fake wall clock through the running Linux program.

libfaketime runs the program's clock at RATE times real speed and shortens its timer by
the same factor, so a tick comes every 240/RATE real seconds. The pupils are read all the
time; after the run every tick is checked: its picture is the next one seen, shows that
tick's instant and comes before the next tick is due; no second top-level window (an
error box) ever showed; and the resident memory of the last hour is no larger than that
of the first.

The ticks' instants are made exact by resetting the fake clock twice: the first reset
(to 03:00:30) takes effect at whatever clock call comes next; the first picture showing
three o'clock is then a tick, and a second reset right after it (to 00:00:30) takes effect
at the next tick, since nothing else wakes the program. From there tick j reads
00:00:30 + 240 j seconds: half a minute clear of any sector or hour change.

Short form (ctest): python3 -m unittest -v soak   (2 fake hours at x500)
Long form: python3 soak.py --hours 24 --rate 500
Highest factor: python3 soak.py --find-rate --hours 2
QUORVEL_PROGRAM names the program, as for the end-to-end tests.
"""

import argparse
import datetime
import os
import sys
import time
import unittest

import pupils
from pupils import harness, xlib

DAY = datetime.datetime(2026, 12, 16)
PHASE = datetime.timedelta(seconds=30)
TICK = datetime.timedelta(seconds=harness.TICK_SECONDS)
# Real seconds of leeway at the end of the run: a picture first seen this little before
# the tick after the last one is due may be that tick's.
GUARD = 0.010
# The longest a picture may show a pupil torn by a repaint under way, in real seconds.
REPAINT = 0.1
WINDOW_CHECK_SECONDS = 0.25


class SoakFailure(AssertionError):
    pass


def soak(hours, rate, program=None, log=print):
    """Runs the program through `hours` fake hours at `rate`; returns the figures. Raises
    SoakFailure with every finding when a check fails."""
    if program:
        os.environ["QUORVEL_PROGRAM"] = program
    period = harness.TICK_SECONDS / rate
    ticks = hours * 3600 // harness.TICK_SECONDS
    server = harness.XServer()
    server.start()
    clock = None
    try:
        clock = harness.Quorvel(server, "2026-12-16 06:15:00", rate=rate)
        window = int(clock.find_window(), 0)
        connection = xlib.Connection(server.display)
        try:
            return _watch(clock, window, connection, ticks, rate, period, log)
        finally:
            connection.close()
    finally:
        if clock is not None:
            clock.stop()
        server.stop()


def _watch(clock, window, connection, ticks, rate, period, log):
    reader = pupils.PupilReader(connection, window)
    pid = clock.proc.pid
    findings = []
    samples = []  # (capture started, capture ended, pupils, rss)
    # A first reset, so that the first picture with three o'clock can only come from a
    # tick: until it, every update shows six o'clock.
    clock.clock.set("2026-12-16 03:00:30")
    deadline = time.monotonic() + 3 * period + harness.START_TIMEOUT
    while True:
        seen = reader.read()
        if seen and seen["left"] and seen["left"][:2] == harness.HOUR_GAZE[3]:
            break
        if time.monotonic() > deadline or not clock.running():
            raise SoakFailure(f"no tick showed three o'clock; pupils {seen}; "
                              f"stderr {clock.stderr()!r}")
    clock.clock.set("2026-12-16 00:00:30")

    end = None
    windows_checked = 0.0
    extra_windows = []
    while True:
        started = time.monotonic()
        seen = reader.read()
        ended = time.monotonic()
        samples.append((started, ended, seen, pupils.rss_kib(pid)))
        if ended - windows_checked > WINDOW_CHECK_SECONDS:
            windows_checked = ended
            others = [w for w in connection.windows_of(pid) if w[0] != window]
            if others:
                extra_windows.append((ended, others))
        if not clock.running():
            findings.append(f"the program ended with {clock.proc.returncode}: "
                            f"{clock.stderr()!r}")
            break
        if end is None and seen and seen["left"] and seen["left"][:2] == harness.HOUR_GAZE[12]:
            # Tick 0, the first after the second reset, has come: from here the run is
            # `ticks` periods long.
            end = started + ticks * period
        if end is not None and started > end:
            break
        # Leave the program and the X server most of the processor.
        time.sleep(min(0.002, period / 20))

    if extra_windows:
        findings.append(f"another top-level window of the program showed: {extra_windows[:3]}")
    figures = _check_ticks(samples, ticks, period, findings)
    figures.update(rate=rate, ticks=ticks, samples=len(samples))
    if findings:
        raise SoakFailure("\n".join(findings[:20]) +
                          (f"\n... {len(findings) - 20} more" if len(findings) > 20 else ""))
    log(f"soak x{rate}: {figures['checked']} of {ticks} ticks checked, {len(samples)} "
        f"pictures, latest tick {figures['latest_ms']} ms after it was due, RSS first hour "
        f"{figures['rss_first']} KiB, last hour {figures['rss_last']} KiB")
    return figures


def _expected(j):
    instant = DAY + PHASE + j * TICK
    return pupils.expected(instant.hour, instant.minute), instant.strftime("%H:%M:%S")


def _valid(seen):
    """Whether a picture shows both pupils whole, each in one place."""
    return bool(seen) and all(seen[eye] and seen[eye][2:] == (56, 56, harness.PUPIL_COLOUR)
                              for eye in ("left", "right"))


def _check_ticks(samples, ticks, period, findings):
    """Checks the pictures against the ticks. Tick j is due at t0 + j * period (the
    timer's own schedule) and may come late, never early; its picture must be the next
    one seen, and appear before the next tick is due. A picture caught in the middle of a
    repaint (a pupil not whole) must be gone within REPAINT seconds."""
    expected = [_expected(j)[0] for j in range(ticks)]
    first = next((i for i, s in enumerate(samples) if s[2] == expected[0]), None)
    if first is None:
        findings.append("tick 0 (00:00:30) never showed")
        return {"rss_first": None, "rss_last": None}
    # Runs of the same picture, as (picture, first capture start, first capture end,
    # last capture end), passing over pictures caught mid-repaint.
    runs = []
    torn_since = None
    for started, ended, seen, _ in samples[first:]:
        if not _valid(seen):
            torn_since = torn_since if torn_since is not None else started
            if ended - torn_since > REPAINT:
                findings.append(f"a picture with a broken pupil stayed {ended - torn_since:.3f} s: "
                                f"{seen}")
                torn_since = None
            continue
        torn_since = None
        if runs and runs[-1][0] == seen:
            runs[-1][3] = ended
        else:
            runs.append([seen, started, ended, ended])
    # The ticks whose picture differs from the one before start a run of their own.
    starts = [j for j in range(ticks) if j == 0 or expected[j] != expected[j - 1]]
    # t0 is no later than any picture's first sight, less its tick's place in the schedule.
    t0 = min(runs[k][2] - starts[k] * period for k in range(min(len(runs), len(starts))))
    late = 0.0
    checked = 0
    for k, j in enumerate(starts):
        due = t0 + j * period
        if k >= len(runs):
            findings.append(f"tick {j} ({_expected(j)[1]}) and those after it never showed")
            break
        picture, seen_from, _, _ = runs[k]
        if picture != expected[j]:
            findings.append(f"tick {j} ({_expected(j)[1]}): pupils {picture}, expected "
                            f"{expected[j]}")
            break
        late = max(late, seen_from - due)
        if seen_from > due + period:
            findings.append(f"tick {j} ({_expected(j)[1]}) showed {seen_from - due:.3f} s "
                            "after it was due, after the next one was due")
        checked = j + 1
    # Past the last checked tick the run goes on until the next one is due.
    extra = [r for r in runs[len(starts):] if r[1] < t0 + ticks * period - GUARD]
    if extra:
        findings.append(f"pictures no tick accounts for: {[r[0] for r in extra[:3]]}")

    per_hour = 3600 // harness.TICK_SECONDS
    hours = {}
    for started, _, _, resident in samples[first:]:
        hour = int((started - t0) // (per_hour * period))
        if resident is not None and 0 <= hour < ticks // per_hour:
            hours.setdefault(hour, []).append(resident)
    rss_first = max(hours[0]) if 0 in hours else None
    rss_last = max(hours[max(hours)]) if hours else None
    if rss_first is not None and rss_last > rss_first:
        findings.append(f"resident memory grew: at most {rss_first} KiB in the first hour, "
                        f"{rss_last} KiB in the last")
    return {"rss_first": rss_first, "rss_last": rss_last, "checked": checked,
            "latest_ms": round(late * 1000, 1)}


class SoakTest(unittest.TestCase):
    HOURS = int(os.environ.get("QUORVEL_SOAK_HOURS", "2"))
    RATE = int(os.environ.get("QUORVEL_SOAK_RATE", "500"))

    def test_every_tick_shows_its_instant(self):
        try:
            figures = soak(self.HOURS, self.RATE, log=lambda text: print(text, file=sys.stderr))
        except SoakFailure as e:
            self.fail(str(e))
        self.assertEqual(figures["checked"], self.HOURS * 15)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--hours", type=int, default=24)
    parser.add_argument("--rate", type=int, default=500)
    parser.add_argument("--find-rate", action="store_true",
                        help="double the factor from --rate until a run fails")
    parser.add_argument("--program")
    args = parser.parse_args()
    if not args.find_rate:
        try:
            soak(args.hours, args.rate, args.program)
        except SoakFailure as e:
            print(f"soak x{args.rate} failed:\n{e}")
            return 1
        return 0
    rate = args.rate
    while True:
        try:
            soak(args.hours, rate, args.program)
        except SoakFailure as e:
            print(f"soak x{rate} failed:\n{e}")
            return 0
        rate *= 2


if __name__ == "__main__":
    sys.exit(main())
