"""The window under the window managers and compositors Linux desktops run.

One table of desktops and one set of checks: for each desktop, on a private Xvfb, the
window opens with its outer top-left corner where the placement rule puts it and a
424 x 174 client area; every way that desktop offers to maximise, fullscreen or resize it
leaves it 424 x 174, or, where the desktop enlarges it anyway, shows no black (the
background fills the rest, the eyes stay at the top left) and comes back to 424 x 174;
the pupils tell a faked time; a background click updates and a click between the eyes
does not; the desktop's own close ends the program with exit code 0. gnome-shell and
KWin run as headless Wayland compositors, the program on their Xwayland and the keys
and title bar clicks through the compositor's own input (compositor_input.py).

gnome-shell-200 is GNOME at 200 % on a 3840 x 2160 monitor: the placement, the client
size, the pupils, the clicks and the close, the window centred on the screen its Xwayland
reports.

QUORVEL_DESKTOPS picks the desktops, by name and comma-separated, or "all"; by default
the bare X server, mutter, xfwm4 and GNOME on Wayland (the test command's part).
scripts/test-desktops.sh runs them all.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from harness import (CLIENT_HEIGHT, CLIENT_WIDTH, COMMAND_TIMEOUT, REPO, START_TIMEOUT,
                     ClockTestCase, Image, XServer, describe_pupils, die_with_test, expected_pupils,
                     gaze_at, parse_xwd, run, start_openbox, stop_process, wait_for)
import xlib  # tools/x11, which the harness puts on the path
from compositor_input import KWinInput, MutterInput, WlrootsInput, wlroots_screenshot

DAY = "2026-12-16"
FIXED = (CLIENT_WIDTH, CLIENT_HEIGHT)
# Where the outer top-left corner goes on 1920 x 1080.
CORNER = (748, 453)
# How long a desktop may take to give the window its size back, and how long a size must
# hold to count as the one the desktop settled on.
RETURN_TIMEOUT = 5.0
SETTLE = 0.6
DEFAULT_DESKTOPS = "none,mutter,xfwm4,gnome-shell"
ENLARGING = ("_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT",
             "_NET_WM_STATE_MAXIMIZED_HORZ")


class DesktopServer(XServer):
    """An Xvfb with a desktop's window manager or compositor on it. For a nested
    compositor the program's display is the compositor's Xwayland, while the screen
    (what the user sees) and the input stay on the Xvfb."""

    def __init__(self, desktop):
        super().__init__(1920, 1080)
        self.desktop = desktop
        self.processes = []
        self.host_display = None
        self.extra = {}
        # The compositor's own input (tests/e2e/compositor_input.py), where XTEST on the
        # X server does not reach it.
        self.input = None
        self.wayland_socket = None  # a wlroots compositor's, for its pictures of the screen

    def start(self):
        if self.desktop.headless:
            # A headless compositor is the whole screen itself, with its own Xwayland.
            self.home = tempfile.mkdtemp(prefix="quorvel-e2e-")
        else:
            super().start()
            self.host_display = self.display
        try:
            self.desktop.start(self)
        except BaseException:
            self.stop(remove_files=False)
            raise

    def stop(self, remove_files=True):
        if self.input:
            self.input.close()
            self.input = None
        for proc in reversed(self.processes):
            stop_process(proc)
        super().stop(remove_files)

    def env(self, **extra):
        env = super().env(**{**self.extra, **extra})
        return {k: v for k, v in env.items() if v is not None}

    def on_host(self):
        return self.env(DISPLAY=self.host_display)

    def spawn(self, args, name, **extra):
        """Starts a desktop process on the Xvfb, its output in `name`.log."""
        with open(self.path(name + ".log"), "w") as log:
            proc = subprocess.Popen(args, env=self.env(DISPLAY=self.host_display, **extra),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    start_new_session=True, preexec_fn=die_with_test)
        self.processes.append(proc)
        return proc

    def xdotool(self, *args):
        # Input goes where the user's mouse and keyboard are: the Xvfb, or the compositor.
        if self.input:
            return self.input.xdotool(*args)
        return self.xtest(*args)

    def xtest(self, *args):
        return run(["xdotool", *[str(a) for a in args]], self.on_host())

    def screenshot(self):
        if self.desktop.frame_on_screen:
            return Image(*wlroots_screenshot(self.wayland_socket))
        return parse_xwd(subprocess.run(["xwd", "-root", "-silent"], env=self.on_host(),
                                        stdout=subprocess.PIPE, check=True,
                                        timeout=COMMAND_TIMEOUT).stdout)

    def wait_for_window_manager(self, proc, what):
        def managing():
            if proc.poll() is not None:
                raise RuntimeError(f"{what} ended ({proc.returncode}): "
                                   f"{self.log(what + '.log')[-2000:]}")
            out = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.on_host(),
                      check=False)
            m = re.search(r"window id # (0x[0-9a-f]+)", out)
            return m and "_NET_WM_NAME" in run(["xprop", "-id", m.group(1)], self.on_host(),
                                               check=False)
        wait_for(managing, what + " to manage windows", START_TIMEOUT * 3)

    def system_bus(self):
        """A private D-Bus system bus, which gnome-shell wants, open to this user alone."""
        config = self.path("system-bus.conf")
        address = "unix:path=" + self.path("system_bus")
        with open(config, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration'
                    ' 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
                    f'<busconfig><type>system</type><listen>{address}</listen>'
                    '<auth>EXTERNAL</auth><policy context="default"><allow own="*"/>'
                    '<allow send_destination="*"/><allow receive_sender="*"/></policy>'
                    '</busconfig>')
        self.spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"],
                   "system-dbus")
        wait_for(lambda: os.path.exists(self.path("system_bus")), "the system bus",
                 START_TIMEOUT)
        self.extra["DBUS_SYSTEM_BUS_ADDRESS"] = address

    def session_bus(self):
        """A private D-Bus session bus, which mutter, KWin and Xfce want."""
        address = "unix:path=" + self.path("bus")
        self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--address=" + address], "dbus")
        wait_for(lambda: os.path.exists(self.path("bus")), "the session bus", START_TIMEOUT)
        self.extra["DBUS_SESSION_BUS_ADDRESS"] = address


def start_none(server):
    pass


def start_mutter(server):
    server.session_bus()
    wm = server.spawn(["mutter", "--x11", "--replace", "--sm-disable"], "mutter")
    server.wait_for_window_manager(wm, "mutter")


def start_xfwm4(server):
    server.session_bus()
    wm = server.spawn(["xfwm4", "--compositor=off", "--sm-client-disable"], "xfwm4")
    server.wait_for_window_manager(wm, "xfwm4")
    panel = server.spawn(["xfce4-panel", "--disable-wm-check"], "xfce4-panel")
    # The panel is a help here (it shows the taskbar entry), not what is tested.
    wait_for(lambda: panel.poll() is not None or "xfce4-panel" in run(
        ["xwininfo", "-root", "-tree"], server.on_host(), check=False),
        "xfce4-panel's window", START_TIMEOUT * 2)


def start_kwin(server):
    server.session_bus()
    # Without compositing: the software renderer of an Xvfb only slows it down.
    wm = server.spawn(["kwin_x11", "--replace"], "kwin", KWIN_COMPOSE="N",
                      QT_QPA_PLATFORM="xcb")
    server.wait_for_window_manager(wm, "kwin")


def start_fluxbox(server):
    # No wallpaper: Debian's style sets one with fbsetbg, which on an Xvfb pops up a
    # message window over everything instead.
    folder = server.path("fluxbox-bin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "fbsetbg"), "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(os.path.join(folder, "fbsetbg"), 0o755)
    wm = server.spawn(["fluxbox"], "fluxbox", PATH=folder + ":" + server.env()["PATH"])
    server.wait_for_window_manager(wm, "fluxbox")


def start_openbox_here(server):
    server.processes.append(start_openbox(server.on_host(), server.home))


def start_weston(server, scale=1):
    """weston in a window of the Xvfb, its output 1920 x 1080 logical pixels at `scale`."""
    socket_name = "wayland-quorvel-" + os.path.basename(server.home)
    log = server.path("weston-own.log")
    weston = server.spawn(["weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                           "--width=1920", "--height=1080", f"--scale={scale}",
                           "--socket=" + socket_name, "--log=" + log], "weston")

    def listening():
        if weston.poll() is not None:
            raise RuntimeError(f"weston ended ({weston.returncode}): {server.log('weston.log')}")
        try:
            with open(log) as f:
                m = re.search(r"xserver listening on display (:\d+)", f.read())
        except OSError:
            return None
        return m and m.group(1)
    server.display = wait_for(listening, "weston's Xwayland display", START_TIMEOUT * 2)
    # weston's X11 backend moves its own pointer by the distance between the X pointer
    # events it sees, and takes the pointer's place only from an EnterNotify. Its window
    # opens under the Xvfb's pointer, and that EnterNotify does not always reach it: then
    # its pointer sits at the top left, over the panel's terminal launcher, whatever
    # xdotool does, and every click lands there (opening terminals over the window)
    # instead of where the test points. The pointer leaving its window and coming back,
    # as a user's mouse would, gives it the true place.
    reenter_pointer(server.host_display)


GNOME_SETTINGS = "[org/gnome/desktop/interface]\nenable-hot-corners=false\n" \
                 "enable-animations=false\n"


def start_gnome_shell(server, monitor="1920x1080", settings=GNOME_SETTINGS):
    server.session_bus()
    server.system_bus()
    # Its settings from a file of our own: no hot corner, which opens the overview when
    # the pointer passes the top left, and no animations, whose frames show windows off
    # their place for a moment.
    folder = os.path.join(server.path("config"), "glib-2.0", "settings")
    os.makedirs(folder)
    with open(os.path.join(folder, "keyfile"), "w") as f:
        f.write(settings)
    server.extra.update(GSETTINGS_BACKEND="keyfile", NO_AT_BRIDGE="1", GTK_A11Y="none")
    socket_name = "wayland-quorvel"
    shell = server.spawn(["gnome-shell", "--wayland", "--headless", "--virtual-monitor",
                          monitor, "--wayland-display", socket_name, "--sm-disable"],
                         "gnome-shell")

    def said(pattern):
        if shell.poll() is not None:
            raise RuntimeError(f"gnome-shell ended ({shell.returncode}): "
                               f"{server.log('gnome-shell.log')[-3000:]}")
        return re.search(pattern, server.log("gnome-shell.log"))
    server.display = wait_for(lambda: said(r"Using public X11 display (:\d+)"),
                              "gnome-shell's Xwayland display", START_TIMEOUT * 3).group(1)
    server.host_display = server.display
    wait_for(lambda: said(r"GNOME Shell started at"), "gnome-shell to start",
             START_TIMEOUT * 3)
    auth = [n for n in os.listdir(server.home) if n.startswith(".mutter-Xwaylandauth.")]
    if auth:
        server.extra["XAUTHORITY"] = server.path(auth[0])
    server.wait_for_window_manager(shell, "gnome-shell")
    bus = server.extra["DBUS_SESSION_BUS_ADDRESS"]
    server.input = MutterInput(bus, server.xtest)
    # gnome-shell starts in its overview, where a new window stays out of sight; Escape
    # leaves it, as a user would.
    def overview_active():
        return server.input.bus.call("org.gnome.Shell", "/org/gnome/Shell",
                                     "org.freedesktop.DBus.Properties", "Get", "ss",
                                     "org.gnome.Shell", "OverviewActive")
    wait_for(lambda: overview_active() is not None, "gnome-shell's overview state",
             START_TIMEOUT)
    for _ in range(3):
        if not overview_active():
            break
        server.input.xdotool("key", "Escape")
        try:
            wait_for(lambda: not overview_active(), "gnome-shell to leave its overview", 2.0)
        except AssertionError:
            pass
    else:
        raise RuntimeError("gnome-shell stays in its overview after three presses of Escape")


def set_gnome_scale(server, scale):
    """Sets gnome-shell's one monitor to `scale` through mutter's DisplayConfig, as the
    Settings' Displays panel does, and waits until mutter reports it."""
    def call(method, *args):
        return run(["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig",
                    "--object-path", "/org/gnome/Mutter/DisplayConfig", "--method",
                    "org.gnome.Mutter.DisplayConfig." + method, *args], server.env())
    state = call("GetCurrentState")
    serial = re.match(r"\(uint32 (\d+),", state).group(1)
    connector = re.search(r"\(\('([^']+)', '[^']*', '[^']*', '[^']*'\)", state).group(1)
    mode = re.search(r"'(\d+x\d+@[0-9.]+)'[^)]*'is-current': <true>", state).group(1)
    call("ApplyMonitorsConfig", serial, "1",
         f"[(0, 0, {scale:.1f}, uint32 0, true, [('{connector}', '{mode}', @a{{sv}} {{}})])]",
         "{}")
    # Its logical monitors: (x, y, scale, transform, primary, monitors, properties).
    wait_for(lambda: re.search(r"\], \[\(0, 0, %s, uint32 0, true," % re.escape(
        f"{scale:.1f}"), call("GetCurrentState")), f"gnome-shell's monitor at scale {scale}",
             START_TIMEOUT)


def start_gnome_shell_at_200(server):
    """gnome-shell on a 3840 x 2160 monitor set to 200 %: as mutter 43 does by default,
    Xwayland keeps the monitor's own pixels (3840 x 2160) and shows X windows one to one,
    so the window is placed on that screen."""
    start_gnome_shell(server, monitor="3840x2160")
    set_gnome_scale(server, 2)


def xwayland_display(compositor):
    """The display of the Xwayland a compositor started, from its command line, or, where
    it starts Xwayland only once an X client comes (KWin 6), from the lock file it holds
    for the display, which holds its process id."""
    for name in os.listdir("/tmp"):
        m = re.fullmatch(r"\.X(\d+)-lock", name)
        if not m:
            continue
        try:
            with open(os.path.join("/tmp", name)) as f:
                if int(f.read().strip(" \n\0") or 0) == compositor.pid:
                    return ":" + m.group(1)
        except (OSError, ValueError):
            continue
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().decode(errors="replace").split("\0")
        except (OSError, ValueError, IndexError):
            continue
        if parent == compositor.pid and os.path.basename(args[0]) == "Xwayland":
            return next((a for a in args[1:] if re.fullmatch(r":\d+", a)), None)
    return None


def start_kwin_wayland(server, windowed_on=None, scale=1):
    """kwin_wayland with its virtual output, or with its output drawn into a window on
    the X display `windowed_on`; 1920 x 1080 logical pixels at `scale`."""
    server.session_bus()
    # Debian gives kwin_wayland a file capability (to raise its limits), which a
    # container's bounding set refuses with "Operation not permitted" at exec; a copy
    # has none and runs the same.
    binary = server.path("kwin_wayland")
    shutil.copy(shutil.which("kwin_wayland"), binary)
    socket_name = "wayland-quorvel"
    backend = ["--x11-display", windowed_on] if windowed_on else ["--virtual"]
    scaled = ["--scale", str(scale)] if scale != 1 else []
    kwin = server.spawn([binary, *backend, "--xwayland", "--width", "1920", "--height", "1080",
                         *scaled, "--socket", socket_name], "kwin_wayland",
                        KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", QT_QPA_PLATFORM=None)

    def display():
        if kwin.poll() is not None:
            raise RuntimeError(f"kwin_wayland ended ({kwin.returncode}): "
                               f"{server.log('kwin_wayland.log')[-3000:]}")
        return xwayland_display(kwin)
    server.display = wait_for(display, "kwin_wayland's Xwayland", START_TIMEOUT * 3)
    server.host_display = server.display
    server.wait_for_window_manager(kwin, "kwin_wayland")
    server.input = KWinInput(server.path(socket_name))


def start_labwc(server, mode=(1920, 1080), scale=1):
    """labwc headless, its one output in `mode` at `scale`."""
    server.extra.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman")
    labwc = server.spawn(["labwc"], "labwc")

    def socket():
        if labwc.poll() is not None:
            raise RuntimeError(f"labwc ended ({labwc.returncode}): "
                               f"{server.log('labwc.log')[-3000:]}")
        return next((n for n in os.listdir(server.home) if re.fullmatch(r"wayland-\d+", n)),
                    None)
    name = wait_for(socket, "labwc's Wayland socket", START_TIMEOUT)
    server.wayland_socket = server.path(name)
    # Its headless output starts at 1280 x 720.
    run(["wlr-randr", "--output", "HEADLESS-1", "--custom-mode", "%dx%d" % mode,
         "--scale", str(scale)], server.env(WAYLAND_DISPLAY=name))
    server.display = wait_for(lambda: xwayland_display(labwc), "labwc's Xwayland display",
                              START_TIMEOUT)
    server.host_display = server.display
    # labwc starts Xwayland for the first X client, which this is.
    server.wait_for_window_manager(labwc, "labwc")
    # The virtual keyboard's keys are read with a keymap it is given: Xwayland's own.
    keymap = run(["xkbcomp", "-xkb", server.display, "-"], server.env())
    server.input = WlrootsInput(server.wayland_socket, keymap, mode[0] // scale,
                                mode[1] // scale)


def frame_on_screen(program):
    """(left, right, top, bottom) of a frame the desktop draws itself and names nowhere
    (labwc): from the compositor's picture of the screen, the run of pixels other than the
    empty desktop's outward from the middle of each side of the client area."""
    width, height, pixels = wlroots_screenshot(program.server.wayland_socket)
    cx, cy, cw, ch, _ = program.geometry()
    empty = pixels[0]  # the top left of the screen, where no window is

    def run_of(x, y, dx, dy):
        n = 0
        while 0 <= x < width and 0 <= y < height and pixels[y * width + x] != empty:
            n, x, y = n + 1, x + dx, y + dy
        return n
    return (run_of(cx - 1, cy + ch // 2, -1, 0), run_of(cx + cw, cy + ch // 2, 1, 0),
            run_of(cx + cw // 2, cy - 1, 0, -1), run_of(cx + cw // 2, cy + ch, 0, 1))


def reenter_pointer(display):
    """Maps a small input-only window under the pointer of `display` for a moment, so the
    window below sees the pointer leave and enter again at its place."""
    connection = xlib.Connection(display)
    try:
        x, y = connection.pointer()
        connection.flash_input_window(x - 2, y - 2, 5, 5)
    finally:
        connection.close()


def frame_extents(program):
    """(left, right, top, bottom) of the window manager's frame, as the window manager
    says (_NET_FRAME_EXTENTS), or worked out from the frame window where it says nothing
    (weston, whose frame window also holds the shadow around the frame)."""
    text = program.properties(None, "_NET_FRAME_EXTENTS").get("_NET_FRAME_EXTENTS", "")
    numbers = [int(n) for n in re.findall(r"\d+", text)]
    if len(numbers) == 4:
        return tuple(numbers)
    if program.server.desktop.frame_on_screen:
        return frame_on_screen(program)
    frame = program.outer_window()
    fx, fy, fw, fh, _ = program.geometry(frame)
    cx, cy, cw, ch, _ = program.geometry()
    shadow = program.server.desktop.shadow if frame != program.window else 0
    return (cx - fx - shadow, fx + fw - cx - cw - shadow, cy - fy - shadow,
            fy + fh - cy - ch - shadow)


def outer_rect(program):
    """The outer window on the screen, frame included: (x, y, width, height). From the
    client's place and the frame extents; `xdotool getwindowgeometry` counts some frames
    twice, and some frame windows carry invisible borders."""
    left, right, top, bottom = frame_extents(program)
    cx, cy, cw, ch, _ = program.geometry()
    return cx - left, cy - top, cw + left + right, ch + top + bottom


def wm_state(program):
    return program.properties(None, "_NET_WM_STATE").get("_NET_WM_STATE", "")


# The ways each desktop offers to enlarge a window: (what, action(test, program)).

def wmctrl_states(*states):
    def act(test, program):
        run(["wmctrl", "-i", "-r", program.window, "-b", "add," + ",".join(states)],
            program.server.env())
    return "wmctrl add," + ",".join(states), act


def windowsize():
    def act(test, program):
        run(["xdotool", "windowsize", program.window, "700", "500"], program.server.env())
    # Small enough to stay clear of the screen's edges and panels, where what a window
    # shows cannot be read back.
    return "xdotool windowsize 700 500", act


def move_back(program):
    """Puts the outer top-left corner back at its place, as a pager would."""
    corner = program.server.desktop.corner
    if outer_rect(program)[:2] == corner:
        return
    run(["wmctrl", "-i", "-r", program.window, "-e", f"0,{corner[0]},{corner[1]},-1,-1"],
        program.server.env())


def drag_corner():
    def drag(program, dx, dy):
        x, y, w, h = outer_rect(program)
        program.server.xdotool("mousemove", x + w - 2, y + h - 2, "mousedown", 1,
                               "mousemove", x + w - 2 + dx // 2, y + h - 2 + dy // 2,
                               "mousemove", x + w - 2 + dx, y + h - 2 + dy, "mouseup", 1)

    def act(test, program):
        drag(program, 300, 200)
    act.undo = move_back
    act.frame_pointer = True
    # The hints say the window has no resize handles: no desktop may resize it this way,
    # not even for a moment.
    act.strict = True
    # Some window managers move a window they may not resize when its border is dragged.
    return "dragging the bottom-right corner of the border", act


def title_double_click():
    def act(test, program):
        x, y, w, _ = outer_rect(program)
        top = frame_extents(program)[2]
        program.server.xdotool("mousemove", x + w // 3, y + top // 2,
                               "click", "--repeat", 2, "--delay", 80, 1)

    def undo(program):
        # fluxbox rolls the window up into its title bar instead; a second double click
        # rolls it down again.
        if "_NET_WM_STATE_SHADED" in wm_state(program):
            act(None, program)
    act.undo = undo
    act.frame_pointer = True
    return "double-clicking the title bar", act


def no_maximise_button():
    def act(test, program):
        # weston draws its buttons right to left from the close button, each a square
        # about as high as the title bar; a maximise button would come next to it.
        x, y, w, _ = outer_rect(program)
        top = frame_extents(program)[2]
        program.server.xdotool("mousemove", 1900, 1000)  # weston draws the pointer too
        time.sleep(0.3)
        screen = program.server.screenshot()
        # The title bar shades from top to bottom, so each row on its own is one colour.
        rows = [{screen.at(px, py) for px in range(x + w - 75, x + w - 36)}
                for py in range(y + 6, y + top - 6)]
        if any(len(row) != 1 for row in rows):
            test.fail_with_screenshot("the title bar left of the close button is not plain: "
                                      "a button is drawn there", "-buttons")
    return "the title bar shows no maximise button", act


def keys(*combination):
    def act(test, program):
        test.focus(program)
        program.keys(*combination)
    # xfwm4 moves a window it may not resize from the keyboard.
    act.undo = move_back
    return "keys " + " ".join(combination), act


def menu_item(open_keys, item, offset):
    """Opens the window menu with `open_keys` and clicks `item`, at `offset` from the
    outer top-left corner (where the window manager's menu puts it)."""
    def act(test, program):
        x, y, _, _ = outer_rect(program)
        test.focus(program)
        program.keys(open_keys)
        time.sleep(0.5)
        program.server.xdotool("mousemove", x + offset[0], y + offset[1], "click", 1)
    return f"the window menu ({open_keys}): {item}", act


# A resize by another client goes last: after it, fluxbox takes the next drag of the
# border for a resize by the height of its title bar.
EVERYWHERE = [wmctrl_states("fullscreen"), wmctrl_states("maximized_vert", "maximized_horz")]
FRAMED = [drag_corner(), title_double_click()]
LAST = [windowsize()]
KEYBOARD_RESIZE = ("alt+F8", "Right", "Right", "Down", "Down", "Return")


class Desktop:
    def __init__(self, name, program, start, enlarge, close="alt+F4", shadow=0,
                 restores_in_place=True, headless=False, frame_on_screen=False,
                 places_client=False, corner=CORNER,
                 installed_by="scripts/deps.sh desktops-all installs them"):
        self.name = name
        self.program = program  # the executable that must be installed
        self.start = start
        self.enlarge = enlarge
        self.close = close  # its keys, "button" for the title bar's close button, or None
        # The shadow drawn around the frame inside the frame window, where the window
        # manager does not give _NET_FRAME_EXTENTS.
        self.shadow = shadow
        # False where the desktop puts a window it took out of maximised state elsewhere.
        self.restores_in_place = restores_in_place
        # A compositor that needs no X server under it (gnome-shell's and KWin's own
        # virtual outputs).
        self.headless = headless
        # A frame that only the compositor's own picture of the screen shows.
        self.frame_on_screen = frame_on_screen
        # A desktop that puts the client area, not the frame, at the place a window asks
        # for its frame (it ignores the window's gravity) and names its frame to no X
        # client: no program can place that frame, so the client's corner is checked.
        self.places_client = places_client
        # Where the outer top-left corner goes: the centring rule's place on the screen
        # the program's X server reports.
        self.corner = corner
        self.installed_by = installed_by  # where a skip sends the reader


DESKTOPS = [
    Desktop("none", "Xvfb", start_none, LAST, close=None),
    # Their shortcuts to maximise, to go fullscreen, and to resize from the keyboard (the
    # arrows then resize, Return keeps the result).
    Desktop("mutter", "mutter", start_mutter, EVERYWHERE + FRAMED + [
        keys("super+Up"), keys("alt+F10"), keys(*KEYBOARD_RESIZE)] + LAST),
    Desktop("xfwm4", "xfwm4", start_xfwm4, EVERYWHERE + FRAMED + [
        keys("alt+F10"), keys("alt+F11"), keys(*KEYBOARD_RESIZE),
        menu_item("alt+space", "Fullscreen", (65, 271))] + LAST),
    Desktop("kwin", "kwin_x11", start_kwin, EVERYWHERE + FRAMED + [
        keys("super+Prior"), keys(*KEYBOARD_RESIZE)] + LAST),
    Desktop("fluxbox", "fluxbox", start_fluxbox, EVERYWHERE + FRAMED + [keys("alt+F10")] + LAST),
    Desktop("openbox", "openbox", start_openbox_here, EVERYWHERE + FRAMED + LAST),
    # weston has no Alt+F4; its frame theme puts a 32-pixel shadow around the frame; it
    # maximises on a title bar double click whatever the hints say, and leaving maximised
    # state puts the window at the output's top left. Not a resize by another client:
    # weston obeys it and then redraws the frame with a maximise button (weston 10).
    # The title bar check runs first: weston picks the buttons once, at the first map,
    # from the hints the window has then.
    Desktop("weston", "weston", start_weston,
            [no_maximise_button()] + EVERYWHERE + FRAMED, close="button",
            shadow=32, restores_in_place=False),
    # GNOME and Plasma on Wayland, each on its own virtual 1920 x 1080 output, the program
    # on their Xwayland; their keys and title bars through their own input.
    Desktop("gnome-shell", "gnome-shell", start_gnome_shell, EVERYWHERE + FRAMED + [
        keys("super+Up"), keys("alt+F10"), keys(*KEYBOARD_RESIZE)] + LAST, headless=True),
    Desktop("kwin_wayland", "kwin_wayland", start_kwin_wayland, EVERYWHERE + FRAMED + [
        keys("super+Prior"), keys(*KEYBOARD_RESIZE)] + LAST, headless=True),
    # Raspberry Pi OS's compositor, with its own default bindings (Super+A maximises); it
    # names its frame to no X client. Not Super+Up: it snaps the window to the top half of
    # the screen and holds it there whatever the window or the test asks.
    Desktop("labwc", "labwc", start_labwc, EVERYWHERE + FRAMED + [keys("super+a")] + LAST,
            headless=True, frame_on_screen=True, places_client=True,
            installed_by="Debian 13's labwc runs in "
            "a clean Debian 13 system, test_desktops_debian13.py"),
    # GNOME at 200 %: Xwayland reports a 3840 x 2160 screen, so the window goes in its
    # middle, at 1708,993; the checks that enlarge the window are the 100 % ones' business.
    Desktop("gnome-shell-200", "gnome-shell", start_gnome_shell_at_200, [], headless=True,
            corner=((3840 - CLIENT_WIDTH) // 2, (2160 - CLIENT_HEIGHT) // 2)),
]


def selected():
    wanted = os.environ.get("QUORVEL_DESKTOPS") or DEFAULT_DESKTOPS
    names = [d.name for d in DESKTOPS] if wanted == "all" else wanted.split(",")
    unknown = set(names) - {d.name for d in DESKTOPS}
    if unknown:
        raise RuntimeError(f"unknown desktops in QUORVEL_DESKTOPS: {sorted(unknown)}")
    return [d for d in DESKTOPS if d.name in names]


def started_desktop(desktop):
    """A DesktopServer of `desktop`, started; a desktop that does not start is an error
    naming it, since it is the desktop's fault or the machine's: the program has not run
    yet."""
    server = DesktopServer(desktop)
    try:
        server.start()
    except Exception as e:
        raise RuntimeError(f"the desktop {desktop.name} did not start, so nothing of the "
                           f"program was tested: {e}") from e
    return server


class DesktopCase(ClockTestCase):
    DESKTOP = None

    @classmethod
    def setUpClass(cls):
        missing = [p for p in (cls.DESKTOP.program, "wmctrl") if shutil.which(p) is None]
        if missing:
            harness.lacking(f"{', '.join(missing)} not installed; {cls.DESKTOP.installed_by}")
        cls.started = time.monotonic()
        cls.server = started_desktop(cls.DESKTOP)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        print(f"\n{cls.DESKTOP.name}: {time.monotonic() - cls.started:.1f} s", flush=True)

    def focus(self, program):
        """Gives the window the keyboard focus the way a user would: a click on it (the
        eyes, where a click reads nothing), where the desktop has not given it already."""
        if run(["xdotool", "getwindowfocus"], program.server.env(),
               check=False).strip() != program.window:
            program.click(112, 88)
            time.sleep(0.2)

    def test_fixed_window_on_this_desktop(self):
        program = self.launch(f"{DAY} 13:25:10")
        # Where the later checks expect the window, should the placement check fail.
        placed = program.geometry()[:4]
        with self.subTest(check="placement"):
            # labwc frames a window on its own screen only, not with an X window.
            wait_for(lambda: self.DESKTOP.start is start_none or self.DESKTOP.frame_on_screen
                     or program.outer_window() != program.window,
                     "the desktop to frame the window", START_TIMEOUT)
            placed = wait_for(lambda: self.placed(program), "the window to settle",
                              START_TIMEOUT)
            x, y, w, h = outer_rect(program)
            print(f"\n{self.DESKTOP.name}: frame (left, right, top, bottom) "
                  f"{frame_extents(program)}, client at {program.geometry()[:2]}", flush=True)
            corner = program.geometry()[:2] if self.DESKTOP.places_client else (x, y)
            which = "client area's" if self.DESKTOP.places_client else "outer"
            if corner != self.DESKTOP.corner or program.geometry()[2:4] != FIXED:
                self.fail_with_screenshot(
                    f"{which} top-left corner at {corner} (outer corner {(x, y)}, outer size "
                    f"{w}x{h}), client area {program.geometry()[2:4]}; expected the corner "
                    f"at {self.DESKTOP.corner} and a client area of {FIXED}", "-placement")
        with self.subTest(check="the time"):
            self.wait_for_pupils(program, *gaze_at(13, 25), "start-up at 13:25")
        reference = self.view(program)
        for what, act in self.DESKTOP.enlarge:
            with self.subTest(check=what):
                compositor = self.server.input
                if (getattr(act, "frame_pointer", False) and compositor
                        and not compositor.frame_pointer):
                    self.skipTest(f"{self.DESKTOP.name}: no pointer of ours reaches its "
                                  f"frame ({type(compositor).__name__})")
                placed = self.check_enlarging(program, what, act, placed, reference)
        with self.subTest(check="a background click"):
            program.clock.set(f"{DAY} 07:40:10")
            program.click_background()
            self.wait_for_pupils(program, *gaze_at(7, 40), "a click after 07:40")
        with self.subTest(check="a click between the eyes"):
            # The grey between the whites belongs to the eyes: a click there reads nothing.
            program.clock.set(f"{DAY} 10:10:10")
            program.click(CLIENT_WIDTH // 2, CLIENT_HEIGHT // 2)
            self.assert_pupils_stay(program, *gaze_at(7, 40), "a click between the eyes")
        if self.DESKTOP.close:
            with self.subTest(check="closing"):
                self.close(program)

    def placed(self, program):
        """The client's place once it has held still for a moment."""
        first = program.geometry()[:4]
        time.sleep(0.2)
        return first if program.geometry()[:4] == first else None

    def view(self, program):
        """The client area at its present size, as the program's X server holds it (weston
        shows it dimmed while it has no focus)."""
        return program.client_image()

    def check_enlarging(self, program, what, act, placed, reference):
        # What the desktop does to the window's state on the way, for the log: the
        # program's request to leave a state can undo it before a poll sees the size.
        spy = subprocess.Popen(["xprop", "-spy", "-id", program.window, "_NET_WM_STATE"],
                               env=program.server.env(), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, start_new_session=True,
                               preexec_fn=die_with_test)
        try:
            return self.check_enlarging_while_watched(program, what, act, placed, reference)
        finally:
            stop_process(spy)
            with spy.stdout:
                states = {s for line in spy.stdout for s in ENLARGING if s in line}
            if states:
                print(f"\n{self.DESKTOP.name}: {what} set {sorted(states)}", flush=True)

    def check_enlarging_while_watched(self, program, what, act, placed, reference):
        act(self, program)
        sizes = []
        put_back = False
        settled_since = None
        deadline = time.monotonic() + RETURN_TIMEOUT
        while True:
            geometry = program.geometry()[:4]
            size = geometry[2:4]
            now = time.monotonic()
            if size != FIXED:
                settled_since = None
                if size not in sizes:
                    sizes.append(size)
                self.check_filled(program, what, reference)
            elif settled_since is None:
                settled_since = now
            elif now - settled_since >= SETTLE:
                break
            if now > deadline:
                if put_back:
                    # Even the test's own resize did not bring it back: the desktop holds
                    # the window at this size, and every later check would see it so.
                    self.fail_with_screenshot(
                        f"after {what} the window stays {size[0]}x{size[1]}, also after a "
                        f"resize back to {FIXED[0]}x{FIXED[1]}", "-held")
                if any(state in wm_state(program) for state in ENLARGING):
                    self.fail_with_screenshot(
                        f"after {what} the window stays {size[0]}x{size[1]} in state "
                        f"{wm_state(program)}; the program should have asked to leave it",
                        "-stays")
                # Resized by another client without any state to leave: the desktop let
                # it happen and nothing takes it back, so it must only show no black.
                self.check_filled(program, what, reference)
                print(f"\n{self.DESKTOP.name}: {what} leaves the window at {size}; "
                      "sized back by the test", flush=True)
                put_back = True
                run(["xdotool", "windowsize", program.window, *map(str, FIXED)],
                    program.server.env())
                deadline = time.monotonic() + RETURN_TIMEOUT
            time.sleep(0.05)
        if sizes and not put_back:
            print(f"\n{self.DESKTOP.name}: {what} enlarged the window to {sizes} and it came "
                  "back", flush=True)
        if sizes and getattr(act, "strict", False):
            self.fail(f"{what} resized the window to {sizes}")
        undo = getattr(act, "undo", None)
        if undo:
            undo(program)
        # Back where it was, and nothing in it moved.
        if not self.DESKTOP.restores_in_place:
            if program.geometry()[:4] != placed:
                print(f"\n{self.DESKTOP.name}: after {what} the client is at "
                      f"{program.geometry()[:2]}", flush=True)
            placed = program.geometry()[:2] + FIXED
        try:
            wait_for(lambda: program.geometry()[:4] == placed, "the window's place",
                     RETURN_TIMEOUT)
        except AssertionError:
            self.fail_with_screenshot(f"after {what} the client is at {program.geometry()[:4]},"
                                      f" expected {placed}", "-place")
        if self.view(program) != reference:
            self.fail_with_screenshot(f"the window looks different after {what}", "-after")
        return placed

    def check_filled(self, program, what, reference):
        """An enlarged window: the eyes as before at the top left, the background colour
        everywhere else, nothing black, nothing unpainted."""
        try:
            image = self.view(program)
        except subprocess.CalledProcessError:
            return  # resized while the picture was taken; the next poll looks again
        if image.width <= CLIENT_WIDTH and image.height <= CLIENT_HEIGHT:
            return
        face = reference.at(0, 0)
        wrong = [(x, y) for y in range(image.height) for x in range(image.width)
                 if (x >= CLIENT_WIDTH or y >= CLIENT_HEIGHT) and image.at(x, y) != face]
        if wrong or image.crop(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT) != reference:
            sample = wrong[:3] and [(p, hex(image.at(*p))) for p in wrong[:3]]
            self.fail_with_screenshot(
                f"after {what} the window is {image.width}x{image.height}: {len(wrong)} "
                f"pixels outside the client area are not the background {face:#08x} "
                f"(first {sample}); eyes as before: "
                f"{image.crop(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT) == reference}", "-filled")

    def close(self, program):
        for attempt in range(3):
            if self.DESKTOP.close == "button":
                self.click_close_button(program)
            else:
                self.focus(program)
                program.keys(self.DESKTOP.close)
            try:
                code = program.wait_exit(3.0)
                break
            except subprocess.TimeoutExpired:
                # The first key press after start-up can reach a window manager while it
                # rebinds its keys; the second one counts.
                continue
        else:
            self.fail_with_screenshot(f"still running after three tries of "
                                      f"{self.DESKTOP.close}", "-close")
        self.assertEqual(code, 0, f"exit code; stderr: {program.stderr()}")

    def click_close_button(self, program):
        x, y, w, _ = outer_rect(program)
        top = frame_extents(program)[2]
        # The rightmost button, a square about the title bar's height.
        program.server.xdotool("mousemove", x + w - top * 3 // 4, y + top // 2, "click", 1)


for _desktop in selected():
    _name = "Desktop_" + _desktop.name
    globals()[_name] = type(_name, (DesktopCase,), {"DESKTOP": _desktop})
# Only the desktops' own classes run; their common base has no desktop.
del _desktop, _name, DesktopCase


class XwaylandDisplay:
    """What the Wine harness needs of a display, for a compositor's Xwayland."""

    def __init__(self, server):
        self.server = server
        self.name = server.display

    def wait_for(self, condition, what, timeout):
        return wait_for(condition, what, timeout, interval=0.2)

    def visible_windows(self):
        return run(["xdotool", "search", "--onlyvisible", "--name", "."], self.server.env(),
                   check=False).split()


class WindowsBuildOnGnome(unittest.TestCase):
    """The Windows program under Wine on GNOME on Wayland: Wine places the window itself
    (that is Wine's business, not checked here); the client area, the pupils, a
    background click, a click between the eyes and gnome-shell's Alt+F4 are checked as on
    the Linux desktops. Runs where QUORVEL_WINDOWS_BUILD names a Windows build with its
    Wine prefix (scripts/test-desktops.sh sets it)."""

    @classmethod
    def setUpClass(cls):
        build = os.environ.get("QUORVEL_WINDOWS_BUILD")
        gnome = next(d for d in DESKTOPS if d.name == "gnome-shell")
        if not build:
            raise unittest.SkipTest("QUORVEL_WINDOWS_BUILD is not set; "
                                    "scripts/test-desktops.sh sets it")
        harness.need("gnome-shell", "wine")
        sys.path.insert(0, os.path.join(REPO, "tests", "wine"))
        global wine
        import wine_harness as wine
        cls.exe = wine.program("quorvel.exe")  # a failure, not a skip, when it is missing
        cls.server = started_desktop(gnome)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def pupils(self, window):
        data = subprocess.run(["xwd", "-id", window, "-silent"], env=self.server.env(),
                              stdout=subprocess.PIPE, check=True,
                              timeout=COMMAND_TIMEOUT).stdout
        return describe_pupils(parse_xwd(data))

    def wait_for_pupils(self, window, hour, minute, what):
        expected = expected_pupils(*gaze_at(hour, minute))
        try:
            wait_for(lambda: self.pupils(window) == expected, what, wine.STEP_TIMEOUT,
                     interval=0.2)
        except AssertionError:
            self.fail(f"{what}: pupils {self.pupils(window)}, expected {expected}")

    def test_the_windows_program_on_gnome_on_wayland(self):
        server = self.server
        program = wine.WineProgram(XwaylandDisplay(server), self.exe,
                                   fake_time=f"{DAY} 13:25:10", extra_env={
                                       k: v for k, v in server.env().items()
                                       if k in ("XAUTHORITY", "DISPLAY")})
        self.addCleanup(program.close)

        def shown():
            out = run(["xdotool", "search", "--onlyvisible", "--name", "^Quorvel$"],
                      server.env(), check=False).split()
            return next((w for w in out if run(["xdotool", "getwindowname", w], server.env(),
                                                check=False).strip() == "Quorvel"), None)
        window = program.wait_for_window(shown, "the Quorvel window")
        info = run(["xwininfo", "-id", window], server.env())
        client = tuple(int(v) for v in re.findall(r"(?:Width|Height):\s+(\d+)", info))
        origin = [int(v) for v in re.findall(r"Absolute upper-left [XY]:\s+(-?\d+)", info)]
        # Where Wine put it, for the log: Wine's placement, not the program's rule.
        print(f"\nWine on gnome-shell: client area {client} at {origin}, "
              f"{run(['xprop', '-id', window, '_NET_FRAME_EXTENTS'], server.env()).strip()}",
              flush=True)
        self.assertEqual(client, FIXED, "the client area under Wine on gnome-shell")
        self.wait_for_pupils(window, 13, 25, "start-up at 13:25")
        program.set_clock(f"{DAY} 07:40:10")
        server.xdotool("mousemove", origin[0] + 3, origin[1] + 3, "click", 1)
        self.wait_for_pupils(window, 7, 40, "a background click after 07:40")
        program.set_clock(f"{DAY} 10:10:10")
        server.xdotool("mousemove", origin[0] + CLIENT_WIDTH // 2,
                       origin[1] + CLIENT_HEIGHT // 2, "click", 1)
        time.sleep(1.0)
        self.assertEqual(self.pupils(window), expected_pupils(*gaze_at(7, 40)),
                         "a click between the eyes moved the pupils")
        for _ in range(3):
            server.xdotool("key", "alt+F4")
            try:
                code = program.proc.wait(wine.STEP_TIMEOUT)
                break
            except subprocess.TimeoutExpired:
                continue
        else:
            self.fail(f"still running after three presses of Alt+F4: {program.state()}")
        self.assertEqual(code, 0, f"exit code; {program.state()}")


# Like the desktops' own classes, it runs only where gnome-shell is among those picked.
if "gnome-shell" not in [d.name for d in selected()]:
    del WindowsBuildOnGnome


if __name__ == "__main__":
    unittest.main()
