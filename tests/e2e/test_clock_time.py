"""The pupils read the wall clock: the hour dial, the minute sectors and regional formats,
and the first look at start-up."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import (DESIGN_LEFT_EYE, DESIGN_RIGHT_EYE, ClockTestCase, describe_pupils,
                     expected_pupils, gaze_at)

DAY = "2026-12-16"

# Each locale with the wall-clock times to check in it, in the order the clock is set.
# From one case to the next the clock steps backwards (a forward step must not be able to
# bring a tick early), and no two neighbours share a gaze, so every click shows a visible
# change of its own.
TIME_CASES = [
    # Hours with a leading zero and ":" (%H:%M:%S).
    ("C.UTF-8", ["23:59:10", "13:00:10", "12:00:10", "09:58:10", "09:57:10", "09:03:10",
                 "09:02:10", "00:30:10"]),
    ("en_GB.UTF-8", ["10:05:03", "09:05:03"]),
    # A 12-hour locale: the pupils still read the 24-hour clock, folded onto the dial.
    ("en_US.UTF-8", ["21:40:10", "09:05:03"]),
    # Hours without a leading zero (%k:%M:%S): "9:05:03", "0:30:10".
    ("bg_BG.UTF-8", ["10:05:03", "09:05:03", "01:59:10", "00:30:10"]),
    # "." between the parts, with a leading zero (%H.%M.%S).
    ("fi_FI.UTF-8", ["10.05.03", "09.05.03", "00.30.10"]),
]

# No installed locale has "." without a leading zero, so one is built for the test from
# fi_FI with its time format changed to "%k.%M.%S": "9.05.03".
DOTTED_LOCALE = "dotted_FI.UTF-8"
DOTTED_CASES = ["10.05.03", "09.05.03", "00.30.10"]


def build_dotted_locale(directory):
    source = "/usr/share/i18n/locales/fi_FI"
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = [l for l in lines if l.startswith(("comment_char", "escape_char"))]
    time_part = []
    inside = False
    for line in lines:
        if line.startswith("LC_TIME"):
            inside = True
        if inside:
            time_part.append('t_fmt "%k.%M.%S"' if line.startswith("t_fmt ") else line)
        if line.startswith("END LC_TIME"):
            break
    others = []
    for category in ("LC_CTYPE", "LC_COLLATE", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES",
                     "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT",
                     "LC_IDENTIFICATION"):
        others += [category, 'copy "POSIX"' if category in (
            "LC_CTYPE", "LC_COLLATE", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES")
            else 'copy "fi_FI"', "END " + category, ""]
    path = os.path.join(directory, "dotted_FI.src")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(header + others + time_part) + "\n")
    subprocess.run(["localedef", "-i", path, "-f", "UTF-8",
                    os.path.join(directory, DOTTED_LOCALE)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    check = subprocess.run(["locale", "t_fmt"], env={"LOCPATH": directory,
                                                     "LC_ALL": DOTTED_LOCALE},
                           stdout=subprocess.PIPE, text=True, timeout=10)
    if check.stdout.strip() != "%k.%M.%S":
        raise RuntimeError(f"the test locale came out with time format {check.stdout!r}")


def hour_minute(text):
    hour, minute, _ = text.replace(".", ":").split(":")
    return int(hour), int(minute)


class TimeTableTest(ClockTestCase):
    """A background click reads the clock; each locale gets one program run."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.locales = tempfile.mkdtemp(prefix="quorvel-locale-")
        try:
            build_dotted_locale(cls.locales)
        except BaseException:
            shutil.rmtree(cls.locales, ignore_errors=True)
            super().tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)
        super().tearDownClass()

    def check_times(self, locale, times, extra_env=None):
        # Start-up at 06:15 shows a gaze none of the cases has first.
        program = self.launch(f"{DAY} 06:15:00", locale=locale, extra_env=extra_env)
        self.wait_for_pupils(program, *gaze_at(6, 15), f"{locale} at start-up")
        for text in times:
            with self.subTest(locale=locale, time=text):
                hour, minute = hour_minute(text)
                program.clock.set(f"{DAY} {hour:02}:{minute:02}:{text[-2:]}")
                program.click_background()
                self.wait_for_pupils(program, *gaze_at(hour, minute), f"{locale} {text}")
                self.assert_tick_free(program)

    def test_times_in_regional_formats(self):
        for locale, times in TIME_CASES:
            self.check_times(locale, times)

    def test_dot_separator_without_leading_zero(self):
        self.check_times(DOTTED_LOCALE, DOTTED_CASES, {"LOCPATH": self.locales})


class StartUpTest(ClockTestCase):

    def test_first_picture_already_shows_the_time(self):
        # 13:25 is far from where the window definition puts the pupils, so a window that
        # showed before its first update would be caught with them there.
        self.assertNotEqual(gaze_at(13, 25), (DESIGN_LEFT_EYE, DESIGN_RIGHT_EYE))
        program = self.launch(f"{DAY} 13:25:10")
        first = describe_pupils(program.client_image())
        if first != expected_pupils(*gaze_at(13, 25)):
            self.fail_with_screenshot(f"the first picture of the window shows pupils at "
                                      f"{first}, expected the time 13:25")


if __name__ == "__main__":
    unittest.main()
