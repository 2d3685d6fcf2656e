// Keeps a window of fixed size at that size where a window manager enlarges it anyway:
// asks it to leave an enlarging state, and asks for the size back after a resize outside
// one. Asks once per change, and stops asking after a few requests in a row that did not
// hold, so a manager that refuses, or grants and then re-applies its own rule, keeps its
// way and the two never take turns without end.
#pragma once

#include <X11/Xlib.h>

#include "core/geometry.h"

namespace x11 {

class Connection;
class EventLoop;

class SizeKeeper {
 public:
  SizeKeeper(Connection& connection, EventLoop& loop, Window window, core::Size fixed);
  ~SizeKeeper();
  SizeKeeper(const SizeKeeper&) = delete;
  SizeKeeper& operator=(const SizeKeeper&) = delete;

  // The window is mapped: from now on its size is the window manager's doing.
  void shown() { shown_ = true; }
  // The window's size is now `now`.
  void resized(core::Size now);
  // The window's _NET_WM_STATE changed.
  void statesChanged();
  // The X window is gone: nothing more is asked for it.
  void stop();

 private:
  void askForFixedSize();
  // Whether one more request may go to the window manager; counts it if so.
  bool mayAsk();
  // Clears the count of requests once the window has held its own size for a while.
  void watchHold();

  Connection& connection_;
  EventLoop& loop_;
  Window window_;
  core::Size fixed_;
  core::Size now_;
  bool shown_ = false;
  bool stopped_ = false;
  // The enlarging states last seen (EnlargingState bits).
  unsigned enlarged_ = 0;
  // The last size given outside an enlarging state that the window asked to leave.
  core::Size askedAway_;
  // Requests in a row since the window last held its own size, and whether it is
  // holding it now.
  int unheld_ = 0;
  bool holding_ = false;
};

}  // namespace x11
