// A form's picture, kept in a pixmap of the window's size: a paint draws it there and
// copies it to the window in one request, so the background never flashes over the
// pupils, and an exposure of a covered part is put back from it without a repaint.
//
// Before the window is mapped, the picture is also made the window's background, so the
// server shows it in the same moment the window appears, rather than an empty window
// until the first Expose has reached the program. That first Expose then has nothing
// to draw; after it the window has no background again, since the pixmap goes on
// changing and the server's copy would not.
#pragma once

#include <X11/Xlib.h>

#include <functional>

#include "ui/widget_set.h"

namespace x11 {

class Connection;

class Picture {
 public:
  Picture(Connection& connection, Window window, core::Size size);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  core::Size size() const { return size_; }
  // The window is now `size`: the picture is made again at that size by the next paint.
  void resize(core::Size size);

  // Has `paint` draw the whole picture, then shows it on the window where it is mapped.
  void paint(const std::function<void(ui::Canvas&)>& paint);
  // Draws straight onto the window, over what it shows, and not into the picture.
  void drawOnWindow(const std::function<void(ui::Canvas&)>& draw);

  // Makes the picture the background of the not yet mapped window.
  void becomeBackground();
  // The window showed `area`; puts the picture there unless the background already did.
  // False when there is no picture of the window's size to put there: it needs a paint.
  bool exposed(const XExposeEvent& area);

 private:
  Connection& connection_;
  Window window_;
  core::Size size_;
  Pixmap pixmap_ = None;
  GC gc_ = nullptr;
  bool painted_ = false;
  bool asBackground_ = false;
};

}  // namespace x11
