#pragma once

#include <functional>

#include "ui/widget_set.h"

namespace fltk {

// A periodic timer on a timerfd that FLTK's loop watches. It counts CLOCK_BOOTTIME, which
// a change of the wall clock does not move and which goes on counting while the machine
// sleeps. Ticks that fell due while the loop was busy come as one, as a late tick would.
class FdTimer final : public ui::NativeTimer {
 public:
  // Throws std::runtime_error("No timers available") when the system refuses a timer.
  FdTimer(int intervalMs, std::function<void()> tick);
  ~FdTimer() override;
  FdTimer(const FdTimer&) = delete;
  FdTimer& operator=(const FdTimer&) = delete;

 private:
  static void ready(int fd, void* self);

  int fd_;
  std::function<void()> tick_;
};

}  // namespace fltk
