#include "platform/fltk/size_keeper.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/fltk/window_manager.h"

namespace fltk {

SizeKeeper::SizeKeeper(Fl_Window& window, core::Size fixed) : window_(window), fixed_(fixed) {}

SizeKeeper::~SizeKeeper() {
  Fl::remove_timeout(&SizeKeeper::askForFixedSize, this);
}

// A window manager can also resize the window outside any state: after another
// client's resize request, or restoring a wrong size when it leaves a state. Once the
// size has held for a second without an enlarging state, the window asks for its own
// size back, once per size it is given; what the manager then decides stays.
void SizeKeeper::resized(core::Size now) {
  if (now == fixed_) {
    askedAway_ = {};
  } else if (window_.shown() && !stopped_) {
    Fl::remove_timeout(&SizeKeeper::askForFixedSize, this);
    Fl::add_timeout(1.0, &SizeKeeper::askForFixedSize, this);
  }
}

// Some window managers put even a fixed window into fullscreen or maximised state on
// request (their window menu, their keys, wmctrl). The window has nothing to show
// beyond its client area, so where the manager lets a client leave those states it is
// asked once to take them off again, which brings the window back to its own size.
// Once per change of state, not again while it stays: a manager that refuses keeps its
// way, and the program never fights the user's choice in a loop.
void SizeKeeper::statesChanged() {
  const Window xid = fl_xid(&window_);
  const unsigned now = enlargingStates(xid);
  if (now != 0 && now != enlarged_) {
    askToLeaveStates(xid, now);
  }
  enlarged_ = now;
}

void SizeKeeper::askForFixedSize(void* self) {
  auto* keeper = static_cast<SizeKeeper*>(self);
  const core::Size now{keeper->window_.w(), keeper->window_.h()};
  if (keeper->stopped_ || !keeper->window_.shown() || now == keeper->fixed_ ||
      now == keeper->askedAway_ || keeper->enlarged_ != 0) {
    return;
  }
  keeper->askedAway_ = now;
  askForSize(fl_xid(&keeper->window_), keeper->fixed_);
}

}  // namespace fltk
