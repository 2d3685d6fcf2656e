// What every top-level window of the program tells the window manager before its map,
// whatever kind of window it is: its names, the program's class, the passive focus model
// (it takes the keyboard when the manager gives it), the close protocol and its process.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string_view>

namespace x11 {

class Connection;

// `sizeHints` may be null.
void describeTopLevel(Connection& connection, Window window, std::string_view title,
                      std::string_view iconName, XSizeHints* sizeHints);

}  // namespace x11
