#include "events.h"

#include <poll.h>

#include <cmath>
#include <ctime>

namespace recorder {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Wait nextEvent(Display* display, XEvent& event, double deadlineMs, int otherFd) {
  while (XPending(display) == 0) {
    int timeout = -1;
    if (deadlineMs >= 0) {
      const double left = deadlineMs - nowMs();
      if (left <= 0) {
        return Wait::TimedOut;
      }
      timeout = static_cast<int>(std::ceil(left));
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {otherFd, POLLIN, 0}};
    poll(fds, otherFd >= 0 ? 2 : 1, timeout);
    if (otherFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      return Wait::OtherFd;
    }
  }
  XNextEvent(display, &event);
  return Wait::Event;
}

}  // namespace recorder
