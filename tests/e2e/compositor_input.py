"""A user's mouse and keyboard on a Wayland compositor, through the compositor itself.

xdotool's XTEST events stay inside Xwayland: X clients see them, the compositor (its
keys, its title bars) does not. So the desktop tests talk to the compositor the way
remote-desktop and automation tools do: mutter through its RemoteDesktop D-Bus API, KWin
through its fake-input Wayland protocol. Both speak Linux evdev codes. Each is written on
the standard library alone: a D-Bus client and a Wayland client small enough for the few
messages sent here.
"""

import os
import socket
import struct
import time

# Linux input event codes (linux/input-event-codes.h) for the keys the tests press.
KEYS = {
    "escape": 1, "return": 28, "space": 57, "shift": 42, "ctrl": 29, "alt": 56,
    "super": 125, "up": 103, "down": 108, "left": 105, "right": 106, "prior": 104,
    "next": 109, "a": 30, "f4": 62, "f7": 65, "f8": 66, "f10": 68, "f11": 87,
}
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT


def key_codes(combination):
    """evdev codes of an xdotool key combination such as 'alt+F4', modifiers first."""
    try:
        return [KEYS[name.lower()] for name in combination.split("+")]
    except KeyError as e:
        raise ValueError(f"no evdev code known for key {e} of {combination!r}") from None


class Input:
    """Pointer and keyboard of a compositor; the subclasses send the events. Takes the
    few xdotool commands the tests use, so every check runs unchanged on a compositor."""

    def __init__(self):
        self.pointer = (0, 0)

    def xdotool(self, *args):
        args = [str(a) for a in args]
        i = 0
        while i < len(args):
            command = args[i]
            i += 1
            options = {}
            while i < len(args) and args[i].startswith("--"):
                options[args[i][2:]] = args[i + 1]
                i += 2
            if command == "mousemove":
                self.move_to(int(args[i]), int(args[i + 1]))
                i += 2
            elif command in ("click", "mousedown", "mouseup"):
                button = BUTTONS[int(args[i])]
                i += 1
                if command == "click":
                    for n in range(int(options.get("repeat", 1))):
                        if n:
                            time.sleep(int(options.get("delay", 100)) / 1000)
                        self.button(button, True)
                        self.button(button, False)
                else:
                    self.button(button, command == "mousedown")
            elif command == "key":
                delay = int(options.get("delay", 12)) / 1000
                while i < len(args):
                    codes = key_codes(args[i])
                    i += 1
                    for code in codes:
                        self.key(code, True)
                    for code in reversed(codes):
                        self.key(code, False)
                    time.sleep(delay)
            else:
                raise ValueError(f"xdotool command {command!r} has no compositor input here")
            # The compositor takes each event in its own loop; a short pause keeps their
            # order the one a hand would give.
            time.sleep(0.02)
        return ""


class MutterInput(Input):
    """gnome-shell's keyboard through mutter's RemoteDesktop API, on one D-Bus connection
    (a session ends with the connection that made it). Its pointer events never reach
    the headless seat (that seat has no pointer, wl_seat capabilities 0, and neither
    Xwayland nor the title bars see the virtual pointer move), so the pointer is XTEST on
    Xwayland: it reaches the program's window, not the frame. `frame_pointer` says so."""

    frame_pointer = False
    DESTINATION = "org.gnome.Mutter.RemoteDesktop"

    def __init__(self, bus_address, xtest):
        super().__init__()
        self.xtest = xtest  # runs xdotool on Xwayland
        self.bus = DBus(bus_address)
        try:
            self.session = self.bus.call(self.DESTINATION, "/org/gnome/Mutter/RemoteDesktop",
                                         self.DESTINATION, "CreateSession")
            self.session_call("Start")
        except BaseException:
            self.bus.close()
            raise

    def session_call(self, member, signature="", *args):
        return self.bus.call(self.DESTINATION, self.session, self.DESTINATION + ".Session",
                             member, signature, *args)

    def key(self, code, pressed):
        self.session_call("NotifyKeyboardKeycode", "ub", code, pressed)

    def move_to(self, x, y):
        self.xtest("mousemove", x, y)

    def button(self, code, pressed):
        number = {v: k for k, v in BUTTONS.items()}[code]
        self.xtest("mousedown" if pressed else "mouseup", number)

    def close(self):
        try:
            self.session_call("Stop")
        except (OSError, RuntimeError):
            pass  # the compositor may have ended first
        self.bus.close()


class KWinInput(Input):
    """KWin's fake-input protocol: pointer, buttons and keys as the compositor's own,
    so they reach its title bars and shortcuts as well as the windows. KWin asks no
    one's leave for it with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1."""

    frame_pointer = True
    INTERFACE = "org_kde_kwin_fake_input"

    def __init__(self, socket_path):
        super().__init__()
        self.wayland = Wayland(socket_path)
        offered = self.wayland.globals.get(self.INTERFACE, (0, 0))[1]
        if offered < 4:
            self.wayland.close()
            raise RuntimeError(f"KWin offers {self.INTERFACE} version {offered}; the keys "
                               "need version 4")
        self.fake = self.wayland.bind(self.INTERFACE, 4)
        self.wayland.request(self.fake, 0, ("s", "Quorvel's desktop tests"),
                             ("s", "a user's mouse and keyboard"))
        self.wayland.roundtrip()

    def send(self, opcode, *args):
        self.wayland.request(self.fake, opcode, *args)
        self.wayland.roundtrip()

    def key(self, code, pressed):
        self.send(10, ("u", code), ("u", int(pressed)))

    def move_to(self, x, y):
        self.send(9, ("f", float(x)), ("f", float(y)))

    def button(self, code, pressed):
        self.send(2, ("u", code), ("u", int(pressed)))

    def close(self):
        self.wayland.close()


class DBus:
    """One connection to a D-Bus bus: method calls with simple arguments, in order."""

    def __init__(self, address, timeout=10.0):
        path = dict(p.split("=", 1) for p in address.split(":", 1)[1].split(","))["path"]
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.sock.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() +
                          b"\r\n")
        reply = self._line()
        if not reply.startswith(b"OK"):
            raise RuntimeError(f"the bus refused us: {reply!r}")
        self.sock.sendall(b"BEGIN\r\n")
        self.serial = 0
        self.buffer = b""
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "Hello")

    def _line(self):
        data = b""
        while not data.endswith(b"\r\n"):
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("the bus closed the connection")
            data += chunk
        return data

    def close(self):
        self.sock.close()

    @staticmethod
    def _pad(data, alignment):
        return data + b"\0" * (-len(data) % alignment)

    @classmethod
    def _marshal(cls, data, signature, value):
        """Appends one value: a basic type, or a{sv} of basic types."""
        if signature in "ub":
            return cls._pad(data, 4) + struct.pack("<I", int(value))
        if signature == "i":
            return cls._pad(data, 4) + struct.pack("<i", value)
        if signature == "d":
            return cls._pad(data, 8) + struct.pack("<d", value)
        if signature in "so":
            raw = value.encode()
            return cls._pad(data, 4) + struct.pack("<I", len(raw)) + raw + b"\0"
        if signature == "g":
            raw = value.encode()
            return data + bytes([len(raw)]) + raw + b"\0"
        if signature == "v":
            kind, item = value
            return cls._marshal(cls._marshal(data, "g", kind), kind, item)
        if signature == "a{sv}":
            data = cls._pad(data, 4)
            at = len(data)
            data = cls._pad(data + b"\0\0\0\0", 8)
            start = len(data)
            for key, item in value.items():
                data = cls._marshal(cls._marshal(cls._pad(data, 8), "s", key), "v", item)
            return data[:at] + struct.pack("<I", len(data) - start) + data[at + 4:]
        raise ValueError("cannot marshal " + signature)

    def call(self, destination, path, interface, member, signature="", *args):
        """Calls a method and waits for its answer; returns the answer's first value when
        that is a string or an object path."""
        self.serial += 1
        body = b""
        for kind, value in zip(split_signature(signature), args):
            body = self._marshal(body, kind, value)
        fields = b""
        for code, kind, value in ((1, "o", path), (2, "s", interface), (3, "s", member),
                                  (6, "s", destination), (8, "g", signature)):
            if value:
                fields = self._pad(fields, 8) + bytes([code])
                fields = self._marshal(self._marshal(fields, "g", kind), kind, value)
        head = struct.pack("<cBBBIII", b"l", 1, 0, 1, len(body), self.serial, len(fields))
        self.sock.sendall(self._pad(head + fields, 8) + body)
        return self._answer(self.serial)

    def _read(self, size):
        while len(self.buffer) < size:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the bus closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:size], self.buffer[size:]
        return data

    def _answer(self, serial):
        while True:
            head = self._read(16)
            kind = head[1]
            body_length, _, fields_length = struct.unpack("<III", head[4:16])
            fields = self._read(fields_length + (-fields_length % 8))
            body = self._read(body_length)
            found = {}
            pos = 0
            while pos < fields_length:
                pos += -pos % 8
                code, sig_length = fields[pos], fields[pos + 1]
                sig = fields[pos + 2:pos + 2 + sig_length].decode()
                pos += 3 + sig_length
                if sig == "g":
                    found[code] = fields[pos + 1:pos + 1 + fields[pos]].decode()
                    pos += fields[pos] + 2
                    continue
                pos += -pos % 4
                (number,) = struct.unpack("<I", fields[pos:pos + 4])
                pos += 4
                if sig in "so":
                    found[code] = fields[pos:pos + number].decode()
                    pos += number + 1
                else:
                    found[code] = number
            if kind not in (2, 3) or found.get(5) != serial:
                continue  # a signal, or an answer to a call no one waits for
            text = None
            signature = found.get(8, "")
            if signature == "v" and body[1:2] in (b"s", b"o", b"b"):
                # A variant: its one-letter signature, padded to the value.
                signature, body = body[1:2].decode(), body[4:]
            if signature == "b" and kind == 2:
                return struct.unpack("<I", body[:4])[0] == 1
            if signature[:1] in ("s", "o") and len(body) >= 4:
                (length,) = struct.unpack("<I", body[:4])
                text = body[4:4 + length].decode(errors="replace")
            if kind == 3:
                raise RuntimeError(f"D-Bus error {found.get(4)}: {text}")
            return text


def split_signature(signature):
    """'sa{sv}d' -> ['s', 'a{sv}', 'd']; only the types _marshal knows."""
    parts = []
    while signature:
        size = 5 if signature.startswith("a{sv}") else 1
        parts.append(signature[:size])
        signature = signature[size:]
    return parts


class Wayland:
    """One connection to a Wayland compositor: globals bound by name, requests with
    integer, fixed-point and string arguments."""

    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.events = {}  # object id -> [(opcode, payload)]
        self.registry = self.new_id()
        self.request(1, 1, ("n", self.registry))  # wl_display.get_registry
        self.globals = {}
        self.roundtrip()
        for opcode, payload in self.events.pop(self.registry, []):
            if opcode == 0:  # global: name, interface, version
                name, interface, version = self.unpack(payload, "usu")
                self.globals[interface] = (name, version)

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    @staticmethod
    def pack(args):
        data = b""
        for kind, value in args:
            if kind in "un":
                data += struct.pack("<I", value)
            elif kind == "f":
                data += struct.pack("<i", round(value * 256))
            elif kind == "s":
                raw = value.encode() + b"\0"
                data += struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)
        return data

    @staticmethod
    def unpack(payload, kinds):
        values, pos = [], 0
        for kind in kinds:
            (number,) = struct.unpack("<I", payload[pos:pos + 4])
            pos += 4
            if kind == "s":
                values.append(payload[pos:pos + number - 1].decode(errors="replace"))
                pos += number + (-number % 4)
            else:
                values.append(number)
        return values

    def request(self, obj, opcode, *args):
        body = self.pack(args)
        self.sock.sendall(struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body)

    def request_with_fd(self, obj, opcode, fd, *args):
        """A request whose one file descriptor argument goes beside the message."""
        body = self.pack(args)
        self.sock.sendmsg([struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body],
                          [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("i", fd))])

    def bind(self, interface, version):
        """Binds a global at no more than `version`; None when the compositor has none."""
        if interface not in self.globals:
            return None
        name, offered = self.globals[interface]
        obj = self.new_id()
        self.request(self.registry, 0, ("u", name), ("s", interface),
                     ("u", min(version, offered)), ("n", obj))
        return obj

    def roundtrip(self):
        """Waits until the compositor has handled every request sent so far."""
        callback = self.new_id()
        self.request(1, 0, ("n", callback))  # wl_display.sync
        while True:
            while len(self.buffer) < 8:
                self._receive()
            obj, word = struct.unpack("<II", self.buffer[:8])
            size = word >> 16
            while len(self.buffer) < size:
                self._receive()
            payload, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == 1 and word & 0xFFFF == 0:
                raise RuntimeError(f"Wayland protocol error: {payload[8:]!r}")
            if obj == callback:
                return
            self.events.setdefault(obj, []).append((word & 0xFFFF, payload))

    def _receive(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise RuntimeError("the compositor closed the connection")
        self.buffer += chunk

    def close(self):
        self.sock.close()


class WlrootsInput(Input):
    """A wlroots compositor's virtual keyboard and pointer (labwc): the keyboard needs
    the keymap its keys are read with, handed over as a file."""

    frame_pointer = True

    def __init__(self, socket_path, keymap, width, height):
        super().__init__()
        self.wayland = Wayland(socket_path)
        self.size = (width, height)
        self.start = time.monotonic()
        self.modifiers = 0
        missing = [g for g in ("wl_seat", "zwp_virtual_keyboard_manager_v1",
                               "zwlr_virtual_pointer_manager_v1")
                   if g not in self.wayland.globals]
        if missing:
            self.wayland.close()
            raise RuntimeError("the compositor offers no " + ", ".join(missing))
        seat = self.wayland.bind("wl_seat", 1)
        keyboards = self.wayland.bind("zwp_virtual_keyboard_manager_v1", 1)
        pointers = self.wayland.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.keyboard = self.wayland.new_id()
        self.wayland.request(keyboards, 0, ("u", seat), ("n", self.keyboard))
        self.pointer_id = self.wayland.new_id()
        self.wayland.request(pointers, 0, ("u", seat), ("n", self.pointer_id))
        data = keymap.encode() + b"\0"
        fd = os.memfd_create("keymap")
        try:
            os.write(fd, data)
            self.wayland.request_with_fd(self.keyboard, 0, fd, ("u", 1), ("u", len(data)))
        finally:
            os.close(fd)
        self.wayland.roundtrip()

    def now(self):
        return int((time.monotonic() - self.start) * 1000) & 0xFFFFFFFF

    # The virtual keyboard leaves the modifier state to its client: the masks of the
    # modifiers in the keymaps X's xkbcomp writes (Shift, Control, Mod1, Mod4).
    MODIFIER_MASKS = {KEYS["shift"]: 1, KEYS["ctrl"]: 4, KEYS["alt"]: 8, KEYS["super"]: 64}

    def key(self, code, pressed):
        mask = self.MODIFIER_MASKS.get(code)
        if mask and pressed:
            self.modifiers |= mask
        self.wayland.request(self.keyboard, 1, ("u", self.now()), ("u", code),
                             ("u", int(pressed)))
        if mask and not pressed:
            self.modifiers &= ~mask
        if mask:
            self.wayland.request(self.keyboard, 2, ("u", self.modifiers), ("u", 0), ("u", 0),
                                 ("u", 0))
        self.wayland.roundtrip()

    def move_to(self, x, y):
        self.wayland.request(self.pointer_id, 1, ("u", self.now()), ("u", x), ("u", y),
                             ("u", self.size[0]), ("u", self.size[1]))
        self.wayland.request(self.pointer_id, 4)  # frame
        self.wayland.roundtrip()

    def button(self, code, pressed):
        self.wayland.request(self.pointer_id, 2, ("u", self.now()), ("u", code),
                             ("u", int(pressed)))
        self.wayland.request(self.pointer_id, 4)
        self.wayland.roundtrip()

    def close(self):
        self.wayland.close()


def wlroots_screenshot(socket_path, timeout=10.0):
    """What a wlroots compositor shows on its first output, frames and all, through its
    screen-copy protocol: (width, height, rows of 0xRRGGBB pixels, flat)."""
    wayland = Wayland(socket_path, timeout)
    try:
        output = wayland.bind("wl_output", 1)
        shm = wayland.bind("wl_shm", 1)
        copier = wayland.bind("zwlr_screencopy_manager_v1", 1)
        if None in (output, shm, copier):
            raise RuntimeError("the compositor offers no screen copy")
        frame = wayland.new_id()
        wayland.request(copier, 0, ("n", frame), ("u", 0), ("u", output))
        wayland.roundtrip()
        found = [p for op, p in wayland.events.pop(frame, []) if op == 0]
        if not found:
            raise RuntimeError("the compositor described no buffer for the screen copy")
        format_, width, height, stride = struct.unpack("<IIII", found[0][:16])
        size = stride * height
        fd = os.memfd_create("screen")
        try:
            os.ftruncate(fd, size)
            pool = wayland.new_id()
            wayland.request_with_fd(shm, 0, fd, ("n", pool), ("u", size))
            buffer = wayland.new_id()
            wayland.request(pool, 0, ("n", buffer), ("u", 0), ("u", width), ("u", height),
                            ("u", stride), ("u", format_))
            wayland.request(frame, 0, ("u", buffer))  # copy
            deadline = time.monotonic() + timeout
            while True:
                wayland.roundtrip()
                ops = [op for op, _ in wayland.events.pop(frame, [])]
                if 3 in ops:
                    raise RuntimeError("the compositor failed the screen copy")
                if 2 in ops:
                    break
                if time.monotonic() > deadline:
                    raise RuntimeError("the screen copy did not finish")
                time.sleep(0.02)
            data = os.pread(fd, size, 0)
        finally:
            os.close(fd)
    finally:
        wayland.close()
    # XRGB8888 or ARGB8888, little-endian: one 32-bit word a pixel.
    pixels = []
    for y in range(height):
        row = struct.unpack_from(f"<{width}I", data, y * stride)
        pixels.extend(v & 0xFFFFFF for v in row)
    return width, height, pixels
