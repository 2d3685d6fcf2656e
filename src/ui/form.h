#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/colour.h"
#include "core/geometry.h"
#include "ui/component.h"
#include "ui/definition.h"
#include "ui/widget_set.h"

namespace ui {

class Application;
class Edit;
class Shape;

// How a form class takes what its definition creates: fields by name and type, handlers
// by name. Made by FormClass for each form class.
class Binding {
 public:
  // Stores the component in the form's field of its name; false when the class has no
  // field of that name for that kind of component.
  virtual bool assign(Component& component) = 0;
  // The named handler, or an empty one when the class has none of that name.
  virtual Handler handler(std::string_view name) = 0;
  // A field that the definition did not create, if any.
  virtual std::optional<std::string_view> unassignedField() const = 0;

 protected:
  ~Binding() = default;
};

// A top-level window with a single fixed border. It owns its components and draws its
// shapes itself, in stacking order, so hit testing and painting are the same on every
// platform.
class Form : public Component, private WindowEvents {
 public:
  explicit Form(Application& app);
  ~Form() override;

  Application& application() const { return app_; }
  core::Size clientSize() const { return clientSize_; }

  // Repaints the whole client area before returning.
  void repaint();
  void drawNow(const std::function<void(Canvas&)>& draw);
  void invalidate(core::Rect box);

  Handler OnClick;
  Handler OnShow;

 private:
  friend class Application;

  // Creates the native window and the components, in definition order; throws on any
  // fault in the definition or when the platform refuses a component.
  void create(const FormDefinition& definition, Binding& binding);
  Handler resolve(const FormDefinition& definition, const HandlerName& name, Binding& binding);
  void place(core::Point outerTopLeft);
  void showAndFocus();
  void bringToFront();

  core::Rect clientRect() const { return {0, 0, clientSize_.width, clientSize_.height}; }

  void paint(Canvas& canvas) override;
  void mousePress(MouseButton button, core::Point at, bool doubleClick) override;
  void mouseRelease(MouseButton button, core::Point at) override;
  void closeRequested() override;

  Application& app_;
  core::Size clientSize_;
  core::Colour colour_;
  std::unique_ptr<NativeWindow> native_;
  std::vector<std::unique_ptr<Component>> components_;  // creation order
  std::vector<Shape*> shapes_;                          // stacking order, bottom first
  std::vector<Edit*> edits_;                            // tab order
  bool pressedOnBackground_ = false;
};

}  // namespace ui
