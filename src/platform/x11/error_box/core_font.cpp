// The error box's text in the X server's own fonts, for a system where Xft or fontconfig
// cannot be loaded. Bitmap and scaled core fonts are not antialiased, but every X server
// has some, so the message stays readable. Text within Latin-1 is drawn with one font,
// Helvetica where the server has it, which looks most like the desktop's sans-serif; any
// other text goes through a font set for the user's locale, which gathers a font for each
// of the locale's character sets, where the locale is UTF-8.
#include <langinfo.h>

#include <cstring>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/error_box/dialog_font.h"
#include "platform/x11/latin1.h"

namespace x11 {

namespace {

constexpr const char* kLatin1Fonts[] = {
    "-*-helvetica-medium-r-normal--14-*-*-*-p-*-iso8859-1",
    "-*-*-medium-r-normal--14-*-*-*-p-*-iso8859-1",
    "-misc-fixed-medium-r-normal--14-*-*-*-*-*-iso8859-1",
    "fixed",
};

constexpr const char* kFontSetFonts =
    "-*-helvetica-medium-r-normal--14-*-*-*-p-*-*-*,"
    "-misc-fixed-medium-r-normal--14-*-*-*-*-*-*-*,"
    "-misc-fixed-medium-r-normal-*-13-*-*-*-*-*-*-*,"
    "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,"
    "fixed";

// One of the server's fonts: a font set where `set` is given, else the Latin-1 `font`. A
// null `font` as well (a server with no font at all) draws nothing in a line's room, so
// the box keeps its shape and its buttons.
class CoreFont final : public DialogFont {
 public:
  CoreFont(Connection& connection, XFontSet set, XFontStruct* font)
      : connection_(connection),
        set_(set),
        font_(font),
        gc_(XCreateGC(connection.display(), connection.root(), 0, nullptr)) {
    XSetForeground(connection.display(), gc_, connection.pixel(0x000000));
    if (set != nullptr) {
      const XRectangle& logical = XExtentsOfFontSet(set)->max_logical_extent;
      ascent_ = -logical.y;
      descent_ = logical.height + logical.y;
    } else if (font != nullptr) {
      XSetFont(connection.display(), gc_, font->fid);
      ascent_ = font->ascent;
      descent_ = font->descent;
    }
  }
  ~CoreFont() override {
    Display* display = connection_.display();
    if (set_ != nullptr) {
      XFreeFontSet(display, set_);
    }
    if (font_ != nullptr) {
      XFreeFont(display, font_);
    }
    XFreeGC(display, gc_);
  }

  int ascent() const override { return ascent_; }
  int descent() const override { return descent_; }

  int width(std::string_view utf8) override {
    if (set_ != nullptr) {
      return Xutf8TextEscapement(set_, utf8.data(), static_cast<int>(utf8.size()));
    }
    const std::string text = latin1FromUtf8(utf8);
    return font_ != nullptr ? XTextWidth(font_, text.data(), static_cast<int>(text.size()))
                            : 7 * static_cast<int>(text.size());
  }

  void draw(Drawable target, int x, int baseline, std::string_view utf8) override {
    Display* display = connection_.display();
    if (set_ != nullptr) {
      Xutf8DrawString(display, target, set_, gc_, x, baseline, utf8.data(),
                      static_cast<int>(utf8.size()));
    } else if (font_ != nullptr) {
      const std::string text = latin1FromUtf8(utf8);
      XDrawString(display, target, gc_, x, baseline, text.data(), static_cast<int>(text.size()));
    }
  }

 private:
  Connection& connection_;
  XFontSet set_;
  XFontStruct* font_;
  GC gc_;
  int ascent_ = 11;
  int descent_ = 3;
};

XFontSet openFontSet(Display* display) {
  // Xlib converts a font set's text to the locale's character sets, and drops a whole
  // string that holds a character the locale lacks; outside UTF-8 the Latin-1 font, with
  // "?" for what it lacks, keeps more of the message.
  prepareTextLocale();
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 || !XSupportsLocale()) {
    return nullptr;
  }
  char** missing = nullptr;
  int missingCount = 0;
  char* fallback = nullptr;
  // A set that lacks some of the locale's character sets still draws the others.
  XFontSet set = XCreateFontSet(display, kFontSetFonts, &missing, &missingCount, &fallback);
  if (missing != nullptr) {
    XFreeStringList(missing);
  }
  return set;
}

}  // namespace

std::unique_ptr<DialogFont> openCoreFont(Connection& connection, std::string_view text) {
  Display* display = connection.display();
  if (!withinLatin1(text)) {
    if (XFontSet set = openFontSet(display)) {
      return std::make_unique<CoreFont>(connection, set, nullptr);
    }
  }
  for (const char* name : kLatin1Fonts) {
    if (XFontStruct* font = XLoadQueryFont(display, name)) {
      return std::make_unique<CoreFont>(connection, nullptr, font);
    }
  }
  // "fixed" is built into the X server; it is missing only where the server's fonts are
  // broken, and then the box still shows its buttons.
  return std::make_unique<CoreFont>(connection, nullptr, nullptr);
}

}  // namespace x11
