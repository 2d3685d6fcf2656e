#include "platform/fltk/fd_timer.h"

#include <FL/Fl.H>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace fltk {

std::unique_ptr<FdTimer> FdTimer::start(int intervalMs, ui::TimerEvents& events) {
  const int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  itimerspec period{};
  period.it_interval.tv_sec = intervalMs / 1000;
  period.it_interval.tv_nsec = static_cast<long>(intervalMs % 1000) * 1000000L;
  period.it_value = period.it_interval;
  if (timerfd_settime(fd, 0, &period, nullptr) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<FdTimer>(new FdTimer(fd, events));
}

FdTimer::FdTimer(int fd, ui::TimerEvents& events) : fd_(fd), events_(events) {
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
  // Last: the tick may end this timer.
  static_cast<FdTimer*>(self)->events_.tick();
}

}  // namespace fltk
