#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/widget_set.h"

namespace test {

// A headless widget set: it records what the component layer asks of it, in order, and
// lets a test deliver the events a platform would.
class FakeWidgetSet final : public ui::WidgetSet {
 public:
  struct Shown {
    std::string title;
    std::string text;
  };

  // What the component layer did, in order: "window", "edit Edit1", "timer 240000",
  // "move 748,453", "draw", "invalidate 40,40 56x56", "repaint", "show", "focus Edit1",
  // "front", "run", "quit", "error-box", "text Edit1=9".
  std::vector<std::string> log;
  std::vector<Shown> errorBoxes;
  std::deque<Answer> answers;  // what the user answers; OK when empty
  std::function<void()> whileBoxOpen;

  core::Rect screen{0, 0, 1920, 1080};
  core::Rgb face = 0xD4D0C8;
  core::TimeOfDay now{9, 5, 3};
  core::TimeFormat format;
  bool refuseTimers = false;
  // Until the window is shown, and whenever a test hides it (as minimising does on
  // Windows): draws outside a paint then do nothing.
  bool hidden = true;
  // What the platform's paint drew when the window appeared, as paint() records it.
  std::vector<std::string> firstFrame;

  ui::WindowEvents* events = nullptr;
  // The running timer's component; null once that timer is stopped.
  ui::TimerEvents* timer = nullptr;
  int timerInterval = 0;
  std::vector<std::string> editTexts;

  void initialize(std::string_view title) override { log.push_back("init " + std::string(title)); }
  std::string executablePath() override { return "/usr/local/bin/quorvel"; }
  std::string_view lineBreak() override { return "\n"; }
  core::Rect primaryMonitor() override { return screen; }
  core::Rgb buttonFace() override { return face; }
  core::TimeOfDay localTime() override { return now; }
  core::TimeFormat timeFormat() override { return format; }

  std::unique_ptr<ui::NativeWindow> createWindow(const ui::WindowParams& params,
                                                 ui::WindowEvents& e) override;
  std::unique_ptr<ui::NativeTimer> createTimer(int intervalMs, ui::TimerEvents& t) override;
  // The timer fires, as the platform's loop would deliver it; a stopped timer does not.
  void tick() {
    if (timer != nullptr) {
      timer->tick();
    }
  }

  Answer showErrorBox(std::string_view title, std::string_view text) override {
    log.push_back("error-box");
    errorBoxes.push_back({std::string(title), std::string(text)});
    if (whileBoxOpen) {
      auto inside = std::move(whileBoxOpen);
      inside();
    }
    if (answers.empty()) {
      return Answer::Ok;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }

  void run() override { log.push_back("run"); }
  void quit() override { log.push_back("quit"); }

  // A paint as the platform would ask for it, recorded as text: on a window of the
  // client size, or of `extent` where a window manager has resized it.
  std::vector<std::string> paint();
  std::vector<std::string> paint(core::Size extent);

  core::Size clientSize;
};

// Records drawing as text: "fill 0,0 424x174 #d4d0c8", "circle 32,8 160x160 #000000 #ffffff".
class RecordingCanvas final : public ui::Canvas {
 public:
  explicit RecordingCanvas(core::Size extent) : size(extent) {}
  std::vector<std::string> ops;
  core::Size size;
  void fillRect(core::Rect r, core::Rgb colour) override;
  void circle(core::Rect square, core::Rgb outline, core::Rgb fill) override;
  core::Size extent() const override { return size; }
};

std::string describe(core::Rect r);

}  // namespace test
