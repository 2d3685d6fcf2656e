// Loaded with LD_PRELOAD into the real program: the server seems to take requests of at
// most 4 KB, with no BIG-REQUESTS. Only what the program asks of Xlib changes; Xlib's
// own requests still go as the real server allows. A text that the program serves as
// a selection then goes in chunks (INCR) beyond 4 KB, where on a real server it would
// have to pass 256 KB or more, which no field holds.
#include <X11/Xlib.h>

extern "C" long XMaxRequestSize(Display* /*display*/) {
  return 1024;
}

extern "C" long XExtendedMaxRequestSize(Display* /*display*/) {
  return 0;
}
