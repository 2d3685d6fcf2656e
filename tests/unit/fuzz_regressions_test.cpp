// Inputs the fuzz targets under tests/fuzz found, kept here so they stay fixed.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "../fuzz/utf8.h"
#include "core/conversion.h"
#include "core/time_text.h"

namespace {

struct FoundFormat {
  bool windows;
  std::string format;      // T_FMT or the Windows picture
  std::string ampmFormat;  // T_FMT_AMPM
};

void PrintTo(const FoundFormat& f, std::ostream* os) {
  *os << (f.windows ? "Windows picture " : "T_FMT ") << ::testing::PrintToString(f.format);
  if (!f.windows) {
    *os << " with T_FMT_AMPM " << ::testing::PrintToString(f.ampmFormat);
  }
}

std::optional<int> convert(const std::string& text) {
  try {
    return core::toInt(text);
  } catch (const core::ConversionError&) {
    return std::nullopt;
  }
}

class FoundTimeFormat : public ::testing::TestWithParam<FoundFormat> {};

// The separator is one UTF-8 character, and the hour and minute texts of every time the
// clock can show read back as that hour and minute.
TEST_P(FoundTimeFormat, GivesASeparatorTheClockCanReadBack) {
  const FoundFormat& f = GetParam();
  const core::TimeFormat format = f.windows ? core::timeFormatFromWindows(f.format)
                                            : core::timeFormatFromPosix(f.format, f.ampmFormat);
  EXPECT_TRUE(fuzz::isOneUtf8Character(format.separator))
      << "separator " << ::testing::PrintToString(format.separator);
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      const std::string text = core::formatTimeText({hour, minute, 0}, format);
      const std::optional<int> h = convert(core::hourText(text, format.separator));
      const std::optional<int> m = convert(core::minuteText(text, format.separator));
      if (h != hour || m != minute) {
        ADD_FAILURE() << ::testing::PrintToString(text) << " does not read back as " << hour
                      << " h " << minute << " min";
        return;
      }
    }
  }
}

// A digit between the hour and the minutes was taken as the separator, so "%H0%M" wrote
// 10:13 as "10013..." and the clock read 1 h 13 min. A byte that starts or continues a
// UTF-8 sequence but stands alone was taken as a whole character, and so, after that was
// fixed, was a lead byte with continuation bytes whose second byte is out of the lead's
// range: an overlong form ("\xe0\x94\xba"), a surrogate, a code point past U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Fuzzing, FoundTimeFormat,
    ::testing::Values(FoundFormat{false, "%H0%M:%S", ""}, FoundFormat{false, "%r", "%I5%M:%S %p"},
                      FoundFormat{true, "H1mm", ""}, FoundFormat{true, "HH'0'mm:ss", ""},
                      FoundFormat{false, "%H\xff%M:%S", ""}, FoundFormat{true, "h\xe6mm", ""},
                      FoundFormat{true, "h\xe0\x94\xbamm", ""},
                      FoundFormat{false, "%H\xed\xa0\x80%M:%S", ""},
                      FoundFormat{false, "%H\xf4\x90\x80\x80%M:%S", ""}));

}  // namespace
