// Start-up experiments on the unchanged quorvel program, loaded with LD_PRELOAD:
//   BENCH_INTERN_ATOMS=1  when the display opens, intern in one request the atoms FLTK
//                         then asks for one round trip at a time; Xlib keeps interned
//                         atoms, so FLTK's own calls are answered without the server.
//   BENCH_NO_XIM=1        the input method cannot be opened, as with Fl::disable_im().
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>

#include <cstdlib>
#include <iterator>

namespace {

// The atoms FLTK 1.3 interns while it opens the display and maps a window, in its order
// (seen with a breakpoint on XInternAtom).
const char* const kAtoms[] = {"WM_DELETE_WINDOW",
                              "WM_PROTOCOLS",
                              "_MOTIF_WM_HINTS",
                              "TARGETS",
                              "CLIPBOARD",
                              "TIMESTAMP",
                              "PRIMARY_TIMESTAMP",
                              "CLIPBOARD_TIMESTAMP",
                              "XdndAware",
                              "XdndSelection",
                              "XdndEnter",
                              "XdndTypeList",
                              "XdndPosition",
                              "XdndLeave",
                              "XdndDrop",
                              "XdndStatus",
                              "XdndActionCopy",
                              "XdndFinished",
                              "text/uri-list",
                              "text/plain;charset=UTF-8",
                              "text/plain;charset=utf-8",
                              "text/plain",
                              "TEXT",
                              "COMPOUND_TEXT",
                              "UTF8_STRING",
                              "image/bmp",
                              "image/png",
                              "INCR",
                              "_NET_WM_PID",
                              "_NET_WM_NAME",
                              "_NET_WM_ICON_NAME",
                              "_NET_SUPPORTING_WM_CHECK",
                              "_NET_WM_STATE",
                              "_NET_WM_STATE_FULLSCREEN",
                              "_NET_WM_FULLSCREEN_MONITORS",
                              "_NET_WORKAREA",
                              "_NET_WM_ICON",
                              "_NET_ACTIVE_WINDOW",
                              "WM_LOCALE_NAME"};

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" Display* XOpenDisplay(const char* name) {
  static const auto open = real<Display* (*)(const char*)>("XOpenDisplay");
  Display* display = open(name);
  if (display != nullptr && std::getenv("BENCH_INTERN_ATOMS") != nullptr) {
    Atom atoms[std::size(kAtoms)];
    XInternAtoms(display, const_cast<char**>(kAtoms), static_cast<int>(std::size(kAtoms)), False,
                 atoms);
  }
  return display;
}

extern "C" XIM XOpenIM(Display* display, XrmDatabase database, char* name, char* className) {
  static const auto open = real<XIM (*)(Display*, XrmDatabase, char*, char*)>("XOpenIM");
  if (std::getenv("BENCH_NO_XIM") != nullptr) {
    return nullptr;
  }
  return open(display, database, name, className);
}
