// Loaded with LD_PRELOAD into the real program: the server then seems to lack Xinerama,
// as a server with RandR alone would, so only RandR can tell the program which monitor
// is the primary one. The program asks XCB whether an extension is there before it
// sends it anything; every other extension is answered as XCB would.
#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstring>

extern "C" const xcb_query_extension_reply_t* xcb_get_extension_data(xcb_connection_t* c,
                                                                     xcb_extension_t* ext) {
  static const xcb_query_extension_reply_t absent = {};
  if (std::strcmp(ext->name, "XINERAMA") == 0) {
    return &absent;
  }
  using Real = const xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_extension_t*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_get_extension_data"));
  return real(c, ext);
}
