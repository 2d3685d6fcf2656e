// Checking UTF-8 by the rules of RFC 3629: the second byte's range depends on the first,
// which rules out overlong forms, surrogates and code points past U+10FFFF in one test.
#include "platform/x11/valid_utf8.h"

namespace x11 {

namespace {

struct Sequence {
  // The sequence's length when valid; else that of its maximal subpart, at least 1.
  std::size_t length;
  bool valid;
};

Sequence sequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    return {1, true};
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size() || byte(at + k) < low || byte(at + k) > high) {
      return {k, false};
    }
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

template <typename Invalid>
std::string mended(std::string_view text, Invalid invalid) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Sequence sequence = sequenceAt(text, at);
    if (sequence.valid) {
      out.append(text.substr(at, sequence.length));
    } else {
      invalid(out, text.substr(at, sequence.length));
    }
    at += sequence.length;
  }
  return out;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  return mended(text, [](std::string& out, std::string_view bytes) {
    for (const char b : bytes) {
      const auto byte = static_cast<unsigned char>(b);
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  });
}

std::string wellFormedUtf8(std::string_view text) {
  return mended(text, [](std::string& out, std::string_view) { out += "\uFFFD"; });
}

std::size_t unfinishedTail(std::string_view text) {
  for (std::size_t at = text.size() >= 3 ? text.size() - 3 : 0; at < text.size(); ++at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0xC2 && lead <= 0xF4) {
      const Sequence sequence = sequenceAt(text, at);
      if (!sequence.valid && at + sequence.length == text.size()) {
        return sequence.length;
      }
    }
  }
  return 0;
}

}  // namespace x11
