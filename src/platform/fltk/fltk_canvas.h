#pragma once

#include "ui/widget_set.h"

namespace fltk {

// Draws with FLTK's current drawing target: the window inside a paint, or the window made
// current for an immediate draw.
class FltkCanvas final : public ui::Canvas {
 public:
  void fillRect(core::Rect rect, core::Rgb colour) override;
  void circle(core::Rect square, core::Rgb outline, core::Rgb fill) override;
};

}  // namespace fltk
