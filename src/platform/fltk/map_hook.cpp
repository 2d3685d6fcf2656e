// The program's own XMapWindow, in front of Xlib's.
//
// Its contract:
// - It acts only while showPreparingMap() has FLTK show a window, and only on the map of
//   that window on FLTK's display: it runs the caller's preparation on it, then maps it.
// - Every other map, of any window, by any code in the process, goes to Xlib's XMapWindow
//   unchanged, at once, with Xlib's result: never held back, dropped or repeated.
// - Without Xlib's XMapWindow no window could ever appear; it says so on stderr and ends
//   the program with exit code 1, rather than let a map do nothing without a word.
//
// FLTK 1.3 creates, describes and maps a window in one call (Fl_X::make_xid), with its
// own functions-only Motif hints, and offers no way in before the map. weston's window
// manager reads the hints at the map request and chooses the frame's buttons then, once
// for the window's life; Xwayland lets it past the server grab, so hints written after
// the map came too late at times (a maximise button). So the program's own XMapWindow
// stands in front of Xlib's: while FormWindow::show has FLTK map the form, the frame is
// asked for on the window FLTK has just made, its first picture is put in place, and
// Xlib's XMapWindow then maps it. Every other map goes straight through.

#include "platform/fltk/map_hook.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fltk {

namespace {

// The window FormWindow::show is having FLTK map, what to do before its map, and whether
// that was done. Set only by showPreparingMap; see XMapWindow below.
Fl_Window* mapping = nullptr;
const std::function<void(unsigned long)>* preparing = nullptr;
bool preparedBeforeMap = false;

using MapWindow = int (*)(Display*, Window);

MapWindow xlibMapWindow() {
  static const auto found = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
  if (found == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "%s: cannot find Xlib's XMapWindow (%s), so no window can be shown\n",
                 program_invocation_short_name, why != nullptr ? why : "not loaded");
    std::fflush(stderr);
    std::_Exit(1);
  }
  return found;
}

}  // namespace

bool showPreparingMap(Fl_Window& window, const std::function<void(unsigned long)>& beforeMap) {
  mapping = &window;
  preparing = &beforeMap;
  preparedBeforeMap = false;
  window.show();
  mapping = nullptr;
  preparing = nullptr;
  return preparedBeforeMap;
}

}  // namespace fltk

extern "C" int XMapWindow(Display* display, Window window) {
  const fltk::MapWindow mapWindow = fltk::xlibMapWindow();
  if (fltk::mapping != nullptr && display == fl_display && window == fl_xid(fltk::mapping)) {
    fltk::mapping = nullptr;
    fltk::preparedBeforeMap = true;
    (*fltk::preparing)(window);
  }
  return mapWindow(display, window);
}
