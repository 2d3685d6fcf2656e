// Which monitor is the primary one, where the window is centred and the error box opens.
#pragma once

#include <X11/Xlib.h>

#include "core/geometry.h"

namespace x11 {

// The primary monitor in root-window pixels: where the server has RandR, its primary
// monitor, or its first where none is primary (before RandR 1.5, only a primary output
// counts); else the first Xinerama screen; else the whole screen.
core::Rect primaryMonitor(Display* display, int screen);

}  // namespace x11
