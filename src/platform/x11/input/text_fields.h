// The input room: the text fields, their line editing and key map, the input method and
// the CLIPBOARD selection. What another program sends a field (a paste, a commit) is
// checked once, as it comes in: made valid UTF-8 and held to the field's limit. It may
// use only the top of the widget set; the window room and the error box use it.
//
// The form's single-line text fields and the keyboard that types into them. The fields
// are never drawn (they lie outside the clock's client area) but edit like any text
// field: typing through the input method, Backspace and Delete, the arrows, Home and End,
// selection with Shift, Ctrl+A, and Ctrl+C, Ctrl+X and Ctrl+V through the CLIPBOARD
// selection. Tab and Shift+Tab move the focus around the fields in the order they were
// added, and select the text of the field they come to, as a dialog's Tab does.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string_view>

#include "ui/widget_set.h"

namespace x11 {

class Connection;
class Clipboard;
class InputMethod;

class TextFields {
 public:
  // The fields of the top-level `window` (None until attach()), which selects key and
  // focus events.
  TextFields(Connection& connection, Clipboard& clipboard, InputMethod& inputMethod, Window window);
  ~TextFields();
  TextFields(const TextFields&) = delete;
  TextFields& operator=(const TextFields&) = delete;

  // The fields type into `window` from now on: a form's X window is made only as it is
  // first shown, after its fields.
  void attach(Window window);

  // A new field, last in tab order; the first one added has the focus until focus() is
  // called on another. The handle may outlive these fields; it then does nothing.
  std::unique_ptr<ui::NativeEdit> add(std::string_view text);

  // A KeyPress, KeyRelease, FocusIn or FocusOut on the window, after the event loop has
  // offered it to the input method.
  void handle(const XEvent& event);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace x11
