// The modal error box: a window of its own that takes the program's input while it is
// open, answered with the keyboard as a message box is (Return, Space, Tab, Esc, the O
// of OK), with the mouse, or by the window manager's close button. A box that another
// client destroys has been closed too, and a program that ends meanwhile (its window was
// closed) takes the box with it. The rest of the program carries on while it is open:
// its windows repaint and its timers tick, since the box runs the program's own event
// loop rather than a loop of its own.
#include "platform/x11/error_box/error_box.h"

#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/error_box/dialog_font.h"
#include "platform/x11/error_box/error_box_keys.h"
#include "platform/x11/error_box/error_box_layout.h"
#include "platform/x11/error_box/error_box_paint.h"
#include "platform/x11/error_box/error_box_window.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/input/clipboard.h"
#include "platform/x11/valid_utf8.h"

namespace x11 {

namespace {

using Answer = ui::WidgetSet::Answer;

class ErrorBox final : public EventTarget {
 public:
  ErrorBox(Connection& connection, EventLoop& loop, Clipboard& clipboard, Window owner,
           core::Rect monitor, std::string_view title, std::string_view text, const bool& quitting)
      : connection_(connection),
        loop_(loop),
        clipboard_(clipboard),
        owner_(owner),
        quitting_(quitting),
        report_(errorBoxReport(title, text)),
        shown_(validUtf8(text)),
        font_(openXftFont(connection)) {
    if (!font_) {
      font_ = openCoreFont(connection, shown_);
    }
    DialogFont& font = *font_;
    layout_ = layOutErrorBox(shown_, monitor, font.height(),
                             [&font](std::string_view line) { return font.width(line); });
    const core::Point at = core::centredPosition(monitor, layout_.size);
    window_ = createErrorBoxWindow(connection, validUtf8(title),
                                   {at.x, at.y, layout_.size.width, layout_.size.height}, owner);
    picture_ = XCreatePixmap(
        connection.display(), window_, static_cast<unsigned>(layout_.size.width),
        static_cast<unsigned>(layout_.size.height), static_cast<unsigned>(connection.depth()));
    int revert = 0;
    XGetInputFocus(connection.display(), &focusBefore_, &revert);
    loop_.add(window_, *this);
    modalBefore_ = loop_.modal();
    loop_.setModal(window_);
  }

  ~ErrorBox() {
    loop_.setModal(modalBefore_);
    loop_.remove(window_);
    Display* display = connection_.display();
    if (!gone_) {
      XDestroyWindow(display, window_);
    }
    XFreePixmap(display, picture_);
    // A window manager gives the keyboard back to the box's owner; without one, the
    // program does.
    if (!managed_ && owner_ != None && focusBefore_ == owner_) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, owner_, &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        XSetInputFocus(display, owner_, RevertToParent, CurrentTime);
      }
    }
    XFlush(display);
  }

  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;

  Answer run() {
    // The first picture is ready before the map, so the box never shows unpainted.
    show();
    XMapRaised(connection_.display(), window_);
    XFlush(connection_.display());
    loop_.runUntil([this] { return answer_ || quitting_; });
    return answer_.value_or(Answer::Cancel);
  }

  void handle(const XEvent& event) override {
    switch (event.type) {
      case KeyPress:
        key(event.xkey);
        break;
      case ButtonPress:
        if (event.xbutton.button == Button1) {
          press(event.xbutton.x, event.xbutton.y);
        }
        break;
      case MotionNotify:
        follow(event.xmotion.x, event.xmotion.y);
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1) {
          release(event.xbutton.x, event.xbutton.y);
        }
        break;
      case ReparentNotify:
        managed_ = event.xreparent.parent != connection_.root();
        break;
      case MapNotify:
        askForFocus(connection_, window_, owner_, managed_);
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window_) {
          gone_ = true;
          answer_ = Answer::Cancel;
        }
        break;
      case ClientMessage:
        if (event.xclient.message_type == connection_.atoms().wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == connection_.atoms().wmDeleteWindow) {
          answer_ = Answer::Cancel;
        }
        break;
      default:
        break;
    }
  }

 private:
  static Answer answerOf(BoxButton button) {
    return button == BoxButton::Ok ? Answer::Ok : Answer::Cancel;
  }

  void key(const XKeyEvent& event) {
    char text[8];
    KeySym keysym = NoSymbol;
    XLookupString(const_cast<XKeyEvent*>(&event), text, sizeof text, &keysym, nullptr);
    switch (boxKey(keysym, event.state)) {
      case BoxKey::PressFocused:
        answer_ = answerOf(state_.focused);
        break;
      case BoxKey::MoveFocus:
        state_.focused = state_.focused == BoxButton::Ok ? BoxButton::Cancel : BoxButton::Ok;
        show();
        break;
      case BoxKey::Cancel:
        answer_ = Answer::Cancel;
        break;
      case BoxKey::Ok:
        answer_ = Answer::Ok;
        break;
      case BoxKey::Copy:
        clipboard_.copy(report_, event.time);
        break;
      case BoxKey::Nothing:
        break;
    }
  }

  std::optional<BoxButton> buttonAt(int x, int y) const {
    if (layout_.ok.contains(x, y)) {
      return BoxButton::Ok;
    }
    if (layout_.cancel.contains(x, y)) {
      return BoxButton::Cancel;
    }
    return std::nullopt;
  }

  // A button goes down under the pointer and takes the focus; it answers when the button
  // is let go over it, so a press can still be taken back by moving away.
  void press(int x, int y) {
    held_ = buttonAt(x, y);
    if (held_) {
      state_.focused = *held_;
      state_.pressed = held_;
      show();
    }
  }

  void follow(int x, int y) {
    const std::optional<BoxButton> down = buttonAt(x, y) == held_ ? held_ : std::nullopt;
    if (down != state_.pressed) {
      state_.pressed = down;
      show();
    }
  }

  void release(int x, int y) {
    if (!held_) {
      return;
    }
    const BoxButton let = *held_;
    held_.reset();
    state_.pressed.reset();
    show();
    if (buttonAt(x, y) == let) {
      answer_ = answerOf(let);
    }
  }

  // The window's background is the box's picture, so the server repaints every exposed
  // part itself, also while the program is busy elsewhere.
  void show() {
    paintErrorBox(connection_, picture_, *font_, layout_, state_);
    Display* display = connection_.display();
    XSetWindowBackgroundPixmap(display, window_, picture_);
    XClearWindow(display, window_);
    XFlush(display);
  }

  Connection& connection_;
  EventLoop& loop_;
  Clipboard& clipboard_;
  Window owner_;
  const bool& quitting_;
  // Ctrl+C copies the text as it was given; the screen shows it as UTF-8.
  std::string report_;
  std::string shown_;
  std::unique_ptr<DialogFont> font_;
  ErrorBoxLayout layout_;
  Window window_ = None;
  Pixmap picture_ = None;
  Window focusBefore_ = None;
  Window modalBefore_ = None;
  ErrorBoxState state_;
  // The button a press of the mouse started on, until it is let go.
  std::optional<BoxButton> held_;
  bool managed_ = false;
  bool gone_ = false;
  std::optional<Answer> answer_;
};

}  // namespace

Answer showErrorBox(Connection& connection, EventLoop& loop, Clipboard& clipboard, Window owner,
                    core::Rect monitor, std::string_view title, std::string_view text,
                    const bool& quitting) {
  ErrorBox box(connection, loop, clipboard, owner, monitor, title, text, quitting);
  return box.run();
}

}  // namespace x11
