#pragma once

#include "core/geometry.h"

class Fl_Window;

namespace fltk {

// Keeps a window of fixed size at that size where a window manager enlarges it anyway:
// asks it to leave an enlarging state, and asks for the size back after a resize outside
// one. Asks once per change, so a manager that refuses keeps its way.
class SizeKeeper {
 public:
  // `window` must outlive the keeper.
  SizeKeeper(Fl_Window& window, core::Size fixed);
  ~SizeKeeper();
  SizeKeeper(const SizeKeeper&) = delete;
  SizeKeeper& operator=(const SizeKeeper&) = delete;

  // The window's size is now `now`.
  void resized(core::Size now);
  // The window's _NET_WM_STATE changed.
  void statesChanged();
  // The X window is gone: nothing more is asked for it.
  void stop() { stopped_ = true; }

 private:
  static void askForFixedSize(void* self);

  Fl_Window& window_;
  core::Size fixed_;
  bool stopped_ = false;
  // The enlarging states last seen (EnlargingState bits).
  unsigned enlarged_ = 0;
  // The last size given outside an enlarging state that the window asked to leave.
  core::Size askedAway_;
};

}  // namespace fltk
