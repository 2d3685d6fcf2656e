#include "platform/x11/latin1.h"

namespace x11 {

std::string latin1FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t k = 0; k < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[k]);
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    bool whole = k + length <= utf8.size();
    for (std::size_t i = 1; whole && i < length; ++i) {
      whole = (static_cast<unsigned char>(utf8[k + i]) & 0xC0) == 0x80;
    }
    if (lead < 0x80) {
      out += static_cast<char>(lead);
    } else if (whole && (lead == 0xC2 || lead == 0xC3)) {
      // C2 and C3 lead exactly the code points U+0080 to U+00FF.
      out += static_cast<char>(((lead & 0x03) << 6) |
                               (static_cast<unsigned char>(utf8[k + 1]) & 0x3F));
    } else {
      out += '?';
    }
    // A broken sequence is one "?" for its lead byte; what follows is read afresh.
    k += whole ? length : 1;
  }
  return out;
}

std::string utf8FromLatin1(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size() * 2);
  for (const char byte : latin1) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool withinLatin1(std::string_view utf8) {
  return utf8FromLatin1(latin1FromUtf8(utf8)) == utf8;
}

}  // namespace x11
