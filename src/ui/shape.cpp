#include "ui/shape.h"

#include "ui/form.h"

namespace ui {

Shape::Shape(Form& form, std::string name, core::Rect bounds, core::Rgb outline, core::Rgb fill)
    : Component(std::move(name)), form_(form), bounds_(bounds), outline_(outline), fill_(fill) {}

void Shape::setLeft(int left) {
  core::Rect moved = bounds_;
  moved.left = left;
  moveTo(moved);
}

void Shape::setTop(int top) {
  core::Rect moved = bounds_;
  moved.top = top;
  moveTo(moved);
}

void Shape::moveTo(core::Rect bounds) {
  if (bounds == bounds_) {
    return;
  }
  invalidate();
  bounds_ = bounds;
  invalidate();
}

void Shape::draw() {
  form_.drawNow([this](Canvas& canvas) { paint(canvas); });
  invalidate();
}

void Shape::invalidate() {
  form_.invalidate(bounds_);
}

void Shape::paint(Canvas& canvas) const {
  canvas.circle(core::circleSquare(bounds_), outline_, fill_);
}

}  // namespace ui
