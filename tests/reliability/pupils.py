"""Reads the pupils of a running quorvel quickly enough to see every tick of a sped-up
clock: one Xlib connection takes the window's picture, and each eye's pixels are looked
up in a table of pictures already read. Only an eye picture not seen before is read pixel
by pixel, with the end-to-end harness's own pupil_box, so both agree on what a gaze is."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import harness  # noqa: E402
import xlib  # noqa: E402  (tools/x11, which the harness puts on the path)

# Each eye white's bounding box (left, top, width, height) in client pixels.
EYE_BOXES = {"left": (32, 8, 160, 160), "right": (240, 8, 160, 160)}


class PupilReader:
    def __init__(self, connection, window, origin=(0, 0)):
        """Reads the client area at `origin` in `window`: (0, 0) in the program's own
        window, or where the client area is in the root window when the program's X
        window is not the client area alone (Wine)."""
        self.connection = connection
        self.window = window
        self.origin = origin
        self.known = {"left": {}, "right": {}}

    def read(self):
        """{'left': (top, left, height, width, centre colour) or None, 'right': ...}, or
        None when the window cannot be read."""
        picture = self.connection.capture(self.window, harness.CLIENT_WIDTH,
                                          harness.CLIENT_HEIGHT, *self.origin)
        if picture is None:
            return None
        found = {}
        image = None
        for eye, box in EYE_BOXES.items():
            key = picture.region(*box)
            seen = self.known[eye].get(key, False)
            if seen is False:
                if image is None:
                    image = as_image(picture)
                seen = harness.describe_pupils(image)[eye]
                self.known[eye][key] = seen
            found[eye] = seen
        return found


def as_image(picture):
    """The harness's Image of a picture, for its pixel-by-pixel reading."""
    data = picture.data
    pixels = [data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)
              for i in range(0, len(data), 4)]
    return harness.Image(picture.width, picture.height, pixels)


def expected(hour, minute):
    return harness.expected_pupils(*harness.gaze_at(hour, minute))


def rss_kib(pid):
    """VmRSS of a process in KiB, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None
