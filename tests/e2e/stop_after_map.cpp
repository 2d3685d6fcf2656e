// Loaded with LD_PRELOAD into the real program: the program stops itself (SIGSTOP) right
// after its first XMapWindow, once the server has done everything asked of it up to
// then. The program has handled no event of the window yet, so what the window shows
// now is what the map alone gave it, before any Expose was answered.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <csignal>

extern "C" int XMapWindow(Display* display, Window window) {
  using Map = int (*)(Display*, Window);
  static const auto map = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "XMapWindow"));
  static bool stopped = false;
  const int result = map(display, window);
  if (!stopped) {
    stopped = true;
    // A round trip: the map and everything before it have reached the server and been
    // done. The events it queues are left unread.
    XSync(display, False);
    raise(SIGSTOP);
  }
  return result;
}
