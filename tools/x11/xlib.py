"""The one ctypes binding to Xlib of the tests.

The end-to-end harness looks at the screen through xwd and xwininfo, a process each; a
soak at a high speed factor needs a picture every few milliseconds, so here one Xlib
connection reads window contents (XGetImage), lists the top-level windows and their
owners' process ids (XQueryTree, _NET_WM_PID) and moves the pointer's crossings
in-process. Watching what a window shows over time is the recorder's work (recorder.py).
"""

import ctypes
import ctypes.util

_lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0


class _Funcs(ctypes.Structure):
    _fields_ = [(name, ctypes.c_void_p) for name in
                ("create_image", "destroy_image", "get_pixel", "put_pixel", "sub_image",
                 "add_pixel")]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("f", _Funcs)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", Window),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class _XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_XErrorEvent))

_lib.XOpenDisplay.restype = ctypes.c_void_p
_lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_lib.XDefaultRootWindow.restype = Window
_lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_lib.XGetImage.restype = ctypes.POINTER(_XImage)
_lib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_lib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                            ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                            ctypes.POINTER(ctypes.c_uint)]
_lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window,
                                      ctypes.POINTER(_XWindowAttributes)]
_lib.XInternAtom.restype = Atom
_lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_lib.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
_lib.XFree.argtypes = [ctypes.c_void_p]
_lib.XGetSelectionOwner.restype = Window
_lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
_lib.XQueryPointer.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                               ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int),
                               ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                               ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint)]
_lib.XCreateWindow.restype = Window
_lib.XCreateWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                               ctypes.POINTER(_XSetWindowAttributes)]
_lib.XMapRaised.argtypes = [ctypes.c_void_p, Window]
_lib.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
_lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_lib.XSetErrorHandler.restype = ctypes.c_void_p
_lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]

_errors = []


def _on_error(_display, event):
    # A window can go away between listing it and reading it; Xlib's own handler would
    # end the test process, so the error is noted and the call reports nothing.
    _errors.append(event.contents.error_code)
    return 0


_handler = _ERROR_HANDLER(_on_error)
_lib.XSetErrorHandler(_handler)


class Picture:
    """Client pixels as 0xRRGGBB, read from an XImage in 32 bits per pixel."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data  # BGRX, row by row, 4 bytes a pixel

    def at(self, x, y):
        i = (y * self.width + x) * 4
        return self.data[i] | (self.data[i + 1] << 8) | (self.data[i + 2] << 16)

    def region(self, left, top, width, height):
        """The bytes of a box, for comparing two pictures' boxes exactly."""
        stride = self.width * 4
        return b"".join(self.data[y * stride + left * 4:y * stride + (left + width) * 4]
                        for y in range(top, top + height))


class Connection:
    def __init__(self, display_name):
        self.display = _lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open the X display {display_name}")
        self.root = _lib.XDefaultRootWindow(self.display)
        self._pid_atom = _lib.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self._name_atom = _lib.XInternAtom(self.display, b"WM_NAME", 0)

    def close(self):
        if self.display:
            _lib.XCloseDisplay(self.display)
            self.display = None

    def capture(self, window, width, height, x=0, y=0):
        """The window's pixels in the box, or None if the window cannot be read."""
        del _errors[:]
        image = _lib.XGetImage(self.display, window, x, y, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.bytes_per_line != width * 4:
                raise RuntimeError(f"unexpected image layout: {im.bits_per_pixel} bits, "
                                   f"{im.bytes_per_line} bytes a line")
            data = ctypes.string_at(im.data, width * height * 4)
        finally:
            destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))(
                image.contents.f.destroy_image)
            destroy(image)
        return Picture(width, height, data)

    def _property(self, window, atom):
        actual = Atom()
        fmt = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        status = _lib.XGetWindowProperty(self.display, window, atom, 0, 1024, 0,
                                         ANY_PROPERTY_TYPE, ctypes.byref(actual),
                                         ctypes.byref(fmt), ctypes.byref(count),
                                         ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data:
            return None, None
        try:
            if fmt.value == 32:
                values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
                return [values[i] for i in range(count.value)], 32
            return ctypes.string_at(data, count.value), fmt.value
        finally:
            _lib.XFree(data)

    def top_level_windows(self):
        """[(window, pid or None, name, viewable)] for the root's children. Without a
        window manager these are the programs' own top-level windows."""
        root = Window()
        parent = Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _lib.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        try:
            ids = [children[i] for i in range(count.value)]
        finally:
            if children:
                _lib.XFree(children)
        found = []
        for wid in ids:
            attributes = _XWindowAttributes()
            if not _lib.XGetWindowAttributes(self.display, wid, ctypes.byref(attributes)):
                continue
            pid, _ = self._property(wid, self._pid_atom)
            name, _ = self._property(wid, self._name_atom)
            found.append((wid, pid[0] if pid else None,
                          name.decode("utf-8", "replace") if isinstance(name, bytes) else None,
                          attributes.map_state == IS_VIEWABLE))
        return found

    def selection_owner(self, name):
        """The window that owns the selection `name` (CLIPBOARD, PRIMARY), or 0."""
        return _lib.XGetSelectionOwner(self.display,
                                       _lib.XInternAtom(self.display, name.encode(), 0))

    def windows_of(self, pid):
        """The viewable top-level windows that name `pid` as their owner."""
        return [(wid, name) for wid, owner, name, viewable in self.top_level_windows()
                if owner == pid and viewable]

    def pointer(self):
        """Where the pointer is, in root-window pixels."""
        windows = [Window(), Window()]
        places = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        _lib.XQueryPointer(self.display, self.root, *map(ctypes.byref, windows + places),
                           ctypes.byref(mask))
        return places[0].value, places[1].value

    def cover(self, x, y, width, height, pixel):
        """Maps a window of one colour above everything at the box, past the window
        manager, and returns it once the server has drawn it."""
        input_output, cw_back_pixel, cw_override_redirect = 1, 1 << 1, 1 << 9
        attributes = _XSetWindowAttributes(background_pixel=pixel, override_redirect=1)
        window = _lib.XCreateWindow(self.display, self.root, x, y, width, height, 0, 0,
                                    input_output, None, cw_back_pixel | cw_override_redirect,
                                    ctypes.byref(attributes))
        _lib.XMapRaised(self.display, window)
        _lib.XSync(self.display, 0)
        return window

    def destroy(self, window):
        _lib.XDestroyWindow(self.display, window)
        _lib.XSync(self.display, 0)

    def flash_input_window(self, x, y, width, height):
        """Maps an input-only window above everything at the box for a moment and
        destroys it: the window below sees the pointer leave and enter again, as the
        server sends the crossing events at the map and at the destruction."""
        input_only, cw_override_redirect = 2, 1 << 9
        attributes = _XSetWindowAttributes(override_redirect=1)
        window = _lib.XCreateWindow(self.display, self.root, x, y, width, height, 0, 0,
                                    input_only, None, cw_override_redirect,
                                    ctypes.byref(attributes))
        _lib.XMapRaised(self.display, window)
        _lib.XSync(self.display, 0)
        _lib.XDestroyWindow(self.display, window)
        _lib.XSync(self.display, 0)
