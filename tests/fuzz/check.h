#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/time_text.h"
#include "utf8.h"

namespace fuzz {

// A broken property aborts, so libFuzzer keeps the input that broke it as a crash file.
[[noreturn]] inline void fail(const char* property, const char* file, int line,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, property, detail.c_str());
  std::abort();
}

// The detail is only built when the property fails: the fuzzers run millions of inputs.
#define FUZZ_CHECK(property, detail)                       \
  do {                                                     \
    if (!(property)) {                                     \
      ::fuzz::fail(#property, __FILE__, __LINE__, detail); \
    }                                                      \
  } while (false)

// A text as a C string literal, so bytes outside printable ASCII show in a report.
inline std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out + "\"";
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Converts an hour or minute text the way the clock does; a text that does not convert
// breaks the property, with the whole story in the report.
inline std::int32_t convertBack(std::string_view part, std::string_view what,
                                const std::string& timeText, const core::TimeFormat& format) {
  try {
    return core::toInt(part);
  } catch (const core::ConversionError& e) {
    fail("the time text converts back", __FILE__, __LINE__,
         std::string(what) + " text " + quoted(part) + " of " + quoted(timeText) + " (separator " +
             quoted(format.separator) + "): " + e.what());
  }
}

// The property the clock relies on: the hour and minute texts taken from a formatted time
// convert back to that hour and minute.
inline void checkRoundTrip(core::TimeOfDay time, const core::TimeFormat& format) {
  const std::string text = core::formatTimeText(time, format);
  const std::int32_t hour =
      convertBack(core::hourText(text, format.separator), "hour", text, format);
  const std::int32_t minute =
      convertBack(core::minuteText(text, format.separator), "minute", text, format);
  FUZZ_CHECK(hour == time.hour && minute == time.minute,
             quoted(text) + " (separator " + quoted(format.separator) + ", leading zero " +
                 std::to_string(format.leadingZero) + ") reads back as " + std::to_string(hour) +
                 " h " + std::to_string(minute) + " min, not " + std::to_string(time.hour) + " h " +
                 std::to_string(time.minute) + " min");
}

}  // namespace fuzz
