// Loaded with LD_PRELOAD into the real program: Xinerama then reports no screens, as on
// a server with RandR alone, so only RandR can tell the program which monitor is the
// primary one.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

extern "C" Bool XineramaQueryExtension(Display* /*display*/, int* /*event*/, int* /*error*/) {
  return False;
}

extern "C" Bool XineramaIsActive(Display* /*display*/) {
  return False;
}

extern "C" XineramaScreenInfo* XineramaQueryScreens(Display* /*display*/, int* count) {
  *count = 0;
  return nullptr;
}
