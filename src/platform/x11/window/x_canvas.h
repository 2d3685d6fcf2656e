// Drawing a form's picture with core X requests: filled rectangles and circles, which is
// all the clock draws, in exactly the server's own pixels.
#pragma once

#include <X11/Xlib.h>

#include "ui/widget_set.h"

namespace x11 {

class Connection;

class XCanvas final : public ui::Canvas {
 public:
  // Draws on `drawable` with `gc`, whose foreground it changes; `extent` is the size of
  // the surface from the client area's corner.
  XCanvas(Connection& connection, Drawable drawable, GC gc, core::Size extent)
      : connection_(connection), drawable_(drawable), gc_(gc), extent_(extent) {}

  void fillRect(core::Rect rect, core::Rgb colour) override;
  void circle(core::Rect square, core::Rgb outline, core::Rgb fill) override;
  core::Size extent() const override { return extent_; }

 private:
  void use(core::Rgb colour);

  Connection& connection_;
  Drawable drawable_;
  GC gc_;
  core::Size extent_;
};

}  // namespace x11
