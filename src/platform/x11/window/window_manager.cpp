#include "platform/x11/window/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/x11/connection.h"

namespace x11 {

namespace {

// An EWMH request to the window manager to take `first` and `second` (None for neither)
// off the window's state, sent as a normal application's request.
void askToLeave(Connection& connection, Window window, Atom first, Atom second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = connection.atoms().netWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
  e.xclient.data.l[1] = static_cast<long>(first);
  e.xclient.data.l[2] = static_cast<long>(second);
  e.xclient.data.l[3] = 1;
  XSendEvent(connection.display(), connection.root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Reads the window's WM_NORMAL_HINTS, lets `change` add to them and writes them back, so
// the size and the place, asked for apart, both stay.
template <typename Change>
void changeNormalHints(Connection& connection, Window window, Change change) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) {
    return;
  }
  long supplied = 0;
  XGetWMNormalHints(connection.display(), window, hints, &supplied);
  change(*hints);
  XSetWMNormalHints(connection.display(), window, hints);
  XFree(hints);
}

}  // namespace

// Everything X11 offers a client to keep a fixed frame, besides equal smallest and
// largest sizes: the Motif hints with both fields, each naming exactly what the window has rather
// than what it lacks, since weston picks its title bar buttons from the decorations
// field. EWMH leaves the allowed actions to the window manager; a client can only say
// that this is a normal window, which keeps managers from guessing a dialog or utility
// type from the hints.
XSizeHints fixedPlacedHints(core::Size size, core::Point outerTopLeft) {
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize | PWinGravity | USPosition;
  hints.min_width = hints.max_width = size.width;
  hints.min_height = hints.max_height = size.height;
  hints.win_gravity = NorthWestGravity;
  hints.x = outerTopLeft.x;
  hints.y = outerTopLeft.y;
  return hints;
}

void askForFixedFrame(Connection& connection, Window window) {
  Display* display = connection.display();
  constexpr long motifFunctions = 1L << 0;
  constexpr long motifDecorations = 1L << 1;
  constexpr long functions = (1L << 2) | (1L << 3) | (1L << 5);  // move, minimise, close
  // Border, title, window menu, minimise button: no resize handles, no maximise button.
  constexpr long decorations = (1L << 1) | (1L << 3) | (1L << 4) | (1L << 5);
  long motif[5] = {motifFunctions | motifDecorations, functions, decorations, 0, 0};
  const Atom motifHints = connection.atoms().motifWmHints;
  XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  long normal = static_cast<long>(connection.atoms().netWmWindowTypeNormal);
  XChangeProperty(display, window, connection.atoms().netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&normal), 1);
}

void askForPlace(Connection& connection, Window window, core::Point outerTopLeft) {
  changeNormalHints(connection, window, [outerTopLeft](XSizeHints& hints) {
    hints.flags |= PWinGravity | USPosition;
    hints.win_gravity = NorthWestGravity;
    hints.x = outerTopLeft.x;
    hints.y = outerTopLeft.y;
  });
  XMoveWindow(connection.display(), window, outerTopLeft.x, outerTopLeft.y);
}

void askForSize(Connection& connection, Window window, core::Size size) {
  XResizeWindow(connection.display(), window, static_cast<unsigned>(size.width),
                static_cast<unsigned>(size.height));
}

unsigned enlargingStates(Connection& connection, Window window) {
  const Atoms& atoms = connection.atoms();
  const Atom enlarging[3] = {atoms.netWmStateFullscreen, atoms.netWmStateMaximizedVert,
                             atoms.netWmStateMaximizedHorz};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(connection.display(), window, atoms.netWmState, 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) != Success) {
    return 0;
  }
  unsigned found = 0;
  if (data != nullptr && type == XA_ATOM && format == 32) {
    const auto* states = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long k = 0; k < count; ++k) {
      for (unsigned bit = 0; bit < 3; ++bit) {
        if (states[k] == enlarging[bit]) {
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

void askToLeaveStates(Connection& connection, Window window, unsigned states) {
  const Atoms& atoms = connection.atoms();
  if ((states & kFullscreen) != 0) {
    askToLeave(connection, window, atoms.netWmStateFullscreen, None);
  }
  if ((states & (kMaximizedVert | kMaximizedHorz)) != 0) {
    askToLeave(connection, window,
               (states & kMaximizedVert) != 0 ? atoms.netWmStateMaximizedVert : None,
               (states & kMaximizedHorz) != 0 ? atoms.netWmStateMaximizedHorz : None);
  }
}

Time launchTime(const Connection& connection) {
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) {
    const std::string text(id);
    const std::size_t at = text.rfind("_TIME");
    if (at != std::string::npos) {
      const char* digits = text.c_str() + at + 5;
      char* end = nullptr;
      errno = 0;
      const unsigned long long time = std::strtoull(digits, &end, 10);
      if (end != digits && *end == '\0' && errno == 0 && time <= 0xFFFFFFFFULL) {
        return static_cast<Time>(time);
      }
    }
  }
  return connection.lastTime();
}

void askToActivate(Connection& connection, Window window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.display = connection.display();
  message.xclient.window = window;
  message.xclient.message_type = connection.atoms().netActiveWindow;
  message.xclient.format = 32;
  message.xclient.data.l[0] = 1;  // the request comes from an application
  message.xclient.data.l[1] = static_cast<long>(launchTime(connection));
  message.xclient.data.l[2] = None;  // none of ours was active before
  XSendEvent(connection.display(), connection.root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(connection.display());
}

}  // namespace x11
