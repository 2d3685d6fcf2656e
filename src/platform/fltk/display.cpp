#include "platform/fltk/display.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fltk/fltk_widget_set.h"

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

}  // namespace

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
  fl_open_display(display);
}

}  // namespace fltk
