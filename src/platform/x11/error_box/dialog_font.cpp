// Choosing the error box's font. Xft first, for antialiased text that looks as the rest
// of the desktop; the server's fonts where Xft is missing, since a message the user
// cannot read, or a box that never shows, would take away the choice it offers.
#include "platform/x11/error_box/dialog_font.h"

namespace x11 {

std::unique_ptr<DialogFont> openDialogFont(Connection& connection, std::string_view text) {
  if (auto font = openXftFont(connection)) {
    return font;
  }
  return openCoreFont(connection, text);
}

}  // namespace x11
