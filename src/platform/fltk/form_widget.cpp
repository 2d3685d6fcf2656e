#include "platform/fltk/form_widget.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/fltk/first_frame.h"
#include "platform/fltk/fltk_canvas.h"
#include "platform/fltk/tab_ring.h"
#include "platform/fltk/window_manager.h"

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

}  // namespace

FormWidget::FormWidget(const ui::WindowParams& params, ui::WindowEvents& events,
                       const std::string& iconName)
    : Fl_Double_Window(params.clientSize.width, params.clientSize.height),
      events_(events),
      keeper_(*this, params.clientSize) {
  end();
  copy_label(params.caption.c_str());
  iconlabel(iconName.c_str());
  // Equal smallest and largest sizes: window managers then offer no resizing and no
  // maximising, and keep the single fixed border.
  size_range(w(), h(), w(), h());
  // Where a window manager enlarges it anyway, the fields keep their places too.
  resizable(nullptr);
  callback(&FormWidget::closing, this);
}

void FormWidget::placeAt(core::Point outerTopLeft) {
  position(outerTopLeft.x, outerTopLeft.y);
  // Even (0,0): without this FLTK would let the window manager choose.
  force_position(1);
}

void FormWidget::paintBeforeMap(unsigned long xid) {
  paintAsBackground(xid, {w(), h()}, [this] { draw(); });
  pictureAsBackground_ = true;
}

int FormWidget::handle(int event) {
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
        moveFocus(*this, (Fl::event_state() & FL_SHIFT) != 0);
        return 1;
      }
      return 0;
    default:
      return Fl_Double_Window::handle(event);
  }
}

void FormWidget::resize(int x, int y, int width, int height) {
  Fl_Double_Window::resize(x, y, width, height);
  keeper_.resized({width, height});
}

void FormWidget::draw() {
  FltkCanvas canvas({w(), h()});
  events_.paint(canvas);
}

void FormWidget::flush() {
  if (gone_) {
    return;
  }
  Fl_Double_Window::flush();
  if (pictureAsBackground_) {
    pictureAsBackground_ = false;
    dropBackground(fl_xid(this));
  }
}

void FormWidget::closing(Fl_Widget*, void* self) {
  // FLTK calls a window's callback for Esc as well; Esc does not close this one.
  if (Fl::event() != FL_CLOSE && Fl::event_key() == FL_Escape) {
    return;
  }
  static_cast<FormWidget*>(self)->events_.closeRequested();
}

// Another client can destroy the window outright (xdotool windowclose does). The
// window is gone, so that is a close; FLTK 1.3's own handling of it crashes when no
// text has been drawn yet, so it does not get to see the event.
int formDestroyed(void* xevent, void*) {
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != DestroyNotify) {
    return 0;
  }
  auto* form = dynamic_cast<FormWidget*>(fl_find(e->xdestroywindow.window));
  if (form == nullptr || form->gone_) {
    return 0;
  }
  form->gone_ = true;
  form->keeper_.stop();
  form->events_.closeRequested();
  return 1;
}

// The window manager changed the window's state; FLTK passes nothing of it on.
int formStateChanged(void* xevent, void*) {
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != PropertyNotify || !isWindowState(e->xproperty.atom)) {
    return 0;
  }
  auto* form = dynamic_cast<FormWidget*>(fl_find(e->xproperty.window));
  if (form == nullptr || form->gone_) {
    return 0;
  }
  form->keeper_.statesChanged();
  return 0;
}

}  // namespace fltk
