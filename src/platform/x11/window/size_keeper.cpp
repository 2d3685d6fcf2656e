#include "platform/x11/window/size_keeper.h"

#include "platform/x11/event_loop.h"
#include "platform/x11/window/window_manager.h"

namespace x11 {

namespace {

// A manager that re-applies its rule does so at once, in answer to the request; a user
// who enlarges the window again takes longer than this, so a request whose result
// lasts this long has held.
constexpr int kHoldMs = 500;
// Requests in a row that may go unheld: enough for a manager that settles in two
// steps, few enough that a fight ends before the user sees much of it.
constexpr int kMostUnheld = 3;

}  // namespace

SizeKeeper::SizeKeeper(Connection& connection, EventLoop& loop, Window window, core::Size fixed)
    : connection_(connection), loop_(loop), window_(window), fixed_(fixed), now_(fixed) {}

SizeKeeper::~SizeKeeper() {
  loop_.cancel(this);
  loop_.cancel(&unheld_);
}

void SizeKeeper::stop() {
  stopped_ = true;
  loop_.cancel(this);
  loop_.cancel(&unheld_);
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
  watchHold();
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
  if (now != 0 && now != enlarged_ && mayAsk()) {
    askToLeaveStates(connection_, window_, now);
  }
  enlarged_ = now;
  watchHold();
}

void SizeKeeper::askForFixedSize() {
  if (stopped_ || !shown_ || now_ == fixed_ || now_ == askedAway_ || enlarged_ != 0 || !mayAsk()) {
    return;
  }
  askedAway_ = now_;
  askForSize(connection_, window_, fixed_);
}

// A manager can grant a request and put its own rule back at once, or answer each
// request with another size of its choosing: each answer is a change, and asking once
// per change would go on as long as the manager does. So the requests are counted until
// one of them holds, and after a few the window stays as the manager keeps it.
bool SizeKeeper::mayAsk() {
  if (unheld_ >= kMostUnheld) {
    return false;
  }
  ++unheld_;
  return true;
}

void SizeKeeper::watchHold() {
  const bool own = now_ == fixed_ && enlarged_ == 0;
  if (own && !holding_ && unheld_ != 0 && !stopped_) {
    holding_ = true;
    loop_.after(kHoldMs, &unheld_, [this] {
      holding_ = false;
      unheld_ = 0;
    });
  } else if (!own && holding_) {
    holding_ = false;
    loop_.cancel(&unheld_);
  }
}

}  // namespace x11
