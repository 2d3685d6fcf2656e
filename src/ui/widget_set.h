#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/colour.h"
#include "core/geometry.h"
#include "core/time_text.h"

namespace ui {

enum class MouseButton { Left, Middle, Right, Other };

// Drawing on a form's client area, in client pixels.
class Canvas {
 public:
  virtual void fillRect(core::Rect rect, core::Rgb colour) = 0;
  // A circle given by its bounding square (right and bottom edges exclusive): a 1-pixel
  // outline, filled inside.
  virtual void circle(core::Rect square, core::Rgb outline, core::Rgb fill) = 0;
  // The size of the surface drawn on, from the client area's top-left corner. Usually the
  // client area itself; larger where a window manager enlarges a fixed window anyway.
  virtual core::Size extent() const = 0;

 protected:
  ~Canvas() = default;
};

// What a native top-level window reports to its form.
class WindowEvents {
 public:
  virtual void paint(Canvas& canvas) = 0;
  virtual void mousePress(MouseButton button, core::Point at, bool doubleClick) = 0;
  virtual void mouseRelease(MouseButton button, core::Point at) = 0;
  // The user closed the window (close button, Alt+F4, the taskbar's Close).
  virtual void closeRequested() = 0;

 protected:
  ~WindowEvents() = default;
};

// A top-level window with a single fixed border: caption, system menu, minimise and
// close, no maximise, no resize, the application icon.
struct WindowParams {
  std::string caption;
  core::Size clientSize;
  core::Point position;  // outer top-left corner until the form places it
};

class NativeEdit {
 public:
  virtual ~NativeEdit() = default;
  virtual void setText(std::string_view utf8) = 0;
  // Read from the platform, not kept: typing changes the text without the component layer.
  virtual std::string text() const = 0;
  virtual void focus() = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // A single-line text field; fields are created in tab order and Tab and Shift+Tab cycle
  // through them.
  virtual std::unique_ptr<NativeEdit> createEdit(core::Rect bounds, std::string_view text) = 0;
  virtual void move(core::Point outerTopLeft) = 0;
  // Makes the window visible; called once.
  virtual void show() = 0;
  // Raises the window and asks for the keyboard. A step apart from show(): the window
  // appears while it is being created, and comes to the front when the event loop starts.
  virtual void bringToFront() = 0;
  // Draws straight onto the visible window, outside a paint; does nothing while hidden.
  virtual void drawNow(const std::function<void(Canvas&)>& draw) = 0;
  virtual void invalidate(core::Rect box) = 0;
  // Repaints the whole client area before returning.
  virtual void repaintNow() = 0;
};

// What a native timer reports to its component.
class TimerEvents {
 public:
  // One interval has passed. The tick may stop the timer, destroying the native timer
  // before it returns: the platform touches nothing of that timer after the call.
  virtual void tick() = 0;

 protected:
  ~TimerEvents() = default;
};

// A running timer; destroying it stops it.
class NativeTimer {
 public:
  virtual ~NativeTimer() = default;
};

// Everything the component layer needs from a platform. One per process, called from the
// one user-interface thread, in this order:
// 1. executablePath() and timeFormat(), then initialize(): once each, before anything else;
// 2. then, as the forms need them: createWindow(), the window's createEdit() and
//    createTimer() for its components, the queries, and showErrorBox(), which can come
//    before any window (when the first one cannot be created);
// 3. run() at most once, and never after quit(); quit() comes from inside run(), or
//    before it, and then run() is not called at all.
class WidgetSet {
 public:
  enum class Answer { Ok, Cancel };

  virtual ~WidgetSet() = default;

  // The application's own presence on the desktop (the taskbar entry), titled `title`.
  virtual void initialize(std::string_view title) = 0;
  virtual std::string executablePath() = 0;
  // How the platform's message box breaks lines. Only the error box's text uses it; a
  // query rather than a conversion inside showErrorBox, so that text is built in one place.
  virtual std::string_view lineBreak() = 0;

  // The whole primary monitor, panels included, in root-window pixels: where it starts
  // as well as its size, since with several monitors it need not start at (0,0).
  virtual core::Rect primaryMonitor() = 0;
  virtual core::Rgb buttonFace() = 0;
  virtual core::TimeOfDay localTime() = 0;
  virtual core::TimeFormat timeFormat() = 0;

  virtual std::unique_ptr<NativeWindow> createWindow(const WindowParams& params,
                                                     WindowEvents& events) = 0;
  // Calls `events.tick()` every `intervalMs` (1 or more) from now on, from the event
  // loop, until the timer is destroyed; `events` outlives the timer. Null when the system
  // refuses a timer, which the component layer reports in its own words.
  virtual std::unique_ptr<NativeTimer> createTimer(int intervalMs, TimerEvents& events) = 0;

  // A modal box with an error icon, "&OK" (the default) and "Cancel"; Esc and closing
  // the box answer Cancel. Timers keep ticking while it is open.
  virtual Answer showErrorBox(std::string_view title, std::string_view text) = 0;

  // Handles events until quit().
  virtual void run() = 0;
  virtual void quit() = 0;
};

}  // namespace ui
