#include "platform/fltk/fd_timer.h"

#include <FL/Fl.H>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace fltk {

FdTimer::FdTimer(int intervalMs, std::function<void()> tick)
    : fd_(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)), tick_(std::move(tick)) {
  if (fd_ < 0) {
    throw std::runtime_error("No timers available");
  }
  // A zero interval would disarm the timer without a word, so the shortest is 1 ms.
  const int ms = std::max(intervalMs, 1);
  itimerspec period{};
  period.it_interval.tv_sec = ms / 1000;
  period.it_interval.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  period.it_value = period.it_interval;
  if (timerfd_settime(fd_, 0, &period, nullptr) != 0) {
    close(fd_);
    throw std::runtime_error("No timers available");
  }
  Fl::add_fd(fd_, FL_READ, &FdTimer::ready, this);
}

FdTimer::~FdTimer() {
  Fl::remove_fd(fd_);
  close(fd_);
}

void FdTimer::ready(int fd, void* self) {
  std::uint64_t expirations = 0;
  // Nothing to read means another wake-up took this one; only a read tick counts.
  if (read(fd, &expirations, sizeof expirations) != sizeof expirations) {
    return;
  }
  // A copy, so the tick may end this timer without pulling the code out from under itself.
  const std::function<void()> tick = static_cast<FdTimer*>(self)->tick_;
  tick();
}

}  // namespace fltk
