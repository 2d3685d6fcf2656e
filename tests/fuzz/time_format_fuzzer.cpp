// Regional time formats: any C library format or Windows picture gives a separator of
// exactly one UTF-8 character, and the time text made with the result gives back its hour
// and minute for every time of day.
//
// Input: one byte whose lowest bit picks the kind (0: C library, 1: Windows), then the
// format. A C library format is split at its first NUL into T_FMT and T_FMT_AMPM.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/time_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool windows = (data[0] & 1u) != 0;
  const std::string_view format = fuzz::bytes(data + 1, size - 1);
  const std::size_t nul = format.find('\0');
  const std::string_view tFmt = format.substr(0, nul);
  const std::string_view ampm =
      nul == std::string_view::npos ? std::string_view() : format.substr(nul + 1);
  // Built only when a property fails: the fuzzer runs this millions of times.
  const auto what = [&] {
    return windows ? "Windows picture " + fuzz::quoted(format)
                   : "T_FMT " + fuzz::quoted(tFmt) + " with T_FMT_AMPM " + fuzz::quoted(ampm);
  };
  core::TimeFormat result;
  try {
    result = windows ? core::timeFormatFromWindows(format) : core::timeFormatFromPosix(tFmt, ampm);
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, what() + " threw: " + e.what());
  }
  FUZZ_CHECK(fuzz::isOneUtf8Character(result.separator),
             what() + " gives the separator " + fuzz::quoted(result.separator));
  // Every hour with a minute that varies with it, and every minute at a one-digit and a
  // two-digit hour: the lengths of both fields are what can go wrong.
  for (int hour = 0; hour < 24; ++hour) {
    fuzz::checkRoundTrip({hour, (hour * 7 + 3) % 60, 0}, result);
  }
  for (int minute = 0; minute < 60; ++minute) {
    fuzz::checkRoundTrip({9, minute, 59}, result);
    fuzz::checkRoundTrip({14, minute, 1}, result);
  }
  return 0;
}
