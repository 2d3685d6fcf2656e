#include "platform/x11/input/line_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using x11::LineEdit;
using Motion = LineEdit::Motion;
using Step = std::function<void(LineEdit&)>;

Step type(std::string text) {
  return [text](LineEdit& e) { e.type(text); };
}
Step paste(std::string text) {
  return [text](LineEdit& e) { e.paste(text); };
}
Step move(Motion m, bool extend = false) {
  return [m, extend](LineEdit& e) { e.move(m, extend); };
}
const Step backspace = [](LineEdit& e) { e.eraseBackward(); };
const Step del = [](LineEdit& e) { e.eraseForward(); };
const Step selectAll = [](LineEdit& e) { e.selectAll(); };
Step cutInto(std::string& clipboard) {
  return [&clipboard](LineEdit& e) { clipboard = e.cut(); };
}

// "€" and "é" are three and two bytes: a caret that stepped by bytes would split them.
TEST(LineEdit, EditsFromTheEndOfTheTextItWasGiven) {
  std::string clipboard;
  struct Case {
    const char* what;
    std::string start;
    std::vector<Step> steps;
    std::string text;
    std::size_t caret;
    std::string selected;
  };
  const Case cases[] = {
      {"typing appends", "09", {type("ab")}, "09ab", 4, ""},
      {"backspace", "09", {backspace}, "0", 1, ""},
      {"backspace at the start", "09", {move(Motion::Home), backspace}, "09", 0, ""},
      {"backspace of a three-byte character", "1\u20ac", {backspace}, "1", 1, ""},
      {"delete at the end", "09", {del}, "09", 2, ""},
      {"delete after Home", "09", {move(Motion::Home), del}, "9", 0, ""},
      {"delete of a two-byte character", "\u00e9x", {move(Motion::Home), del}, "x", 0, ""},
      {"left then type", "09", {move(Motion::Left), type("x")}, "0x9", 2, ""},
      {"left over a wide character", "a\u20ac", {move(Motion::Left), type("x")}, "ax\u20ac", 2, ""},
      {"right past the end", "09", {move(Motion::Right), type("x")}, "09x", 3, ""},
      {"left past the start",
       "09",
       {move(Motion::Left), move(Motion::Left), move(Motion::Left), type("x")},
       "x09",
       1,
       ""},
      {"home and end",
       "09",
       {move(Motion::Home), type("<"), move(Motion::End), type(">")},
       "<09>",
       4,
       ""},
      {"shift+left selects",
       "0912",
       {move(Motion::Left, true), move(Motion::Left, true)},
       "0912",
       2,
       "12"},
      {"typing over a selection", "0912", {move(Motion::Left, true), type("x")}, "091x", 4, ""},
      {"shift+home selects to the start",
       "0912",
       {move(Motion::Left), move(Motion::Home, true)},
       "0912",
       0,
       "091"},
      {"shift+end selects to the end",
       "0912",
       {move(Motion::Home), move(Motion::End, true)},
       "0912",
       4,
       "0912"},
      {"shift+right shrinks a selection",
       "0912",
       {move(Motion::Home, true), move(Motion::Right, true)},
       "0912",
       1,
       "912"},
      {"left from a selection stops at its start",
       "0912",
       {move(Motion::Left, true), move(Motion::Left, true), move(Motion::Left), type("x")},
       "09x12",
       3,
       ""},
      {"right from a selection stops at its end",
       "0912",
       {move(Motion::Home), move(Motion::Right, true), move(Motion::Right), type("x")},
       "0x912",
       2,
       ""},
      {"backspace takes the selection", "0912", {move(Motion::Home, true), backspace}, "", 0, ""},
      {"delete takes the selection",
       "0912",
       {move(Motion::Left), move(Motion::Left, true), del},
       "092",
       2,
       ""},
      {"word left to the start of the word",
       "ab cd",
       {move(Motion::WordLeft), type("x")},
       "ab xcd",
       4,
       ""},
      {"word left over spaces to the word before",
       "ab  cd",
       {move(Motion::WordLeft), move(Motion::WordLeft), type("x")},
       "xab  cd",
       1,
       ""},
      {"word left over a wide character",
       "a\u20acb",
       {move(Motion::WordLeft), type("x")},
       "xa\u20acb",
       1,
       ""},
      {"word right to the start of the next word",
       "ab  cd",
       {move(Motion::Home), move(Motion::WordRight), type("x")},
       "ab  xcd",
       5,
       ""},
      {"word right at the last word goes to the end",
       "ab cd",
       {move(Motion::Home), move(Motion::WordRight), move(Motion::WordRight), type("x")},
       "ab cdx",
       6,
       ""},
      {"shift and word left select the word",
       "ab cd",
       {move(Motion::WordLeft, true)},
       "ab cd",
       3,
       "cd"},
      {"select all then type", "0912", {selectAll, type("7")}, "7", 1, ""},
      {"select all", "0912", {selectAll}, "0912", 4, "0912"},
      {"cut then paste back",
       "0912",
       {move(Motion::Left, true), move(Motion::Left, true), cutInto(clipboard), move(Motion::Home),
        [&clipboard](LineEdit& e) { e.paste(clipboard); }},
       "1209",
       2,
       ""},
      {"cut with nothing selected", "09", {cutInto(clipboard)}, "09", 2, ""},
      {"control characters are not typed",
       "09",
       {type("a\tb\r\x1b\x7f"
             "c")},
       "09abc",
       5,
       ""},
      {"nothing typed keeps the selection", "09", {selectAll, type("\r")}, "09", 2, "09"},
      {"paste keeps its first line", "09", {paste("ab\ncd")}, "09ab", 4, ""},
      {"paste of a Windows line", "09", {paste("ab\r\ncd")}, "09ab", 4, ""},
      {"paste replaces the selection", "09", {selectAll, paste("\u2192")}, "\u2192", 3, ""},
      {"an empty paste keeps the selection", "09", {selectAll, paste("\nab")}, "09", 2, "09"},
  };
  for (const Case& c : cases) {
    LineEdit edit(c.start);
    for (const Step& step : c.steps) {
      step(edit);
    }
    EXPECT_EQ(edit.text(), c.text) << c.what;
    EXPECT_EQ(edit.caret(), c.caret) << c.what;
    EXPECT_EQ(edit.selection(), c.selected) << c.what;
  }
}

TEST(LineEdit, SetTextDropsTheSelectionAndEndsTheCaret) {
  LineEdit edit("0912");
  edit.move(Motion::Home, true);
  edit.setText("\u20ac5");
  EXPECT_EQ(edit.text(), "\u20ac5");
  EXPECT_EQ(edit.caret(), 4u);
  EXPECT_FALSE(edit.hasSelection());
  edit.move(Motion::Left, false);
  edit.move(Motion::Left, false);
  EXPECT_EQ(edit.caret(), 0u);
}

// The limit counts UTF-16 code units, as a Windows EDIT does: "\U0001F600" takes two.
TEST(LineEdit, TakesWhatTheLimitLeavesRoomFor) {
  const std::size_t most = LineEdit::kMostUnits;
  const std::string full(most, 'a');
  struct Case {
    const char* what;
    std::string start;
    std::vector<Step> steps;
    std::string text;
  };
  const Case cases[] = {
      {"a paste cut at the limit",
       "09",
       {paste(std::string(most, 'z'))},
       "09" + std::string(most - 2, 'z')},
      {"typing into a full field", full, {type("b")}, full},
      {"typing over a selection of a full field",
       full,
       {move(Motion::Left, true), type("bc")},
       full.substr(1) + "b"},
      {"a paste over all of a full field", full, {selectAll, paste("xy")}, "xy"},
      {"a character that would split at the limit stays out",
       std::string(most - 1, 'a'),
       {type("😀b")},
       std::string(most - 1, 'a')},
      {"a character of two units where two are left",
       std::string(most - 2, 'a'),
       {type("😀b")},
       std::string(most - 2, 'a') + "😀"},
      {"three-byte characters count one unit each",
       "",
       {paste([&] {
         std::string euros;
         for (std::size_t k = 0; k <= most; ++k)
           euros += "\u20ac";
         return euros;
       }())},
       [&] {
         std::string euros;
         for (std::size_t k = 0; k < most; ++k)
           euros += "\u20ac";
         return euros;
       }()},
  };
  for (const Case& c : cases) {
    LineEdit edit(c.start);
    for (const Step& step : c.steps) {
      step(edit);
    }
    EXPECT_EQ(edit.text(), c.text) << c.what;
    EXPECT_LE(LineEdit::units(edit.text()), most) << c.what;
  }
}

}  // namespace
