#pragma once

#include <memory>

#include "ui/widget_set.h"

namespace fltk {

// A periodic timer on a timerfd that FLTK's loop watches. It counts CLOCK_BOOTTIME, which
// a change of the wall clock does not move and which goes on counting while the machine
// sleeps. Ticks that fell due while the loop was busy come as one, as a late tick would.
class FdTimer final : public ui::NativeTimer {
 public:
  // A timer ticking `events` every `intervalMs` (1 or more), or null when the system
  // refuses one.
  static std::unique_ptr<FdTimer> start(int intervalMs, ui::TimerEvents& events);
  ~FdTimer() override;
  FdTimer(const FdTimer&) = delete;
  FdTimer& operator=(const FdTimer&) = delete;

 private:
  FdTimer(int fd, ui::TimerEvents& events);
  static void ready(int fd, void* self);

  int fd_;
  ui::TimerEvents& events_;
};

}  // namespace fltk
