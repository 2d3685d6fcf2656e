/*
 * Wraps an FLTK text input as the program's edit: addFieldEdit creates the input, adds it to the
 * window and returns an edit that reaches it only through a widget tracker. Once the window has
 * deleted the input, each call does nothing, and text reads empty.
 */
#include "platform/fltk/field_edit.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <string>

namespace fltk {

namespace {

class FieldEdit final : public ui::NativeEdit {
 public:
  explicit FieldEdit(Fl_Input& input) : input_(&input) {}
  // The window deletes its children when it goes first; the tracker notices.
  ~FieldEdit() override { delete input_.widget(); }
  FieldEdit(const FieldEdit&) = delete;
  FieldEdit& operator=(const FieldEdit&) = delete;

  void setText(std::string_view utf8) override {
    if (Fl_Input* input = field()) {
      // The length goes with the text, as a string_view need not end in a nul.
      input->value(utf8.data(), static_cast<int>(utf8.size()));
    }
  }
  std::string text() const override {
    const Fl_Input* input = field();
    return input == nullptr ? std::string()
                            : std::string(input->value(), static_cast<std::size_t>(input->size()));
  }
  void focus() override {
    if (Fl_Input* input = field()) {
      input->take_focus();
    }
  }

 private:
  Fl_Input* field() const { return static_cast<Fl_Input*>(input_.widget()); }

  mutable Fl_Widget_Tracker input_;
};

}  // namespace

std::unique_ptr<ui::NativeEdit> addFieldEdit(Fl_Group& window, core::Rect bounds,
                                             std::string_view text) {
  auto* input = new Fl_Input(bounds.left, bounds.top, bounds.width, bounds.height);
  // From here the window owns the input; the edit deletes it only while the tracker still holds
  // it.
  window.add(input);
  input->value(text.data(), static_cast<int>(text.size()));
  return std::make_unique<FieldEdit>(*input);
}

}  // namespace fltk
