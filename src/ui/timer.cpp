#include "ui/timer.h"

#include <stdexcept>

#include "ui/application.h"

namespace ui {

Timer::Timer(Application& app, std::string name, int intervalMs)
    : Component(std::move(name)), app_(app), interval_(intervalMs) {
  // Every platform would take a zero or negative interval in its own way, or not at all.
  if (intervalMs < 1) {
    throw std::invalid_argument("a timer's interval must be positive");
  }
}

void Timer::setEnabled(bool enabled) {
  if (!enabled) {
    native_.reset();
  } else if (!native_) {
    native_ = app_.widgetSet().createTimer(interval_, *this);
    if (!native_) {
      throw std::runtime_error("No timers available");
    }
  }
}

void Timer::tick() {
  // A copy, so the handler may stop this timer or bind another handler to it without
  // pulling the code out from under itself.
  const Handler handler = OnTimer;
  app_.dispatch(handler, this);
}

}  // namespace ui
