#include "core/xpm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::decodeXpm;
using core::Image;

std::optional<Image> decode(const std::vector<const char*>& lines) {
  return decodeXpm(lines);
}

constexpr std::uint32_t kRed = 0xFFFF0000U;
constexpr std::uint32_t kBlue = 0xFF0000FFU;
constexpr std::uint32_t kClear = 0U;

TEST(DecodeXpm, ReadsHexadecimalColoursAndNone) {
  struct Case {
    const char* what;
    std::vector<const char*> lines;
    std::vector<std::uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"one character per pixel",
       {"2 2 3 1", "r c #FF0000", "b c #0000ff", "  c None", "rb", " r"},
       {kRed, kBlue, kClear, kRed}},
      {"four hex digits per channel keep the high byte",
       {"2 1 2 1", "r c #FFFF00000000", "b c #00000000FFFF", "rb"},
       {kRed, kBlue}},
      {"two characters per pixel",
       {"2 1 2 2", "aa c #FF0000", "a. c None", "a.aa"},
       {kClear, kRed}},
      {"other keys before the colour one",
       {"1 1 1 1", "x s background m white c #0000FF", "x"},
       {kBlue}},
      {"another key after the colour one", {"1 1 1 1", "x c None m white", "x"}, {kClear}},
      {"a row longer than the image", {"1 1 1 1", "x c #FF0000", "xxx"}, {kRed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = decode(c.lines);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, c.pixels);
    EXPECT_EQ(image->width * image->height, static_cast<int>(c.pixels.size()));
  }
}

TEST(DecodeXpm, RefusesWhatOnlyTheServerOrNobodyCouldRead) {
  const std::vector<std::pair<const char*, std::vector<const char*>>> cases = {
      {"a named colour", {"1 1 1 1", "x c red", "x"}},
      {"a name with a space", {"1 1 1 1", "x c light grey", "x"}},
      {"no colour for colour displays", {"1 1 1 1", "x m black", "x"}},
      {"a short hex colour", {"1 1 1 1", "x c #F00", "x"}},
      {"a bad hex digit", {"1 1 1 1", "x c #GG0000", "x"}},
      {"a pixel not in the palette", {"2 1 1 1", "x c #FF0000", "xy"}},
      {"a row too short", {"2 1 1 1", "x c #FF0000", "x"}},
      {"rows missing", {"1 2 1 1", "x c #FF0000", "x"}},
      {"a header too short", {"1 1 1", "x c #FF0000", "x"}},
      {"a zero size", {"0 1 1 1", "x c #FF0000", ""}},
      {"no lines", {}},
  };
  for (const auto& [what, lines] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(decode(lines).has_value());
  }
}

}  // namespace
