#include "platform/x11/window/form_window.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/connection.h"
#include "platform/x11/input/input_method.h"
#include "platform/x11/top_level.h"
#include "platform/x11/window/window_manager.h"
#include "platform/x11/window_icon.h"

namespace x11 {

namespace {

// The most time between the presses of a double click, and how far apart they may be.
constexpr Time kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;

constexpr long kEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                         KeyReleaseMask | FocusChangeMask | StructureNotifyMask;

ui::MouseButton buttonOf(unsigned button) {
  switch (button) {
    case Button1:
      return ui::MouseButton::Left;
    case Button2:
      return ui::MouseButton::Middle;
    case Button3:
      return ui::MouseButton::Right;
    default:
      return ui::MouseButton::Other;
  }
}

// Buttons 4 to 7 are the wheel's turns, not presses.
bool isWheel(unsigned button) {
  return button >= 4 && button <= 7;
}

}  // namespace

FormWindow::FormWindow(Connection& connection, EventLoop& loop, Clipboard& clipboard,
                       InputMethod& inputMethod, std::vector<FormWindow*>& living,
                       const ui::WindowParams& params, ui::WindowEvents& events)
    : connection_(connection),
      loop_(loop),
      inputMethod_(inputMethod),
      living_(living),
      events_(events),
      caption_(params.caption),
      clientSize_(params.clientSize),
      wanted_(params.position) {
  fields_ = std::make_unique<TextFields>(connection, clipboard, inputMethod, None);
  living_.push_back(this);
}

FormWindow::~FormWindow() {
  std::erase(living_, this);
  loop_.cancel(this);
  fields_.reset();
  keeper_.reset();
  picture_.reset();
  if (window_ == None) {
    return;
  }
  loop_.remove(window_);
  inputMethod_.forget(window_);
  if (!gone_) {
    XDestroyWindow(connection_.display(), window_);
    XFlush(connection_.display());
  }
}

// Made where the form has placed it, not at the place the form had when it was made:
// some window managers (weston's) read the place a window was created at, not where it
// was moved before its map. Then described as the window manager reads it at the map:
// names, class and focus model, the fixed frame and the icon.
void FormWindow::create() {
  XSetWindowAttributes attributes{};
  // No background: the program paints all of the window, from its picture.
  attributes.background_pixmap = None;
  attributes.event_mask = kEvents;
  attributes.colormap = connection_.colormap();
  window_ =
      XCreateWindow(connection_.display(), connection_.root(), wanted_.x, wanted_.y,
                    static_cast<unsigned>(clientSize_.width),
                    static_cast<unsigned>(clientSize_.height), 0, connection_.depth(), InputOutput,
                    connection_.visual(), CWBackPixmap | CWEventMask | CWColormap, &attributes);
  loop_.add(window_, *this);
  picture_ = std::make_unique<Picture>(connection_, window_, clientSize_);
  keeper_ = std::make_unique<SizeKeeper>(connection_, loop_, window_, clientSize_);
  fields_->attach(window_);
  XSizeHints hints = fixedPlacedHints(clientSize_, wanted_);
  describeTopLevel(connection_, window_, caption_, connection_.className(), &hints);
  askForFixedFrame(connection_, window_);
  setWindowIcon(connection_, window_, connection_.buttonFace());
}

std::unique_ptr<ui::NativeEdit> FormWindow::createEdit(core::Rect /*bounds*/,
                                                       std::string_view text) {
  // The fields are never drawn, so their bounds place nothing.
  return fields_->add(text);
}

void FormWindow::move(core::Point outerTopLeft) {
  wanted_ = outerTopLeft;
  if (window_ != None && !gone_) {
    askForPlace(connection_, window_, outerTopLeft);
  }
}

void FormWindow::show() {
  if (gone_ || shown_) {
    return;
  }
  create();
  if (stale_) {
    paint();
  }
  picture_->becomeBackground();
  // The window manager's changes of the window's state, not the program's own writes of
  // its properties just before.
  XSelectInput(connection_.display(), window_, kEvents | PropertyChangeMask);
  XMapWindow(connection_.display(), window_);
  XFlush(connection_.display());
  shown_ = true;
  keeper_->shown();
}

// The window manager decides the keyboard focus, so it is asked to activate the window
// with the time of the user's launch, which it may otherwise take as no user action.
void FormWindow::bringToFront() {
  if (window_ == None || gone_) {
    return;
  }
  XRaiseWindow(connection_.display(), window_);
  askToActivate(connection_, window_);
}

void FormWindow::drawNow(const std::function<void(ui::Canvas&)>& draw) {
  if (!shown_ || gone_) {
    return;
  }
  picture_->drawOnWindow(draw);
}

void FormWindow::invalidate(core::Rect /*box*/) {
  // Every paint draws the whole picture, so any box makes all of it stale. The paint
  // waits for the loop, where a repaintNow() that follows at once makes it unneeded.
  stale_ = true;
  if (shown_ && !gone_) {
    loop_.after(0, this, [this] { paint(); });
  }
}

void FormWindow::repaintNow() {
  // A hidden window's picture is drawn once, as it is shown.
  if (!shown_) {
    stale_ = true;
    return;
  }
  if (gone_) {
    return;
  }
  paint();
  XFlush(connection_.display());
}

void FormWindow::paint() {
  loop_.cancel(this);
  if (gone_) {
    return;
  }
  stale_ = false;
  picture_->paint([this](ui::Canvas& canvas) { events_.paint(canvas); });
}

void FormWindow::press(const XButtonEvent& event) {
  if (isWheel(event.button)) {
    return;
  }
  const core::Point at{event.x, event.y};
  // Only the second press of each pair is the double click; a third starts a new pair.
  const bool doubleClick = !lastWasDouble_ && event.button == lastButton_ &&
                           event.time - lastPressTime_ <= kDoubleClickMs &&
                           std::abs(at.x - lastPressAt_.x) <= kDoubleClickSlop &&
                           std::abs(at.y - lastPressAt_.y) <= kDoubleClickSlop;
  lastButton_ = event.button;
  lastPressTime_ = event.time;
  lastPressAt_ = at;
  lastWasDouble_ = doubleClick;
  events_.mousePress(buttonOf(event.button), at, doubleClick);
}

void FormWindow::configured(const XConfigureEvent& event) {
  const core::Size now{event.width, event.height};
  if (now == picture_->size()) {
    return;
  }
  picture_->resize(now);
  stale_ = true;
  keeper_->resized(now);
}

void FormWindow::handle(const XEvent& event) {
  switch (event.type) {
    case Expose:
      if (stale_ || !picture_->exposed(event.xexpose)) {
        if (event.xexpose.count == 0) {
          paint();
        }
      }
      break;
    case ButtonPress:
      press(event.xbutton);
      break;
    case ButtonRelease:
      if (!isWheel(event.xbutton.button)) {
        events_.mouseRelease(buttonOf(event.xbutton.button), {event.xbutton.x, event.xbutton.y});
      }
      break;
    case KeyPress:
    case KeyRelease:
    case FocusIn:
    case FocusOut:
      fields_->handle(event);
      break;
    case ConfigureNotify:
      configured(event.xconfigure);
      break;
    case PropertyNotify:
      if (event.xproperty.atom == connection_.atoms().netWmState) {
        keeper_->statesChanged();
      }
      break;
    case ClientMessage:
      if (event.xclient.message_type == connection_.atoms().wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == connection_.atoms().wmDeleteWindow) {
        events_.closeRequested();
      }
      break;
    case DestroyNotify:
      // Another client can destroy the window outright (xdotool windowclose does): it
      // is gone, so that is a close.
      if (event.xdestroywindow.window == window_ && !gone_) {
        gone_ = true;
        keeper_->stop();
        events_.closeRequested();
      }
      break;
    default:
      break;
  }
}

}  // namespace x11
