#pragma once

#include "core/geometry.h"

namespace fltk {

// Connects FLTK to the X display named by DISPLAY and makes every complaint from FLTK and
// Xlib a plain line on stderr. A lost connection ends the program with exit code 1, since
// there is nothing left to show. Throws DisplayUnavailable when there is no display.
void openDisplay();

// The primary monitor in root-window pixels: RandR's primary output where the server
// names one, else the first Xinerama screen, else the whole screen.
core::Rect primaryMonitor();

// Asks the window manager, as EWMH has an application do it, to make `window` (a shown
// top-level window) the active one: raised and given the keyboard.
void askToActivate(unsigned long window);

}  // namespace fltk
