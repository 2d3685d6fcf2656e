#include "platform/x11/window/size_keeper.h"

#include "platform/x11/event_loop.h"
#include "platform/x11/window/window_manager.h"

namespace x11 {

SizeKeeper::SizeKeeper(Connection& connection, EventLoop& loop, Window window, core::Size fixed)
    : connection_(connection), loop_(loop), window_(window), fixed_(fixed), now_(fixed) {}

SizeKeeper::~SizeKeeper() {
  loop_.cancel(this);
}

void SizeKeeper::stop() {
  stopped_ = true;
  loop_.cancel(this);
}

// A window manager can also resize the window outside any state: after another
// client's resize request, or restoring a wrong size when it leaves a state. Once the
// size has held for a second without an enlarging state, the window asks for its own
// size back, once per size it is given; what the manager then decides stays.
void SizeKeeper::resized(core::Size now) {
  now_ = now;
  if (now == fixed_) {
    askedAway_ = {};
    loop_.cancel(this);
  } else if (shown_ && !stopped_) {
    loop_.after(1000, this, [this] { askForFixedSize(); });
  }
}

// Some window managers put even a fixed window into fullscreen or maximised state on
// request (their window menu, their keys, wmctrl). The window has nothing to show
// beyond its client area, so where the manager lets a client leave those states it is
// asked once to take them off again, which brings the window back to its own size.
// Once per change of state, not again while it stays: a manager that refuses keeps its
// way, and the program never fights the user's choice in a loop.
void SizeKeeper::statesChanged() {
  if (stopped_) {
    return;
  }
  const unsigned now = enlargingStates(connection_, window_);
  if (now != 0 && now != enlarged_) {
    askToLeaveStates(connection_, window_, now);
  }
  enlarged_ = now;
}

void SizeKeeper::askForFixedSize() {
  if (stopped_ || !shown_ || now_ == fixed_ || now_ == askedAway_ || enlarged_ != 0) {
    return;
  }
  askedAway_ = now_;
  askForSize(connection_, window_, fixed_);
}

}  // namespace x11
