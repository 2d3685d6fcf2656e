#include "platform/fltk/form_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include "platform/fltk/display.h"
#include "platform/fltk/fltk_canvas.h"

namespace fltk {

namespace {

ui::MouseButton buttonOf(int button) {
  switch (button) {
    case FL_LEFT_MOUSE:
      return ui::MouseButton::Left;
    case FL_MIDDLE_MOUSE:
      return ui::MouseButton::Middle;
    case FL_RIGHT_MOUSE:
      return ui::MouseButton::Right;
    default:
      return ui::MouseButton::Other;
  }
}

Atom atomNamed(const char* name) {
  return XInternAtom(fl_display, name, False);
}

// Everything X11 offers a client to keep a fixed frame, beyond the equal smallest and
// largest sizes. For a window of fixed size FLTK writes _MOTIF_WM_HINTS with only the
// functions field ("all but resize and maximise"); weston picks its title bar buttons
// from the decorations field, which FLTK leaves unset. So both fields, each naming
// exactly what the window has rather than what it lacks. EWMH leaves the
// allowed actions to the window manager; a client can only say that this is a normal
// window, which keeps managers from guessing a dialog or utility type from the hints.
void askForFixedFrame(Window xid) {
  constexpr long motifFunctions = 1L << 0;
  constexpr long motifDecorations = 1L << 1;
  constexpr long functions = (1L << 2) | (1L << 3) | (1L << 5);  // move, minimise, close
  // Border, title, window menu, minimise button: no resize handles, no maximise button.
  constexpr long decorations = (1L << 1) | (1L << 3) | (1L << 4) | (1L << 5);
  long motif[5] = {motifFunctions | motifDecorations, functions, decorations, 0, 0};
  const Atom motifHints = atomNamed("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motifHints, motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  long normal = static_cast<long>(atomNamed("_NET_WM_WINDOW_TYPE_NORMAL"));
  XChangeProperty(fl_display, xid, atomNamed("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&normal), 1);
  // To hear when the window manager puts the window in a state that enlarges it.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(fl_display, xid, &attributes) != 0) {
    XSelectInput(fl_display, xid, attributes.your_event_mask | PropertyChangeMask);
  }
}

// The window FormWindow::show is having FLTK map, and whether its frame was asked for
// before the map. See XMapWindow below.
Fl_Window* mapping = nullptr;
bool askedBeforeMap = false;

// The enlarging states (fullscreen, maximised either way) the window is in, as bits.
unsigned enlargingStates(Window xid, const Atom (&enlarging)[3]) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, xid, atomNamed("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) != Success) {
    return 0;
  }
  unsigned found = 0;
  if (data != nullptr && type == XA_ATOM && format == 32) {
    const auto* states = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long k = 0; k < count; ++k) {
      for (unsigned bit = 0; bit < 3; ++bit) {
        if (states[k] == enlarging[bit]) {
          found |= 1U << bit;
        }
      }
    }
  }
  if (data != nullptr) {
    XFree(data);
  }
  return found;
}

// An EWMH request to the window manager to take `first` and `second` (None for neither)
// off the window's state, sent as a normal application's request.
void askToLeaveStates(Window xid, Atom first, Atom second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = atomNamed("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
  e.xclient.data.l[1] = static_cast<long>(first);
  e.xclient.data.l[2] = static_cast<long>(second);
  e.xclient.data.l[3] = 1;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Double-buffered: a paint fills the whole client area before it draws the circles, and
// on screen that would flash the background over the pupils at every update. With a back
// buffer each paint reaches the screen as one copy.
class FormWidget final : public Fl_Double_Window {
 public:
  FormWidget(const ui::WindowParams& params, ui::WindowEvents& events, const std::string& iconName)
      : Fl_Double_Window(params.clientSize.width, params.clientSize.height),
        events_(events),
        fixed_(params.clientSize) {
    end();
    copy_label(params.caption.c_str());
    iconlabel(iconName.c_str());
    // Equal smallest and largest sizes: window managers then offer no resizing and no
    // maximising, and keep the single fixed border.
    size_range(w(), h(), w(), h());
    // Where a window manager enlarges it anyway, the fields keep their places too.
    resizable(nullptr);
    callback(&FormWidget::closing, this);
    static const bool watching = (Fl::add_system_handler(&FormWidget::destroyed, nullptr),
                                  Fl::add_system_handler(&FormWidget::stateChanged, nullptr), true);
    (void)watching;
  }

  ~FormWidget() override { Fl::remove_timeout(&FormWidget::askForFixedSize, this); }
  FormWidget(const FormWidget&) = delete;
  FormWidget& operator=(const FormWidget&) = delete;

  // True once another client has destroyed the X window: nothing can be drawn any more.
  bool gone() const { return gone_; }

  void placeAt(core::Point outerTopLeft) {
    position(outerTopLeft.x, outerTopLeft.y);
    // Even (0,0): without this FLTK would let the window manager choose.
    force_position(1);
  }

  // The text fields are the window's only children, in the order they were made.
  void moveFocus(bool backwards) {
    const int count = children();
    if (count == 0) {
      return;
    }
    int at = -1;
    for (int k = 0; k < count && at < 0; ++k) {
      if (child(k)->contains(Fl::focus())) {
        at = k;
      }
    }
    // Round the ring from the focused field, skipping any that refuse the focus.
    for (int step = 1; step <= count; ++step) {
      const int next = at < 0 ? (backwards ? count - step : step - 1)
                              : ((at + (backwards ? -step : step)) % count + count) % count;
      if (child(next)->take_focus()) {
        return;
      }
    }
  }

  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        // FLTK counts on through a third quick press; like the other platforms, only
        // the second press of each pair is the double click.
        events_.mousePress(buttonOf(Fl::event_button()), {Fl::event_x(), Fl::event_y()},
                           Fl::event_clicks() % 2 == 1);
        // Taking the press makes this window the one that hears the release, wherever
        // the pointer is by then.
        return 1;
      case FL_DRAG:
        return 1;
      case FL_RELEASE:
        events_.mouseRelease(buttonOf(Fl::event_button()), {Fl::event_x(), Fl::event_y()});
        return 1;
      case FL_KEYBOARD:
        // Only Tab and Shift+Tab go from field to field; arrow keys stay with the field.
        if (Fl::event_key() == FL_Tab && (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) == 0) {
          moveFocus((Fl::event_state() & FL_SHIFT) != 0);
          return 1;
        }
        return 0;
      default:
        return Fl_Double_Window::handle(event);
    }
  }

  // A window manager can also resize the window outside any state: after another
  // client's resize request, or restoring a wrong size when it leaves a state. Once the
  // size has held for a second without an enlarging state, the window asks for its own
  // size back, once per size it is given; what the manager then decides stays.
  void resize(int x, int y, int width, int height) override {
    Fl_Double_Window::resize(x, y, width, height);
    if (width == fixed_.width && height == fixed_.height) {
      askedAway_ = {};
    } else if (shown() && !gone_) {
      Fl::remove_timeout(&FormWidget::askForFixedSize, this);
      Fl::add_timeout(1.0, &FormWidget::askForFixedSize, this);
    }
  }

  void draw() override {
    FltkCanvas canvas({w(), h()});
    events_.paint(canvas);
  }

  void flush() override {
    if (!gone_) {
      Fl_Double_Window::flush();
    }
  }

 private:
  // Another client can destroy the window outright (xdotool windowclose does). The
  // window is gone, so that is a close; FLTK 1.3's own handling of it crashes when no
  // text has been drawn yet, so it does not get to see the event.
  static int destroyed(void* event, void*) {
    const auto* e = static_cast<const XEvent*>(event);
    if (e->type != DestroyNotify) {
      return 0;
    }
    auto* form = dynamic_cast<FormWidget*>(fl_find(e->xdestroywindow.window));
    if (form == nullptr || form->gone_) {
      return 0;
    }
    form->gone_ = true;
    form->events_.closeRequested();
    return 1;
  }

  // Some window managers put even a fixed window into fullscreen or maximised state on
  // request (their window menu, their keys, wmctrl). The window has nothing to show
  // beyond its client area, so where the manager lets a client leave those states it is
  // asked once to take them off again, which brings the window back to its own size.
  // Once per change of state, not again while it stays: a manager that refuses keeps its
  // way, and the program never fights the user's choice in a loop.
  static int stateChanged(void* event, void*) {
    const auto* e = static_cast<const XEvent*>(event);
    if (e->type != PropertyNotify || e->xproperty.atom != atomNamed("_NET_WM_STATE")) {
      return 0;
    }
    auto* form = dynamic_cast<FormWidget*>(fl_find(e->xproperty.window));
    if (form == nullptr || form->gone_) {
      return 0;
    }
    const Atom enlarging[3] = {atomNamed("_NET_WM_STATE_FULLSCREEN"),
                               atomNamed("_NET_WM_STATE_MAXIMIZED_VERT"),
                               atomNamed("_NET_WM_STATE_MAXIMIZED_HORZ")};
    const unsigned now = enlargingStates(e->xproperty.window, enlarging);
    if (now != 0 && now != form->enlarged_) {
      if ((now & 1U) != 0) {
        askToLeaveStates(e->xproperty.window, enlarging[0], None);
      }
      if ((now & 6U) != 0) {
        askToLeaveStates(e->xproperty.window, (now & 2U) != 0 ? enlarging[1] : None,
                         (now & 4U) != 0 ? enlarging[2] : None);
      }
    }
    form->enlarged_ = now;
    return 0;
  }

  static void askForFixedSize(void* self) {
    auto* form = static_cast<FormWidget*>(self);
    const core::Size now{form->w(), form->h()};
    if (form->gone_ || !form->shown() || now == form->fixed_ || now == form->askedAway_ ||
        form->enlarged_ != 0) {
      return;
    }
    form->askedAway_ = now;
    XResizeWindow(fl_display, fl_xid(form), static_cast<unsigned>(form->fixed_.width),
                  static_cast<unsigned>(form->fixed_.height));
  }

  static void closing(Fl_Widget*, void* self) {
    // FLTK calls a window's callback for Esc as well; Esc does not close this one.
    if (Fl::event() != FL_CLOSE && Fl::event_key() == FL_Escape) {
      return;
    }
    static_cast<FormWidget*>(self)->events_.closeRequested();
  }

  ui::WindowEvents& events_;
  bool gone_ = false;
  // The enlarging states last seen (bits as in stateChanged).
  unsigned enlarged_ = 0;
  core::Size fixed_;
  // The last size given outside an enlarging state that the window asked to leave.
  core::Size askedAway_;
};

class FieldEdit final : public ui::NativeEdit {
 public:
  explicit FieldEdit(Fl_Input& input) : input_(&input) {}
  // The window deletes its children when it goes first; the tracker notices.
  ~FieldEdit() override { delete input_.widget(); }
  FieldEdit(const FieldEdit&) = delete;
  FieldEdit& operator=(const FieldEdit&) = delete;

  void setText(std::string_view utf8) override {
    if (Fl_Input* input = field()) {
      input->value(utf8.data(), static_cast<int>(utf8.size()));
    }
  }
  std::string text() const override {
    const Fl_Input* input = field();
    return input == nullptr ? std::string()
                            : std::string(input->value(), static_cast<std::size_t>(input->size()));
  }
  void focus() override {
    if (Fl_Input* input = field()) {
      input->take_focus();
    }
  }

 private:
  Fl_Input* field() const { return static_cast<Fl_Input*>(input_.widget()); }

  mutable Fl_Widget_Tracker input_;
};

class FormWindow final : public ui::NativeWindow {
 public:
  FormWindow(const ui::WindowParams& params, ui::WindowEvents& events, const std::string& iconName)
      : widget_(params, events, iconName), wanted_(params.position) {
    widget_.placeAt(params.position);
  }

  std::unique_ptr<ui::NativeEdit> createEdit(core::Rect bounds, std::string_view text) override {
    auto* input = new Fl_Input(bounds.left, bounds.top, bounds.width, bounds.height);
    widget_.add(input);
    input->value(text.data(), static_cast<int>(text.size()));
    return std::make_unique<FieldEdit>(*input);
  }

  void move(core::Point outerTopLeft) override {
    wanted_ = outerTopLeft;
    widget_.placeAt(outerTopLeft);
  }

  void show() override {
    // FLTK maps the window asking for static gravity, which puts the client area rather
    // than the frame at the position, and first pulls a window that would hang off the
    // screen back onto it. Holding the server while FLTK maps it lets both be put right
    // before the window manager reads anything: north-west gravity and the form's own
    // position, even partly off a screen smaller than the window.
    XGrabServer(fl_display);
    mapping = &widget_;
    askedBeforeMap = false;
    widget_.show();
    mapping = nullptr;
    const Window xid = fl_xid(&widget_);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
      long supplied = 0;
      XGetWMNormalHints(fl_display, xid, hints, &supplied);
      hints->flags |= PWinGravity | USPosition;
      hints->win_gravity = NorthWestGravity;
      hints->x = wanted_.x;
      hints->y = wanted_.y;
      XSetWMNormalHints(fl_display, xid, hints);
      XFree(hints);
    }
    XMoveWindow(fl_display, xid, wanted_.x, wanted_.y);
    // The first paint, which FLTK makes at the first Expose, is then of the whole window.
    // Otherwise it would bring only the boxes the hidden update marked: the pupils alone
    // on an unpainted window for a moment, and the rest after them.
    widget_.redraw();
    // Normally done just before FLTK's map (XMapWindow below); should that not have run,
    // at least before a window manager held off by the grab reads anything.
    if (!askedBeforeMap) {
      askForFixedFrame(xid);
    }
    XUngrabServer(fl_display);
    XFlush(fl_display);
  }

  // The window manager decides the keyboard focus, so it is asked to activate the window
  // as well, with the time of the user's launch. FLTK asks too when Edit1 takes the
  // focus, but without a time, which a window manager may take as no user action at all.
  void bringToFront() override {
    const Window xid = fl_xid(&widget_);
    XMapRaised(fl_display, xid);
    askToActivate(xid);
  }

  void drawNow(const std::function<void(ui::Canvas&)>& draw) override {
    if (!widget_.shown() || widget_.gone()) {
      return;
    }
    widget_.make_current();
    FltkCanvas canvas({widget_.w(), widget_.h()});
    draw(canvas);
  }

  void invalidate(core::Rect box) override {
    widget_.damage(FL_DAMAGE_ALL, box.left, box.top, box.width, box.height);
  }

  void repaintNow() override {
    widget_.redraw();
    Fl::flush();
  }

 private:
  FormWidget widget_;
  core::Point wanted_;
};

}  // namespace

std::unique_ptr<ui::NativeWindow> createFormWindow(const ui::WindowParams& params,
                                                   ui::WindowEvents& events,
                                                   const std::string& iconName) {
  return std::make_unique<FormWindow>(params, events, iconName);
}

}  // namespace fltk

// FLTK 1.3 creates, describes and maps a window in one call (Fl_X::make_xid), with its
// own functions-only Motif hints, and offers no way in before the map. weston's window
// manager reads the hints at the map request and chooses the frame's buttons then, once
// for the window's life; Xwayland lets it past the server grab, so hints written after
// the map came too late at times (a maximise button). So the program's own XMapWindow
// stands in front of Xlib's: while FormWindow::show has FLTK map the form, the frame is
// asked for on the window FLTK has just made, and Xlib's XMapWindow then maps it. Every
// other map goes straight through.
extern "C" int XMapWindow(Display* display, Window window) {
  using MapWindow = int (*)(Display*, Window);
  static const auto xlibMapWindow = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
  if (fltk::mapping != nullptr && display == fl_display && window == fl_xid(fltk::mapping)) {
    fltk::askForFixedFrame(window);
    fltk::askedBeforeMap = true;
  }
  return xlibMapWindow != nullptr ? xlibMapWindow(display, window) : 0;
}
