#include "ui/timer.h"

#include "ui/application.h"

namespace ui {

Timer::Timer(Application& app, std::string name, int intervalMs)
    : Component(std::move(name)), app_(app), interval_(intervalMs) {}

void Timer::setEnabled(bool enabled) {
  if (!enabled) {
    native_.reset();
  } else if (!native_) {
    native_ = app_.widgetSet().createTimer(interval_, [this] { app_.dispatch(OnTimer, this); });
  }
}

}  // namespace ui
