"""What the desktops do with the window at 200 % scale: each compositor started on a
3840 x 2160 output at scale 2 (1920 x 1080 logical), the program on its Xwayland at ten
past ten, and the compositor's own picture of its output read back: where the client area
shows, how large in the output's pixels, and whether it is the program's pixels one to one
or scaled up. Prints what it measured and writes a crop of each picture to the folder it is
given. scripts/scaling-pictures.sh runs it; it is not a test.

    scaling_pictures.py OUT_FOLDER [case ...]
"""

import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("QUORVEL_DESKTOPS", "none")  # test_desktops makes no test classes we use

from harness import (CLIENT_HEIGHT, CLIENT_WIDTH, COMMAND_TIMEOUT,  # noqa: E402
                     START_TIMEOUT, Quorvel, describe_pupils, expected_pupils, gaze_at,
                     parse_xwd, run, wait_for)
import test_desktops as desktops  # noqa: E402
from compositor_input import DBus, wlroots_screenshot  # noqa: E402

# The physical output, and its size at scale 2.
PHYSICAL = (3840, 2160)
# Desktop around the window in the pictures, in the output's pixels.
MARGIN = 48
# The piece of the client area the close-ups show: x, y, width, height, where the left
# eye's outline meets its pupil.
EDGE = (30, 44, 24, 16)


def gnome_shell(framebuffer_scaling):
    """gnome-shell headless on a 3840 x 2160 virtual monitor, which mutter's own
    DisplayConfig then sets to scale 2; with scale-monitor-framebuffer, mutter's
    experimental logical layout."""
    def start(server):
        settings = desktops.GNOME_SETTINGS
        if framebuffer_scaling:
            settings += "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n"
        desktops.start_gnome_shell(server, monitor="%dx%d" % PHYSICAL, settings=settings)
        desktops.set_gnome_scale(server, 2)
        time.sleep(1.0)
    return start


def gnome_screen(server):
    """gnome-shell's own picture of its output, through org.gnome.Shell.Screenshot, which
    gnome-shell 43 answers only for a few callers' bus names; the private session bus
    lets us take one of them."""
    bus = DBus(server.extra["DBUS_SESSION_BUS_ADDRESS"])
    try:
        bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "RequestName", "su", "org.gnome.Screenshot", 4)
        path = server.path("gnome-screen.png")
        bus.call("org.gnome.Shell", "/org/gnome/Shell/Screenshot",
                 "org.gnome.Shell.Screenshot", "Screenshot", "bbs", False, False, path)
        if not os.path.exists(path):
            raise RuntimeError("gnome-shell took no screenshot")
    finally:
        bus.close()
    return read_picture(path)


def kwin_windowed(config=None):
    """kwin_wayland with its X11-windowed backend on an Xvfb, its output drawn into a
    window there at scale 2. `config` is (file, text) of a setting that changes how X
    clients are scaled, such as KWin 5's kwinrc [Xwayland] Scale=2. (KWin 6.3's windowed
    backend here kept its output at scale 1 whatever --scale said, so KWin 6 is not among
    the cases.)"""
    def start(server):
        if config:
            os.makedirs(server.path("config"), exist_ok=True)
            with open(os.path.join(server.path("config"), config[0]), "w") as f:
                f.write(config[1])
        xvfb = server.host_display
        desktops.start_kwin_wayland(server, windowed_on=xvfb, scale=2)
        # The screen is the Xvfb's, which shows the output.
        server.host_display = server.host_x = xvfb
    return start


def weston_nested(server):
    """weston 10 with its X11 backend on an Xvfb, at scale 2."""
    desktops.start_weston(server, scale=2)
    server.host_x = server.host_display


def labwc_scaled(server):
    """labwc headless, its output at 3840 x 2160 and scale 2 through wlr-randr."""
    desktops.start_labwc(server, mode=PHYSICAL, scale=2)


def xvfb_root(server):
    out = subprocess.run(["xwd", "-root", "-silent"], env=server.env(DISPLAY=server.host_x),
                         stdout=subprocess.PIPE, check=True, timeout=COMMAND_TIMEOUT).stdout
    return parse_xwd(out)


def wlroots_screen(server):
    return desktops.Image(*wlroots_screenshot(server.wayland_socket))


def read_picture(path):
    """Any picture ImageMagick reads, as a harness Image."""
    size = run(["identify", "-format", "%w %h", path], os.environ).split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                         check=True).stdout
    width, height = int(size[0]), int(size[1])
    pixels = [(raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 3)]
    return desktops.Image(width, height, pixels)


# name: how it starts, whether headless (else on an Xvfb, whose root shows the output),
# its picture of the output, the picture's file name, the frame's shadow in the frame
# window where the desktop gives no _NET_FRAME_EXTENTS, and whether it runs in the
# Debian 13 chroot.
CASES = {
    "gnome-shell": (gnome_shell(False), True, gnome_screen, "half-size-sharp-gnome", 0, False),
    "gnome-shell-framebuffer": (gnome_shell(True), True, gnome_screen,
                                "full-size-blurry-gnome", 0, False),
    "kwin5": (kwin_windowed(), False, xvfb_root, "full-size-doubled-kwin5", 0, False),
    "kwin5-xwayland-scale": (kwin_windowed(("kwinrc", "[Xwayland]\nScale=2\n")), False,
                             xvfb_root, "half-size-sharp-kwin5", 0, False),
    "weston": (weston_nested, False, xvfb_root, "full-size-blurry-weston", 32, False),
    "labwc": (labwc_scaled, True, wlroots_screen, "full-size-blurry-labwc", 0, True),
}


def find_client(screen, reference, near):
    """The box of the screen around `near` (x, y, width, height, grown by a margin) that
    holds the program's background colour exactly: the client area, whose corners are
    background (less a blended edge where the compositor scales it)."""
    face = reference.at(3, 3)
    x0, y0, w0, h0 = near
    grow = 32
    left, top = max(0, x0 - grow), max(0, y0 - grow)
    right, bottom = min(screen.width, x0 + w0 + grow), min(screen.height, y0 + h0 + grow)
    xs, ys = [], []
    for y in range(top, bottom):
        row = screen.pixels[y * screen.width + left:y * screen.width + right]
        if face in row:
            ys.append(y)
            xs.append(left + row.index(face))
            xs.append(left + len(row) - 1 - row[::-1].index(face))
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def frame_on_output(screen, client):
    """(left, right, top, bottom): the runs of pixels other than the empty desktop's
    (the output's bottom-left pixel) outward from each side of the client area on the
    output, frame and any shadow; None where a run meets the output's edge."""
    x, y, w, h = client
    empty = screen.at(2, screen.height - 3)

    def run_of(px, py, dx, dy):
        n = 0
        while screen.at(px, py) != empty:
            n, px, py = n + 1, px + dx, py + dy
            if not (0 <= px < screen.width and 0 <= py < screen.height):
                return None  # a desktop of more than one colour (weston's wallpaper)
        return n
    return (run_of(x - 1, y + h // 2, -1, 0), run_of(x + w, y + h // 2, 1, 0),
            run_of(x + w // 3, y - 1, 0, -1), run_of(x + w // 3, y + h, 0, 1))


def enlarged(image, times):
    """Each pixel made `times` x `times` (nearest neighbour): to look at pixels, and the
    program's own picture as a compositor that doubles pixels shows it."""
    pixels = []
    for y in range(image.height):
        row = []
        for p in image.pixels[y * image.width:(y + 1) * image.width]:
            row += [p] * times
        pixels += row * times
    return desktops.Image(image.width * times, image.height * times, pixels)


def same_share(a, b):
    return sum(1 for p, q in zip(a.pixels, b.pixels) if p == q) / len(a.pixels)


def measure(name, out_folder, report):
    start, headless, picture, file_name, shadow, _ = CASES[name]
    desktop = desktops.Desktop(name, None, start, [], headless=headless, shadow=shadow)
    server = desktops.DesktopServer(desktop)
    server.width, server.height = PHYSICAL
    server.start()
    try:
        program = Quorvel(server, "2026-12-16 10:10:00")
        program.find_window(START_TIMEOUT * 2)
        want = expected_pupils(*gaze_at(10, 10))
        wait_for(lambda: describe_pupils(program.client_image()) == want, "the pupils at 10:10",
                 START_TIMEOUT)
        time.sleep(1.0)  # the compositor's frame and the first picture of the window
        env = server.env()
        report["xrandr"] = run(["xrandr", "--current"], env).splitlines()[:3]
        info = run(["xdpyinfo"], env)
        report["xdpyinfo"] = re.findall(r"(dimensions:.*|resolution:.*)", info)
        monitors = run(["xrandr", "--listmonitors"], env)
        report["monitors"] = monitors.splitlines()[1:]
        monitor = re.search(r"(\d+)/-?\d+x(\d+)/-?\d+\+(\d+)\+(\d+)", monitors)
        mw, mh, mx, my = map(int, monitor.groups())
        report["monitor"] = (mx, my, mw, mh)
        client = program.geometry()[:4]
        # From _NET_FRAME_EXTENTS, or the frame window; labwc has neither.
        frame = None if name == "labwc" else desktops.frame_extents(program)
        outer = (client[0] - (frame[0] if frame else 0), client[1] - (frame[2] if frame else 0))
        rule = (mx + (mw - CLIENT_WIDTH) // 2, my + (mh - CLIENT_HEIGHT) // 2)
        report.update(client=client, frame=frame, outer_corner=outer, centring_rule=rule)
        reference = program.client_image()
        if getattr(server, "host_x", None):
            # weston draws the Xvfb's pointer on its output; out of the picture with it.
            run(["xdotool", "mousemove", "5", str(PHYSICAL[1] - 5)],
                server.env(DISPLAY=server.host_x))
            time.sleep(0.5)
        screen = picture(server)
        report["output picture"] = (screen.width, screen.height)
        # Xwayland's pixels to the output's: 1 where Xwayland has the output's size, 2
        # where it has the logical size and the compositor scales its windows up.
        screen_width = int(re.search(r"dimensions:\s+(\d+)x", info).group(1))
        scale = screen.width / screen_width
        report["output pixels per Xwayland pixel"] = scale
        near = tuple(round(v * scale) for v in client)
        box = find_client(screen, reference, near)
        report["client on the output"] = box
        if box:
            x, y, w, h = box
            factor = 2 if w > CLIENT_WIDTH * 1.5 else 1
            # Where Xwayland's client area lands on the output; the box of background
            # colour may miss a blended edge.
            fx, fy = near[:2]
            shown = screen.crop(fx, fy, CLIENT_WIDTH * factor, CLIENT_HEIGHT * factor)
            report["factor"] = factor
            palette = set(reference.pixels)
            report["colours: program, on the output"] = (len(palette), len(set(shown.pixels)))
            report["share of pixels in colours the program does not draw"] = sum(
                1 for p in shown.pixels if p not in palette) / len(shown.pixels)
            if factor == 1:
                report["same as the program's pixels"] = same_share(shown, reference)
            else:
                report["same as the program's pixels doubled"] = same_share(
                    shown, enlarged(reference, 2))
            report["frame on the output (left, right, top, bottom)"] = frame_on_output(
                screen, (fx, fy, CLIENT_WIDTH * factor, CLIENT_HEIGHT * factor))
            left, top = max(0, fx - MARGIN * factor - 80), max(0, fy - MARGIN * factor - 80)
            right = min(screen.width, fx + CLIENT_WIDTH * factor + MARGIN * factor + 80)
            bottom = min(screen.height, fy + CLIENT_HEIGHT * factor + MARGIN * factor + 40)
            crop = screen.crop(left, top, right - left, bottom - top)
            raw = os.path.join(out_folder, f"scaling-{file_name}.raw.png")
            with open(raw, "wb") as f:
                f.write(crop.png())
            report["picture"] = raw
            # A piece of the left eye's edge, the same piece of the program's picture at
            # the same size on every desktop (its output's pixels made 8 / factor wide),
            # where one to one, doubled and blended pixels show apart.
            edge = screen.crop(fx + EDGE[0] * factor, fy + EDGE[1] * factor,
                               EDGE[2] * factor, EDGE[3] * factor)
            with open(os.path.join(out_folder, f"edge-{file_name}.raw.png"), "wb") as f:
                f.write(enlarged(edge, 8 // factor).png())
        with open(os.path.join(out_folder, f"{name}-screen.png"), "wb") as f:
            f.write(screen.png())
        program.stop()
    finally:
        for log in os.listdir(server.home or "."):
            if log.endswith(".log"):
                shutil.copy(server.path(log), os.path.join(out_folder, f"{name}-{log}"))
        server.stop()


# What the Debian 13 cases need inside the chroot, beyond the desktop tests' packages.
DEBIAN13_EXTRA = ["x11-xserver-utils", "xvfb", "xauth"]


def in_debian13(out_folder, names):
    """Runs this script for `names` in a clean Debian 13 chroot (as root), with the
    program built here, and copies what it writes back to `out_folder`."""
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "packaging"))
    import clean_system
    import test_desktops_debian13 as debian13
    from harness import helper, program_path
    clean_system.require()
    inside = debian13.INSIDE
    with clean_system.CleanSystem(debian13.RELEASE, include=debian13.PACKAGES) as system:
        system.apt_install(*DEBIAN13_EXTRA)
        system.make_x_socket_folder()
        for folder in ("tests/e2e", "tools/x11", "scripts"):
            system.copy_in(os.path.join(HERE, "..", folder), f"{inside}/{folder}")
        system.copy_in(program_path(), f"{inside}/bin/quorvel", 0o755)
        os.makedirs(system.path(f"{inside}/out"), exist_ok=True)
        system.copy_in(helper("QUORVEL_FAKETIME_ALONE", "tests/e2e/libfaketime_alone.so"),
                       f"{inside}/bin/libfaketime_alone.so")
        code, said = system.run(
            ["python3", f"{inside}/scripts/scaling_pictures.py", f"{inside}/out", *names],
            env={"QUORVEL_PROGRAM": f"{inside}/bin/quorvel",
                 "QUORVEL_FAKETIME_ALONE": f"{inside}/bin/libfaketime_alone.so",
                 "QUORVEL_SCALING_INSIDE": "1", "PYTHONDONTWRITEBYTECODE": "1",
                 "HOME": f"{inside}/out"},
            timeout=600, check=False, step="the pictures on Debian 13")
        print(said, flush=True)
        if os.path.isdir(system.path(f"{inside}/out")):
            shutil.copytree(system.path(f"{inside}/out"), out_folder, dirs_exist_ok=True)
        if code != 0:
            raise RuntimeError(f"the Debian 13 part failed with exit code {code}")


def main():
    out_folder = sys.argv[1]
    os.makedirs(out_folder, exist_ok=True)
    names = sys.argv[2:] or list(CASES)
    here = [n for n in names if not CASES[n][5] or os.environ.get("QUORVEL_SCALING_INSIDE")]
    for name in here:
        began = time.monotonic()
        report = {}
        try:
            measure(name, out_folder, report)
        finally:
            print(f"== {name} ({time.monotonic() - began:.1f} s)")
            for key, value in report.items():
                print(f"   {key}: {value}")
            sys.stdout.flush()
    chroot = [n for n in names if n not in here]
    if chroot:
        in_debian13(out_folder, chroot)


if __name__ == "__main__":
    main()
