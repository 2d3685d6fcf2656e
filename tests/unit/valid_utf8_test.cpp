#include "platform/x11/valid_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ValidUtf8, KeepsUtf8AndReadsOtherBytesAsLatin1) {
  struct Case {
    std::string given;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"No timers available.", "No timers available."},
      {"\u00e9t\u00e9 \u4e2d \U0001F600 \U0010FFFF", "\u00e9t\u00e9 \u4e2d \U0001F600 \U0010FFFF"},
      // A Latin-1 file name: each byte is its own character.
      {"caf\xe9.form", "caf\u00e9.form"},
      // A lead byte without its continuation, and a continuation without its lead.
      {"\xc3", "\u00c3"},
      {"\xc3x", "\u00c3x"},
      {"\xa9", "\u00a9"},
      {"\xe4\xb8", "\u00e4\u00b8"},
      // Overlong forms, a surrogate, and past U+10FFFF.
      {"\xc0\xaf", "\u00c0\u00af"},
      {"\xe0\x80\xaf", "\u00e0\u0080\u00af"},
      {"\xed\xa0\x80", "\u00ed\u00a0\u0080"},
      {"\xf4\x90\x80\x80", "\u00f4\u0090\u0080\u0080"},
      {"\xff", "\u00ff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::validUtf8(c.given), c.shown) << c.given;
  }
}

}  // namespace

namespace {

TEST(WellFormedUtf8, ReplacesEachMaximalSubpartWithOneReplacementCharacter) {
  struct Case {
    std::string given;
    std::string kept;
  };
  const Case cases[] = {
      {"", ""},
      {"\u00e9t\u00e9 \u4e2d \U0001F600 \U0010FFFF", "\u00e9t\u00e9 \u4e2d \U0001F600 \U0010FFFF"},
      // The Unicode standard's own example: a truncated four-byte and three-byte
      // sequence, a lone lead byte and lone continuation bytes, each a subpart.
      {"a\xf1\x80\x80\xe1\x80\xc2"
       "b\x80"
       "c\x80\xbf"
       "d",
       "a\uFFFD\uFFFD\uFFFD"
       "b\uFFFD"
       "c\uFFFD\uFFFD"
       "d"},
      // A lead byte cut short at the end, and a Latin-1 byte between valid text.
      {"x\xe2\x82", "x\uFFFD"},
      {"caf\xe9 cr\xe8me", "caf\uFFFD cr\uFFFDme"},
      // Overlong forms, a surrogate and past U+10FFFF are no start of a valid sequence
      // beyond their first byte: one replacement for each byte.
      {"\xc0\xaf", "\uFFFD\uFFFD"},
      {"\xe0\x80\xaf", "\uFFFD\uFFFD\uFFFD"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xf5\xff\xfe", "\uFFFD\uFFFD\uFFFD"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::wellFormedUtf8(c.given), c.kept) << c.given;
  }
}

TEST(UnfinishedTail, CountsTheStartOfASequenceThatMayStillBeFinished) {
  struct Case {
    std::string given;
    std::size_t held;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"\u20ac", 0},
      {"a\xe2", 1},
      {"a\xe2\x82", 2},
      {"\xf0\x9f\x98", 3},
      // Already ill-formed, or no lead byte: nothing more can mend them.
      {"\xe2\x41", 0},
      {"\xe0\x80", 0},
      {"\x82", 0},
      {"\xc0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::unfinishedTail(c.given), c.held) << c.given;
  }
}

}  // namespace
