#include "platform/x11/error_box/error_box_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A font whose every character advances 10 pixels, however many bytes it takes in UTF-8.
int tenPerCharacter(std::string_view text) {
  int characters = 0;
  for (const char byte : text) {
    characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
  }
  return 10 * characters;
}

TEST(ErrorBoxLayout, BreaksAtLineFeedsAndWrapsAtBlanks) {
  struct Case {
    std::string text;
    int maxWidth;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"abc", 100, {"abc"}},
      {"", 100, {""}},
      {"a\nb", 100, {"a", "b"}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"abc\n", 100, {"abc", ""}},
      // CR is no line break on Linux.
      {"a\r\nb", 100, {"a\r", "b"}},
      {"aaa bbb", 70, {"aaa bbb"}},
      {"aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 69, {"aaa", "bbb", "ccc"}},
      {"aaa   bbb", 50, {"aaa", "bbb"}},
      {"aa bb\ncc dd ee", 50, {"aa bb", "cc dd", "ee"}},
      // A word too wide for a line of its own is broken between characters.
      {"abcdefghij", 40, {"abcd", "efgh", "ij"}},
      {"ab abcdefghij", 40, {"ab", "abcd", "efgh", "ij"}},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9", 20, {"\u00e9\u00e9", "\u00e9\u00e9", "\u00e9"}},
      {"\u4e2d\u6587 \u4e2d\u6587", 30, {"\u4e2d\u6587", "\u4e2d\u6587"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::wrapText(c.text, c.maxWidth, tenPerCharacter), c.lines)
        << '"' << c.text << "\" at " << c.maxWidth;
  }
}

TEST(ErrorBoxLayout, MeasuresTheBoxAsItHasAlwaysBeen) {
  struct Case {
    std::string text;
    core::Rect monitor;
    core::Size size;
    core::Point textAt;
    std::size_t lines;
  };
  const core::Rect wide{0, 0, 1280, 1024};
  const Case cases[] = {
      // The narrowest box, one line level with the icon's middle (17-pixel lines).
      {"Oops", wide, {280, 20 + 32 + 20 + 48}, {64, 27}, 1},
      // Four lines: the text's height, not the icon's, sets the page's.
      {"a\n\nb\nc", wide, {280, 20 + 68 + 20 + 48}, {64, 20}, 4},
      // 30 characters: 64 + 300 + 20 across.
      {std::string(30, 'x'), wide, {384, 120}, {64, 27}, 1},
      // Wrapped at three quarters of the monitor, less the margins and the icon: 228.
      {"aaaaaaaaaa bbbbbbbbbb c", {100, 0, 400, 300}, {294, 20 + 34 + 20 + 48}, {64, 20}, 2},
      {"aaaaaaaaaa bbbbbbbbbb", {100, 0, 400, 300}, {294, 120}, {64, 27}, 1},
      // Never narrower than 200 pixels of text, however small the monitor.
      {"aaaaaaaaaa bbbbbbbbbb", {0, 0, 100, 100}, {280, 20 + 34 + 20 + 48}, {64, 20}, 2},
  };
  for (const Case& c : cases) {
    const x11::ErrorBoxLayout layout = x11::layOutErrorBox(c.text, c.monitor, 17, tenPerCharacter);
    EXPECT_EQ(layout.size, c.size) << c.text;
    EXPECT_EQ(layout.text, c.textAt) << c.text;
    EXPECT_EQ(layout.lines.size(), c.lines) << c.text;
    EXPECT_EQ(layout.lineHeight, 17);
    EXPECT_EQ(layout.stripTop, c.size.height - 48) << c.text;
    EXPECT_EQ(layout.icon, (core::Rect{20, 20, 32, 32})) << c.text;
    // Both buttons 88 by 26 in the middle of the strip, Cancel 12 from the right edge and
    // OK 8 left of it.
    const int top = c.size.height - 48 + 11;
    EXPECT_EQ(layout.cancel, (core::Rect{c.size.width - 12 - 88, top, 88, 26})) << c.text;
    EXPECT_EQ(layout.ok, (core::Rect{c.size.width - 12 - 88 - 8 - 88, top, 88, 26})) << c.text;
  }
}

TEST(ErrorBoxLayout, ReportReadsAsAWindowsMessageBoxCopiesItself) {
  EXPECT_EQ(x11::errorBoxReport("quorvel", "Line one.\n\nPress OK."),
            "---------------------------\n"
            "quorvel\n"
            "---------------------------\n"
            "Line one.\n\nPress OK.\n"
            "---------------------------\n"
            "OK   Cancel   \n"
            "---------------------------\n");
}

}  // namespace
