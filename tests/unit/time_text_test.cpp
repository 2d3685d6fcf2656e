#include "core/time_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(FormatTimeText, HonoursLeadingZeroAndSeparator) {
  struct Case {
    core::TimeOfDay time;
    core::TimeFormat format;
    const char* text;
  };
  const Case cases[] = {
      {{9, 5, 3}, {false, ":"}, "9:05:03"},     {{9, 5, 3}, {true, ":"}, "09:05:03"},
      {{14, 5, 3}, {false, ":"}, "14:05:03"},   {{14, 5, 3}, {true, ":"}, "14:05:03"},
      {{0, 30, 0}, {false, ":"}, "0:30:00"},    {{0, 30, 0}, {true, ":"}, "00:30:00"},
      {{23, 59, 59}, {false, "."}, "23.59.59"}, {{9, 5, 3}, {false, "."}, "9.05.03"},
      {{9, 5, 3}, {true, "時"}, "09時05時03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::formatTimeText(c.time, c.format), c.text);
  }
}

struct Texts {
  const char* time;
  const char* separator;
  const char* hour;
  const char* minute;
};

void PrintTo(const Texts& t, std::ostream* os) {
  *os << ::testing::PrintToString(t.time) << " with " << ::testing::PrintToString(t.separator);
}

class HourAndMinuteTexts : public ::testing::TestWithParam<Texts> {};

TEST_P(HourAndMinuteTexts, AreTakenAroundTheRegionalSeparator) {
  const Texts& t = GetParam();
  EXPECT_EQ(core::hourText(t.time, t.separator), t.hour);
  EXPECT_EQ(core::minuteText(t.time, t.separator), t.minute);
}

INSTANTIATE_TEST_SUITE_P(
    Colon, HourAndMinuteTexts,
    ::testing::Values(Texts{"9:05:03", ":", "9", "05"}, Texts{"09:05:03", ":", "09", "05"},
                      Texts{"14:05:03", ":", "14", "05"}, Texts{"0:30:00", ":", "0", "30"},
                      Texts{"23:59:59", ":", "23", "59"},
                      // Texts too short for the positions asked for give what there is.
                      Texts{"", ":", "", ""}, Texts{"9", ":", "9", ""}, Texts{"9:0", ":", "9", ""},
                      Texts{"12:3", ":", "12", "3"}));

// Other separators take the texts the same way, so a one-digit hour still converts.
INSTANTIATE_TEST_SUITE_P(
    OtherSeparators, HourAndMinuteTexts,
    ::testing::Values(Texts{"9.05.03", ".", "9", "05"}, Texts{"09.05.03", ".", "09", "05"},
                      Texts{"10.05.03", ".", "10", "05"}, Texts{"9 05 03", " ", "9", "05"},
                      Texts{"9時05時03", "時", "9", "05"}, Texts{"19時05時03", "時", "19", "05"},
                      // A colon is then an ordinary character that fails to convert.
                      Texts{"9:05:03", ".", "9:", "5:"}));

TEST(TimeFormatFromPosix, ReadsLeadingZeroAndSeparator) {
  struct Case {
    const char* format;
    const char* ampm;
    core::TimeFormat expected;
  };
  const Case cases[] = {
      {"%H:%M:%S", "", {true, ":"}},
      {"%T", "", {true, ":"}},
      {"%k:%M:%S", "", {false, ":"}},
      {"%-H:%M:%S", "", {false, ":"}},
      {"%_H.%M.%S", "", {false, "."}},
      {"%H.%M.%S", "", {true, "."}},
      {"%k.%M.%S", "", {false, "."}},
      {"%0k:%M", "", {true, ":"}},
      {"%r", "%I:%M:%S %p", {true, ":"}},
      {"%r", "%l.%M.%S %p", {false, "."}},
      {"%r", "", {true, ":"}},
      {"%p %I:%M:%S", "", {true, ":"}},
      {"%OH:%OM:%OS", "", {true, ":"}},
      {"%H時%M分%S秒", "", {true, "時"}},
      {"%Hh%Mm", "", {true, "h"}},
      {"%H h %M", "", {true, ":"}},
      {"%H%M%S", "", {true, ":"}},
      {"%H:%S", "", {true, ":"}},
      {"", "", {false, ":"}},
      {"%M:%S", "", {false, ":"}},
      {"%", "", {false, ":"}},
      {"%r", "%r", {false, ":"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::timeFormatFromPosix(c.format, c.ampm), c.expected)
        << c.format << " / " << c.ampm;
  }
}

TEST(TimeFormatFromWindows, ReadsLeadingZeroAndSeparator) {
  const std::pair<const char*, core::TimeFormat> cases[] = {
      {"HH:mm:ss", {true, ":"}},    {"H:mm:ss", {false, ":"}},  {"h:mm:ss tt", {false, ":"}},
      {"hh:mm:ss tt", {true, ":"}}, {"H.mm.ss", {false, "."}},  {"tt h:mm:ss", {false, ":"}},
      {"'at' HH:mm", {true, ":"}},  {"HH 'h' mm", {true, ":"}}, {"H'h'mm", {false, "h"}},
      {"HH", {true, ":"}},          {"", {false, ":"}},         {"mm:ss", {false, ":"}},
  };
  for (const auto& [picture, expected] : cases) {
    EXPECT_EQ(core::timeFormatFromWindows(picture), expected) << picture;
  }
}

}  // namespace
