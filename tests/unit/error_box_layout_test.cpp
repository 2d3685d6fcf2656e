#include "platform/x11/error_box/error_box_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

bool inside(const core::Rect& outer, const core::Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

std::string withoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ' && c != '\n') {
      kept += c;
    }
  }
  return kept;
}

x11::ErrorBoxLayout layOut(std::string_view text, core::Rect monitor = {0, 0, 1280, 1024}) {
  return x11::layOutErrorBox(text, monitor, 17, tenPerCharacter);
}

TEST(ErrorBoxLayout, TextAndButtonsFitApartInABoxWithinTheMonitor) {
  const std::string sentence = "The quick brown fox jumps over the lazy dog. ";
  std::string paragraph;
  for (int k = 0; k < 12; ++k) {
    paragraph += sentence;
  }
  struct Case {
    std::string text;
    core::Rect monitor;
  };
  const core::Rect wide{0, 0, 1280, 1024};
  const core::Rect small{100, 0, 400, 300};
  const Case cases[] = {
      {"Oops", wide},
      {"a\n\nb\nc", wide},
      {std::string(30, 'x'), wide},
      {paragraph + "\n\nPress OK.\nPress Cancel.", wide},
      {std::string(300, 'x'), wide},
      {"aaaaaaaaaa bbbbbbbbbb c", small},
      {sentence + sentence, small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const x11::ErrorBoxLayout layout = layOut(c.text, c.monitor);
    const core::Rect page{0, 0, layout.size.width, layout.stripTop};
    const core::Rect strip{0, layout.stripTop, layout.size.width,
                           layout.size.height - layout.stripTop};
    // Every line on the page, right of the icon, and none of the text lost.
    int widest = 0;
    for (const std::string& line : layout.lines) {
      widest = std::max(widest, tenPerCharacter(line));
    }
    const core::Rect text{layout.text.x, layout.text.y, widest,
                          17 * static_cast<int>(layout.lines.size())};
    EXPECT_TRUE(inside(page, layout.icon));
    EXPECT_TRUE(inside(page, text));
    EXPECT_GE(text.left, layout.icon.right());
    std::string shown;
    for (const std::string& line : layout.lines) {
      shown += line;
    }
    EXPECT_EQ(withoutBlanks(shown), withoutBlanks(c.text));
    // The buttons in the strip, OK then Cancel, apart, level, each wider than its caption.
    EXPECT_TRUE(inside(strip, layout.ok));
    EXPECT_TRUE(inside(strip, layout.cancel));
    EXPECT_LT(layout.ok.right(), layout.cancel.left);
    EXPECT_EQ(layout.ok.top, layout.cancel.top);
    EXPECT_GT(layout.ok.width, tenPerCharacter("OK"));
    EXPECT_GT(layout.cancel.width, tenPerCharacter("Cancel"));
    // Within the monitor, however long the text.
    EXPECT_LE(layout.size.width, c.monitor.width);
    EXPECT_LE(layout.size.height, c.monitor.height);
  }
}

TEST(ErrorBoxLayout, BoxIsSizedToItsText) {
  // Wider by as much as its longest line, taller by a line per line, once the text is
  // larger than the icon and the buttons.
  EXPECT_EQ(layOut(std::string(40, 'x')).size.width - layOut(std::string(30, 'x')).size.width, 100);
  EXPECT_EQ(layOut("a\nb\nc\nd").size.height - layOut("a\nb\nc").size.height, 17);
  // As wide on both sides of the content: the margin right of the text is the icon's left.
  const x11::ErrorBoxLayout wide = layOut(std::string(60, 'x'));
  EXPECT_EQ(wide.size.width - (wide.text.x + 600), wide.icon.left);
  // A short message still gives both buttons room, and a single line sits level with the
  // middle of the icon.
  const x11::ErrorBoxLayout small = layOut("Oops");
  EXPECT_GT(small.ok.left, small.icon.left);
  EXPECT_LE(std::abs(small.text.y + 17 / 2 - (small.icon.top + small.icon.height / 2)), 1);
  // Lines wrap only where the monitor makes them: a wider one gives no more of them.
  const std::string longText(500, 'x');
  EXPECT_GT(layOut(longText, {0, 0, 800, 600}).lines.size(),
            layOut(longText, {0, 0, 1920, 1080}).lines.size());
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
