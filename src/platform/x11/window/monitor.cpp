#include "platform/x11/window/monitor.h"

#include <X11/Xlib-xcb.h>
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <cstdlib>
#include <memory>

namespace x11 {

namespace {

// XCB's replies and errors are plain malloc'd blocks.
struct Freer {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freer>;

// The reply to a request sent earlier, or null where the server answered with an error
// (a request the server's version lacks, an output that went away).
template <typename T, typename Cookie>
Reply<T> reply(xcb_connection_t* connection, Cookie cookie,
               T* (*wait)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  xcb_generic_error_t* error = nullptr;
  Reply<T> answer(wait(connection, cookie, &error));
  std::free(error);
  return answer;
}

bool present(xcb_connection_t* connection, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
  return data != nullptr && data->present != 0;
}

// RandR 1.5's monitors, active ones only: the primary one, or the first where none is
// primary, which is also the first screen RandR's Xinerama lists. False when the server
// lists none.
bool randrMonitor(xcb_randr_get_monitors_reply_t* monitors, core::Rect& monitor) {
  xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(monitors);
  if (it.rem <= 0) {
    return false;
  }
  const xcb_randr_monitor_info_t* chosen = it.data;
  for (; it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    if (it.data->primary != 0) {
      chosen = it.data;
      break;
    }
  }
  if (chosen->width == 0 || chosen->height == 0) {
    return false;
  }
  monitor = {chosen->x, chosen->y, chosen->width, chosen->height};
  return true;
}

// Before RandR 1.5: the CRTC that shows the primary output, or false when the server
// names no primary output (none chosen) or that output is off.
bool randrPrimaryOutput(xcb_connection_t* connection, xcb_window_t root, xcb_randr_output_t primary,
                        core::Rect& monitor) {
  if (primary == XCB_NONE) {
    return false;
  }
  const auto resources = reply(connection, xcb_randr_get_screen_resources_current(connection, root),
                               xcb_randr_get_screen_resources_current_reply);
  if (!resources) {
    return false;
  }
  const xcb_timestamp_t when = resources->config_timestamp;
  const auto output = reply(connection, xcb_randr_get_output_info(connection, primary, when),
                            xcb_randr_get_output_info_reply);
  if (!output || output->crtc == XCB_NONE) {
    return false;
  }
  const auto crtc = reply(connection, xcb_randr_get_crtc_info(connection, output->crtc, when),
                          xcb_randr_get_crtc_info_reply);
  if (!crtc || crtc->width == 0 || crtc->height == 0) {
    return false;
  }
  monitor = {crtc->x, crtc->y, crtc->width, crtc->height};
  return true;
}

// RandR from 1.3, which names a primary output. Its version, the monitors (1.5) and the
// primary output (1.3) are asked together, in one round trip: a server before 1.5
// answers the monitors with an error, and the primary output serves instead.
bool randrChoice(xcb_connection_t* connection, xcb_window_t root, core::Rect& monitor) {
  const auto versionCookie = xcb_randr_query_version(connection, 1, 5);
  const auto monitorsCookie = xcb_randr_get_monitors(connection, root, 1);
  const auto primaryCookie = xcb_randr_get_output_primary(connection, root);
  const auto version = reply(connection, versionCookie, xcb_randr_query_version_reply);
  const auto monitors = reply(connection, monitorsCookie, xcb_randr_get_monitors_reply);
  const auto primary = reply(connection, primaryCookie, xcb_randr_get_output_primary_reply);
  if (!version || (version->major_version == 1 && version->minor_version < 3)) {
    return false;
  }
  if (version->major_version > 1 || version->minor_version >= 5) {
    return monitors && randrMonitor(monitors.get(), monitor);
  }
  return primary && randrPrimaryOutput(connection, root, primary->output, monitor);
}

// Several X screens joined into one (RandR is then off): the first of them.
bool xineramaFirst(xcb_connection_t* connection, core::Rect& monitor) {
  const auto activeCookie = xcb_xinerama_is_active(connection);
  const auto screensCookie = xcb_xinerama_query_screens(connection);
  const auto active = reply(connection, activeCookie, xcb_xinerama_is_active_reply);
  const auto screens = reply(connection, screensCookie, xcb_xinerama_query_screens_reply);
  if (!active || active->state == 0 || !screens ||
      xcb_xinerama_query_screens_screen_info_length(screens.get()) <= 0) {
    return false;
  }
  const xcb_xinerama_screen_info_t& first = *xcb_xinerama_query_screens_screen_info(screens.get());
  if (first.width == 0 || first.height == 0) {
    return false;
  }
  monitor = {first.x_org, first.y_org, first.width, first.height};
  return true;
}

}  // namespace

core::Rect primaryMonitor(Display* display, int screen) {
  // Asked on XCB's side of Xlib's own connection: the two extensions' requests then go
  // without libXrandr and libXinerama and the libXext they need, and several of them
  // travel in one round trip.
  xcb_connection_t* connection = XGetXCBConnection(display);
  // A request to an extension the server lacks would close XCB's connection, so each is
  // asked only once the server has said it is there. Xinerama is asked about only where
  // RandR names no monitor, which every current server's does.
  core::Rect monitor;
  // X resource ids fit in 29 bits.
  const auto root = static_cast<xcb_window_t>(RootWindow(display, screen));
  if ((present(connection, &xcb_randr_id) && randrChoice(connection, root, monitor)) ||
      (present(connection, &xcb_xinerama_id) && xineramaFirst(connection, monitor))) {
    return monitor;
  }
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

}  // namespace x11
