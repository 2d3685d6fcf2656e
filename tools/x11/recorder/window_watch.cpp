#include "window_watch.h"

#include <X11/Xutil.h>

#include <stdexcept>

namespace recorder {

WindowWatch::WindowWatch(Display* display, std::optional<int> level)
    : display_(display),
      root_(DefaultRootWindow(display)),
      activeWindow_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {
  if (level) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    damageNotify_ = eventBase + XDamageNotify;
    damage_ = XDamageCreate(display, root_, *level);
  }
  // SubstructureNotify on the root also brings the client messages sent to it, which is
  // how a program asks the window manager to activate its window.
  XSelectInput(display, root_, SubstructureNotifyMask);
  XSync(display, False);
}

namespace {

XRectangle insideBorder(int x, int y, int width, int height, int border) {
  return {static_cast<short>(x + border), static_cast<short>(y + border),
          static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
}

}  // namespace

Happening WindowWatch::handle(const XEvent& event) {
  Happening seen;
  if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
    const auto& e = event.xcreatewindow;
    places_[e.window] = insideBorder(e.x, e.y, e.width, e.height, e.border_width);
  } else if (event.type == ConfigureNotify && event.xconfigure.event == root_) {
    const auto& e = event.xconfigure;
    places_[e.window] = insideBorder(e.x, e.y, e.width, e.height, e.border_width);
  } else if (event.type == ReparentNotify && event.xreparent.event == root_) {
    // Off the root, or onto it with a size the event does not give.
    places_.erase(event.xreparent.window);
  } else if (event.type == MapNotify && event.xmap.event == root_) {
    const Window window = event.xmap.window;
    seen = {Happening::Kind::Mapped, window, event.xmap.override_redirect != 0};
    if (auto known = places_.find(window); known != places_.end()) {
      seen.area = known->second;
    } else if (XWindowAttributes attributes{};
               XGetWindowAttributes(display_, window, &attributes) != 0) {
      // Made before the watch began, or reparented onto the root.
      seen.area = insideBorder(attributes.x, attributes.y, attributes.width, attributes.height,
                               attributes.border_width);
    }
    mapped_.insert(window);
  } else if (event.type == UnmapNotify && event.xunmap.event == root_) {
    mapped_.erase(event.xunmap.window);
  } else if (event.type == DestroyNotify && event.xdestroywindow.event == root_) {
    mapped_.erase(event.xdestroywindow.window);
    places_.erase(event.xdestroywindow.window);
  } else if (event.type == ClientMessage && event.xclient.message_type == activeWindow_) {
    seen = {Happening::Kind::ActivationAsked, event.xclient.window};
    seen.source = event.xclient.data.l[0];
    seen.time = static_cast<unsigned long>(event.xclient.data.l[1]);
  } else if (event.type == damageNotify_) {
    const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
    seen = {Happening::Kind::Damaged, notify.drawable};
    seen.area = notify.area;
  }
  return seen;
}

std::optional<std::string> WindowWatch::name(Window window) {
  char* text = nullptr;
  if (XFetchName(display_, window, &text) != 0 && text != nullptr) {
    names_[window] = text;
    XFree(text);
  }
  auto found = names_.find(window);
  if (found == names_.end()) {
    return std::nullopt;
  }
  return found->second;
}

}  // namespace recorder
