#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace recorder {

// One thing an X event tells about the root's children, the top-level windows when no
// window manager reparents them.
struct Happening {
  enum class Kind { Nothing, Mapped, Damaged, ActivationAsked };
  Kind kind = Kind::Nothing;
  Window window = 0;              // Damaged: the root
  bool overrideRedirect = false;  // Mapped
  XRectangle area{};  // Mapped: the window on the root (width 0 when it was gone before it
                      // could be read); Damaged: what was drawn, on the root
  long source = 0;    // ActivationAsked: the requester's kind and time stamp
  unsigned long time = 0;
};

// Watches the root's children from a connection of its own. With a damage level, the
// root itself is watched with DAMAGE from the start: drawing into any window shows on
// the root, so nothing a window shows from its first map on goes unreported, however
// soon after its creation the window is mapped (a damage object made for each window as
// its creation is reported would come too late for a program that creates, maps and
// draws in one go).
class WindowWatch {
 public:
  // level: XDamageReportNonEmpty, XDamageReportRawRectangles, or nothing for maps alone.
  // Throws std::runtime_error when the server has no DAMAGE extension.
  WindowWatch(Display* display, std::optional<int> level);

  Happening handle(const XEvent& event);
  // The window's WM_NAME now, or the last one read while it had one.
  std::optional<std::string> name(Window window);
  const std::set<Window>& mapped() const { return mapped_; }
  Damage damage() const { return damage_; }

 private:
  Display* display_;
  Window root_;
  Damage damage_ = 0;
  int damageNotify_ = -1;
  Atom activeWindow_;
  std::set<Window> mapped_;
  std::map<Window, std::string> names_;
  // Where each child of the root is, on the root, as its creation and configure events
  // told: a map is then timed without a round trip to ask.
  std::map<Window, XRectangle> places_;
};

}  // namespace recorder
