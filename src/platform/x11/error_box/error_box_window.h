// The error box's top-level window, with everything the window manager reads before the
// map: the title, the icon, a fixed size, the position centred on the monitor, a dialog
// that is modal and transient for the program's window, the class of the program's
// windows, and the close button as a request rather than the end of the program.
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "core/geometry.h"

namespace x11 {

class Connection;

// The window, not yet mapped; `owner` may be None. The events the box answers are
// selected on it.
Window createErrorBoxWindow(Connection& connection, std::string_view title, core::Rect bounds,
                            Window owner);

// Asks for the keyboard once the window is mapped: from the window manager where one
// manages the window (`managed`), else straight from the server.
void askForFocus(Connection& connection, Window window, Window owner, bool managed);

}  // namespace x11
