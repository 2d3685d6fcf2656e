#include "platform/x11/input/input_method.h"

#include <X11/Xutil.h>

#include <map>
#include <set>
#include <utility>

#include "platform/x11/connection.h"

namespace x11 {

// Xlib tells of a server that stops (XNDestroyCallback) and of one that starts
// (XRegisterIMInstantiateCallback) from inside XFilterEvent, which the event loop calls
// on every event; so both callbacks only change what this state holds, and contexts are
// made again at the next key press.
struct InputMethod::State {
  explicit State(Connection& c) : connection(c) {}

  void open();
  void waitForServer();
  void stopWaiting();
  void adopt(XIM opened, bool isStandIn);
  void dropContexts();
  void close();
  XIC makeContext(Window window);

  static void serverStarted(Display* display, XPointer self, XPointer);
  static void methodGone(XIM, XPointer self, XPointer);
  static Bool contextGone(XIC context, XPointer self, XPointer);

  Connection& connection;
  XIM method = nullptr;
  // The method is Xlib's own, typing until the server XMODIFIERS names is there.
  bool standIn = false;
  bool waiting = false;
  // Closing a method on purpose is no server going away.
  bool closing = false;
  std::map<Window, XIC> contexts;
  std::set<Window> focused;
};

// Called at a key press without a method, or with Xlib's own standing in: the server
// named is tried first each time. Xlib's call when a server starts comes as the server
// announces itself, and it may not take connections yet at that moment; then the next
// key press finds it.
void InputMethod::State::open() {
  prepareTextLocale();
  Display* display = connection.display();
  if (XIM named = XOpenIM(display, nullptr, nullptr, nullptr)) {
    stopWaiting();
    adopt(named, false);
    return;
  }
  if (method != nullptr || waiting) {
    // Xlib's own method types on, or could not be opened before either.
    return;
  }
  // The server XMODIFIERS names is not running (yet): take Xlib's own method meanwhile,
  // so that dead keys and Compose still work, and wait for the server with the user's
  // modifiers back in force, as Xlib looks for the server they name.
  XSetLocaleModifiers("@im=none");
  XIM own = XOpenIM(display, nullptr, nullptr, nullptr);
  XSetLocaleModifiers("");
  if (own != nullptr) {
    adopt(own, true);
  }
  waitForServer();
}

void InputMethod::State::waitForServer() {
  if (!waiting) {
    waiting = true;
    XRegisterIMInstantiateCallback(connection.display(), nullptr, nullptr, nullptr,
                                   &State::serverStarted, reinterpret_cast<XPointer>(this));
  }
}

void InputMethod::State::stopWaiting() {
  if (waiting) {
    waiting = false;
    XUnregisterIMInstantiateCallback(connection.display(), nullptr, nullptr, nullptr,
                                     &State::serverStarted, reinterpret_cast<XPointer>(this));
  }
}

void InputMethod::State::adopt(XIM opened, bool isStandIn) {
  close();
  method = opened;
  standIn = isStandIn;
  XIMCallback gone{reinterpret_cast<XPointer>(this), &State::methodGone};
  XSetIMValues(method, XNDestroyCallback, &gone, nullptr);
}

// Taken out of the map first: destroying a context calls contextGone().
void InputMethod::State::dropContexts() {
  const auto dropped = std::move(contexts);
  contexts.clear();
  for (const auto& [window, context] : dropped) {
    XDestroyIC(context);
  }
}

void InputMethod::State::close() {
  dropContexts();
  if (method != nullptr) {
    closing = true;
    XCloseIM(method);
    closing = false;
    method = nullptr;
  }
}

void InputMethod::State::serverStarted(Display* display, XPointer self, XPointer) {
  auto& state = *reinterpret_cast<State*>(self);
  // Any server's start comes here; only the one the user named opens.
  XIM named = XOpenIM(display, nullptr, nullptr, nullptr);
  if (named == nullptr) {
    return;
  }
  state.stopWaiting();
  state.adopt(named, false);
}

// Xlib has closed the method and destroyed its contexts: they must not be touched again.
void InputMethod::State::methodGone(XIM, XPointer self, XPointer) {
  auto& state = *reinterpret_cast<State*>(self);
  if (state.closing) {
    return;
  }
  state.method = nullptr;
  state.contexts.clear();
  // The next key press opens Xlib's own method and waits for the server's return.
}

Bool InputMethod::State::contextGone(XIC context, XPointer self, XPointer) {
  auto& state = *reinterpret_cast<State*>(self);
  std::erase_if(state.contexts, [context](const auto& entry) { return entry.second == context; });
  return True;
}

XIC InputMethod::State::makeContext(Window window) {
  XICCallback gone{reinterpret_cast<XPointer>(this), &State::contextGone};
  // The fields are never drawn, so the method shows no preedit or status of its own
  // in them; a server draws those in windows of its own.
  XIC context =
      XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                XNFocusWindow, window, XNDestroyCallback, &gone, nullptr);
  if (context == nullptr) {
    return nullptr;
  }
  // A server may want more of the window's events than the window asks for, key
  // releases for one.
  long wanted = 0;
  XGetICValues(context, XNFilterEvents, &wanted, nullptr);
  XWindowAttributes attributes{};
  if (wanted != 0 && XGetWindowAttributes(connection.display(), window, &attributes) != 0 &&
      (attributes.your_event_mask & wanted) != wanted) {
    XSelectInput(connection.display(), window, attributes.your_event_mask | wanted);
  }
  if (focused.contains(window)) {
    XSetICFocus(context);
  }
  contexts[window] = context;
  return context;
}

InputMethod::InputMethod(Connection& connection) : state_(std::make_unique<State>(connection)) {}

InputMethod::~InputMethod() {
  state_->stopWaiting();
  state_->close();
}

XIC InputMethod::contextFor(Window window, bool* made) {
  if (made != nullptr) {
    *made = false;
  }
  if (state_->method == nullptr || state_->standIn) {
    state_->open();
  }
  if (state_->method == nullptr) {
    return nullptr;
  }
  if (const auto found = state_->contexts.find(window); found != state_->contexts.end()) {
    return found->second;
  }
  XIC context = state_->makeContext(window);
  if (made != nullptr) {
    *made = context != nullptr;
  }
  return context;
}

void InputMethod::focus(Window window, bool in) {
  if (in) {
    state_->focused.insert(window);
  } else {
    state_->focused.erase(window);
  }
  if (const auto found = state_->contexts.find(window); found != state_->contexts.end()) {
    if (in) {
      XSetICFocus(found->second);
    } else {
      XUnsetICFocus(found->second);
    }
  }
}

void InputMethod::forget(Window window) {
  state_->focused.erase(window);
  if (const auto found = state_->contexts.find(window); found != state_->contexts.end()) {
    XIC context = found->second;
    state_->contexts.erase(found);
    XDestroyIC(context);
  }
}

}  // namespace x11
