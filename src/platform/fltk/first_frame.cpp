#include "platform/fltk/first_frame.h"

#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace fltk {

void paintAsBackground(unsigned long xid, core::Size size, const std::function<void()>& draw) {
  const Pixmap picture =
      XCreatePixmap(fl_display, xid, static_cast<unsigned>(size.width),
                    static_cast<unsigned>(size.height), static_cast<unsigned>(fl_visual->depth));
  fl_begin_offscreen(picture);
  draw();
  fl_end_offscreen();
  XSetWindowBackgroundPixmap(fl_display, xid, picture);
  // The window holds on to its background; the program needs no name for it any more.
  XFreePixmap(fl_display, picture);
}

void dropBackground(unsigned long xid) {
  XSetWindowBackgroundPixmap(fl_display, xid, None);
}

}  // namespace fltk
