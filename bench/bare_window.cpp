// The floor of the start-up benchmark: the clock's picture drawn by the barest Xlib
// program, with no toolkit, back buffer, text fields or timer. A fixed 424x174 window in
// the button-face colour, the two whites and the two pupils where the time puts them,
// all drawn at the first Expose: what any program showing that picture pays at least.
// Built with BARE_WINDOW_TAKES_LOCALE it also takes the user's locale and reads its time
// format, as a clock must before its first picture: the fair floor in any locale but C.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ctime>

#ifdef BARE_WINDOW_TAKES_LOCALE
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#endif

#include "core/gaze.h"
#include "core/geometry.h"

namespace {

constexpr int kWidth = 424;
constexpr int kHeight = 174;
// The clock's button face on a server without X resources, like the bench's Xvfb: the
// classic grey. The bench's server is 24-bit TrueColor, where a pixel is its 0xRRGGBB
// value.
constexpr unsigned long kButtonFace = 0xC0C0C0;
constexpr unsigned long kOutline = 0x000000;
constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kPupil = 0x400040;
constexpr int kPupilSize = 56;
// The whites' boxes, as the window definition gives them.
constexpr core::Rect kLeftWhite{8, 8, 208, 160};
constexpr core::Rect kRightWhite{216, 8, 208, 160};

void circle(Display* display, Window window, GC gc, core::Rect box, unsigned long fill) {
  const core::Rect s = core::circleSquare(box);
  // As the clock draws a filled circle and its outline: X's arcs hold their right and
  // bottom edges, so the box is one pixel smaller each way.
  const auto w = static_cast<unsigned>(s.width - 1);
  const auto h = static_cast<unsigned>(s.height - 1);
  XSetForeground(display, gc, fill);
  XDrawArc(display, window, gc, s.left, s.top, w, h, 0, 360 * 64);
  XFillArc(display, window, gc, s.left, s.top, w, h, 0, 360 * 64);
  XSetForeground(display, gc, kOutline);
  XDrawArc(display, window, gc, s.left, s.top, w, h, 0, 360 * 64);
}

core::Rect pupilAt(core::Gaze gaze) {
  return {gaze.left, gaze.top, kPupilSize, kPupilSize};
}

}  // namespace

int main() {
#ifdef BARE_WINDOW_TAKES_LOCALE
  std::setlocale(LC_ALL, "");
  // Read, not only looked up: a format nobody reads could be optimised away.
  if (*nl_langinfo(T_FMT) == '\0') {
    std::fputs("no time format\n", stderr);
  }
#endif
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return 1;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth,
                                            kHeight, 0, kOutline, kButtonFace);
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = kWidth;
  hints->min_height = hints->max_height = kHeight;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
  XStoreName(display, window, "Quorvel");
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const core::Gaze hour = core::hourGaze(core::foldHour(local.tm_hour)).value_or(core::Gaze{});
  const core::Gaze minute = core::minuteGaze(local.tm_min);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      circle(display, window, gc, kLeftWhite, kWhite);
      circle(display, window, gc, pupilAt(hour), kPupil);
      circle(display, window, gc, kRightWhite, kWhite);
      circle(display, window, gc, pupilAt(minute), kPupil);
      XFlush(display);
    }
  }
}
