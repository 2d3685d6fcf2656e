// The window room: the form's window, its picture and canvas, the window-manager
// requests, the size keeper that holds the fixed size, and the monitor the window is
// centred on. It may use the top of the widget set and the input room (the window holds
// the text fields and hands them the keyboard); nothing outside the widget set's top
// uses it.
//
// A form's top-level window on X: made hidden, described to the window manager and
// given its first picture before it is mapped, so it appears already drawn, where it
// belongs and with the frame it keeps. It reports paint, the mouse and closing to its
// form and passes the keyboard to its text fields.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/x11/event_loop.h"
#include "platform/x11/input/text_fields.h"
#include "platform/x11/window/picture.h"
#include "platform/x11/window/size_keeper.h"
#include "ui/widget_set.h"

namespace x11 {

class Clipboard;
class Connection;
class InputMethod;

class FormWindow final : public ui::NativeWindow, public EventTarget {
 public:
  // `living` lists the program's form windows: the window is on it while it exists.
  FormWindow(Connection& connection, EventLoop& loop, Clipboard& clipboard,
             InputMethod& inputMethod, std::vector<FormWindow*>& living,
             const ui::WindowParams& params, ui::WindowEvents& events);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // None until the window is first shown.
  Window window() const { return window_; }
  bool gone() const { return gone_; }

  std::unique_ptr<ui::NativeEdit> createEdit(core::Rect bounds, std::string_view text) override;
  void move(core::Point outerTopLeft) override;
  void show() override;
  void bringToFront() override;
  void drawNow(const std::function<void(ui::Canvas&)>& draw) override;
  void invalidate(core::Rect box) override;
  void repaintNow() override;

  void handle(const XEvent& event) override;

 private:
  void create();
  void paint();
  void press(const XButtonEvent& event);
  void configured(const XConfigureEvent& event);

  Connection& connection_;
  EventLoop& loop_;
  InputMethod& inputMethod_;
  std::vector<FormWindow*>& living_;
  ui::WindowEvents& events_;
  std::string caption_;
  core::Size clientSize_;
  core::Point wanted_;
  Window window_ = None;
  std::unique_ptr<Picture> picture_;
  std::unique_ptr<SizeKeeper> keeper_;
  std::unique_ptr<TextFields> fields_;
  bool shown_ = false;
  bool gone_ = false;
  // The picture no longer matches what the form would paint.
  bool stale_ = true;
  // The last press, for telling the second of a double click.
  unsigned lastButton_ = 0;
  Time lastPressTime_ = 0;
  core::Point lastPressAt_;
  bool lastWasDouble_ = false;
};

}  // namespace x11
