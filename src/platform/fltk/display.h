#pragma once

#include <stdexcept>

#include "core/geometry.h"

namespace fltk {

// There is no X display to show windows on. The message says which display and why.
class DisplayUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Connects FLTK to the X display named by DISPLAY and makes every complaint from FLTK and
// Xlib a plain line on stderr. A lost connection ends the program with exit code 1, since
// there is nothing left to show. Registers the handlers for the X events on a form's
// window that FLTK does not handle itself. Throws DisplayUnavailable when there is no
// display.
void openDisplay();

// The primary monitor in root-window pixels: where the server has RandR, its primary
// monitor, or its first where none is primary (before RandR 1.5, only a primary output
// counts); else the first Xinerama screen; else the whole screen.
core::Rect primaryMonitor();

}  // namespace fltk
