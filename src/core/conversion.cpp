#include "core/conversion.h"

namespace core {

namespace {

std::string invalidIntegerMessage(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 24);
  message += '"';
  message.append(text);
  message += "\" is an invalid integer";
  return message;
}

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(invalidIntegerMessage(text)) {}

std::int32_t toInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) {
    throw ConversionError(text);
  }
  // Accumulate as a negative number so INT32_MIN is reachable without overflow.
  constexpr std::int64_t kMin = INT32_MIN;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      throw ConversionError(text);
    }
    value = value * 10 - (c - '0');
    if (value < kMin) {
      throw ConversionError(text);
    }
  }
  if (!negative) {
    value = -value;
    if (value > INT32_MAX) {
      throw ConversionError(text);
    }
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace core
