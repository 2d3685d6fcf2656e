// Decimal conversion: never crashes, accepts exactly the texts the rule allows, with their
// value, and rejects everything else with the text quoted in the message.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "core/conversion.h"

namespace {

// What the value should be, worked out another way: strip the blanks and the sign by hand
// and let the standard library read the digits and judge the range.
std::optional<std::int32_t> expectedValue(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(start);
  std::string number;
  if (rest.front() == '+' || rest.front() == '-') {
    if (rest.front() == '-') {
      number = "-";
    }
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  number += rest;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  const std::optional<std::int32_t> expected = expectedValue(text);
  try {
    const std::int32_t value = core::toInt(text);
    FUZZ_CHECK(expected.has_value(),
               "accepted " + fuzz::quoted(text) + " as " + std::to_string(value));
    FUZZ_CHECK(value == *expected, "read " + fuzz::quoted(text) + " as " + std::to_string(value) +
                                       ", not " + std::to_string(*expected));
  } catch (const core::ConversionError& e) {
    FUZZ_CHECK(!expected.has_value(),
               "rejected " + fuzz::quoted(text) + ", which is " + std::to_string(*expected));
    // what() is a C string, so a text with a NUL in it shows only up to the NUL.
    std::string message = "\"" + std::string(text) + "\" is an invalid integer";
    message.resize(std::min(message.size(), message.find('\0')));
    FUZZ_CHECK(e.what() == message,
               "message " + fuzz::quoted(e.what()) + ", not " + fuzz::quoted(message));
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, "threw something else for " + fuzz::quoted(text) + ": " + e.what());
  }
  return 0;
}
