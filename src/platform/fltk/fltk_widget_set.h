#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fltk/display.h"
#include "ui/widget_set.h"

class Fl_RGB_Image;

namespace fltk {

// The Linux widget set: FLTK 1.3 on X11. One per process; it opens the display when it is
// made and throws DisplayUnavailable when it cannot.
class FltkWidgetSet final : public ui::WidgetSet {
 public:
  // `argv0` names the executable when /proc cannot.
  explicit FltkWidgetSet(std::string argv0);
  ~FltkWidgetSet() override;
  FltkWidgetSet(const FltkWidgetSet&) = delete;
  FltkWidgetSet& operator=(const FltkWidgetSet&) = delete;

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

 private:
  // The executable as it was at start-up.
  std::string executablePath_;
  // Window class and icon name of every window; FLTK keeps the pointer, not a copy.
  std::string title_;
  // The icon's RGBA pixels, which the image only points at.
  std::vector<unsigned char> iconPixels_;
  std::unique_ptr<Fl_RGB_Image> icon_;
  bool quit_ = false;
};

}  // namespace fltk
