#include "platform/x11/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/x11/connection.h"

namespace x11 {

namespace {

long long nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool isInput(int type) {
  switch (type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      return true;
    default:
      return false;
  }
}

}  // namespace

EventLoop::EventLoop(Connection& connection) : connection_(connection) {}

void EventLoop::add(Window window, EventTarget& target) {
  targets_[window] = &target;
}

void EventLoop::remove(Window window) {
  targets_.erase(window);
}

void EventLoop::watch(int fd, std::function<void()> ready) {
  unwatch(fd);
  watched_.push_back({fd, std::move(ready)});
}

void EventLoop::unwatch(int fd) {
  std::erase_if(watched_, [fd](const Watched& w) { return w.fd == fd; });
}

void EventLoop::after(int ms, const void* key, std::function<void()> what) {
  timeouts_[key] = {nowMs() + ms, std::move(what)};
}

void EventLoop::cancel(const void* key) {
  timeouts_.erase(key);
}

void EventLoop::dispatch(XEvent& event) {
  // The input method sees every event first, key releases too: a Compose sequence or a
  // server's preedit consumes keys that the window must then not see.
  if (XFilterEvent(&event, None) != 0) {
    return;
  }
  connection_.sawEvent(event);
  if (modal_ != None && isInput(event.type) && event.xany.window != modal_) {
    return;
  }
  const auto target = targets_.find(event.xany.window);
  if (target != targets_.end()) {
    target->second->handle(event);
  }
}

void EventLoop::runDueTimeouts() {
  // With nothing waiting, a wake-up reads no clock: the time is then read only where the
  // clock face shows it.
  if (timeouts_.empty()) {
    return;
  }
  const long long now = nowMs();
  for (auto it = timeouts_.begin(); it != timeouts_.end();) {
    if (it->second.dueMs <= now) {
      // Taken out first: the call may set the same key again.
      auto what = std::move(it->second.what);
      timeouts_.erase(it);
      what();
      it = timeouts_.begin();
    } else {
      ++it;
    }
  }
}

int EventLoop::pollTimeoutMs() const {
  if (timeouts_.empty()) {
    return -1;
  }
  long long soonest = timeouts_.begin()->second.dueMs;
  for (const auto& [key, timeout] : timeouts_) {
    soonest = std::min(soonest, timeout.dueMs);
  }
  return static_cast<int>(std::clamp(soonest - nowMs(), 0LL, 24LL * 3600 * 1000));
}

void EventLoop::runUntil(const std::function<bool()>& done) {
  Display* display = connection_.display();
  std::vector<pollfd> fds;
  while (!done()) {
    if (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      dispatch(event);
      continue;
    }
    runDueTimeouts();
    if (done()) {
      break;
    }
    // Whatever the handlers asked of the server goes out before the program sleeps.
    XFlush(display);
    if (XPending(display) > 0) {
      continue;
    }
    fds.clear();
    fds.push_back({ConnectionNumber(display), POLLIN, 0});
    for (const Watched& w : watched_) {
      fds.push_back({w.fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), pollTimeoutMs()) < 0 && errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    // Copied first: a tick may stop its own timer, or another, or start one.
    std::vector<int> ready;
    for (std::size_t k = 1; k < fds.size(); ++k) {
      if ((fds[k].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        ready.push_back(fds[k].fd);
      }
    }
    for (const int fd : ready) {
      const auto w = std::find_if(watched_.begin(), watched_.end(),
                                  [fd](const Watched& x) { return x.fd == fd; });
      if (w != watched_.end()) {
        const auto call = w->ready;
        call();
        if (done()) {
          return;
        }
      }
    }
  }
}

}  // namespace x11
