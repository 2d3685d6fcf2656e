"""The one ctypes binding to Xlib of the tests.

The end-to-end harness looks at the screen through xwd and xwininfo, a process each; a
soak at a high speed factor needs a picture every few milliseconds, so here one Xlib
connection reads window contents (XGetImage), lists the top-level windows and their
owners' process ids (XQueryTree, _NET_WM_PID) and moves the pointer's crossings
in-process. Watching what a window shows over time is the recorder's work (recorder.py).
WindowManagerConnection plays a window manager for a test that needs one of its own
rules (tests/e2e/insisting_wm.py): it hears the clients' map and configure requests
and their messages to the root, and answers them as it likes.

The clipboard tests also ask for a selection as any requestor would, MULTIPLE included,
and send the forged requests a hostile client would (Requestor).
"""

import ctypes
import ctypes.util
import select
import time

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

_lib.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
_lib.XPending.argtypes = [ctypes.c_void_p]
_lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_lib.XMapWindow.argtypes = [ctypes.c_void_p, Window]
_lib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint]
_lib.XMoveWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int]
_lib.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
_lib.XFlush.argtypes = [ctypes.c_void_p]


class _XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p), ("window", Window)]


class _XMapRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p), ("parent", Window),
                ("window", Window)]


class _XConfigureRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p), ("parent", Window),
                ("window", Window), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", Window), ("detail", ctypes.c_int),
                ("value_mask", ctypes.c_ulong)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p), ("window", Window),
                ("message_type", Atom), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("any", _XAnyEvent), ("map_request", _XMapRequestEvent),
                ("configure_request", _XConfigureRequestEvent),
                ("client_message", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


MAP_REQUEST = 20
CONFIGURE_REQUEST = 23
CLIENT_MESSAGE = 33
CW_X = 1 << 0
CW_Y = 1 << 1
CW_WIDTH = 1 << 2
CW_HEIGHT = 1 << 3
class _SelectionEvent(ctypes.Structure):
    """XSelectionRequestEvent, and XSelectionEvent as the same fields less `owner`."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("owner", Window), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", ctypes.c_ulong)]


class _Notify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("requestor", Window), ("selection", Atom), ("target", Atom),
                ("property", Atom), ("time", ctypes.c_ulong)]


class _PropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", Window), ("atom", Atom), ("time", ctypes.c_ulong),
                ("state", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("notify", _Notify), ("property", _PropertyEvent),
                ("pad", ctypes.c_long * 24)]


SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
PROPERTY_NOTIFY = 28
PROPERTY_NEW_VALUE = 0
PROPERTY_CHANGE_MASK = 1 << 22
PROP_MODE_REPLACE = 0

_lib.XGetAtomName.restype = ctypes.c_void_p
_lib.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
_lib.XConvertSelection.argtypes = [ctypes.c_void_p, Atom, Atom, Atom, Window, ctypes.c_ulong]
_lib.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
_lib.XDeleteProperty.argtypes = [ctypes.c_void_p, Window, Atom]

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


class WindowManagerConnection(Connection):
    """A connection that manages the screen's top-level windows, as a window manager does:
    it takes the root's substructure redirection, so the clients' map and configure
    requests and their messages to the root come to it instead of taking effect. For
    tests that play a window manager of their own; it frames nothing."""

    def __init__(self, display_name):
        super().__init__(display_name)
        substructure_redirect, substructure_notify = 1 << 20, 1 << 19
        del _errors[:]
        _lib.XSelectInput(self.display, self.root, substructure_redirect | substructure_notify)
        _lib.XSync(self.display, 0)
        if _errors:
            raise RuntimeError("another window manager holds the screen")

    def atom(self, name):
        return _lib.XInternAtom(self.display, name.encode(), 0)

    def next_event(self, timeout):
        """The next event as (type, fields), or None once `timeout` seconds pass first.
        MapRequest gives its window; ConfigureRequest its window, x, y, width, height and
        value mask; ClientMessage its window, message type and five data longs."""
        if not _lib.XPending(self.display):
            if not select.select([_lib.XConnectionNumber(self.display)], [], [], timeout)[0]:
                return None
            if not _lib.XPending(self.display):
                return None
        event = _XEvent()
        _lib.XNextEvent(self.display, ctypes.byref(event))
        kind = event.any.type
        if kind == MAP_REQUEST:
            return kind, {"window": event.map_request.window}
        if kind == CONFIGURE_REQUEST:
            e = event.configure_request
            return kind, {"window": e.window, "x": e.x, "y": e.y, "width": e.width,
                          "height": e.height, "value_mask": e.value_mask}
        if kind == CLIENT_MESSAGE:
            e = event.client_message
            return kind, {"window": e.window, "message_type": e.message_type,
                          "data": [e.data[i] & 0xFFFFFFFFFFFFFFFF for i in range(5)]}
        return kind, {"window": event.any.window}

    def map(self, window):
        _lib.XMapWindow(self.display, window)
        _lib.XFlush(self.display)

    def move_resize(self, window, x, y, width, height):
        _lib.XMoveResizeWindow(self.display, window, x, y, width, height)
        _lib.XFlush(self.display)

    def move(self, window, x, y):
        _lib.XMoveWindow(self.display, window, x, y)
        _lib.XFlush(self.display)

    def set_atoms(self, window, name, atoms):
        """Writes the property `name` of `window` as a list of atoms (type ATOM)."""
        xa_atom, prop_mode_replace = 4, 0
        values = (ctypes.c_ulong * max(len(atoms), 1))(*atoms)
        _lib.XChangeProperty(self.display, window, self.atom(name), xa_atom, 32,
                             prop_mode_replace, values, len(atoms))
        _lib.XFlush(self.display)

    def atoms_of(self, window, name):
        values, fmt = self._property(window, self.atom(name))
        return values if fmt == 32 else []

    def geometry(self, window):
        """(x, y, width, height) of a window in its parent."""
        attributes = _XWindowAttributes()
        if not _lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes.x, attributes.y, attributes.width, attributes.height

    def screen_size(self):
        return self.geometry(self.root)[2:]
class Requestor(Connection):
    """A client that asks for selections from a window of its own, or forges requests."""

    def __init__(self, display_name):
        super().__init__(display_name)
        self.window = self.make_window()
        # A long answer comes in chunks, each announced by a change of our property.
        _lib.XSelectInput(self.display, self.window, PROPERTY_CHANGE_MASK)
        self._events = []

    def atom(self, name):
        return _lib.XInternAtom(self.display, name.encode(), 0) if name else 0

    def atom_name(self, atom):
        if not atom:
            return None
        text = _lib.XGetAtomName(self.display, atom)
        try:
            return ctypes.string_at(text).decode()
        finally:
            _lib.XFree(text)

    def read(self, property, window=None):
        """The value of a property of ours: bytes, or a list of numbers for 32-bit data;
        None where there is none."""
        return self._property(window or self.window, self.atom(property))[0]

    def convert(self, selection, target, property="QUORVEL_TEST_VALUE", at=0, pairs=None,
                timeout=5.0):
        """Asks for `selection` as `target` at server time `at`, into `property` of our
        window, and returns the property the owner's answer names (None for a refusal)
        once it comes. For MULTIPLE, `pairs` [(target, property)] are written first."""
        if pairs is not None:
            values = (ctypes.c_ulong * (2 * len(pairs)))(
                *[self.atom(name) for pair in pairs for name in pair])
            _lib.XChangeProperty(self.display, self.window, self.atom(property),
                                 self.atom("ATOM_PAIR"), 32, PROP_MODE_REPLACE, values,
                                 2 * len(pairs))
        _lib.XConvertSelection(self.display, self.atom(selection), self.atom(target),
                               self.atom(property), self.window, at)
        _lib.XFlush(self.display)
        event = self._next(lambda e: e.type == SELECTION_NOTIFY and
                           e.notify.requestor == self.window, timeout,
                           f"no answer for {selection} as {target}")
        return self.atom_name(event.notify.property)

    def _next(self, wanted, timeout, what):
        deadline = time.monotonic() + timeout
        event = _Event()
        while time.monotonic() < deadline:
            while _lib.XPending(self.display):
                _lib.XNextEvent(self.display, ctypes.byref(event))
                if wanted(event):
                    return event
            time.sleep(0.01)
        raise TimeoutError(what)

    def take_in_chunks(self, property, timeout=5.0):
        """The whole of a long answer (INCR) into `property`: its announced size and the
        bytes of its chunks, taken one by one, up to the empty one that ends them."""
        size = self.read(property)
        atom = self.atom(property)
        data = b""
        while True:
            _lib.XDeleteProperty(self.display, self.window, atom)
            _lib.XFlush(self.display)
            self._next(lambda e: e.type == PROPERTY_NOTIFY and e.property.atom == atom and
                       e.property.state == PROPERTY_NEW_VALUE, timeout,
                       f"no chunk after {len(data)} bytes")
            chunk = self._read_bytes(atom)
            if not chunk:
                _lib.XDeleteProperty(self.display, self.window, atom)
                return size, data
            data += chunk

    def _read_bytes(self, atom):
        actual = Atom()
        fmt = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        _lib.XGetWindowProperty(self.display, self.window, atom, 0, 1 << 24, 0,
                                ANY_PROPERTY_TYPE, ctypes.byref(actual), ctypes.byref(fmt),
                                ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        if not data:
            return b""
        try:
            return ctypes.string_at(data, count.value)
        finally:
            _lib.XFree(data)

    def pairs(self, property):
        """A MULTIPLE property of ours as [(target, property or None)]."""
        values = self.read(property) or []
        names = [self.atom_name(value) for value in values]
        return list(zip(names[0::2], names[1::2]))

    def forge_request(self, owner, requestor, selection, target, property, at=0):
        """Sends the selection's owner a SelectionRequest as the server would, naming any
        requestor at all, as a hostile client can."""
        event = _SelectionEvent(type=SELECTION_REQUEST, send_event=1, display=self.display,
                                owner=owner, requestor=requestor,
                                selection=self.atom(selection), target=self.atom(target),
                                property=self.atom(property), time=at)
        padded = _Event()
        ctypes.memmove(ctypes.byref(padded), ctypes.byref(event), ctypes.sizeof(event))
        _lib.XSendEvent(self.display, owner, 0, 0, ctypes.byref(padded))

    def make_window(self):
        input_only = 2
        return _lib.XCreateWindow(self.display, self.root, 0, 0, 1, 1, 0, 0, input_only, None,
                                  0, ctypes.byref(_XSetWindowAttributes()))

    def delete_property(self, property):
        _lib.XDeleteProperty(self.display, self.window, self.atom(property))

    def destroy_window(self, window):
        _lib.XDestroyWindow(self.display, window)

    def sync(self):
        _lib.XSync(self.display, 0)
