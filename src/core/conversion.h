#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

// The error of a failed decimal conversion; its message is the offending text in double
// quotes followed by " is an invalid integer".
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(std::string_view text);
};

// Decimal text to a signed 32-bit integer: optional leading spaces and tabs, an optional
// sign, then digits (leading zeros allowed) up to the end. Anything else, including an
// empty text, trailing spaces or a value out of range, throws ConversionError.
std::int32_t toInt(std::string_view text);

}  // namespace core
