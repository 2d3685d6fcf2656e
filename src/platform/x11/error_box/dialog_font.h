// The font the error box writes with: antialiased through Xft where Xft and fontconfig
// can be loaded, else one of the X server's own fonts, so a message is always readable
// and its OK/Cancel choice always there. Text is UTF-8 throughout.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string_view>

namespace x11 {

class Connection;

class DialogFont {
 public:
  virtual ~DialogFont() = default;

  virtual int ascent() const = 0;
  virtual int descent() const = 0;
  int height() const { return ascent() + descent(); }

  // How far `utf8` advances the pen.
  virtual int width(std::string_view utf8) = 0;

  // Draws `utf8` in black on `target` (a drawable of the screen's visual and depth) with
  // its baseline's left end at (x, baseline).
  virtual void draw(Drawable target, int x, int baseline, std::string_view utf8) = 0;
};

// The Xft font, or null where Xft, fontconfig or the font itself cannot be had.
std::unique_ptr<DialogFont> openXftFont(Connection& connection);

// The best core font for `text`: a Latin-1 font where the text needs no more, else a
// font set for the locale; "fixed" when no other font can be opened. Never null.
std::unique_ptr<DialogFont> openCoreFont(Connection& connection, std::string_view text);

}  // namespace x11
