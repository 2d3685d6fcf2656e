"""The Windows program under Wine: a shorter soak, and a sample of regional settings.

Soak: Wine starts too slowly for a speed factor much above 10, so a fake hour takes six
real minutes. Every Wine process keeps its own fake clock (libfaketime's start-at counts
from each process's start), so the ticks' instants cannot be pinned as on Linux; instead
the pictures seen must be exactly those of one schedule of ticks four fake minutes apart,
starting from some instant between the clock's start and the first tick, and the changes
must come whole numbers of periods apart. No window other than the clock and the
application's taskbar window may show, and the clock's resident memory must not grow
from the first quarter of the run to the last.

Locales: the program at 09:05:03 and, after a click, 14:35:03 under LC_ALL naming a
sample of locales; Wine turns LC_ALL into the Windows regional settings.

python3 wine_soak.py soak --minutes 60     (the long form; --minutes 20 for a short one)
python3 wine_soak.py locales [LOCALE...]
Needs build/windows/quorvel.exe (or QUORVEL_WINDOWS_BUILD) and its Wine prefix.
"""

import argparse
import datetime
import os
import sys
import time

import pupils
from pupils import harness, xlib

sys.path.insert(0, os.path.join(os.path.dirname(pupils.HERE), "wine"))
import wine_harness as wine  # noqa: E402
from soak import _valid  # noqa: E402

DAY = "2026-12-16"
SAMPLE_SECONDS = 0.25
LOCALES = ["C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "fi_FI.UTF-8", "bg_BG.UTF-8",
           "ja_JP.UTF-8", "zh_CN.UTF-8", "ko_KR.UTF-8", "ar_SA.UTF-8", "fa_IR.UTF-8",
           "nb_NO.UTF-8", "hu_HU.UTF-8", "sq_AL.UTF-8", "ru_RU.UTF-8", "he_IL.UTF-8"]


def clock_window(display):
    found = [w for w in display.windows_named("Quorvel")
             if display.geometry(w)[2:] == wine.CLIENT_SIZE]
    return found[0] if found else None


def other_windows(display):
    """Viewable windows that are neither the clock nor the application's 1 x 1 window."""
    return [w for w in display.windows_named("quorvel") if display.geometry(w)[2:] != (1, 1)]


def start(display, stamp, locale=None, rate=None, seconds=180):
    program = wine.WineProgram(display, wine.program("quorvel.exe"), fake_time=stamp,
                               locale=locale, rate=rate, seconds=seconds)
    try:
        return program, program.wait_for_window(lambda: clock_window(display),
                                                "the Quorvel window")
    except AssertionError:
        program.close()
        raise


def gaze_of(instant):
    return pupils.expected(instant.hour, instant.minute)


def soak(minutes, rate):
    period = harness.TICK_SECONDS / rate
    ticks = minutes * 60 // harness.TICK_SECONDS
    clock_start = datetime.datetime.fromisoformat(f"{DAY} 00:00:30")
    display = wine.Display()
    program = None
    connection = None
    try:
        launched = time.monotonic()
        program, window = start(display, f"{DAY} 00:00:30", rate=rate,
                                seconds=wine.START_TIMEOUT + (ticks + 2) * period)
        shown = time.monotonic()
        connection = xlib.Connection(display.name)
        x, y, _, _ = display.geometry(window)
        reader = pupils.PupilReader(connection, connection.root, (x, y))
        pid = next((owner for wid, owner, _, _ in connection.top_level_windows()
                    if wid == window), None)
        samples = []
        findings = []
        end = shown + (ticks + 0.5) * period
        while time.monotonic() < end:
            now = time.monotonic()
            samples.append((now, reader.read(), pupils.rss_kib(pid) if pid else None))
            others = other_windows(display)
            if others:
                findings.append(f"another window showed at {now - launched:.0f} s: {others}")
                break
            if not program.running():
                findings.append(f"the program ended with {program.proc.returncode}: "
                                f"{program.output[-5:]}")
                break
            time.sleep(SAMPLE_SECONDS)

        runs = []
        for when, seen, _ in samples:
            if not _valid(seen):
                continue  # caught in the middle of a repaint
            if not runs or runs[-1][1] != seen:
                runs.append((when, seen))
        observed = [seen for _, seen in runs]
        # Every start of the schedule the program could have: its first update comes
        # after the clock started and before its window was seen.
        latest = int((shown - launched) * rate) + 1
        fits = []
        for offset in range(0, latest + 1):
            first = clock_start + datetime.timedelta(seconds=offset)
            expected = [gaze_of(first)]
            for j in range(1, ticks + 1):
                g = gaze_of(first + datetime.timedelta(seconds=j * harness.TICK_SECONDS))
                if g != expected[-1]:
                    expected.append(g)
            if expected[:len(observed)] == observed and len(expected) >= len(observed):
                fits.append(offset)
        if not fits:
            findings.append(f"the pictures fit no schedule of ticks 240 fake seconds apart: "
                            f"{[(round(t - launched, 1), s) for t, s in runs]}")
        # Changes come whole periods apart (some ticks change nothing).
        for (a, _), (b, _) in zip(runs[1:], runs[2:]):
            periods = (b - a) / period
            if abs(periods - round(periods)) * period > 2 * SAMPLE_SECONDS + 1.0:
                findings.append(f"changes {b - a:.1f} s apart: not whole {period:.0f} s periods")
        resident = [r for _, _, r in samples if r is not None]
        quarter = max(1, len(resident) // 4)
        rss = (max(resident[:quarter]), max(resident[-quarter:])) if resident else (None, None)
        if resident and rss[1] > rss[0]:
            findings.append(f"resident memory grew from {rss[0]} KiB to {rss[1]} KiB")
        print(f"wine soak x{rate}: {minutes} fake minutes, {ticks} ticks, {len(runs)} "
              f"pictures in turn, {len(samples)} samples, start-up {shown - launched:.1f} s, "
              f"fitting first updates {fits[:1]}..{fits[-1:]} s after 00:00:30, RSS first "
              f"quarter {rss[0]} KiB, last quarter {rss[1]} KiB")
        for finding in findings:
            print("FAIL:", finding)
        return not findings
    finally:
        if connection:
            connection.close()
        if program:
            program.close()
        display.close()


def locales(names):
    failures = 0
    for name in names:
        display = wine.Display()
        program = None
        connection = None
        try:
            program, window = start(display, f"{DAY} 09:05:03", name)
            connection = xlib.Connection(display.name)
            x, y, _, _ = display.geometry(window)
            reader = pupils.PupilReader(connection, connection.root, (x, y))
            results = []
            for step, (h, m) in enumerate(((9, 5), (14, 35))):
                if step:
                    program.set_clock(f"{DAY} 14:35:03")
                    display.click(x + 4, y + 88)
                deadline = time.monotonic() + wine.STEP_TIMEOUT
                while reader.read() != pupils.expected(h, m) and time.monotonic() < deadline:
                    time.sleep(0.2)
                ok = reader.read() == pupils.expected(h, m) and not other_windows(display)
                results.append(f"{h:02}:{m:02} {'ok' if ok else 'WRONG ' + str(reader.read())}")
                failures += not ok
            print(f"{name}: {', '.join(results)}", flush=True)
        except AssertionError as e:
            failures += 1
            print(f"{name}: {e}", flush=True)
        finally:
            if connection:
                connection.close()
            if program:
                program.close()
            display.close()
    return failures == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="what", required=True)
    soak_args = sub.add_parser("soak")
    soak_args.add_argument("--minutes", type=int, default=60)
    soak_args.add_argument("--rate", type=int, default=10)
    locale_args = sub.add_parser("locales")
    locale_args.add_argument("names", nargs="*")
    args = parser.parse_args()
    if args.what == "soak":
        return 0 if soak(args.minutes, args.rate) else 1
    return 0 if locales(args.names or LOCALES) else 1


if __name__ == "__main__":
    sys.exit(main())
