"""A window manager that insists on its own rule for the window, whatever the window asks:

- `maximised` and `fullscreen` put the window in that state, at the screen's size; asked
  to take the state off, it does, and puts it back a moment later;
- `alternate` gives the window a size of its own choosing and answers each request for
  another size with the other of two sizes it alternates;
- `reapply` gives the window a size of its own choosing, grants each request for another
  size, and puts its own size back a moment later.

It frames nothing and manages every window that maps. Each request it hears from the
window is one line on standard output, "leave ATOM..." or "size WxH"; "ready" comes
first, once it holds the screen. Run by the tests as a program of its own (python3
insisting_wm.py MODE DISPLAY), so it answers whatever the test process is doing, and
runs until it is ended.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "x11"))
import xlib  # noqa: E402

# What the manager's rule puts the window at, for the modes that choose a size, and how
# long it waits before it puts its rule back.
OWN_SIZES = [(600, 300), (500, 250)]
AGAIN_SECONDS = 0.1
STATES = {"maximised": ["_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"],
          "fullscreen": ["_NET_WM_STATE_FULLSCREEN"]}
REMOVE = 0


def say(line):
    print(line, flush=True)


def main(mode, display):
    wm = xlib.WindowManagerConnection(display)
    width, height = wm.screen_size()
    net_wm_state = wm.atom("_NET_WM_STATE")
    states = [wm.atom(name) for name in STATES.get(mode, [])]
    names = {wm.atom(name): name for name in sum(STATES.values(), [])}
    managed = {}  # window: (x, y, width, height) as it mapped
    again = {}  # window: when the rule goes back on
    given = 0  # which of OWN_SIZES the window has now
    say("ready")

    def apply_rule(window):
        x, y = managed[window][:2]
        if states:
            wm.set_atoms(window, "_NET_WM_STATE", states)
            wm.move_resize(window, 0, 0, width, height)
        else:
            wm.move_resize(window, x, y, *OWN_SIZES[given])

    while True:
        due = min(again.values(), default=None)
        event = wm.next_event(None if due is None else max(0.0, due - time.monotonic()))
        for window, when in list(again.items()):
            if when <= time.monotonic():
                del again[window]
                apply_rule(window)
        if event is None:
            continue
        kind, e = event
        window = e["window"]
        if kind == xlib.MAP_REQUEST:
            managed[window] = wm.geometry(window)
            wm.map(window)
            apply_rule(window)
        elif kind == xlib.CONFIGURE_REQUEST:
            sized = e["value_mask"] & (xlib.CW_WIDTH | xlib.CW_HEIGHT)
            if window not in managed or not sized:
                # Moves, and whatever a window asks before it maps, are granted.
                x, y, w, h = wm.geometry(window)
                mask = e["value_mask"]
                wm.move_resize(window, e["x"] if mask & xlib.CW_X else x,
                               e["y"] if mask & xlib.CW_Y else y,
                               e["width"] if mask & xlib.CW_WIDTH else w,
                               e["height"] if mask & xlib.CW_HEIGHT else h)
                continue
            say(f"size {e['width']}x{e['height']}")
            x, y = managed[window][:2]
            if mode == "alternate":
                given = 1 - given
                wm.move_resize(window, x, y, *OWN_SIZES[given])
            else:
                wm.move_resize(window, x, y, e["width"], e["height"])
                if mode == "reapply":
                    again[window] = time.monotonic() + AGAIN_SECONDS
        elif kind == xlib.CLIENT_MESSAGE and e["message_type"] == net_wm_state:
            if window not in managed or e["data"][0] != REMOVE:
                continue
            leave = [a for a in e["data"][1:3] if a]
            say("leave " + " ".join(names.get(a, str(a)) for a in leave))
            kept = [a for a in wm.atoms_of(window, "_NET_WM_STATE") if a not in leave]
            wm.set_atoms(window, "_NET_WM_STATE", kept)
            if not any(a in kept for a in states):
                wm.move_resize(window, *managed[window])
            again[window] = time.monotonic() + AGAIN_SECONDS


if __name__ == "__main__":
    main(*sys.argv[1:3])
