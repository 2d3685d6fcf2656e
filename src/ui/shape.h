#pragma once

#include "core/colour.h"
#include "core/geometry.h"
#include "ui/component.h"
#include "ui/widget_set.h"

namespace ui {

// A circle drawn by its form: the largest circle that fits the box, outlined and filled.
// It takes mouse presses inside its whole box, corners included, and ignores them.
class Shape : public Component {
 public:
  Shape(Form& form, std::string name, core::Rect bounds, core::Rgb outline, core::Rgb fill);

  int left() const { return bounds_.left; }
  int top() const { return bounds_.top; }
  const core::Rect& bounds() const { return bounds_; }

  // Moving draws nothing; it marks the box left and the box entered for repainting.
  void setLeft(int left);
  void setTop(int top);

  // Draws the shape straight onto the window at once, over what is there, and marks its
  // box for repainting.
  void draw();
  void invalidate();

  void paint(Canvas& canvas) const;

 private:
  void moveTo(core::Rect bounds);

  Form& form_;
  core::Rect bounds_;
  core::Rgb outline_;
  core::Rgb fill_;
};

}  // namespace ui
