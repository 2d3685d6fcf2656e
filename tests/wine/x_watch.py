"""Watches an X server's top-level windows from its own connection: every window mapped,
with its name and size, and, for windows of one name, every picture of them the server
shows from their first map on.

The pictures come from the DAMAGE extension: each window gets a damage object as soon as
it is created, so no drawing after its map goes unreported. After each report the server
is grabbed, the window read (XGetImage) and its damage cleared before the grab ends, so
a picture is always whole, and the next report is of drawing after it. Without a window
manager, the programs' top-level windows are the root's children.
"""

import ctypes
import os
import select
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "reliability"))
import xlib  # noqa: E402

_x = xlib._lib
_damage = ctypes.CDLL("libXdamage.so.1")

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CREATE_NOTIFY, DESTROY_NOTIFY, MAP_NOTIFY = 16, 17, 19
DAMAGE_REPORT_NON_EMPTY = 3

_x.XSelectInput.argtypes = [ctypes.c_void_p, xlib.Window, ctypes.c_long]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x.XGrabServer.argtypes = [ctypes.c_void_p]
_x.XUngrabServer.argtypes = [ctypes.c_void_p]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XFetchName.argtypes = [ctypes.c_void_p, xlib.Window, ctypes.POINTER(ctypes.c_char_p)]
_damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
_damage.XDamageCreate.restype = ctypes.c_ulong
_damage.XDamageCreate.argtypes = [ctypes.c_void_p, xlib.Window, ctypes.c_int]
_damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


def _window_of(event):
    # CreateNotify, MapNotify and DestroyNotify all hold the window after type, serial,
    # send_event, display and one more window: the sixth word.
    return ctypes.cast(ctypes.byref(event), ctypes.POINTER(ctypes.c_ulong))[5]


def _drawable_of(event):
    # XDamageNotifyEvent: type, serial, send_event, display, then the drawable.
    return ctypes.cast(ctypes.byref(event), ctypes.POINTER(ctypes.c_ulong))[4]


class Recorder(xlib.Connection):
    def __init__(self, display_name, frames_of=None, server_pid=None):
        """Starts watching at once. frames_of: the name of the windows whose pictures to
        record, or None for maps only. server_pid: the X server's process, given the same
        priority as the watcher, so it answers the watcher first."""
        super().__init__(display_name)
        if server_pid is not None:
            try:
                os.setpriority(os.PRIO_PROCESS, server_pid, -20)
            except OSError:
                pass
        self.frames_of = frames_of
        self.maps = []  # (window, name, width, height) for every map, in order
        # (window, xlib.Picture, time.monotonic()) for every picture of a frames_of window
        self.frames = []
        # Windows mapped before their damage object existed, whose first pictures may
        # have gone unseen: a recording with any is no proof.
        self.late = []
        self.error = None
        self._damages = {}  # window -> damage object
        self._names = {}
        self._lock = threading.Lock()
        self._stop = threading.Event()
        if frames_of is not None:
            base, error_base = ctypes.c_int(), ctypes.c_int()
            if not _damage.XDamageQueryExtension(self.display, ctypes.byref(base),
                                                 ctypes.byref(error_base)):
                raise RuntimeError("the X server has no DAMAGE extension")
            self._damage_notify = base.value
        _x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        xlib._lib.XSync(self.display, 0)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def close(self):
        self._stop.set()
        self._thread.join(10)
        super().close()

    def mapped(self, name):
        with self._lock:
            return [m for m in self.maps if m[1] == name]

    def pictures(self):
        with self._lock:
            return list(self.frames)

    def _run(self):
        # A picture lasts as long as the program takes to draw the next, a few
        # milliseconds: on a busy machine the watcher must get the CPU before the program
        # does, so it asks for the highest priority, which root is given.
        try:
            os.setpriority(os.PRIO_PROCESS, threading.get_native_id(), -20)
        except OSError:
            pass
        try:
            event = _Event()
            fd = _x.XConnectionNumber(self.display)
            while not self._stop.is_set():
                while _x.XPending(self.display):
                    _x.XNextEvent(self.display, ctypes.byref(event))
                    self._handle(event)
                select.select([fd], [], [], 0.05)
        except Exception as e:  # reported by whoever reads the findings
            self.error = e

    def _name(self, window):
        name = ctypes.c_char_p()
        if _x.XFetchName(self.display, window, ctypes.byref(name)) and name.value is not None:
            text = name.value.decode("utf-8", "replace")
            self._names[window] = text
            return text
        return self._names.get(window)

    def _handle(self, event):
        kind = event.type
        if kind == CREATE_NOTIFY and self.frames_of is not None:
            window = _window_of(event)
            self._damages[window] = _damage.XDamageCreate(self.display, window,
                                                          DAMAGE_REPORT_NON_EMPTY)
            # The event comes some time after the creation: a window already mapped by
            # the time its damage exists may have shown pictures that nobody saw.
            attributes = xlib._XWindowAttributes()
            if _x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)) and \
                    attributes.map_state != 0:
                with self._lock:
                    self.late.append(window)
        elif kind == MAP_NOTIFY:
            window = _window_of(event)
            attributes = xlib._XWindowAttributes()
            size = (None, None)
            if _x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
                size = (attributes.width, attributes.height)
            with self._lock:
                self.maps.append((window, self._name(window), *size))
                if self.frames_of is not None and window not in self._damages:
                    self.late.append(window)
        elif kind == DESTROY_NOTIFY:
            self._damages.pop(_window_of(event), None)
        elif self.frames_of is not None and kind == self._damage_notify:
            self._read(_drawable_of(event))

    def _read(self, window):
        damage = self._damages.get(window)
        if damage is None or self._name(window) != self.frames_of:
            if damage is not None:
                _damage.XDamageSubtract(self.display, damage, 0, 0)
            return
        attributes = xlib._XWindowAttributes()
        _x.XGrabServer(self.display)
        try:
            picture = None
            if _x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)) and \
                    attributes.map_state == xlib.IS_VIEWABLE:
                picture = self.capture(window, attributes.width, attributes.height)
            _damage.XDamageSubtract(self.display, damage, 0, 0)
        finally:
            _x.XUngrabServer(self.display)
            _x.XFlush(self.display)
        if picture is not None:
            with self._lock:
                self.frames.append((window, picture, time.monotonic()))
