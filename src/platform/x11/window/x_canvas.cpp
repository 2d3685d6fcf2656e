#include "platform/x11/window/x_canvas.h"

#include "platform/x11/connection.h"

namespace x11 {

namespace {

constexpr int kFullCircle = 360 * 64;

}  // namespace

void XCanvas::use(core::Rgb colour) {
  XSetForeground(connection_.display(), gc_, connection_.pixel(colour));
}

void XCanvas::fillRect(core::Rect rect, core::Rgb colour) {
  if (rect.width <= 0 || rect.height <= 0) {
    return;
  }
  use(colour);
  XFillRectangle(connection_.display(), drawable_, gc_, rect.left, rect.top,
                 static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
}

// X takes an arc's box with its right and bottom edges inclusive, one pixel larger than
// the square's, so both are given one less: the outline then lands on the square's last
// column and row, not one beyond. The fill is outlined in its own colour as well, so it
// reaches the outline everywhere and no background shows between them.
void XCanvas::circle(core::Rect square, core::Rgb outline, core::Rgb fill) {
  if (square.width <= 0 || square.height <= 0) {
    return;
  }
  Display* display = connection_.display();
  const auto w = static_cast<unsigned>(square.width - 1);
  const auto h = static_cast<unsigned>(square.height - 1);
  use(fill);
  XDrawArc(display, drawable_, gc_, square.left, square.top, w, h, 0, kFullCircle);
  XFillArc(display, drawable_, gc_, square.left, square.top, w, h, 0, kFullCircle);
  use(outline);
  XDrawArc(display, drawable_, gc_, square.left, square.top, w, h, 0, kFullCircle);
}

}  // namespace x11
