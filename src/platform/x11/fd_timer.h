// A periodic timer on a timerfd that the event loop watches. It counts CLOCK_BOOTTIME,
// which a change of the wall clock does not move and which goes on counting while the
// machine sleeps. Ticks that fell due while the loop was busy come as one, as a late
// tick would.
#pragma once

#include <memory>

#include "ui/widget_set.h"

namespace x11 {

class EventLoop;

class FdTimer final : public ui::NativeTimer {
 public:
  // A timer ticking `events` every `intervalMs` (1 or more), or null when the system
  // refuses one.
  static std::unique_ptr<FdTimer> start(EventLoop& loop, int intervalMs, ui::TimerEvents& events);
  ~FdTimer() override;
  FdTimer(const FdTimer&) = delete;
  FdTimer& operator=(const FdTimer&) = delete;

 private:
  FdTimer(EventLoop& loop, int fd, ui::TimerEvents& events);
  void ready();

  EventLoop& loop_;
  int fd_;
  ui::TimerEvents& events_;
};

}  // namespace x11
