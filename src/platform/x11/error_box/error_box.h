// The error box room: the modal box, its window, layout, keys and drawing, and its fonts.
// It may use the top of the widget set and the input room's clipboard, which copies the
// box's text; no other room uses it.
//
// Two of its parts buy something the user has. Xft and fontconfig are opened at the first
// box, not at start-up, so a clock that never fails neither loads them nor pays for them
// in start-up time and memory. The X server's own fonts stand in where either library
// cannot be loaded, so a broken installation still shows the message and keeps the
// choice between OK and Cancel.
//
// The modal error box: the message with an error icon, "&OK" (the default) and "Cancel".
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "core/geometry.h"
#include "ui/widget_set.h"

namespace x11 {

class Connection;
class EventLoop;
class Clipboard;

// Shows the box centred on `monitor`, transient for `owner` where it is not None, and
// runs the event loop until it is answered, closed or destroyed (both Cancel), or until
// `quitting` turns true (the program is ending, as when its window was closed: Cancel
// too). Timers tick and other windows repaint while it is open; they take no input.
ui::WidgetSet::Answer showErrorBox(Connection& connection, EventLoop& loop, Clipboard& clipboard,
                                   Window owner, core::Rect monitor, std::string_view title,
                                   std::string_view text, const bool& quitting);

}  // namespace x11
