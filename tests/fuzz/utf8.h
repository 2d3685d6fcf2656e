#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

// Length of the well-formed UTF-8 sequence at text[i], 0 if the bytes there are not one.
// Written from Unicode's table of well-formed byte sequences, independently of the code
// under test: no overlongs, no surrogates, nothing above U+10FFFF.
inline std::size_t wellFormedLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0x100u;
  };
  const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  const unsigned b0 = at(0);
  if (b0 <= 0x7F) {
    return 1;
  }
  if (in(b0, 0xC2, 0xDF)) {
    return in(at(1), 0x80, 0xBF) ? 2 : 0;
  }
  if (in(b0, 0xE0, 0xEF)) {
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
    return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(b0, 0xF0, 0xF4)) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

inline bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = wellFormedLength(text, i);
    if (n == 0) {
      return false;
    }
    i += n;
  }
  return true;
}

inline bool isOneUtf8Character(std::string_view text) {
  return !text.empty() && wellFormedLength(text, 0) == text.size();
}

}  // namespace fuzz
