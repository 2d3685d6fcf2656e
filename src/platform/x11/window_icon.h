// The application icon on a window, as _NET_WM_ICON: what taskbars, window lists and
// frames show for it.
#pragma once

#include <X11/Xlib.h>

#include "core/colour.h"

namespace x11 {

class Connection;

// Sets the drawn icon on `window`. Its transparent pixels carry `face`, the button-face
// colour, with alpha 0, for the few desktops that ignore alpha. Does nothing in a build
// without an icon.
void setWindowIcon(Connection& connection, Window window, core::Rgb face);

}  // namespace x11
