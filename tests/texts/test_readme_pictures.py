"""The README's pictures of the clock show what their captions say: the pupils where the
time in the caption puts them, and the grey the README names.

ctest runs it (tests/texts/texts_tests.cmake); by hand, from the top of the tree:
python3 -m unittest -v tests/texts/test_readme_pictures.py
"""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import harness  # noqa: E402  (found through the path above)

# Where scripts/screenshots.sh's tests put the window's client area in each picture, and
# the grey the README says it shows: the Linux one is the client area alone; the Wine one
# is cropped 6 pixels left of it and 40 above, for openbox's frame.
PICTURES = {
    "docs/quorvel-linux.png": ((0, 0), 0xC0C0C0),
    "docs/quorvel-wine.png": ((6, 40), 0xF5F5F5),
}


def load(path):
    """A PNG as a harness.Image, read through ImageMagick (the Wine picture is its own)."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True, timeout=60).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "RGB:-"], capture_output=True,
                         check=True, timeout=60).stdout
    pixels = [(raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 3)]
    return harness.Image(int(size[0]), int(size[1]), pixels)


def captioned_pictures():
    """(caption, path, hour, minute) of each picture of the clock in the README."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        found = re.findall(r"!\[([^\]]*)\]\((docs/quorvel[^)]*\.png)\)", f.read())
    pictures = []
    for caption, path in found:
        time = re.search(r"\b(\d{1,2}):(\d{2})\b", caption)
        if time is None:
            raise AssertionError(f"the caption of {path}, {caption!r}, gives no time")
        pictures.append((caption, path, int(time.group(1)), int(time.group(2))))
    return pictures


class ReadmePicturesTest(unittest.TestCase):
    def test_each_picture_shows_its_captions_time(self):
        pictures = captioned_pictures()
        self.assertEqual(sorted(path for _, path, _, _ in pictures), sorted(PICTURES))
        for caption, path, hour, minute in pictures:
            with self.subTest(path):
                (left, top), grey = PICTURES[path]
                client = load(os.path.join(REPO, path)).crop(
                    left, top, harness.CLIENT_WIDTH, harness.CLIENT_HEIGHT)
                self.assertEqual(harness.describe_pupils(client),
                                 harness.expected_pupils(*harness.gaze_at(hour, minute)),
                                 f"{path} is not {caption!r}")
                # The strips along the top and left edge, and the grey between the eyes.
                for x, y in ((2, 2), (2, 88), (212, 88), (212, 170)):
                    self.assertEqual(client.at(x, y), grey, f"{path} at {x},{y}")


if __name__ == "__main__":
    unittest.main()
