#include "platform/x11/monitor.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace x11 {

namespace {

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

void freeXinerama(XineramaScreenInfo* screens) {
  XFree(screens);
}

// RandR 1.5's monitors, active ones only, in one round trip: the primary one, or the
// first where none is primary, which is also the first screen RandR's Xinerama lists.
// False when the server lists none.
bool randrMonitor(Display* display, Window root, core::Rect& monitor) {
  int count = 0;
  const Owned<XRRMonitorInfo, XRRFreeMonitors> monitors(
      XRRGetMonitors(display, root, True, &count));
  if (!monitors || count <= 0) {
    return false;
  }
  const XRRMonitorInfo* chosen = monitors.get();
  for (int i = 0; i < count; ++i) {
    if (monitors.get()[i].primary) {
      chosen = &monitors.get()[i];
      break;
    }
  }
  if (chosen->width <= 0 || chosen->height <= 0) {
    return false;
  }
  monitor = {chosen->x, chosen->y, chosen->width, chosen->height};
  return true;
}

// Before RandR 1.5: the CRTC that shows the primary output, or false when the server
// names no primary output (before 1.3, or none chosen) or that output is off.
bool randrPrimaryOutput(Display* display, Window root, core::Rect& monitor) {
  const RROutput primary = XRRGetOutputPrimary(display, root);
  if (primary == None) {
    return false;
  }
  const Owned<XRRScreenResources, XRRFreeScreenResources> resources(
      XRRGetScreenResourcesCurrent(display, root));
  if (!resources) {
    return false;
  }
  const Owned<XRROutputInfo, XRRFreeOutputInfo> output(
      XRRGetOutputInfo(display, resources.get(), primary));
  if (!output || output->crtc == None) {
    return false;
  }
  const Owned<XRRCrtcInfo, XRRFreeCrtcInfo> crtc(
      XRRGetCrtcInfo(display, resources.get(), output->crtc));
  if (!crtc || crtc->width == 0 || crtc->height == 0) {
    return false;
  }
  monitor = {crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
  return true;
}

bool randrChoice(Display* display, Window root, core::Rect& monitor) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
      !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
    return false;
  }
  if (major > 1 || minor >= 5) {
    return randrMonitor(display, root, monitor);
  }
  return randrPrimaryOutput(display, root, monitor);
}

// Several X screens joined into one (RandR is then off): the first of them.
bool xineramaFirst(Display* display, core::Rect& monitor) {
  int eventBase = 0;
  int errorBase = 0;
  if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) {
    return false;
  }
  int count = 0;
  const Owned<XineramaScreenInfo, freeXinerama> screens(XineramaQueryScreens(display, &count));
  if (!screens || count <= 0 || screens.get()->width <= 0 || screens.get()->height <= 0) {
    return false;
  }
  const XineramaScreenInfo& first = *screens;
  monitor = {first.x_org, first.y_org, first.width, first.height};
  return true;
}

}  // namespace

core::Rect primaryMonitor(Display* display, int screen) {
  core::Rect monitor;
  if (randrChoice(display, RootWindow(display, screen), monitor) ||
      xineramaFirst(display, monitor)) {
    return monitor;
  }
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

}  // namespace x11
