#include "ui/form.h"

#include <algorithm>
#include <string>

#include "ui/application.h"
#include "ui/edit.h"
#include "ui/shape.h"
#include "ui/timer.h"

namespace ui {

namespace {

const char* kindName(ComponentDefinition::Kind kind) {
  switch (kind) {
    case ComponentDefinition::Kind::Circle:
      return "circle";
    case ComponentDefinition::Kind::Edit:
      return "edit";
    case ComponentDefinition::Kind::Timer:
      return "timer";
  }
  return "component";
}

std::string at(const FormDefinition& definition, int line) {
  return definition.source + ":" + std::to_string(line) + ": ";
}

}  // namespace

Form::Form(Application& app) : Component({}), app_(app) {}

Form::~Form() = default;

void Form::create(const FormDefinition& definition, Binding& binding) {
  const FormSettings& settings = definition.form;
  setName(settings.name);
  clientSize_ = settings.clientSize;
  colour_ = settings.colour;
  native_ = app_.widgetSet().createWindow(
      {settings.caption, settings.clientSize, settings.position}, *this);

  for (const ComponentDefinition& c : definition.components) {
    std::unique_ptr<Component> made;
    switch (c.kind) {
      case ComponentDefinition::Kind::Circle: {
        auto shape = std::make_unique<Shape>(*this, c.name, c.bounds, c.outline, c.fill);
        shapes_.push_back(shape.get());
        made = std::move(shape);
        break;
      }
      case ComponentDefinition::Kind::Edit: {
        auto edit = std::make_unique<Edit>(c.name, native_->createEdit(c.bounds, c.text));
        edits_.push_back(edit.get());
        made = std::move(edit);
        break;
      }
      case ComponentDefinition::Kind::Timer: {
        auto timer = std::make_unique<Timer>(app_, c.name, c.interval);
        timer->OnTimer = resolve(definition, c.onTimer, binding);
        // The timer runs from the moment its settings are read, so its first tick comes
        // one interval after start-up, not after the window appears.
        timer->setEnabled(c.enabled);
        made = std::move(timer);
        break;
      }
    }
    if (!binding.assign(*made)) {
      throw DefinitionError(at(definition, c.line) + settings.className + " has no " +
                            kindName(c.kind) + " field named " + c.name);
    }
    components_.push_back(std::move(made));
  }
  if (const auto missing = binding.unassignedField()) {
    throw DefinitionError(at(definition, definition.line) + "the definition creates no " +
                          std::string(*missing) + " for " + settings.className);
  }
  OnClick = resolve(definition, settings.onClick, binding);
  OnShow = resolve(definition, settings.onShow, binding);
}

Handler Form::resolve(const FormDefinition& definition, const HandlerName& name, Binding& binding) {
  if (name.empty()) {
    return {};
  }
  Handler handler = binding.handler(name.name);
  if (!handler) {
    throw DefinitionError(at(definition, name.line) + definition.form.className +
                          " has no handler named " + name.name);
  }
  return handler;
}

void Form::place(core::Point outerTopLeft) {
  native_->move(outerTopLeft);
}

void Form::showAndFocus() {
  native_->show();
  if (!edits_.empty()) {
    edits_.front()->focus();
  }
}

void Form::bringToFront() {
  native_->bringToFront();
}

void Form::repaint() {
  native_->repaintNow();
}

void Form::drawNow(const std::function<void(Canvas&)>& draw) {
  native_->drawNow(draw);
}

void Form::invalidate(core::Rect box) {
  native_->invalidate(box);
}

void Form::paint(Canvas& canvas) {
  // Where a window manager has enlarged the window the background covers all of it, so
  // nothing beyond the client area stays unpainted; the shapes keep their places.
  const core::Size surface = canvas.extent();
  const core::Rect background{0, 0, std::max(clientSize_.width, surface.width),
                              std::max(clientSize_.height, surface.height)};
  canvas.fillRect(background, colour_.resolve(app_.widgetSet().buttonFace()));
  for (const Shape* shape : shapes_) {
    shape->paint(canvas);
  }
}

void Form::mousePress(MouseButton button, core::Point at, bool doubleClick) {
  if (button != MouseButton::Left) {
    return;
  }
  pressedOnBackground_ = false;
  // The second press of a double click is not a click of its own.
  if (doubleClick || !clientRect().contains(at.x, at.y)) {
    return;
  }
  // A press anywhere in a shape's box goes to the shape, and shapes ignore it.
  for (const Shape* shape : shapes_) {
    if (shape->bounds().contains(at.x, at.y)) {
      return;
    }
  }
  pressedOnBackground_ = true;
}

void Form::mouseRelease(MouseButton button, core::Point at) {
  if (button != MouseButton::Left || !pressedOnBackground_) {
    return;
  }
  pressedOnBackground_ = false;
  if (clientRect().contains(at.x, at.y)) {
    app_.dispatch(OnClick, this);
  }
}

void Form::closeRequested() {
  app_.formClosed(*this);
}

}  // namespace ui
