// Xft and fontconfig, which draw the error box's antialiased text, opened when the first
// box is shown and called only through the pointers held here. The program neither links
// them nor defines any of their names: the headers give the pointers their types, and
// nothing more of the libraries enters the binary.
#pragma once

#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

namespace x11 {

struct XftLibrary {
  decltype(&FcPatternCreate) patternCreate;
  decltype(&FcPatternAddString) patternAddString;
  decltype(&FcPatternAddDouble) patternAddDouble;
  decltype(&FcPatternAddInteger) patternAddInteger;
  decltype(&FcPatternDestroy) patternDestroy;
  decltype(&XftFontMatch) fontMatch;
  decltype(&XftFontOpenPattern) fontOpenPattern;
  decltype(&XftFontClose) fontClose;
  decltype(&XftDrawCreate) drawCreate;
  decltype(&XftDrawDestroy) drawDestroy;
  decltype(&XftDrawStringUtf8) drawStringUtf8;
  decltype(&XftTextExtentsUtf8) textExtentsUtf8;
  decltype(&XftColorAllocValue) colorAllocValue;
  decltype(&XftColorFree) colorFree;
};

// The libraries' functions, opening them on the first call; null when either library or
// any of these functions is missing. The reason is said once on standard error, since the
// box then shows its text in the X server's own font and the user should know why.
const XftLibrary* xftLibrary();

}  // namespace x11
