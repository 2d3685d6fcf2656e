#include "platform/fltk/form_window.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/fltk/field_edit.h"
#include "platform/fltk/fltk_canvas.h"
#include "platform/fltk/form_widget.h"
#include "platform/fltk/map_hook.h"
#include "platform/fltk/window_manager.h"

namespace fltk {

namespace {

class FormWindow final : public ui::NativeWindow {
 public:
  FormWindow(const ui::WindowParams& params, ui::WindowEvents& events, const std::string& iconName)
      : widget_(params, events, iconName), wanted_(params.position) {
    widget_.placeAt(params.position);
  }

  std::unique_ptr<ui::NativeEdit> createEdit(core::Rect bounds, std::string_view text) override {
    return addFieldEdit(widget_, bounds, text);
  }

  void move(core::Point outerTopLeft) override {
    wanted_ = outerTopLeft;
    widget_.placeAt(outerTopLeft);
  }

  void show() override {
    // FLTK maps the window asking for static gravity, which puts the client area rather
    // than the frame at the position, and first pulls a window that would hang off the
    // screen back onto it. Both are put right in the moment between FLTK making the
    // window and mapping it (map_hook.cpp), with the fixed frame and the first picture:
    // north-west gravity and the form's own position, even partly off a screen smaller
    // than the window. So the window manager reads them with the map request, and the
    // server is held only while FLTK maps the window, for a map that bypasses the hook.
    XGrabServer(fl_display);
    const bool preparedBeforeMap = showPreparingMap(widget_, [this](unsigned long xid) {
      askForFixedFrame(xid);
      askForPlace(xid, wanted_);
      widget_.paintBeforeMap(xid);
    });
    const Window xid = fl_xid(&widget_);
    // Should the map not have passed through the hook, at least before a window manager
    // held off by the grab reads anything.
    if (!preparedBeforeMap) {
      askForFixedFrame(xid);
      askForPlace(xid, wanted_);
    }
    XUngrabServer(fl_display);
    XFlush(fl_display);
    // The first paint, which FLTK makes at the first Expose, is then of the whole window.
    // Otherwise it would bring only the boxes the hidden update marked: the pupils alone
    // on an unpainted window for a moment, and the rest after them.
    widget_.redraw();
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
