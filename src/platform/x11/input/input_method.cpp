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

  // The method is let go of before it is closed: one closed on purpose is no server gone.
  void adopt(XIM opened, bool isNamed) {
    if (context != nullptr) {
      XDestroyIC(std::exchange(context, nullptr));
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

  // The named method is tried at each key press until it opens: Xlib's call when a
  // server starts comes as the server announces itself, which may be before it takes
  // connections. Meanwhile Xlib's own method types, dead keys and Compose too, opened
  // with the user's modifiers put back at once, as they name the server Xlib waits for.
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

// Made at a key press, which the window gets as it has the keyboard: it starts focused.
XIC InputMethod::contextFor(Window window, bool& made) {
  State& state = *state_;
  made = false;
  if (state.method == nullptr || !state.named) {
    state.open();
  }
  if (state.method == nullptr || (state.context != nullptr && state.window == window)) {
    return state.context;
  }
  forget(state.window);
  // The fields are never drawn, so the method shows no preedit or status of its own in
  // them; a server draws those in windows of its own. The window selects key presses and
  // releases, all that a method filters.
  state.context = XCreateIC(state.method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                            XNClientWindow, window, XNFocusWindow, window, nullptr);
  state.window = window;
  made = state.context != nullptr;
  if (made) {
    XSetICFocus(state.context);
  }
  return state.context;
}

void InputMethod::focus(Window window, bool in) {
  if (state_->context != nullptr && state_->window == window) {
    in ? XSetICFocus(state_->context) : XUnsetICFocus(state_->context);
  }
}

void InputMethod::forget(Window window) {
  if (state_->context != nullptr && state_->window == window) {
    XDestroyIC(std::exchange(state_->context, nullptr));
  }
}

}  // namespace x11
