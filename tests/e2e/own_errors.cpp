// Loaded with LD_PRELOAD into the real program: each time it shows its picture, it also
// asks the server to map a window that does not exist, on its own connection and on no
// other client's behalf; a real error of its own, once for every paint.
#include <X11/Xlib.h>
#include <dlfcn.h>

extern "C" int XCopyArea(Display* display, Drawable from, Drawable to, GC gc, int x, int y,
                         unsigned width, unsigned height, int toX, int toY) {
  using Copy = int (*)(Display*, Drawable, Drawable, GC, int, int, unsigned, unsigned, int, int);
  static const auto copy = reinterpret_cast<Copy>(dlsym(RTLD_NEXT, "XCopyArea"));
  XMapWindow(display, 0x1fffffff);
  return copy(display, from, to, gc, x, y, width, height, toX, toY);
}
