// The program's one connection to the X server, and what every part of the widget set
// reads from it: the screen, its visual, the atoms the program uses and the time of the
// last event. Opening it sets LC_CTYPE from the environment first; Xlib's own locale
// object, which text input and font sets need, is built only when they are first used.
#pragma once

#include <X11/Xlib.h>

#include <stdexcept>
#include <string>

#include "core/colour.h"

namespace x11 {

// There is no X display to show windows on. The message says which display and why.
class DisplayUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every atom the program names, interned in one round trip when the display opens.
struct Atoms {
  Atom wmProtocols;
  Atom wmDeleteWindow;
  Atom wmLocaleName;
  Atom netWmName;
  Atom netWmIconName;
  Atom netWmIcon;
  Atom netWmPid;
  Atom netWmState;
  Atom netWmStateFullscreen;
  Atom netWmStateMaximizedVert;
  Atom netWmStateMaximizedHorz;
  Atom netWmStateModal;
  Atom netWmWindowType;
  Atom netWmWindowTypeNormal;
  Atom netWmWindowTypeDialog;
  Atom netWmUserTime;
  Atom netActiveWindow;
  Atom motifWmHints;
  Atom utf8String;
  Atom clipboard;
  Atom targets;
  Atom text;
  Atom incr;
  Atom timestamp;
  Atom multiple;
  Atom atomPair;
  // The property on our own window that a pasted selection is delivered into.
  Atom pasteProperty;
};

// Makes Xlib ready for text in the user's locale: its Compose table, its converters and
// the input-method server XMODIFIERS names. Building that is most of what a start-up
// would cost, so it waits for the first key press or font set; later calls do nothing.
// A locale Xlib does not know falls back to C, where keys still compose.
void prepareTextLocale();

// While one lives, the requests made name windows of another client, which that client
// may destroy at any moment, or may never have had (a forged selection request): the
// errors they draw are of its doing, not the program's, and say nothing.
class OthersWindows {
 public:
  explicit OthersWindows(Display* display);
  ~OthersWindows();
  OthersWindows(const OthersWindows&) = delete;
  OthersWindows& operator=(const OthersWindows&) = delete;

 private:
  Display* display_;
  unsigned long first_;
};

class Connection {
 public:
  // Sets LC_CTYPE from the environment, opens DISPLAY and installs the error handlers:
  // a refused request is one line on stderr (the first few of them: a flood says no
  // more than that), a lost connection ends the program with exit code 1. Throws
  // DisplayUnavailable when there is no display.
  static Connection& open();

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }
  Colormap colormap() const { return colormap_; }
  const Atoms& atoms() const { return atoms_; }

  // The server time of the latest event that carried one, for selections, focus and
  // activation requests; CurrentTime until one has come.
  Time lastTime() const { return lastTime_; }
  void sawEvent(const XEvent& event);

  // The pixel value of `rgb` on the default visual.
  unsigned long pixel(core::Rgb rgb);

  // The button face: the "background" X resource where the desktop sets one, so the
  // clock takes the desktop's colours as other X programs do, else #C0C0C0, a neutral
  // grey on which the whites and their outlines both show.
  core::Rgb buttonFace() const { return buttonFace_; }

  // WM_CLASS and the icon name of every window the program makes.
  const std::string& className() const { return className_; }
  void setClassName(std::string name) { className_ = std::move(name); }

 private:
  Connection() = default;

  Display* display_ = nullptr;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  Atoms atoms_{};
  Time lastTime_ = CurrentTime;
  core::Rgb buttonFace_ = 0xC0C0C0;
  std::string className_ = "quorvel";
};

}  // namespace x11
