#pragma once

#include <functional>
#include <string>

namespace ui {

class Form;

// Anything a window definition creates: the form itself and what it owns.
class Component {
 public:
  explicit Component(std::string name) : name_(std::move(name)) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return name_; }

 protected:
  void setName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

// An event handler; the sender is the component whose event it is, or null when code
// calls the handler itself.
using Handler = std::function<void(Component* sender)>;

}  // namespace ui
