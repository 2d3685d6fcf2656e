#include "platform/fltk/window_manager.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace fltk {

namespace {

Atom atomNamed(const char* name) {
  return XInternAtom(fl_display, name, False);
}

// The enlarging states, in the order of their EnlargingState bits.
struct Enlarging {
  Atom atoms[3] = {atomNamed("_NET_WM_STATE_FULLSCREEN"), atomNamed("_NET_WM_STATE_MAXIMIZED_VERT"),
                   atomNamed("_NET_WM_STATE_MAXIMIZED_HORZ")};
};

// An EWMH request to the window manager to take `first` and `second` (None for neither)
// off the window's state, sent as a normal application's request.
void askToLeave(Window xid, Atom first, Atom second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = atomNamed("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
  e.xclient.data.l[1] = static_cast<long>(first);
  e.xclient.data.l[2] = static_cast<long>(second);
  e.xclient.data.l[3] = 1;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// The X server time of the user's action that started this program: the TIME field of
// the start-up notification's id (as in "app-1234_TIME56789") where a launcher passed
// one; otherwise the time of the last event seen, which is no user action but no older
// than the start-up; 0 when nothing has come yet.
unsigned long launchTime() {
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) {
    const std::string text(id);
    const std::size_t at = text.rfind("_TIME");
    if (at != std::string::npos) {
      const char* digits = text.c_str() + at + 5;
      char* end = nullptr;
      errno = 0;
      const unsigned long long time = std::strtoull(digits, &end, 10);
      if (end != digits && *end == '\0' && errno == 0 && time <= 0xFFFFFFFFULL) {
        return static_cast<unsigned long>(time);
      }
    }
  }
  return fl_event_time;
}

}  // namespace

// Everything X11 offers a client to keep a fixed frame, beyond the equal smallest and
// largest sizes. For a window of fixed size FLTK writes _MOTIF_WM_HINTS with only the
// functions field ("all but resize and maximise"); weston picks its title bar buttons
// from the decorations field, which FLTK leaves unset. So both fields, each naming
// exactly what the window has rather than what it lacks. EWMH leaves the
// allowed actions to the window manager; a client can only say that this is a normal
// window, which keeps managers from guessing a dialog or utility type from the hints.
void askForFixedFrame(unsigned long window) {
  const Window xid = window;
  constexpr long motifFunctions = 1L << 0;
  constexpr long motifDecorations = 1L << 1;
  constexpr long functions = (1L << 2) | (1L << 3) | (1L << 5);  // move, minimise, close
  // Border, title, window menu, minimise button: no resize handles, no maximise button.
  constexpr long decorations = (1L << 1) | (1L << 3) | (1L << 4) | (1L << 5);
  long motif[5] = {motifFunctions | motifDecorations, functions, decorations, 0, 0};
  const Atom motifHints = atomNamed("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motifHints, motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  long normal = static_cast<long>(atomNamed("_NET_WM_WINDOW_TYPE_NORMAL"));
  XChangeProperty(fl_display, xid, atomNamed("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&normal), 1);
  // To hear when the window manager puts the window in a state that enlarges it.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(fl_display, xid, &attributes) != 0) {
    XSelectInput(fl_display, xid, attributes.your_event_mask | PropertyChangeMask);
  }
}

void askForPlace(unsigned long window, core::Point outerTopLeft) {
  const Window xid = window;
  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    long supplied = 0;
    XGetWMNormalHints(fl_display, xid, hints, &supplied);
    hints->flags |= PWinGravity | USPosition;
    hints->win_gravity = NorthWestGravity;
    hints->x = outerTopLeft.x;
    hints->y = outerTopLeft.y;
    XSetWMNormalHints(fl_display, xid, hints);
    XFree(hints);
  }
  XMoveWindow(fl_display, xid, outerTopLeft.x, outerTopLeft.y);
}

void askForSize(unsigned long window, core::Size size) {
  XResizeWindow(fl_display, window, static_cast<unsigned>(size.width),
                static_cast<unsigned>(size.height));
}

bool isWindowState(unsigned long atom) {
  return atom == atomNamed("_NET_WM_STATE");
}

unsigned enlargingStates(unsigned long window) {
  const Enlarging enlarging;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, window, atomNamed("_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) != Success) {
    return 0;
  }
  unsigned found = 0;
  if (data != nullptr && type == XA_ATOM && format == 32) {
    const auto* states = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long k = 0; k < count; ++k) {
      for (unsigned bit = 0; bit < 3; ++bit) {
        if (states[k] == enlarging.atoms[bit]) {
          found |= 1U << bit;
        }
      }
    }
  }
  if (data != nullptr) {
    XFree(data);
  }
  return found;
}

void askToLeaveStates(unsigned long window, unsigned states) {
  const Enlarging enlarging;
  if ((states & kFullscreen) != 0) {
    askToLeave(window, enlarging.atoms[0], None);
  }
  if ((states & (kMaximizedVert | kMaximizedHorz)) != 0) {
    askToLeave(window, (states & kMaximizedVert) != 0 ? enlarging.atoms[1] : None,
               (states & kMaximizedHorz) != 0 ? enlarging.atoms[2] : None);
  }
}

void askToActivate(unsigned long window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.display = fl_display;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = 1;  // the request comes from an application
  message.xclient.data.l[1] = static_cast<long>(launchTime());
  message.xclient.data.l[2] = None;  // none of ours was active before
  XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(fl_display);
}

}  // namespace fltk
