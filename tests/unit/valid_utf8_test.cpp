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
