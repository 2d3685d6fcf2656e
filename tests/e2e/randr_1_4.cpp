// Loaded with LD_PRELOAD into the real program: the server's RandR then answers that it
// is version 1.4, which names a primary output but lists no monitors, so the program
// takes the primary output's CRTC instead of RandR 1.5's monitors. The server itself
// still answers every request.
#include <dlfcn.h>
#include <xcb/randr.h>

extern "C" xcb_randr_query_version_reply_t* xcb_randr_query_version_reply(
    xcb_connection_t* c, xcb_randr_query_version_cookie_t cookie, xcb_generic_error_t** e) {
  using Real =
      xcb_randr_query_version_reply_t* (*)(xcb_connection_t*, xcb_randr_query_version_cookie_t,
                                           xcb_generic_error_t**);
  static const auto real =
      reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_randr_query_version_reply"));
  xcb_randr_query_version_reply_t* reply = real(c, cookie, e);
  if (reply != nullptr && reply->major_version == 1 && reply->minor_version > 4) {
    reply->minor_version = 4;
  }
  return reply;
}
