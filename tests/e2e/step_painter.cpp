// A window that paints late and in steps, for the recorder's own tests: at its first
// Expose it fills STEPS columns of 4 pixels from the left, one at a time, each GAP_MS
// after the one before (the first GAP_MS after the Expose) and flushed on its own, then
// waits to be ended.
//
//   step_painter STEPS GAP_MS
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  const int steps = std::atoi(argv[1]);
  const auto gap = static_cast<useconds_t>(std::atoi(argv[2]) * 1000);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 40, 0, 0, 0xFFFFFF);
  XStoreName(display, window, "steps");
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, 0x000000);
  bool painted = false;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && !painted) {
      painted = true;
      for (int step = 0; step < steps; ++step) {
        usleep(gap);
        XFillRectangle(display, window, gc, step * 4, 0, 4, 40);
        XFlush(display);
      }
    }
  }
}
