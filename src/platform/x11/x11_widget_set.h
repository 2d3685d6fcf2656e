// The top of the widget set holds what every room shares: the connection, the event
// loop, the timer, the text encodings, a top-level window's description and icon, and
// this widget set, which ties the rooms (window/, input/, error_box/) together. It uses
// no room except here, where they are tied.
//
// The Linux widget set, on Xlib: what the component layer needs of a platform, made of
// the program's own small parts (the connection, the event loop, form windows, text
// fields, the input method, the clipboard, timers and the error box).
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widget_set.h"

namespace x11 {

class Clipboard;
class Connection;
class EventLoop;
class FormWindow;
class InputMethod;

class X11WidgetSet final : public ui::WidgetSet {
 public:
  // Opens the display; throws DisplayUnavailable when there is none. `argv0` names the
  // executable when /proc cannot.
  explicit X11WidgetSet(std::string argv0);
  ~X11WidgetSet() override;
  X11WidgetSet(const X11WidgetSet&) = delete;
  X11WidgetSet& operator=(const X11WidgetSet&) = delete;

  void initialize(std::string_view title) override;
  std::string executablePath() override;
  std::string_view lineBreak() override { return "\n"; }

  core::Rect primaryMonitor() override;
  core::Rgb buttonFace() override;
  core::TimeOfDay localTime() override;
  core::TimeFormat timeFormat() override;

  std::unique_ptr<ui::NativeWindow> createWindow(const ui::WindowParams& params,
                                                 ui::WindowEvents& events) override;
  std::unique_ptr<ui::NativeTimer> createTimer(int intervalMs, ui::TimerEvents& events) override;

  Answer showErrorBox(std::string_view title, std::string_view text) override;

  void run() override;
  void quit() override;

  // The connection, for the benchmark that drives the program's window from outside.
  Display* display() const;

 private:
  std::string executablePath_;
  Connection& connection_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<InputMethod> inputMethod_;
  // Every form window made, first the main one; each entry is cleared when it goes.
  std::vector<FormWindow*> windows_;
  bool quit_ = false;
};

}  // namespace x11
