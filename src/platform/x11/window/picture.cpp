#include "platform/x11/window/picture.h"

#include "platform/x11/connection.h"
#include "platform/x11/window/x_canvas.h"

namespace x11 {

Picture::Picture(Connection& connection, Window window, core::Size size)
    : connection_(connection), window_(window), size_(size) {
  gc_ = XCreateGC(connection.display(), window, 0, nullptr);
  // Exposures are answered from the pixmap; the copies themselves make none.
  XSetGraphicsExposures(connection.display(), gc_, False);
}

Picture::~Picture() {
  if (pixmap_ != None) {
    XFreePixmap(connection_.display(), pixmap_);
  }
  XFreeGC(connection_.display(), gc_);
}

void Picture::resize(core::Size size) {
  if (size == size_) {
    return;
  }
  size_ = size;
  if (pixmap_ != None) {
    XFreePixmap(connection_.display(), pixmap_);
    pixmap_ = None;
  }
  painted_ = false;
}

void Picture::paint(const std::function<void(ui::Canvas&)>& paint) {
  Display* display = connection_.display();
  if (pixmap_ == None) {
    pixmap_ = XCreatePixmap(display, window_, static_cast<unsigned>(size_.width),
                            static_cast<unsigned>(size_.height),
                            static_cast<unsigned>(connection_.depth()));
  }
  XCanvas canvas(connection_, pixmap_, gc_, size_);
  paint(canvas);
  painted_ = true;
  if (asBackground_) {
    // The server's copy is of the old picture; from now on the window shows the pixmap.
    XSetWindowBackgroundPixmap(display, window_, None);
    asBackground_ = false;
  }
  // On a window that is not viewable yet the copy is simply lost, as it should be.
  XCopyArea(display, pixmap_, window_, gc_, 0, 0, static_cast<unsigned>(size_.width),
            static_cast<unsigned>(size_.height), 0, 0);
}

void Picture::drawOnWindow(const std::function<void(ui::Canvas&)>& draw) {
  XCanvas canvas(connection_, window_, gc_, size_);
  draw(canvas);
}

void Picture::becomeBackground() {
  if (!painted_) {
    return;
  }
  XSetWindowBackgroundPixmap(connection_.display(), window_, pixmap_);
  asBackground_ = true;
}

bool Picture::exposed(const XExposeEvent& area) {
  if (asBackground_) {
    // The server painted the picture itself; once the whole first exposure has come,
    // the window goes back to having no background.
    if (area.count == 0) {
      XSetWindowBackgroundPixmap(connection_.display(), window_, None);
      asBackground_ = false;
    }
    return true;
  }
  if (!painted_ || pixmap_ == None) {
    return false;
  }
  XCopyArea(connection_.display(), pixmap_, window_, gc_, area.x, area.y,
            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), area.x, area.y);
  return true;
}

}  // namespace x11
