#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/component.h"
#include "ui/widget_set.h"

namespace ui {

// A single-line text field, a native child of its form.
class Edit : public Component {
 public:
  Edit(std::string name, std::unique_ptr<NativeEdit> native);

  std::string text() const { return native_->text(); }
  void setText(std::string_view text) { native_->setText(text); }
  void focus() { native_->focus(); }

 private:
  std::unique_ptr<NativeEdit> native_;
};

}  // namespace ui
