#include "platform/fltk/display.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/extensions/Xrandr.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fltk/atoms.h"
#include "platform/fltk/form_widget.h"
#include "platform/fltk/input_method.h"

namespace fltk {

namespace {

const char* const kNeedsDesktop = "Quorvel needs a graphical desktop";

// Whatever the display was called when it was opened; Xlib cannot be asked once the
// connection is gone.
std::string openedName;

void say(const char* format, va_list args) {
  std::fprintf(stderr, "%s: ", program_invocation_short_name);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

void onWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  say(format, args);
  va_end(args);
}

[[noreturn]] void onFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  say(format, args);
  va_end(args);
  std::fflush(stderr);
  std::_Exit(1);
}

// Xlib calls this when the server goes away and must not be returned to. Windows and
// timers still exist, so leave at once rather than run destructors against a dead
// connection.
int onConnectionLost(Display*) {
  std::fprintf(stderr, "%s: lost the connection to the X display \"%s\"; %s\n",
               program_invocation_short_name, openedName.c_str(), kNeedsDesktop);
  std::fflush(stderr);
  std::_Exit(1);
}

// An error in one request, such as a window that went away under us: say so and go on,
// where Xlib's own handler would end the program.
int onRequestError(Display* display, XErrorEvent* error) {
  char what[256];
  XGetErrorText(display, error->error_code, what, sizeof what);
  std::fprintf(stderr, "%s: the X server refused request %d: %s (resource 0x%lx)\n",
               program_invocation_short_name, error->request_code, what, error->resourceid);
  return 0;
}

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

// RandR 1.5's monitors, active ones only, in one round trip: the primary one, or the
// first where none is primary, which is also the first screen RandR's Xinerama lists.
// False when the server lists none.
bool randrMonitor(Display* display, core::Rect& monitor) {
  int count = 0;
  const Owned<XRRMonitorInfo, XRRFreeMonitors> monitors(
      XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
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
bool randrPrimaryOutput(Display* display, core::Rect& monitor) {
  const Window root = DefaultRootWindow(display);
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

bool randrChoice(Display* display, core::Rect& monitor) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
      !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
    return false;
  }
  if (major > 1 || minor >= 5) {
    return randrMonitor(display, monitor);
  }
  return randrPrimaryOutput(display, monitor);
}

}  // namespace

core::Rect primaryMonitor() {
  core::Rect monitor;
  if (randrChoice(fl_display, monitor)) {
    return monitor;
  }
  // FLTK's first screen: the first Xinerama screen, or the whole screen without Xinerama.
  Fl::screen_xywh(monitor.left, monitor.top, monitor.width, monitor.height, 0);
  return monitor;
}

void openDisplay() {
  Fl::warning = onWarning;
  Fl::error = onWarning;
  Fl::fatal = onFatal;

  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    throw DisplayUnavailable(std::string("DISPLAY is not set; ") + kNeedsDesktop);
  }
  XSetIOErrorHandler(onConnectionLost);
  XSetErrorHandler(onRequestError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    throw DisplayUnavailable("cannot open the X display \"" + std::string(name) + "\"; " +
                             kNeedsDesktop);
  }
  openedName = DisplayString(display);
  internAtomsAhead(display);
  openDisplayWithLateInputMethod(display);
  Fl::add_system_handler(formDestroyed, nullptr);
  Fl::add_system_handler(formStateChanged, nullptr);
}

}  // namespace fltk
