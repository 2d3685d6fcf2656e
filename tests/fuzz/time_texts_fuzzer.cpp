// Hour and minute texts, taken from any text around any separator: never crash, give whole
// characters of the text at the documented places, and give back the hour and minute of
// any formatted time.
//
// Input: one byte whose low three bits are the separator's length, the separator, then
// the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "core/time_text.h"

namespace {

// The text cut into characters: well-formed UTF-8 sequences, and any other byte alone.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = std::max<std::size_t>(fuzz::wellFormedLength(text, i), 1);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string join(const std::vector<std::string_view>& chars, std::size_t first, std::size_t count) {
  std::string out;
  for (std::size_t k = first; k < first + count && k < chars.size(); ++k) {
    out += chars[k];
  }
  return out;
}

bool holds(std::string_view text, std::string_view separator) {
  return !separator.empty() && text.find(separator) != std::string_view::npos;
}

// For each byte offset of the text, whether it falls inside a well-formed UTF-8 sequence,
// where no piece may start or end.
std::vector<bool> insideSequences(std::string_view text) {
  std::vector<bool> inside(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = std::max<std::size_t>(fuzz::wellFormedLength(text, i), 1);
    for (std::size_t k = 1; k < n; ++k) {
      inside[i + k] = true;
    }
    i += n;
  }
  return inside;
}

// A piece must be `piece` found in `text` at a place that does not cut a UTF-8 sequence:
// at `at` if given, otherwise anywhere.
void checkPiece(std::string_view text, std::string_view separator, const std::string& piece,
                std::size_t at, const std::vector<bool>& inside, const char* what) {
  // Built only when a property fails: the fuzzer runs this millions of times.
  const auto where = [&] {
    return std::string(what) + " text " + fuzz::quoted(piece) + " of " + fuzz::quoted(text) +
           " around " + fuzz::quoted(separator);
  };
  bool found = false;
  for (std::size_t i = at == std::string_view::npos ? text.find(piece) : at;
       i != std::string_view::npos && !found;
       i = at == std::string_view::npos ? text.find(piece, i + 1) : std::string_view::npos) {
    found = text.compare(i, piece.size(), piece) == 0 && !inside[i] && !inside[i + piece.size()];
  }
  FUZZ_CHECK(found, where() + " is not whole characters taken from it");
  // Two characters of at most four bytes each.
  FUZZ_CHECK(piece.size() <= 8, where() + " is too long");
  if (fuzz::isUtf8(text)) {
    FUZZ_CHECK(characters(piece).size() <= 2, where() + " holds more than two characters");
  }
}

void checkPieces(std::string_view text, std::string_view separator) {
  const std::string hour = core::hourText(text, separator);
  const std::string minute = core::minuteText(text, separator);
  const std::vector<bool> inside = insideSequences(text);
  checkPiece(text, separator, hour, 0, inside, "hour");
  checkPiece(text, separator, minute, std::string_view::npos, inside, "minute");
  // On valid UTF-8 the characters are unambiguous, so the pieces are known exactly.
  if (fuzz::isUtf8(text)) {
    const std::vector<std::string_view> chars = characters(text);
    const std::string two = join(chars, 0, 2);
    const std::string expectedHour = holds(two, separator) ? join(chars, 0, 1) : two;
    const std::string late = join(chars, 3, 2);
    const std::string expectedMinute = holds(late, separator) ? join(chars, 2, 2) : late;
    FUZZ_CHECK(hour == expectedHour, "hour text " + fuzz::quoted(hour) + " of " +
                                         fuzz::quoted(text) + " around " + fuzz::quoted(separator) +
                                         ", not " + fuzz::quoted(expectedHour));
    FUZZ_CHECK(minute == expectedMinute,
               "minute text " + fuzz::quoted(minute) + " of " + fuzz::quoted(text) + " around " +
                   fuzz::quoted(separator) + ", not " + fuzz::quoted(expectedMinute));
  }
}

bool isDigit(std::string_view s) {
  return s.size() == 1 && s[0] >= '0' && s[0] <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t separatorLength = std::min<std::size_t>(data[0] & 7u, size - 1);
  const std::string_view separator = fuzz::bytes(data + 1, separatorLength);
  const std::string_view text = fuzz::bytes(data + 1 + separatorLength, size - 1 - separatorLength);
  checkPieces(text, separator);

  // The same separator in a time text the clock makes, at a time taken from the text.
  if (fuzz::isOneUtf8Character(separator) && !isDigit(separator) && text.size() >= 4) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const core::TimeOfDay time{byte(0) % 24, byte(1) % 60, byte(2) % 60};
    fuzz::checkRoundTrip(time, core::TimeFormat{(byte(3) & 1) != 0, std::string(separator)});
  }
  return 0;
}
