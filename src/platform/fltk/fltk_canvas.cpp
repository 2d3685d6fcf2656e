#include "platform/fltk/fltk_canvas.h"

#include <FL/fl_draw.H>

namespace fltk {

namespace {

void use(core::Rgb colour) {
  fl_color(static_cast<uchar>(colour >> 16), static_cast<uchar>(colour >> 8),
           static_cast<uchar>(colour));
}

}  // namespace

void FltkCanvas::fillRect(core::Rect rect, core::Rgb colour) {
  use(colour);
  fl_rectf(rect.left, rect.top, rect.width, rect.height);
}

void FltkCanvas::circle(core::Rect square, core::Rgb outline, core::Rgb fill) {
  // fl_pie and fl_arc both take the box with its right and bottom edges exclusive, so the
  // outline lands on the square's last column and row, not one beyond.
  use(fill);
  fl_pie(square.left, square.top, square.width, square.height, 0.0, 360.0);
  use(outline);
  fl_arc(square.left, square.top, square.width, square.height, 0.0, 360.0);
}

}  // namespace fltk
