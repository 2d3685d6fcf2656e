// The error box's text through Xft: the desktop's sans-serif face at 14 pixels, of
// regular weight and upright, matched by fontconfig as the user has configured it
// (antialiasing, hinting, substitutions). Every call goes through xftLibrary()'s
// pointers; the library is opened by the first box, not by the program's start.
#include "platform/x11/connection.h"
#include "platform/x11/error_box/dialog_font.h"
#include "platform/x11/error_box/xft_library.h"

namespace x11 {

namespace {

constexpr double kPixelSize = 14.0;

class XftDialogFont final : public DialogFont {
 public:
  XftDialogFont(Connection& connection, const XftLibrary& xft, XftFont* font, XftColor ink)
      : connection_(connection), xft_(xft), font_(font), ink_(ink) {}

  ~XftDialogFont() override {
    Display* display = connection_.display();
    xft_.colorFree(display, connection_.visual(), connection_.colormap(), &ink_);
    if (draw_ != nullptr) {
      xft_.drawDestroy(draw_);
    }
    xft_.fontClose(display, font_);
  }

  int ascent() const override { return font_->ascent; }
  int descent() const override { return font_->descent; }

  int width(std::string_view utf8) override {
    XGlyphInfo extents{};
    xft_.textExtentsUtf8(connection_.display(), font_, bytes(utf8), length(utf8), &extents);
    return extents.xOff;
  }

  void draw(Drawable target, int x, int baseline, std::string_view utf8) override {
    if (draw_ == nullptr || drawable_ != target) {
      if (draw_ != nullptr) {
        xft_.drawDestroy(draw_);
      }
      draw_ = xft_.drawCreate(connection_.display(), target, connection_.visual(),
                              connection_.colormap());
      drawable_ = target;
    }
    if (draw_ != nullptr) {
      xft_.drawStringUtf8(draw_, &ink_, font_, x, baseline, bytes(utf8), length(utf8));
    }
  }

 private:
  static const FcChar8* bytes(std::string_view utf8) {
    return reinterpret_cast<const FcChar8*>(utf8.data());
  }
  static int length(std::string_view utf8) { return static_cast<int>(utf8.size()); }

  Connection& connection_;
  const XftLibrary& xft_;
  XftFont* font_;
  XftColor ink_;
  XftDraw* draw_ = nullptr;
  Drawable drawable_ = None;
};

}  // namespace

std::unique_ptr<DialogFont> openXftFont(Connection& connection) {
  const XftLibrary* xft = xftLibrary();
  if (xft == nullptr) {
    return nullptr;
  }
  FcPattern* wanted = xft->patternCreate();
  if (wanted == nullptr) {
    return nullptr;
  }
  xft->patternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans"));
  xft->patternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_REGULAR);
  xft->patternAddInteger(wanted, FC_SLANT, FC_SLANT_ROMAN);
  xft->patternAddDouble(wanted, FC_PIXEL_SIZE, kPixelSize);
  Display* display = connection.display();
  FcResult result = FcResultNoMatch;
  // The match applies the user's configuration and Xft's defaults for this screen.
  FcPattern* match = xft->fontMatch(display, connection.screen(), wanted, &result);
  xft->patternDestroy(wanted);
  if (match == nullptr) {
    return nullptr;
  }
  // The font takes the matched pattern, and frees it with itself; not on failure.
  XftFont* font = xft->fontOpenPattern(display, match);
  if (font == nullptr) {
    xft->patternDestroy(match);
    return nullptr;
  }
  const XRenderColor black{0, 0, 0, 0xFFFF};
  XftColor ink{};
  if (!xft->colorAllocValue(display, connection.visual(), connection.colormap(), &black, &ink)) {
    xft->fontClose(display, font);
    return nullptr;
  }
  return std::make_unique<XftDialogFont>(connection, *xft, font, ink);
}

}  // namespace x11
