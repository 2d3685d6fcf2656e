#pragma once

#include <string>
#include <string_view>

namespace core {

// A local wall-clock time of day on the 24-hour clock.
struct TimeOfDay {
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
};

// The user's regional choices for the time text, read once at start-up.
struct TimeFormat {
  bool leadingZero = false;     // "09" rather than "9"
  std::string separator = ":";  // one character, UTF-8 encoded
  bool operator==(const TimeFormat&) const = default;
};

// The long time text: hour (two digits only with a leading zero), separator, two-digit
// minutes, separator, two-digit seconds. Never an AM/PM part.
std::string formatTimeText(TimeOfDay time, const TimeFormat& format);

// The first one or two characters of the time text: two unless they hold the separator,
// then just the first. Characters are UTF-8 sequences, so a separator outside ASCII
// counts as one.
std::string hourText(std::string_view timeText, std::string_view separator);

// The characters at positions 4 and 5 (counting from 1), or at 3 and 4 when the first
// pair holds the separator. A position beyond the end contributes nothing.
std::string minuteText(std::string_view timeText, std::string_view separator);

// Regional choices from a C library time format such as nl_langinfo(T_FMT) gives
// ("%H:%M:%S", "%r", "%k.%M.%S", ...). `ampmFormat` is what %r stands for. Hours without
// a leading zero and ":" where the format says nothing usable.
TimeFormat timeFormatFromPosix(std::string_view format, std::string_view ampmFormat);

// Regional choices from a Windows time format picture ("HH:mm:ss", "H.mm.ss",
// "tt h:mm:ss", with literals in single quotes).
TimeFormat timeFormatFromWindows(std::string_view picture);

}  // namespace core
