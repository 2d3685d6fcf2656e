// The X input method: dead keys and Compose through Xlib's own method, or an input-method
// server (IBus, fcitx) named by XMODIFIERS. Opened at the first key press rather than at
// start-up, since opening it reads the locale's whole Compose table; that key goes
// through it too. A server that goes away is dropped, and taken up again when it
// returns.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

class Connection;

class InputMethod {
 public:
  explicit InputMethod(Connection& connection);
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  // The input context of `window` (a top-level window with the keyboard focus), opening
  // the method and making the context on first use; null where there is no method.
  XIC contextFor(Window window);

  // `window` is going away: its context goes with it.
  void forget(Window window);

 private:
  struct State;
  State* state_;
};

}  // namespace x11
