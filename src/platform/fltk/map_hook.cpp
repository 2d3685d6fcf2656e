// The program's own XMapWindow, in front of Xlib's.
//
// FLTK 1.3 creates, describes and maps a window in one call (Fl_X::make_xid), with its
// own functions-only Motif hints, and offers no way in before the map. weston's window
// manager reads the hints at the map request and chooses the frame's buttons then, once
// for the window's life; Xwayland lets it past the server grab, so hints written after
// the map came too late at times (a maximise button). So the program's own XMapWindow
// stands in front of Xlib's: while FormWindow::show has FLTK map the form, the frame is
// asked for on the window FLTK has just made, and Xlib's XMapWindow then maps it. Every
// other map goes straight through.

#include "platform/fltk/map_hook.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <dlfcn.h>

#include "platform/fltk/window_manager.h"

namespace fltk {

namespace {

// The window FormWindow::show is having FLTK map, and whether its frame was asked for
// before the map. See XMapWindow below.
Fl_Window* mapping = nullptr;
bool askedBeforeMap = false;

}  // namespace

bool showAskingForFrame(Fl_Window& window) {
  mapping = &window;
  askedBeforeMap = false;
  window.show();
  mapping = nullptr;
  return askedBeforeMap;
}

}  // namespace fltk

extern "C" int XMapWindow(Display* display, Window window) {
  using MapWindow = int (*)(Display*, Window);
  static const auto xlibMapWindow = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
  if (fltk::mapping != nullptr && display == fl_display && window == fl_xid(fltk::mapping)) {
    fltk::askForFixedFrame(window);
    fltk::askedBeforeMap = true;
  }
  return xlibMapWindow != nullptr ? xlibMapWindow(display, window) : 0;
}
