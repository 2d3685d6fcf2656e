// Where everything in the error box goes, worked out from the text and the font's
// measures alone, so the rules can be checked without a display: the message right of
// the icon on a white page, broken at LF and wrapped at three quarters of the monitor's
// width, above a grey strip with "OK" and "Cancel" at its right end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"

namespace x11 {

struct ErrorBoxLayout {
  core::Size size;   // the box's client area
  int stripTop = 0;  // where the page ends and the button strip starts
  core::Rect icon;   // the error icon's square
  core::Point text;  // the top-left corner of the first line of the message
  int lineHeight = 0;
  std::vector<std::string> lines;
  core::Rect ok;
  core::Rect cancel;
};

// How far a line of UTF-8 text advances the pen, in pixels.
using TextWidth = std::function<int(std::string_view)>;

ErrorBoxLayout layOutErrorBox(std::string_view text, core::Rect monitor, int lineHeight,
                              const TextWidth& width);

// `text` broken at LF, and each line wrapped at spaces to at most `maxWidth` pixels. A
// word wider than that on its own is broken between characters.
std::vector<std::string> wrapText(std::string_view text, int maxWidth, const TextWidth& width);

// What Ctrl+C copies: laid out as a message box on Windows copies itself, so a report
// reads the same from either program.
std::string errorBoxReport(std::string_view title, std::string_view text);

}  // namespace x11
