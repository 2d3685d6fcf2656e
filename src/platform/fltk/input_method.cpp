// The program's own XOpenIM, in front of Xlib's.
//
// FLTK 1.3 opens the input method as it opens the display and offers no setting to
// leave that for later; it only tries again whenever the pointer enters one of its
// windows while it has none. So until the first key press the program's XOpenIM
// answers that there is no input method, and at that key press it lets FLTK open it
// through that same path.

#include "platform/fltk/input_method.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xresource.h>
#include <dlfcn.h>

// FLTK's input context, which its key handling filters every event through: null while
// FLTK has no input method, or could not make a context on it.
extern XIC fl_xim_ic;

namespace fltk {

namespace {

bool holdingBack = true;
// Whether Xlib's XOpenIM gave FLTK an input method when it was last asked.
bool opened = false;

void ignoreWarning(const char*, ...) {}

int openAtFirstKey(void* event, void*) {
  const auto* e = static_cast<const XEvent*>(event);
  if (!holdingBack || e->type != KeyPress) {
    return 0;
  }
  Fl_Window* window = fl_find(e->xkey.window);
  if (window == nullptr) {
    return 0;
  }
  holdingBack = false;
  // The pointer entering the window is what has FLTK try again; the key press carries
  // where the pointer is.
  XEvent enter{};
  enter.xcrossing.type = EnterNotify;
  enter.xcrossing.serial = e->xkey.serial;
  enter.xcrossing.display = e->xkey.display;
  enter.xcrossing.window = e->xkey.window;
  enter.xcrossing.root = e->xkey.root;
  enter.xcrossing.subwindow = None;
  enter.xcrossing.time = e->xkey.time;
  enter.xcrossing.x = e->xkey.x;
  enter.xcrossing.y = e->xkey.y;
  enter.xcrossing.x_root = e->xkey.x_root;
  enter.xcrossing.y_root = e->xkey.y_root;
  enter.xcrossing.mode = NotifyNormal;
  enter.xcrossing.detail = NotifyNonlinear;
  enter.xcrossing.same_screen = e->xkey.same_screen;
  enter.xcrossing.focus = True;
  enter.xcrossing.state = e->xkey.state;
  fl_handle(enter);
  if (!opened) {
    // What FLTK itself says when the display opens without one.
    Fl::warning("XOpenIM() failed");
    return 0;
  }
  if (fl_xim_ic != nullptr) {
    // Tie the new context to the window that has the keyboard, as FLTK does when a
    // window gains the focus, so this very key goes through it.
    Fl::first_window(window);
    Fl::enable_im();
  }
  return 0;
}

}  // namespace

void openDisplayWithLateInputMethod(Display* display) {
  holdingBack = true;
  // FLTK reports the input method it was refused; here that is no fault.
  const auto warning = Fl::warning;
  Fl::warning = ignoreWarning;
  fl_open_display(display);
  Fl::warning = warning;
  Fl::add_system_handler(openAtFirstKey, nullptr);
}

}  // namespace fltk

extern "C" XIM XOpenIM(Display* display, XrmDatabase database, char* name, char* className) {
  using OpenIM = XIM (*)(Display*, XrmDatabase, char*, char*);
  static const auto xlibOpenIM = reinterpret_cast<OpenIM>(dlsym(RTLD_NEXT, "XOpenIM"));
  if (fltk::holdingBack || xlibOpenIM == nullptr) {
    return nullptr;
  }
  XIM im = xlibOpenIM(display, database, name, className);
  fltk::opened = im != nullptr;
  return im;
}
