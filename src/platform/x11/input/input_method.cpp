#include "platform/x11/input/input_method.h"

#include <X11/Xutil.h>

#include <utility>

#include "platform/x11/connection.h"

namespace x11 {

// Xlib tells of a server that stops (XNDestroyCallback) and of one that starts
// (XRegisterIMInstantiateCallback) from inside XFilterEvent, which the event loop calls
// on every event; so both callbacks only change what this state holds, and the context
// is made again at the next key press.
struct InputMethod::State {
  Display* display;
  XIM method = nullptr;
  // The method is the one XMODIFIERS names, not Xlib's own standing in while it is away.
  bool named = false;
  XIC context = nullptr;
  Window window = None;
  Window focused = None;

  // The method is cleared before it is closed: one closed on purpose is no server gone.
  void adopt(XIM opened, bool isNamed) {
    if (context != nullptr) {
      XDestroyIC(context);
      context = nullptr;
    }
    if (XIM old = std::exchange(method, opened)) {
      XCloseIM(old);
    }
    named = isNamed;
    XIMCallback gone{reinterpret_cast<XPointer>(this), &methodGone};
    if (method != nullptr) {
      XSetIMValues(method, XNDestroyCallback, &gone, nullptr);
    }
  }

  // Unregistered first, so that it is registered once however often it is asked.
  void waitForServer(bool wait) {
    const auto self = reinterpret_cast<XPointer>(this);
    XUnregisterIMInstantiateCallback(display, nullptr, nullptr, nullptr, &serverStarted, self);
    if (wait) {
      XRegisterIMInstantiateCallback(display, nullptr, nullptr, nullptr, &serverStarted, self);
    }
  }

  // At a key press without the named method, which is tried first each time: Xlib's call
  // when a server starts comes as the server announces itself, which may be before it
  // takes connections; then the next key press finds it. Meanwhile Xlib's own method
  // types, dead keys and Compose too, opened with the user's modifiers put back at once,
  // as they name the server Xlib waits for.
  void open() {
    prepareTextLocale();
    if (XIM opened = XOpenIM(display, nullptr, nullptr, nullptr)) {
      waitForServer(false);
      adopt(opened, true);
    } else if (method == nullptr) {
      XSetLocaleModifiers("@im=none");
      adopt(XOpenIM(display, nullptr, nullptr, nullptr), false);
      XSetLocaleModifiers("");
      waitForServer(true);
    }
  }

  // Any server's start comes here; only the one the user named opens.
  static void serverStarted(Display* display, XPointer self, XPointer) {
    if (XIM opened = XOpenIM(display, nullptr, nullptr, nullptr)) {
      reinterpret_cast<State*>(self)->waitForServer(false);
      reinterpret_cast<State*>(self)->adopt(opened, true);
    }
  }

  // Xlib has closed the method and destroyed its context: neither may be touched again.
  // The next key press opens Xlib's own method and waits for the server's return.
  static void methodGone(XIM gone, XPointer self, XPointer) {
    auto& state = *reinterpret_cast<State*>(self);
    if (gone == state.method) {
      state.method = nullptr;
      state.context = nullptr;
    }
  }
};

InputMethod::InputMethod(Connection& connection) : state_(new State{connection.display()}) {}

InputMethod::~InputMethod() {
  state_->waitForServer(false);
  state_->adopt(nullptr, false);
}

XIC InputMethod::contextFor(Window window, bool* made) {
  State& state = *state_;
  if (made != nullptr) {
    *made = false;
  }
  if (state.method == nullptr || !state.named) {
    state.open();
  }
  if (state.method == nullptr || (state.context != nullptr && state.window == window)) {
    return state.context;
  }
  if (state.context != nullptr) {
    XDestroyIC(state.context);
  }
  // The fields are never drawn, so the method shows no preedit or status of its own in
  // them; a server draws those in windows of its own.
  state.context = XCreateIC(state.method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                            XNClientWindow, window, XNFocusWindow, window, nullptr);
  state.window = window;
  if (state.context == nullptr) {
    return nullptr;
  }
  // A server may want more of the window's events than the window asks for.
  long wanted = 0;
  XWindowAttributes attributes{};
  XGetICValues(state.context, XNFilterEvents, &wanted, nullptr);
  if (wanted != 0 && XGetWindowAttributes(state.display, window, &attributes) != 0 &&
      (attributes.your_event_mask & wanted) != wanted) {
    XSelectInput(state.display, window, attributes.your_event_mask | wanted);
  }
  if (state.focused == window) {
    XSetICFocus(state.context);
  }
  if (made != nullptr) {
    *made = true;
  }
  return state.context;
}

void InputMethod::focus(Window window, bool in) {
  State& state = *state_;
  state.focused = in ? window : state.focused == window ? None : state.focused;
  if (state.context != nullptr && state.window == window) {
    in ? XSetICFocus(state.context) : XUnsetICFocus(state.context);
  }
}

void InputMethod::forget(Window window) {
  State& state = *state_;
  if (state.context != nullptr && state.window == window) {
    XDestroyIC(std::exchange(state.context, nullptr));
  }
  state.focused = state.focused == window ? None : state.focused;
}

}  // namespace x11
