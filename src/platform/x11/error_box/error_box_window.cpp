// Setting up the error box's window as a desktop expects a message box: the hints go on
// before the map, so the window manager places and decorates it right the first time.
#include "platform/x11/error_box/error_box_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/x11/connection.h"
#include "platform/x11/top_level.h"
#include "platform/x11/window_icon.h"

namespace x11 {

namespace {

void setAtoms(Display* display, Window window, Atom property, const Atom* atoms, int count) {
  XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms), count);
}

}  // namespace

Window createErrorBoxWindow(Connection& connection, std::string_view title, core::Rect bounds,
                            Window owner) {
  Display* display = connection.display();
  const Atoms& atoms = connection.atoms();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = connection.pixel(connection.buttonFace());
  attributes.border_pixel = 0;
  attributes.colormap = connection.colormap();
  attributes.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                          StructureNotifyMask | ExposureMask;
  const Window window = XCreateWindow(
      display, connection.root(), bounds.left, bounds.top, static_cast<unsigned>(bounds.width),
      static_cast<unsigned>(bounds.height), 0, connection.depth(), InputOutput, connection.visual(),
      CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);

  // A fixed size, and the client area's own corner where it was put: centred on the
  // monitor as the box is measured, whatever frame the window manager adds.
  XSizeHints size{};
  size.flags = USPosition | PMinSize | PMaxSize | PWinGravity;
  size.x = bounds.left;
  size.y = bounds.top;
  size.min_width = size.max_width = bounds.width;
  size.min_height = size.max_height = bounds.height;
  size.win_gravity = StaticGravity;
  // Named, grouped and closed as the program's other windows are.
  describeTopLevel(connection, window, title, title, &size);
  setAtoms(display, window, atoms.netWmWindowType, &atoms.netWmWindowTypeDialog, 1);
  setAtoms(display, window, atoms.netWmState, &atoms.netWmStateModal, 1);
  if (owner != None) {
    XSetTransientForHint(display, window, owner);
  }
  // The program's icon, for the frame and the window list.
  setWindowIcon(connection, window, connection.buttonFace());
  if (connection.lastTime() != CurrentTime) {
    // The event that led to the box, so the window manager knows it answers the user.
    const long time = static_cast<long>(connection.lastTime());
    XChangeProperty(display, window, atoms.netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
  }
  // Move, minimise and close, the actions a message box offers; no resize, no maximise,
  // since its size is that of its text.
  const long motif[5] = {1, 1 | 2 | 16, 1, 0, 0};
  XChangeProperty(display, window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  return window;
}

void askForFocus(Connection& connection, Window window, Window owner, bool managed) {
  Display* display = connection.display();
  if (!managed) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.atoms().netActiveWindow;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // from an application
  event.xclient.data.l[1] = static_cast<long>(connection.lastTime());
  event.xclient.data.l[2] = static_cast<long>(owner);
  XSendEvent(display, connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

}  // namespace x11
