#pragma once

#include <memory>

#include "ui/component.h"
#include "ui/widget_set.h"

namespace ui {

class Application;

// A periodic timer; it runs from the moment it is enabled, and its ticks go through the
// application like any other event.
class Timer : public Component, private TimerEvents {
 public:
  // `intervalMs` is 1 or more; std::invalid_argument otherwise.
  Timer(Application& app, std::string name, int intervalMs);

  int interval() const { return interval_; }
  bool enabled() const { return native_ != nullptr; }
  // Throws std::runtime_error("No timers available") when the system refuses a timer.
  void setEnabled(bool enabled);

  Handler OnTimer;

 private:
  void tick() override;

  Application& app_;
  int interval_;
  std::unique_ptr<NativeTimer> native_;
};

}  // namespace ui
