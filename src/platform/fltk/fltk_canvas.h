#pragma once

#include "ui/widget_set.h"

namespace fltk {

// Draws with FLTK's current drawing target: the window inside a paint, or the window made
// current for an immediate draw.
class FltkCanvas final : public ui::Canvas {
 public:
  // `extent` is the window's present size.
  explicit FltkCanvas(core::Size extent) : extent_(extent) {}

  void fillRect(core::Rect rect, core::Rgb colour) override;
  void circle(core::Rect square, core::Rgb outline, core::Rgb fill) override;
  core::Size extent() const override { return extent_; }

 private:
  core::Size extent_;
};

}  // namespace fltk
