// Drawing the error box plainly, as a current desktop draws a message box: flat buttons
// with a thin grey outline on the strip, the one Return presses outlined in blue and
// ringed as the keyboard focus, the O of OK underlined, and a red disc with a white cross
// as the error icon. Solid colours only, so the picture is the same on every X server.
#include "platform/x11/error_box/error_box_paint.h"

#include <string_view>

#include "platform/x11/connection.h"
#include "platform/x11/error_box/dialog_font.h"

namespace x11 {

namespace {

constexpr core::Rgb kPage = 0xFFFFFF;
constexpr core::Rgb kInk = 0x000000;
constexpr core::Rgb kIconRed = 0xC42B1C;
constexpr core::Rgb kFace = 0xFDFDFD;
constexpr core::Rgb kPressedFace = 0xD4D4D4;
constexpr core::Rgb kOutline = 0x767676;
constexpr core::Rgb kAccent = 0x0067C0;
// The focus ring's distance outside the button, leaving a line of the strip between.
constexpr int kRingOffset = 3;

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
  void fill(core::Rect r, core::Rgb colour) {
    if (r.width > 0 && r.height > 0) {
      XFillRectangle(display_, target_, use(colour), r.left, r.top, static_cast<unsigned>(r.width),
                     static_cast<unsigned>(r.height));
    }
  }
  // A line `width` pixels thick along the inside of `r`.
  void frame(core::Rect r, int width, core::Rgb colour) {
    fill({r.left, r.top, r.width, width}, colour);
    fill({r.left, r.bottom() - width, r.width, width}, colour);
    fill({r.left, r.top, width, r.height}, colour);
    fill({r.right() - width, r.top, width, r.height}, colour);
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

// `focused` is the button Return presses: it is the default until the focus moves.
void button(Pen& pen, DialogFont& font, core::Rect r, std::string_view text, bool accessKey,
            bool focused, bool pressed) {
  pen.fill(r, pressed ? kPressedFace : kFace);
  pen.frame(r, focused ? 2 : 1, focused ? kAccent : kOutline);
  if (focused) {
    pen.frame({r.left - kRingOffset, r.top - kRingOffset, r.width + 2 * kRingOffset,
               r.height + 2 * kRingOffset},
              1, kInk);
  }
  const int x = r.left + (r.width - font.width(text)) / 2;
  const int baseline = r.top + (r.height - font.height()) / 2 + font.ascent();
  font.draw(pen.target(), x, baseline, text);
  if (accessKey) {
    pen.fill({x, baseline + 2, font.width(text.substr(0, 1)) - 1, 1}, kInk);
  }
}

}  // namespace

void paintErrorBox(Connection& connection, Drawable target, DialogFont& font,
                   const ErrorBoxLayout& layout, const ErrorBoxState& state) {
  Pen pen(connection, target);
  pen.fill({0, 0, layout.size.width, layout.stripTop}, kPage);
  pen.fill({0, layout.stripTop, layout.size.width, layout.size.height - layout.stripTop},
           connection.buttonFace());
  icon(pen, layout.icon);
  int baseline = layout.text.y + font.ascent();
  for (const std::string& line : layout.lines) {
    font.draw(target, layout.text.x, baseline, line);
    baseline += layout.lineHeight;
  }
  button(pen, font, layout.ok, "OK", true, state.focused == BoxButton::Ok,
         state.pressed == BoxButton::Ok);
  button(pen, font, layout.cancel, "Cancel", false, state.focused == BoxButton::Cancel,
         state.pressed == BoxButton::Cancel);
}

}  // namespace x11
