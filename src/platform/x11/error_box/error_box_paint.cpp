// Drawing the error box as it has always looked, pixel for pixel where the X server
// allows: buttons with a two-pixel raised bevel, the focused one framed by a dotted line,
// "OK" marked as the default by a return arrow at its right end and its O underlined as
// the access key, and a red disc with a white cross as the error icon.
#include "platform/x11/error_box/error_box_paint.h"

#include <string_view>

#include "platform/x11/connection.h"
#include "platform/x11/error_box/dialog_font.h"

namespace x11 {

namespace {

constexpr core::Rgb kPage = 0xFFFFFF;
constexpr core::Rgb kInk = 0x000000;
constexpr core::Rgb kIconRed = 0xC42B1C;
constexpr core::Rgb kLight = 0xF5F5F5;
constexpr core::Rgb kHalfLight = 0xD5D5D5;
constexpr core::Rgb kHalfDark = 0x8A8A8A;
constexpr core::Rgb kPressedShade = 0xABABAB;
constexpr core::Rgb kArrowDark = 0x535353;
constexpr core::Rgb kUnderlineEnd = 0xA5A5A5;
// The room the return arrow takes at the default button's right end.
constexpr int kArrowRoom = 26;

class Pen {
 public:
  Pen(Connection& connection, Drawable target)
      : connection_(connection),
        display_(connection.display()),
        target_(target),
        gc_(XCreateGC(display_, target, 0, nullptr)) {}
  ~Pen() { XFreeGC(display_, gc_); }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;

  GC use(core::Rgb colour) {
    XSetForeground(display_, gc_, connection_.pixel(colour));
    return gc_;
  }
  void fill(int x, int y, int w, int h, core::Rgb colour) {
    if (w > 0 && h > 0) {
      XFillRectangle(display_, target_, use(colour), x, y, static_cast<unsigned>(w),
                     static_cast<unsigned>(h));
    }
  }
  // Both ends included.
  void row(int x1, int x2, int y, core::Rgb colour) { fill(x1, y, x2 - x1 + 1, 1, colour); }
  void column(int x, int y1, int y2, core::Rgb colour) { fill(x, y1, 1, y2 - y1 + 1, colour); }
  // A 45-degree line, both ends included.
  void diagonal(int x1, int y1, int x2, int y2, core::Rgb colour) {
    const int sx = x2 > x1 ? 1 : -1;
    const int sy = y2 > y1 ? 1 : -1;
    for (int x = x1, y = y1;; x += sx, y += sy) {
      fill(x, y, 1, 1, colour);
      if (x == x2) {
        break;
      }
    }
  }

  Display* display() const { return display_; }
  Drawable target() const { return target_; }
  GC gc() const { return gc_; }

 private:
  Connection& connection_;
  Display* display_;
  Drawable target_;
  GC gc_;
};

void icon(Pen& pen, core::Rect square) {
  // An arc's width and height count the pixels between its edges, one less than the
  // pixels it covers; the outline rounds the disc's rim out to the whole square.
  const auto w = static_cast<unsigned>(square.width - 1);
  const auto h = static_cast<unsigned>(square.height - 1);
  GC red = pen.use(kIconRed);
  XFillArc(pen.display(), pen.target(), red, square.left, square.top, w, h, 0, 360 * 64);
  XDrawArc(pen.display(), pen.target(), red, square.left, square.top, w, h, 0, 360 * 64);
  XSetLineAttributes(pen.display(), pen.gc(), 3, LineSolid, CapRound, JoinRound);
  const int a = 10;
  const int b = square.width - 1 - a;
  GC gc = pen.use(kPage);
  XDrawLine(pen.display(), pen.target(), gc, square.left + a, square.top + a, square.left + b,
            square.top + b);
  XDrawLine(pen.display(), pen.target(), gc, square.left + b, square.top + a, square.left + a,
            square.top + b);
  XSetLineAttributes(pen.display(), pen.gc(), 0, LineSolid, CapButt, JoinMiter);
}

// Raised: light above and left, dark below and right, two pixels deep; pressed, about
// the other way round. The face and its caption stay where they are.
void bevel(Pen& pen, core::Rect r, bool pressed) {
  const int x = r.left;
  const int y = r.top;
  const int right = r.right() - 1;
  const int bottom = r.bottom() - 1;
  const core::Rgb outerLit = pressed ? kHalfDark : kLight;
  const core::Rgb innerLit = pressed ? kInk : kHalfLight;
  const core::Rgb innerShade = pressed ? kPressedShade : kHalfDark;
  const core::Rgb outerShade = pressed ? kLight : kInk;
  pen.row(x, right - 1, y, outerLit);
  pen.column(x, y, bottom - 1, outerLit);
  pen.column(right, y, bottom, outerShade);
  pen.row(x, right, bottom, outerShade);
  pen.row(x + 1, right - 2, y + 1, innerLit);
  pen.column(x + 1, y + 1, bottom - 2, innerLit);
  pen.column(right - 1, y + 1, bottom - 1, innerShade);
  pen.row(x + 1, right - 1, bottom - 1, innerShade);
}

// The keyboard focus: every other pixel of a frame inside the bevel.
void focusFrame(Pen& pen, core::Rect r) {
  const int left = r.left + 2;
  const int top = r.top + 2;
  const int right = r.right() - 4;
  const int bottom = r.bottom() - 4;
  for (int x = left; x <= right; x += 2) {
    pen.fill(x, top, 1, 1, kInk);
    pen.fill(x, bottom, 1, 1, kInk);
  }
  for (int y = top; y <= bottom; y += 2) {
    pen.fill(left, y, 1, 1, kInk);
    pen.fill(right, y, 1, 1, kInk);
  }
}

// A bent arrow pointing left, as on the Return key, engraved in the button's face.
void returnArrow(Pen& pen, core::Rect r) {
  const int x = r.right() - 25;
  const int y = r.top + r.height / 2 - 7;
  pen.diagonal(x + 7, y, x, y + 7, kInk);
  pen.diagonal(x + 1, y + 8, x + 7, y + 14, kLight);
  pen.column(x + 7, y + 1, y + 5, kLight);
  pen.row(x + 8, x + 14, y + 5, kArrowDark);
  pen.column(x + 14, y, y + 5, kArrowDark);
  pen.row(x + 14, x + 18, y, kArrowDark);
  pen.column(x + 18, y + 1, y + 9, kLight);
  pen.row(x + 7, x + 18, y + 9, kLight);
  pen.column(x + 7, y + 9, y + 14, kLight);
}

// The caption centred in `room`, its first letter underlined where `accessKey` says so.
void caption(Pen& pen, DialogFont& font, core::Rect room, std::string_view text, bool accessKey) {
  const int x = room.left + (room.width - font.width(text)) / 2;
  const int baseline = room.top + (room.height - font.height()) / 2 + font.ascent();
  font.draw(pen.target(), x, baseline, text, kInk);
  if (accessKey) {
    const int letter = font.width(text.substr(0, 1));
    // Its ends half-tone, as the line has always been drawn.
    pen.row(x - 1, x - 1, baseline + 2, kUnderlineEnd);
    pen.row(x, x + letter - 5, baseline + 2, kInk);
    pen.row(x + letter - 4, x + letter - 4, baseline + 2, kUnderlineEnd);
  }
}

void button(Pen& pen, DialogFont& font, core::Rect r, std::string_view text, bool isDefault,
            bool focused, bool pressed) {
  bevel(pen, r, pressed);
  core::Rect room = r;
  if (isDefault) {
    room.width -= kArrowRoom;
    returnArrow(pen, r);
  }
  caption(pen, font, room, text, isDefault);
  if (focused) {
    focusFrame(pen, r);
  }
}

}  // namespace

void paintErrorBox(Connection& connection, Drawable target, DialogFont& font,
                   const ErrorBoxLayout& layout, const ErrorBoxState& state) {
  Pen pen(connection, target);
  pen.fill(0, 0, layout.size.width, layout.stripTop, kPage);
  pen.fill(0, layout.stripTop, layout.size.width, layout.size.height - layout.stripTop,
           connection.buttonFace());
  icon(pen, layout.icon);
  int baseline = layout.text.y + font.ascent();
  for (const std::string& line : layout.lines) {
    font.draw(target, layout.text.x, baseline, line, kInk);
    baseline += layout.lineHeight;
  }
  const auto isPressed = [&state](BoxButton which) {
    return state.pressed && state.pressedButton == which;
  };
  button(pen, font, layout.ok, "OK", true, state.focused == BoxButton::Ok,
         isPressed(BoxButton::Ok));
  button(pen, font, layout.cancel, "Cancel", false, state.focused == BoxButton::Cancel,
         isPressed(BoxButton::Cancel));
}

}  // namespace x11
