#include "platform/fltk/form_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>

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

// Double-buffered: a paint fills the whole client area before it draws the circles, and
// on screen that would flash the background over the pupils at every update. With a back
// buffer each paint reaches the screen as one copy.
class FormWidget final : public Fl_Double_Window {
 public:
  FormWidget(const ui::WindowParams& params, ui::WindowEvents& events, const std::string& iconName)
      : Fl_Double_Window(params.clientSize.width, params.clientSize.height), events_(events) {
    end();
    copy_label(params.caption.c_str());
    iconlabel(iconName.c_str());
    // Equal smallest and largest sizes: window managers then offer no resizing and no
    // maximising, and keep the single fixed border.
    size_range(w(), h(), w(), h());
    callback(&FormWidget::closing, this);
    static const bool watching = (Fl::add_system_handler(&FormWidget::destroyed, nullptr), true);
    (void)watching;
  }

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

  void draw() override {
    FltkCanvas canvas;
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

  static void closing(Fl_Widget*, void* self) {
    // FLTK calls a window's callback for Esc as well; Esc does not close this one.
    if (Fl::event() != FL_CLOSE && Fl::event_key() == FL_Escape) {
      return;
    }
    static_cast<FormWidget*>(self)->events_.closeRequested();
  }

  ui::WindowEvents& events_;
  bool gone_ = false;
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
    widget_.show();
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
    FltkCanvas canvas;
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
