// The error box's text through Xft: the desktop's sans-serif face at 14 pixels, of
// regular weight and upright, matched by fontconfig as the user has configured it
// (antialiasing, hinting, substitutions).
//
// Xft and fontconfig are opened by the first box, not by the program's start, and called
// only through the pointers held here. The program neither links them nor defines any of
// their names: the headers give the pointers their types, and nothing more of the
// libraries enters the binary. Fontconfig, which Xft needs, is opened first and by name:
// a system without it cannot draw with Xft either, and the box must find that out here
// rather than from the dynamic loader.
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdio>

#include "platform/x11/connection.h"
#include "platform/x11/error_box/dialog_font.h"
#include "platform/x11/late_library.h"

namespace x11 {

namespace {

struct XftLibrary {
  decltype(&XftFontOpenName) fontOpenName;
  decltype(&XftFontClose) fontClose;
  decltype(&XftDrawCreate) drawCreate;
  decltype(&XftDrawDestroy) drawDestroy;
  decltype(&XftDrawStringUtf8) drawStringUtf8;
  decltype(&XftTextExtentsUtf8) textExtentsUtf8;
  decltype(&XftColorAllocValue) colorAllocValue;
  decltype(&XftColorFree) colorFree;
};

template <typename Function>
bool find(LateLibrary& library, Function& into, const char* name) {
  into = library.function<Function>(name);
  return into != nullptr;
}

bool load(XftLibrary& f, LateLibrary& fontconfig, LateLibrary& xft) {
  return fontconfig.open() && xft.open() && find(xft, f.fontOpenName, "XftFontOpenName") &&
         find(xft, f.fontClose, "XftFontClose") && find(xft, f.drawCreate, "XftDrawCreate") &&
         find(xft, f.drawDestroy, "XftDrawDestroy") &&
         find(xft, f.drawStringUtf8, "XftDrawStringUtf8") &&
         find(xft, f.textExtentsUtf8, "XftTextExtentsUtf8") &&
         find(xft, f.colorAllocValue, "XftColorAllocValue") &&
         find(xft, f.colorFree, "XftColorFree");
}

// The libraries' functions, opening them on the first call; null when either library or
// any of these functions is missing. The reason is said once on standard error, since the
// box then shows its text in the X server's own font and the user should know why.
const XftLibrary* xftLibrary() {
  static LateLibrary fontconfig("libfontconfig.so.1");
  static LateLibrary xft("libXft.so.2");
  static XftLibrary functions{};
  static const bool loaded = [] {
    if (load(functions, fontconfig, xft)) {
      return true;
    }
    const LateLibrary& failed = !fontconfig.why().empty() ? fontconfig : xft;
    std::fprintf(stderr, "%s: cannot load %s (%s); messages are shown in the X server's font\n",
                 program_invocation_short_name, failed.soname(), failed.why().c_str());
    std::fflush(stderr);
    return false;
  }();
  return loaded ? &functions : nullptr;
}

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
  Display* display = connection.display();
  // The name goes through the user's configuration and Xft's defaults for this screen.
  XftFont* font = xft->fontOpenName(display, connection.screen(),
                                    "sans:pixelsize=14:weight=regular:slant=roman");
  if (font == nullptr) {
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
