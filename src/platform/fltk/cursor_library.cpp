// Xcursor, loaded when FLTK first makes a cursor from an image.
//
// The clock's cursors all come from the X cursor font, so the program never needs
// Xcursor, which FLTK calls only for cursors drawn as images. It is not linked against
// it, which spares every start a library to map and relocate: it defines the functions
// FLTK calls, and each opens the library on its first call and passes the call on (see
// late_library.h). The libraries Xcursor itself needs are loaded anyway.

#include <X11/Xcursor/Xcursor.h>

#include "platform/fltk/late_library.h"

namespace {

fltk::LateLibrary xcursor("libXcursor.so.1", "makes cursors from images");

}  // namespace

extern "C" {

XcursorImage* XcursorImageCreate(int width, int height) {
  static const auto real = xcursor.function<decltype(&XcursorImageCreate)>("XcursorImageCreate");
  return real(width, height);
}

void XcursorImageDestroy(XcursorImage* image) {
  static const auto real = xcursor.function<decltype(&XcursorImageDestroy)>("XcursorImageDestroy");
  real(image);
}

Cursor XcursorImageLoadCursor(Display* display, const XcursorImage* image) {
  static const auto real =
      xcursor.function<decltype(&XcursorImageLoadCursor)>("XcursorImageLoadCursor");
  return real(display, image);
}

}  // extern "C"
