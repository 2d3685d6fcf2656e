// The error box's measures, for its 14-pixel font: margins of 20 pixels keep the text
// clear of the edges, the 32-pixel icon reads at a glance beside it, and buttons of 88 by
// 26 pixels take either caption with room to spare and are easy to hit. A box of at least
// 280 pixels across keeps a short message from sitting cramped above its buttons, and
// lines wrap at three quarters of the monitor, so a long message stays a box rather than
// a band across the screen.
#include "platform/x11/error_box/error_box_layout.h"

#include <algorithm>

namespace x11 {

namespace {

constexpr int kMargin = 20;
constexpr int kIconSize = 32;
constexpr int kGap = 12;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kStripHeight = kButtonHeight + 2 * 11;
constexpr int kMinWidth = 280;
constexpr int kMinTextWidth = 200;

// The length of the UTF-8 character starting at `text[at]`; a stray byte counts alone.
std::size_t characterLength(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    ++end;
  }
  return end - at;
}

// Appends `line` wrapped to `maxWidth`: each piece takes the most whole words that fit,
// or, where the first word alone is too wide, as many of its characters as fit (at least
// one). The blanks where it is broken are dropped.
void wrapLine(std::string_view line, int maxWidth, const TextWidth& width,
              std::vector<std::string>& out) {
  while (width(line) > maxWidth) {
    std::size_t cut = 0;
    for (std::size_t space = line.find(' ', 1);
         space != std::string_view::npos && width(line.substr(0, space)) <= maxWidth;
         space = line.find(' ', space + 1)) {
      if (line[space - 1] != ' ') {
        cut = space;
      }
    }
    if (cut == 0) {
      cut = characterLength(line, 0);
      while (cut < line.size() && line[cut] != ' ' &&
             width(line.substr(0, cut + characterLength(line, cut))) <= maxWidth) {
        cut += characterLength(line, cut);
      }
    }
    out.emplace_back(line.substr(0, line.find_last_not_of(' ', cut - 1) + 1));
    const std::size_t next = line.find_first_not_of(' ', cut);
    if (next == std::string_view::npos) {
      return;
    }
    line = line.substr(next);
  }
  out.emplace_back(line);
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, int maxWidth, const TextWidth& width) {
  std::vector<std::string> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    wrapLine(text.substr(0, end), maxWidth, width, lines);
    if (end == std::string_view::npos) {
      return lines;
    }
    text = text.substr(end + 1);
  }
}

ErrorBoxLayout layOutErrorBox(std::string_view text, core::Rect monitor, int lineHeight,
                              const TextWidth& width) {
  ErrorBoxLayout layout;
  const int maxTextWidth = std::max(monitor.width * 3 / 4 - 2 * kMargin - kIconSize, kMinTextWidth);
  layout.lines = wrapText(text, maxTextWidth, width);
  layout.lineHeight = lineHeight;
  int textWidth = 0;
  for (const std::string& line : layout.lines) {
    textWidth = std::max(textWidth, width(line));
  }
  const int textHeight = lineHeight * static_cast<int>(layout.lines.size());

  const int textLeft = kMargin + kIconSize + kGap;
  const int buttonsWidth = 2 * kButtonWidth + kButtonGap;
  layout.size.width =
      std::max({textLeft + textWidth + kMargin, buttonsWidth + 2 * kGap, kMinWidth});
  layout.size.height = kMargin + std::max(kIconSize, textHeight) + kMargin + kStripHeight;
  layout.stripTop = layout.size.height - kStripHeight;
  layout.icon = {kMargin, kMargin, kIconSize, kIconSize};
  // A single line sits level with the middle of the icon.
  layout.text = {textLeft, kMargin + std::max(0, (kIconSize - textHeight) / 2)};

  const int buttonTop = layout.stripTop + (kStripHeight - kButtonHeight) / 2;
  const int cancelLeft = layout.size.width - kGap - kButtonWidth;
  layout.cancel = {cancelLeft, buttonTop, kButtonWidth, kButtonHeight};
  layout.ok = {cancelLeft - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight};
  return layout;
}

std::string errorBoxReport(std::string_view title, std::string_view text) {
  const std::string rule = "---------------------------\n";
  return rule + std::string(title) + "\n" + rule + std::string(text) + "\n" + rule +
         "OK   Cancel   \n" + rule;
}

}  // namespace x11
