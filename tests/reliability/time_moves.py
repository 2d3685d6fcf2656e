"""Time that moves under the running program: the wall clock stepped both ways, the
daylight-saving changes of a real zone, and the system's zone changed while it runs. The
next update (a click or a tick) must show the new local time.

The zone change is made to /etc/localtime with TZ unset, the way a desktop's zone is
set: glibc's tzset() reads that file again when its inode or mtime changed. With TZ
naming a file (TZ=:/path) it does not, as long as TZ itself is unchanged, so replacing
that file shows nothing until the program restarts; docs/reliability.md has the case.

The fake clock is given as seconds since the epoch (FAKETIME_FMT=%s), so an instant is
the same instant whatever the zone says, and a local time that happens twice on an
autumn night is not ambiguous.

python3 -m unittest -v time_moves   (all of it takes well under a minute; no long form)
"""

import calendar
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from pupils import harness, xlib

ZONEINFO = "/usr/share/zoneinfo"


def epoch(utc):
    """'YYYY-MM-DD hh:mm:ss' in UTC as the fake clock's text."""
    return str(calendar.timegm(time.strptime(utc, "%Y-%m-%d %H:%M:%S")))


class EpochClockCase(harness.ClockTestCase):

    def launch_at(self, utc, zone, rate=None):
        """Starts the program at a UTC instant with TZ=zone."""
        program = self.launch(epoch(utc), rate=rate, extra_env={"TZ": zone, "FAKETIME_FMT": "%s"})
        return program

    def click_at(self, program, utc, local, what):
        """Sets the clock to a UTC instant, clicks, and expects `local` (hh:mm)."""
        program.clock.set(epoch(utc))
        program.click_background()
        hour, minute = (int(v) for v in local.split(":"))
        self.wait_for_pupils(program, *harness.gaze_at(hour, minute), what)


class WallClockStepTest(EpochClockCase):
    # From 09:05:03 UTC the clock is stepped to each instant in turn; backward steps come
    # first so that no forward step could be mistaken for a tick.
    STEPS = [
        ("back 6 h", "2026-12-16 03:20:00", "03:20"),
        ("back across midnight to the day before", "2026-12-15 22:10:00", "22:10"),
        ("back 30 years to a leap day", "1996-02-29 06:45:00", "06:45"),
        ("forward 30 years and 10 months", "2026-12-16 17:42:10", "17:42"),
        ("forward half a year", "2027-06-01 11:55:00", "11:55"),
        ("forward past 2038 (a 32-bit time_t would wrap)", "2040-01-01 00:31:00", "00:31"),
    ]

    def test_each_step_shows_at_the_next_click(self):
        program = self.launch_at("2026-12-16 09:05:03", "UTC")
        self.wait_for_pupils(program, *harness.gaze_at(9, 5), "start-up")
        for what, utc, local in self.STEPS:
            with self.subTest(step=what):
                self.click_at(program, utc, local, what)
                self.assert_tick_free(program)
        self.assertTrue(program.running())


class LastSecondBefore1970Test(harness.ClockTestCase):
    """1969-12-31 23:59:59 UTC is the instant whose time_t is -1, the value time() also
    returns on failure. It is a time like any other and must show as 23:59."""

    def test_time_t_minus_one_shows_as_a_time(self):
        program = self.launch("2026-12-16 09:05:03")
        self.wait_for_pupils(program, *harness.gaze_at(9, 5), "start-up")
        # Held still at that second (no '@': libfaketime's frozen form), so the click
        # cannot read the second after it.
        with open(program.clock.path + ".new", "w") as f:
            f.write("1969-12-31 23:59:59\n")
        os.replace(program.clock.path + ".new", program.clock.path)
        program.click_background()
        connection = xlib.Connection(program.server.display)
        self.addCleanup(connection.close)
        want = harness.expected_pupils(*harness.gaze_at(23, 59))
        deadline = time.monotonic() + harness.UPDATE_TIMEOUT
        while True:
            others = [w for w in connection.windows_of(program.proc.pid)
                      if w[0] != int(program.window, 0)]
            if others:
                self.fail_with_screenshot(f"a second window showed, an error box: {others}")
            seen = program.pupils()
            if seen == want and time.monotonic() > deadline - harness.UPDATE_TIMEOUT / 2:
                break  # right, and no box came for a while after the click
            if time.monotonic() > deadline:
                self.fail_with_screenshot(f"pupils {seen}, expected {want} (23:59)")
            time.sleep(0.05)


class DaylightSavingTest(EpochClockCase):
    # Helsinki: EET (UTC+2) in winter, EEST (UTC+3) in summer; the changes are at 01:00 UTC.
    ZONE = "Europe/Helsinki"
    CASES = [
        # (what, UTC before, local before, UTC after, local after)
        ("spring forward", "2026-03-29 00:58:00", "02:58", "2026-03-29 01:02:00", "04:02"),
        ("autumn back", "2026-10-25 00:58:00", "03:58", "2026-10-25 01:02:00", "03:02"),
        ("autumn, the second 03:xx hour", "2026-10-25 00:35:00", "03:35",
         "2026-10-25 01:35:00", "03:35"),
        ("autumn, the hour after", "2026-10-25 01:35:00", "03:35", "2026-10-25 02:05:00",
         "04:05"),
    ]
    RATE = 60

    def test_click_across_the_change(self):
        for what, before, local_before, after, local_after in self.CASES:
            with self.subTest(change=what):
                program = self.launch_at(before, self.ZONE)
                hour, minute = (int(v) for v in local_before.split(":"))
                self.wait_for_pupils(program, *harness.gaze_at(hour, minute), f"{what}: before")
                self.click_at(program, after, local_after, f"{what}: after")
                program.stop()

    def test_tick_across_the_change(self):
        # Four fake minutes after start-up the tick reads the other side of 01:00 UTC.
        for what, start, first, ticked in (
                ("spring forward", "2026-03-29 00:57:30", (2, 57), (4, 1)),
                ("autumn back", "2026-10-25 00:57:30", (3, 57), (3, 1))):
            with self.subTest(change=what):
                started = time.monotonic()
                program = self.launch_at(start, self.ZONE, rate=self.RATE)
                self.wait_for_pupils(program, *harness.gaze_at(*first), f"{what}: start-up",
                                     timeout=1.0)
                self.assertLess(time.monotonic() - started, harness.TICK_SECONDS / self.RATE,
                                "too slow to see the start-up before the tick")
                self.wait_for_pupils(program, *harness.gaze_at(*ticked), f"{what}: the tick",
                                     timeout=harness.TICK_SECONDS / self.RATE + 3)
                program.stop()


class SystemZoneChangedTest(EpochClockCase):
    """TZ is unset, so the zone is the system's /etc/localtime; another zone's data is
    written over it while the program runs, as an administrator changing the zone would.
    The program runs in a mount namespace of its own, with a scratch file mounted over
    /etc/localtime, so nothing outside the test sees the change."""

    def setUp(self):
        probe = subprocess.run(["unshare", "--mount", "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=10)
        if probe.returncode != 0:
            self.skipTest("needs a mount namespace (unshare --mount; root or user namespaces)")
        self.scratch = tempfile.mkdtemp(prefix="quorvel-zone-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.zone = os.path.join(self.scratch, "localtime")
        shutil.copyfile(os.path.join(ZONEINFO, "Europe/Helsinki"), self.zone)
        wrapper = os.path.join(self.scratch, "quorvel-with-zone")
        with open(wrapper, "w") as f:
            # exec all the way, so the program keeps the process id the harness knows.
            f.write("#!/bin/sh\n"
                    "exec unshare --mount --propagation private sh -c "
                    "'mount --bind \"$0\" /etc/localtime && unset TZ && exec \"$1\"' "
                    f"'{self.zone}' '{harness.program_path()}'\n")
        os.chmod(wrapper, 0o755)
        previous = os.environ.get("QUORVEL_PROGRAM")
        os.environ["QUORVEL_PROGRAM"] = wrapper
        self.addCleanup(self.restore, previous)

    @staticmethod
    def restore(previous):
        if previous is None:
            os.environ.pop("QUORVEL_PROGRAM", None)
        else:
            os.environ["QUORVEL_PROGRAM"] = previous

    def write_zone(self, name):
        # Over the same file, so the mount still shows it, with an mtime that differs from
        # the last one: glibc compares inode, device and mtime to tell a changed file.
        with open(os.path.join(ZONEINFO, name), "rb") as source:
            data = source.read()
        before = os.stat(self.zone).st_mtime_ns
        with open(self.zone, "r+b") as f:
            f.truncate(0)
            f.write(data)
        later = before + 2 * 10 ** 9
        os.utime(self.zone, ns=(later, later))

    def test_new_zone_shows_at_the_next_click(self):
        # 10:05 UTC: 12:05 in Helsinki, 19:05 in Tokyo, 05:05 in New York.
        program = self.launch_at("2026-12-16 10:05:03", "UTC")
        self.wait_for_pupils(program, *harness.gaze_at(12, 5), "Helsinki")
        for zone, hour in (("Asia/Tokyo", 19), ("America/New_York", 5), ("UTC", 10)):
            with self.subTest(zone=zone):
                self.write_zone(zone)
                program.clock.set(epoch("2026-12-16 10:05:03"))
                program.click_background()
                self.wait_for_pupils(program, *harness.gaze_at(hour, 5), zone)


if __name__ == "__main__":
    unittest.main()
