// Loaded with LD_PRELOAD into the real program: the program stops itself (SIGSTOP) at
// its first XUngrabServer, once the server has done everything asked of it up to then.
// The program maps its window inside that grab and has handled no event yet, so what
// the window shows now is what the map alone gave it, before any Expose was answered.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <csignal>

extern "C" int XUngrabServer(Display* display) {
  using Ungrab = int (*)(Display*);
  static const auto ungrab = reinterpret_cast<Ungrab>(dlsym(RTLD_NEXT, "XUngrabServer"));
  static bool stopped = false;
  const int result = ungrab(display);
  if (!stopped) {
    stopped = true;
    // A round trip: the ungrab and everything before it have reached the server and been
    // done. The events it queues are left unread.
    XSync(display, False);
    raise(SIGSTOP);
  }
  return result;
}
