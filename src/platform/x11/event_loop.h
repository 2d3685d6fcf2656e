// The program's one event loop: X events, each offered to the input method first and
// then handed to the window it is for, and the timers' file descriptors, in one poll().
// Between events the program sleeps without a timeout, so an idle clock wakes once per
// tick.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <vector>

namespace x11 {

class Connection;

// Something that owns X windows and hears their events.
class EventTarget {
 public:
  virtual void handle(const XEvent& event) = 0;

 protected:
  ~EventTarget() = default;
};

class EventLoop {
 public:
  explicit EventLoop(Connection& connection);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Events for `window` go to `target` until remove().
  void add(Window window, EventTarget& target);
  void remove(Window window);
  // Whether events for `window` go to a target now.
  bool handles(Window window) const { return targets_.contains(window); }

  // Calls `ready` whenever `fd` can be read, until unwatch().
  void watch(int fd, std::function<void()> ready);
  void unwatch(int fd);

  // Calls `what` once, `ms` from now; a later after() with the same `key` replaces it,
  // and cancel() drops it.
  void after(int ms, const void* key, std::function<void()> what);
  void cancel(const void* key);

  // While `window` is not None, key and pointer events for any other window are dropped:
  // a modal box takes the input, and the rest of the program still repaints and ticks.
  void setModal(Window window) { modal_ = window; }
  Window modal() const { return modal_; }

  // Handles events, ticks and timeouts until `done()` answers true; it is asked after
  // each of them.
  void runUntil(const std::function<bool()>& done);

 private:
  struct Watched {
    int fd;
    std::function<void()> ready;
  };
  struct Timeout {
    long long dueMs;
    std::function<void()> what;
  };

  void dispatch(XEvent& event);
  void runDueTimeouts();
  int pollTimeoutMs() const;

  Connection& connection_;
  std::map<Window, EventTarget*> targets_;
  std::vector<Watched> watched_;
  std::map<const void*, Timeout> timeouts_;
  Window modal_ = None;
};

}  // namespace x11
