#include "platform/x11/fd_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/x11/event_loop.h"

namespace x11 {

std::unique_ptr<FdTimer> FdTimer::start(EventLoop& loop, int intervalMs, ui::TimerEvents& events) {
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
  return std::unique_ptr<FdTimer>(new FdTimer(loop, fd, events));
}

FdTimer::FdTimer(EventLoop& loop, int fd, ui::TimerEvents& events)
    : loop_(loop), fd_(fd), events_(events) {
  loop_.watch(fd_, [this] { ready(); });
}

FdTimer::~FdTimer() {
  loop_.unwatch(fd_);
  close(fd_);
}

void FdTimer::ready() {
  std::uint64_t expirations = 0;
  // Nothing to read means another wake-up took this one; only a read tick counts.
  if (read(fd_, &expirations, sizeof expirations) != sizeof expirations) {
    return;
  }
  // Last: the tick may end this timer.
  events_.tick();
}

}  // namespace x11
