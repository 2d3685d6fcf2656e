"""Reads the Linux error box from the screen, as a user sees it: its text and its two
buttons' captions by OCR (Debian's tesseract-ocr), and by their pixels the access key
marked under a caption's letter, the default button, the keyboard focus and the error icon.

What is found comes from a picture of the box's window (xwd), never from the program:
- the page and the button strip: the white upper part and the grey strip below it;
- the icon: the red shapes on the page, which must make a disc about 32 pixels across
  with a white cross on it;
- the buttons: the boxes that stand out from the strip across its middle row;
- the default button, the one Return presses: its outline is blue, where the others' is
  grey;
- the keyboard focus: a dark ring around the button, apart from it by a line of the strip;
- the caption: the dark marks ("ink") inside a button, away from its outline;
- an access key: a line under the caption's first letter, below the letters' own rows
  with a blank row between, no wider than that letter;
- the text: the page right of the icon, by OCR.

OCR is made reliable by scaling each crop 3x and cutting it to black and white at 60%
grey. Lines are compared exactly after joining runs of blanks, and after one known
confusion is folded on both sides: in this font tesseract reads an "s" after "%" as "5"
at some scales, so every "5" counts as "s". A fault that turns one into the other goes
unseen; nothing else is forgiven.
"""

import os
import re
import subprocess
import tempfile
import time

import harness

# Characters tesseract confuses in the box's sans-serif font here; folded the same way in what is
# read and in what is expected.
CONFUSIONS = str.maketrans({"5": "s"})


def normalised(lines):
    return [re.sub(r"\s+", " ", line).strip().translate(CONFUSIONS) for line in lines]


STRIP = 0xC0C0C0  # the button-face grey of the strip
DARK = 100  # a pixel is ink below this grey level (0 to 255)


def grey(pixel):
    return ((pixel >> 16 & 255) * 30 + (pixel >> 8 & 255) * 59 + (pixel & 255) * 11) // 100


def is_blue(pixel):
    r, g, b = pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255
    return b > 150 and r < 90 and g < 160


def is_red(pixel):
    r, g, b = pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255
    return r > 150 and g < 90 and b < 90


def find_box(server, title, program=None, timeout=harness.START_TIMEOUT):
    """The error box's window id, once it is viewable."""
    def found():
        if program is not None and not program.running():
            raise AssertionError(f"the program ended with {program.proc.returncode} before "
                                 f"its error box showed: {program.stderr()}")
        return harness.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           server.env(), check=False).split()
    return harness.wait_for(found, f"an error box titled {title!r}", timeout)[0]


def capture(server, window):
    data = subprocess.run(["xwd", "-id", str(window), "-silent"], env=server.env(),
                          stdout=subprocess.PIPE, check=True,
                          timeout=harness.COMMAND_TIMEOUT).stdout
    return harness.parse_xwd(data)


def ocr(image, box, single_line):
    """Tesseract's reading of a box (left, top, width, height) of the image, with runs of
    blanks joined and blank lines dropped."""
    harness.need("convert", "tesseract")
    left, top, width, height = box
    crop = image.crop(left, top, width, height)
    with tempfile.TemporaryDirectory() as folder:
        raw = os.path.join(folder, "crop.png")
        big = os.path.join(folder, "big.png")
        with open(raw, "wb") as f:
            f.write(crop.png())
        subprocess.run(["convert", raw, "-colorspace", "Gray", "-resize", "300%",
                        "-threshold", "60%", "-bordercolor", "white", "-border", "30", big],
                       check=True, timeout=harness.COMMAND_TIMEOUT)
        out = subprocess.run(["tesseract", big, "-", "--psm", "7" if single_line else "6"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             check=True, timeout=60).stdout
    lines = [re.sub(r"\s+", " ", line).strip() for line in out.splitlines()]
    return [line for line in lines if line]


def ink_groups(image, left, top, right, bottom, gap=8):
    """Column ranges [first, last] of the dark marks in the box, split where at least
    `gap` columns have none."""
    columns = [x for x in range(left, right)
               if any(grey(image.at(x, y)) < DARK for y in range(top, bottom))]
    groups = []
    for x in columns:
        if groups and x - groups[-1][1] < gap:
            groups[-1][1] = x
        else:
            groups.append([x, x])
    return groups


def ink_rows(image, first, last, top, bottom):
    return [y for y in range(top, bottom)
            if any(grey(image.at(x, y)) < DARK for x in range(first, last + 1))]


def underlined_letter(image, first, last, top, bottom):
    """How many pixels wide the line under the caption's first letter is, 0 without one.

    The line is the caption's lowest row of ink, with a blank row above it, starting at
    the caption's left and ending before its second letter; above the blank row lie the
    letters."""
    rows = ink_rows(image, first, last, top, bottom)
    if len(rows) < 3:
        return 0
    line = rows[-1]
    if line - 1 in rows:
        return 0
    letters = [y for y in rows if y < line - 1]
    if not letters:
        return 0
    ink = [x for x in range(first, last + 1) if grey(image.at(x, line)) < DARK]
    if not ink or ink[-1] - ink[0] + 1 != len(ink):
        return 0
    # The first letter's columns: from the caption's left to its first blank column.
    letter_end = first
    while letter_end + 1 <= last and any(grey(image.at(letter_end + 1, y)) < DARK
                                         for y in letters):
        letter_end += 1
    if ink[0] > first + 2 or ink[-1] > letter_end + 2:
        return 0
    return len(ink)


def read_box(test, server, window):
    """Everything the box shows, read from its picture:
    {"text": [lines], "icon": bool,
     "buttons": [{"caption", "underline", "default", "focused", "box"}]}.
    The picture is kept under the build folder when a check on it fails later."""
    # The box is viewable a moment before it is drawn: read it once two pictures in a row
    # agree.
    pictures = [capture(server, window)]

    def settled():
        time.sleep(0.1)
        pictures.append(capture(server, window))
        latest = pictures[-1]
        drawn = latest.at(1, latest.height - 2) == STRIP
        return drawn and latest == pictures[-2]
    harness.wait_for(settled, "the error box to be drawn", harness.START_TIMEOUT)
    image = pictures[-1]
    test.last_box_image = image
    width, height = image.width, image.height
    # The page ends where the grey strip starts, down the box's left edge.
    strip_top = next((y for y in range(height) if image.at(1, y) == STRIP), height)

    red = [(x, y) for y in range(strip_top) for x in range(width) if is_red(image.at(x, y))]
    icon = False
    text_left = 0
    if red:
        xs = [x for x, _ in red]
        ys = [y for _, y in red]
        left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
        size_ok = 28 <= right - left + 1 <= 36 and 28 <= bottom - top + 1 <= 36
        cx, cy = (left + right) // 2, (top + bottom) // 2
        r = (right - left + 1) / 2
        inside = [(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)
                  if (x - cx) ** 2 + (y - cy) ** 2 < (r - 2) ** 2]
        white = [p for p in inside if image.at(*p) == 0xFFFFFF]
        disc = all(is_red(image.at(*p)) or image.at(*p) == 0xFFFFFF or
                   grey(image.at(*p)) > 140 for p in inside)
        corners = not any(is_red(image.at(x, y)) for x, y in
                          ((left, top), (right, top), (left, bottom), (right, bottom)))
        # The cross: white at the centre and along both diagonals, red between its arms.
        d = int(r * 0.25)
        cross = all(image.at(cx + sx * k, cy + sy * k) == 0xFFFFFF
                    for k in (0, d // 2, d) for sx in (-1, 1) for sy in (-1, 1))
        between = all(is_red(image.at(cx + dx, cy + dy))
                      for dx, dy in ((0, -d), (0, d), (-d, 0), (d, 0)))
        icon = (size_ok and disc and corners and cross and between and
                0.15 < len(white) / len(inside) < 0.5)
        text_left = right + 4
    text = ocr(image, (text_left, 0, width - text_left, strip_top), single_line=False)

    # Buttons: what stands out from the strip along its middle row, at least 40 pixels
    # across, and up and down from there.
    middle = (strip_top + height) // 2
    runs = []
    for x in range(width):
        if image.at(x, middle) != STRIP:
            if runs and runs[-1][1] == x - 1:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    buttons = []
    for left, right in (run for run in runs if run[1] - run[0] >= 40):
        mid = (left + right) // 2
        top, bottom = middle, middle
        while top > strip_top and image.at(mid, top - 1) != STRIP:
            top -= 1
        while bottom < height - 1 and image.at(mid, bottom + 1) != STRIP:
            bottom += 1

        def ring(offset):
            return ([(x, y) for x in range(left - offset, right + offset + 1)
                     for y in (top - offset, bottom + offset)] +
                    [(x, y) for y in range(top - offset, bottom + offset + 1)
                     for x in (left - offset, right + offset)])
        inside = lambda p: 0 <= p[0] < width and strip_top <= p[1] < height
        outline = ring(0)
        focus = [p for p in ring(3) if inside(p)]
        focused = (len(focus) == len(ring(3)) and
                   all(grey(image.at(*p)) < DARK for p in focus) and
                   all(image.at(*p) == STRIP for p in ring(1) if inside(p)))
        inner = (left + 3, top + 3, right - 2, bottom - 2)
        groups = ink_groups(image, *inner)
        box = (left, top, right - left + 1, bottom - top + 1)
        if not groups:
            buttons.append({"caption": "", "underline": 0, "default": False,
                            "focused": focused, "box": box})
            continue
        first, last = groups[0][0], groups[-1][1]
        caption_rows = ink_rows(image, first, last, inner[1], inner[3])
        caption = ocr(image, (first - 3, caption_rows[0] - 3, last - first + 7,
                              caption_rows[-1] - caption_rows[0] + 7), single_line=True)
        buttons.append({"caption": " ".join(caption),
                        "underline": underlined_letter(image, first, last, inner[1],
                                                       inner[3]),
                        "default": all(is_blue(image.at(*p)) for p in outline),
                        "focused": focused, "box": box})
    return {"text": text, "icon": icon, "buttons": buttons}


def assert_box(test, seen, message_lines):
    """The box shows the error icon, the message's lines followed by the two standard
    lines, "OK" with its O marked, as the default and with the keyboard focus, then
    "Cancel"."""
    expected_text = message_lines + ["Press OK to ignore and risk data corruption.",
                                     "Press Cancel to kill the program."]
    problems = []
    if normalised(seen["text"]) != normalised(expected_text):
        problems.append(f"text {seen['text']}, expected {expected_text}")
    if not seen["icon"]:
        problems.append("no error icon (a red disc with a white cross)")
    captions = [b["caption"] for b in seen["buttons"]]
    if captions != ["OK", "Cancel"]:
        problems.append(f"buttons {captions}, expected ['OK', 'Cancel']")
    else:
        ok, cancel = seen["buttons"]
        if not 5 <= ok["underline"] <= 14:
            problems.append("O of OK is not marked as the access key")
        if cancel["underline"]:
            problems.append("a letter of Cancel is marked")
        for mark in ("default", "focused"):
            if (ok[mark], cancel[mark]) != (True, False):
                problems.append(f"{mark} marks (OK, Cancel): "
                                f"{(ok[mark], cancel[mark])}, expected OK only")
    if problems:
        path = os.path.join(harness.artifacts_dir(),
                            re.sub(r"[^A-Za-z0-9_.-]+", "_", test.id()) + "-box.png")
        with open(path, "wb") as f:
            f.write(test.last_box_image.png())
        test.fail("the error box on the screen: " + "; ".join(problems) + f"\npicture: {path}")
