// The error box's picture, drawn whole into a pixmap that the box's window then shows:
// the page, the icon, the message, and the two buttons in the state the box is in.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "platform/x11/error_box/error_box_layout.h"

namespace x11 {

class Connection;
class DialogFont;

enum class BoxButton { Ok, Cancel };

struct ErrorBoxState {
  BoxButton focused = BoxButton::Ok;
  // The button held down with the mouse while the pointer is on it.
  std::optional<BoxButton> pressed;
};

void paintErrorBox(Connection& connection, Drawable target, DialogFont& font,
                   const ErrorBoxLayout& layout, const ErrorBoxState& state);

}  // namespace x11
