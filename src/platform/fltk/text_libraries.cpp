// The text-drawing libraries, loaded when text is first drawn.
//
// FLTK draws text with Xft and fontconfig, and those bring freetype, libpng, zlib,
// brotli and expat: a third of the program's libraries, and most of what it maps that
// a bare X client does not. The clock's window shows no text; only a message box does.
// So the program is not linked against them: it defines the few functions FLTK calls,
// and each opens the libraries on its first call and passes the call on. They stay
// dependencies of the package; without them a message cannot be shown, which is said
// on standard error before the program ends with exit code 1.

#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <cstdarg>

#include "platform/fltk/late_library.h"

namespace {

constexpr const char* kDrawsText = "draws the text of the program's messages";
fltk::LateLibrary xftLibrary("libXft.so.2", kDrawsText);
fltk::LateLibrary fontconfigLibrary("libfontconfig.so.1", kDrawsText);

template <typename Function>
Function xft(const char* name) {
  return xftLibrary.function<Function>(name);
}

template <typename Function>
Function fontconfig(const char* name) {
  return fontconfigLibrary.function<Function>(name);
}

}  // namespace

extern "C" {

XftDraw* XftDrawCreate(Display* display, Drawable drawable, Visual* visual, Colormap colormap) {
  static const auto real = xft<decltype(&XftDrawCreate)>("XftDrawCreate");
  return real(display, drawable, visual, colormap);
}

void XftDrawChange(XftDraw* draw, Drawable drawable) {
  static const auto real = xft<decltype(&XftDrawChange)>("XftDrawChange");
  real(draw, drawable);
}

Bool XftDrawSetClip(XftDraw* draw, Region region) {
  static const auto real = xft<decltype(&XftDrawSetClip)>("XftDrawSetClip");
  return real(draw, region);
}

void XftDrawString32(XftDraw* draw, _Xconst XftColor* color, XftFont* font, int x, int y,
                     _Xconst FcChar32* text, int length) {
  static const auto real = xft<decltype(&XftDrawString32)>("XftDrawString32");
  real(draw, color, font, x, y, text, length);
}

FcPattern* XftFontMatch(Display* display, int screen, _Xconst FcPattern* pattern,
                        FcResult* result) {
  static const auto real = xft<decltype(&XftFontMatch)>("XftFontMatch");
  return real(display, screen, pattern, result);
}

XftFont* XftFontOpenPattern(Display* display, FcPattern* pattern) {
  static const auto real = xft<decltype(&XftFontOpenPattern)>("XftFontOpenPattern");
  return real(display, pattern);
}

XftFont* XftFontOpenXlfd(Display* display, int screen, _Xconst char* xlfd) {
  static const auto real = xft<decltype(&XftFontOpenXlfd)>("XftFontOpenXlfd");
  return real(display, screen, xlfd);
}

// Its arguments are a pattern's (object, type, value) triples ending in a null, which
// cannot be handed on as they are: the pattern is built here, and matched and opened as
// XftFontOpen does.
XftFont* XftFontOpen(Display* display, int screen, ...) {
  static const auto build = fontconfig<decltype(&FcPatternVaBuild)>("FcPatternVaBuild");
  va_list args;
  va_start(args, screen);
  FcPattern* pattern = build(nullptr, args);
  va_end(args);
  if (pattern == nullptr) {
    return nullptr;
  }
  FcResult result = FcResultNoMatch;
  FcPattern* match = XftFontMatch(display, screen, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) {
    return nullptr;
  }
  XftFont* font = XftFontOpenPattern(display, match);
  if (font == nullptr) {
    FcPatternDestroy(match);
  }
  return font;
}

void XftTextExtents32(Display* display, XftFont* font, _Xconst FcChar32* text, int length,
                      XGlyphInfo* extents) {
  static const auto real = xft<decltype(&XftTextExtents32)>("XftTextExtents32");
  real(display, font, text, length, extents);
}

void FcMatrixRotate(FcMatrix* matrix, double c, double s) {
  static const auto real = fontconfig<decltype(&FcMatrixRotate)>("FcMatrixRotate");
  real(matrix, c, s);
}

FcBool FcPatternAddDouble(FcPattern* pattern, const char* object, double d) {
  static const auto real = fontconfig<decltype(&FcPatternAddDouble)>("FcPatternAddDouble");
  return real(pattern, object, d);
}

FcBool FcPatternAddInteger(FcPattern* pattern, const char* object, int i) {
  static const auto real = fontconfig<decltype(&FcPatternAddInteger)>("FcPatternAddInteger");
  return real(pattern, object, i);
}

FcBool FcPatternAddMatrix(FcPattern* pattern, const char* object, const FcMatrix* matrix) {
  static const auto real = fontconfig<decltype(&FcPatternAddMatrix)>("FcPatternAddMatrix");
  return real(pattern, object, matrix);
}

FcBool FcPatternAddString(FcPattern* pattern, const char* object, const FcChar8* s) {
  static const auto real = fontconfig<decltype(&FcPatternAddString)>("FcPatternAddString");
  return real(pattern, object, s);
}

FcPattern* FcPatternCreate(void) {
  static const auto real = fontconfig<decltype(&FcPatternCreate)>("FcPatternCreate");
  return real();
}

void FcPatternDestroy(FcPattern* pattern) {
  static const auto real = fontconfig<decltype(&FcPatternDestroy)>("FcPatternDestroy");
  real(pattern);
}

int FcUtf8Len(const FcChar8* string, int length, int* chars, int* width) {
  static const auto real = fontconfig<decltype(&FcUtf8Len)>("FcUtf8Len");
  return real(string, length, chars, width);
}

int FcUtf8ToUcs4(const FcChar8* source, FcChar32* destination, int length) {
  static const auto real = fontconfig<decltype(&FcUtf8ToUcs4)>("FcUtf8ToUcs4");
  return real(source, destination, length);
}

}  // extern "C"
