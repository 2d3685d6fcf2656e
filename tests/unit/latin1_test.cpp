#include "platform/x11/latin1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Latin1, ConvertsEachWay) {
  struct Case {
    std::string utf8;
    std::string latin1;
  };
  const Case cases[] = {
      {"09", "09"},
      {"\u00e9t\u00e9", "\xe9t\xe9"},
      {"\u00a0\u00ff\u0080", "\xa0\xff\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::latin1FromUtf8(c.utf8), c.latin1) << c.utf8;
    EXPECT_EQ(x11::utf8FromLatin1(c.latin1), c.utf8) << c.utf8;
  }
}

TEST(Latin1, MarksWhatItCannotHold) {
  struct Case {
    std::string utf8;
    std::string latin1;
  };
  const Case cases[] = {
      {"1\u20ac2", "1?2"},
      {"\u2192\U0001F600", "??"},
      {"\u0100", "?"},
      // Not UTF-8: a lone continuation byte, an overlong NUL, a cut-off sequence.
      {"a\x80"
       "b",
       "a?b"},
      {"\xc0\x80", "?"},
      {"x\xe2\x82", "x??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::latin1FromUtf8(c.utf8), c.latin1) << c.utf8;
  }
}

}  // namespace
