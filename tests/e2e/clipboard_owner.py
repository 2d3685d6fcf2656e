"""A CLIPBOARD owner that behaves as the tests need and xclip cannot: `silent` never
answers, as a hung program would; `string TEXT` gives TEXT as STRING (Latin-1) and
refuses every other target, UTF8_STRING too, as programs older than UTF-8 do; `slow
TEXT` gives TEXT as UTF8_STRING half a second after it is asked, as a busy program does.
It says "owner" on standard output once it holds the selection, and runs until it is
ended.

Run by the tests as a program of its own (python3 clipboard_owner.py MODE), so that it
answers, or fails to, whatever the test process is doing. Plain ctypes on Xlib, as
tools/x11/xlib.py is; the few calls here are not worth a dependency on that binding."""

import ctypes
import sys
import time

SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
PROP_MODE_REPLACE = 0

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = ([ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 +
                                  [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2)
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                 ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]


class Request(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Notify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", Request), ("pad", ctypes.c_long * 24)]


def main():
    mode = sys.argv[1]
    target_name = {"string": b"STRING", "slow": b"UTF8_STRING"}.get(mode, b"")
    data = sys.argv[2].encode("latin-1" if mode == "string" else "utf-8") if target_name else b""
    display = x.XOpenDisplay(None)
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    clipboard = x.XInternAtom(display, b"CLIPBOARD", 0)
    target = x.XInternAtom(display, target_name, 0) if target_name else 0
    x.XSetSelectionOwner(display, clipboard, window, 0)
    if x.XGetSelectionOwner(display, clipboard) != window:
        sys.exit("could not take the clipboard")
    print("owner", flush=True)
    if mode == "silent":
        time.sleep(120)
        return
    event = Event()
    while True:
        x.XNextEvent(display, ctypes.byref(event))
        if event.type != SELECTION_REQUEST:
            continue
        request = event.request
        reply = Notify(type=SELECTION_NOTIFY, display=display, requestor=request.requestor,
                       selection=request.selection, target=request.target, property=0,
                       time=request.time)
        if mode == "slow":
            time.sleep(0.5)
        if request.target == target:
            x.XChangeProperty(display, request.requestor, request.property, target, 8,
                              PROP_MODE_REPLACE, data, len(data))
            reply.property = request.property
        x.XSendEvent(display, request.requestor, 0, 0, ctypes.byref(reply))
        x.XFlush(display)


if __name__ == "__main__":
    main()
