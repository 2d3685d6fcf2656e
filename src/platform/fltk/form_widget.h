#pragma once

#include <FL/Fl_Double_Window.H>

#include <string>

#include "core/geometry.h"
#include "platform/fltk/size_keeper.h"
#include "ui/widget_set.h"

namespace fltk {

// System handlers for the X events on a form's window that FLTK 1.3 mishandles or does
// not pass on; each returns 0 for an event that is not about a form. Registered once,
// where the display is opened.
int formDestroyed(void* xevent, void*);
int formStateChanged(void* xevent, void*);

// The FLTK window of a form: passes its mouse presses, closes and paints on as window
// events, rings the focus with Tab, and keeps its fixed size.
//
// Double-buffered: a paint fills the whole client area before it draws the circles, and
// on screen that would flash the background over the pupils at every update. With a back
// buffer each paint reaches the screen as one copy.
class FormWidget final : public Fl_Double_Window {
 public:
  FormWidget(const ui::WindowParams& params, ui::WindowEvents& events, const std::string& iconName);
  FormWidget(const FormWidget&) = delete;
  FormWidget& operator=(const FormWidget&) = delete;

  // True once another client has destroyed the X window: nothing can be drawn any more.
  bool gone() const { return gone_; }

  void placeAt(core::Point outerTopLeft);

  // Puts the form's picture in place as the background of its X window `xid`, made but
  // not yet mapped, so it appears with the map; taken away again after the first flush.
  void paintBeforeMap(unsigned long xid);

  int handle(int event) override;
  void resize(int x, int y, int width, int height) override;
  void draw() override;
  void flush() override;

 private:
  friend int formDestroyed(void* xevent, void*);
  friend int formStateChanged(void* xevent, void*);

  static void closing(Fl_Widget*, void* self);

  ui::WindowEvents& events_;
  bool gone_ = false;
  bool pictureAsBackground_ = false;
  SizeKeeper keeper_;
};

}  // namespace fltk
