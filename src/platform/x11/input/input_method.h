// The X input method: dead keys and Compose through Xlib's own method, or an input-method
// server (IBus, fcitx) named by XMODIFIERS. Opened at the first key press rather than at
// start-up, since opening it reads the locale's whole Compose table; that key goes
// through it too. A server that goes away is dropped, Xlib's own method stands in for it
// meanwhile, and the server is taken up again when it returns. One window holds the
// fields, so there is one input context, for the window that last asked.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace x11 {

class Connection;

class InputMethod {
 public:
  explicit InputMethod(Connection& connection);
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  // The input context of the top-level `window`, opening the method and making the
  // context on first use; null where there is no method. `made` tells that the context
  // is new: the key press at hand went past the event loop's filter before there was a
  // context to take it, so the caller offers it again.
  XIC contextFor(Window window, bool& made);

  // `window` gained or lost the keyboard focus.
  void focus(Window window, bool in);

  // `window` is going away: its context goes with it.
  void forget(Window window);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace x11
