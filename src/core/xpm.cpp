/*
 * Decodes an XPM image, given as the lines of its C array, into pixels that are either opaque or
 * fully transparent. decodeXpm reads the header's first four numbers, then one colour line per
 * palette entry: the line's leading characters name the pixel, and colourOf turns its "c" value
 * into a pixel through hexColour. The palette is sorted by key so that row characters can be found
 * by binary search, or through a 256-entry table when each pixel is one character. Header words
 * past the fourth are ignored. A bad header, line, colour or pixel name makes the whole decode
 * give nothing.
 */
#include "core/xpm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <utility>

namespace core {

namespace {

// Alpha 0xFF; "None" gives 0 instead, which is fully transparent.
constexpr std::uint32_t kOpaque = 0xFF000000U;

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// "#rrggbb" or "#rrrrggggbbbb" (the high byte of each channel kept); nothing otherwise.
std::optional<std::uint32_t> hexColour(std::string_view written) {
  if (written.size() < 2 || written[0] != '#') {
    return std::nullopt;
  }
  written.remove_prefix(1);
  if (written.size() != 6 && written.size() != 12) {
    return std::nullopt;
  }
  // perChannel is 2 or 4. For "#12345678abcd" red is 0x12, green 0x56 and blue 0xab; the other
  // digits are only checked as hexadecimal.
  const std::size_t perChannel = written.size() / 3;
  std::uint32_t rgb = 0;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const auto high = hexDigit(written[channel * perChannel]);
    const auto low = hexDigit(written[channel * perChannel + 1]);
    if (!high || !low) {
      return std::nullopt;
    }
    for (std::size_t i = 2; i < perChannel; ++i) {
      if (!hexDigit(written[channel * perChannel + i])) {
        return std::nullopt;
      }
    }
    // Each channel shifts the earlier ones up a byte, so red ends in bits 16..23 and blue in 0..7.
    rgb = (rgb << 8) | static_cast<std::uint32_t>(*high * 16 + *low);
  }
  return kOpaque | rgb;
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) {
      break;
    }
    // A last word with nothing after it gives npos here, which min turns into the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    found.push_back(line.substr(start, end - start));
    at = end;
  }
  return found;
}

// A pixel's characters (at most four) as one number, for looking it up in the palette.
std::uint32_t keyOf(std::string_view chars) {
  // Four characters fill the 32 bits exactly; for example "ab" gives 0x6162. Every key in one
  // image comes from the same number of characters, so different names give different keys.
  std::uint32_t key = 0;
  for (const char c : chars) {
    key = (key << 8) | static_cast<unsigned char>(c);
  }
  return key;
}

std::optional<int> number(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Trailing text, zero and negative values are all refused, so a width or colour count of 0 fails
  // the decode.
  if (error != std::errc() || end != word.data() + word.size() || value <= 0) {
    return std::nullopt;
  }
  return value;
}

bool isKey(std::string_view word) {
  return word == "c" || word == "m" || word == "g" || word == "g4" || word == "s";
}

// A colour line's colour for colour displays (key "c"): a pixel value, or nothing when
// the line has none this decoder can read.
std::optional<std::uint32_t> colourOf(std::string_view keysAndColours) {
  const auto parts = words(keysAndColours);
  // Stops one word early so that a "c" always has a value after it.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] != "c") {
      continue;
    }
    // A value of more than one word is a name with spaces ("light grey"), which no
    // hexadecimal colour is.
    if (i + 2 < parts.size() && !isKey(parts[i + 2])) {
      return std::nullopt;
    }
    if (parts[i + 1] == "None" || parts[i + 1] == "none") {
      return 0U;
    }
    return hexColour(parts[i + 1]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Image> decodeXpm(std::span<const char* const> lines) {
  if (lines.empty() || lines[0] == nullptr) {
    return std::nullopt;
  }
  const auto header = words(lines[0]);
  if (header.size() < 4) {
    return std::nullopt;
  }
  const auto width = number(header[0]);
  const auto height = number(header[1]);
  const auto colours = number(header[2]);
  const auto perPixel = number(header[3]);
  // keyOf packs at most four bytes per pixel name. The line count check keeps every colour line
  // and row index below in range.
  if (!width || !height || !colours || !perPixel || *perPixel > 4 ||
      lines.size() < 1 + static_cast<std::size_t>(*colours) + static_cast<std::size_t>(*height)) {
    return std::nullopt;
  }
  const auto chars = static_cast<std::size_t>(*perPixel);
  // (key, colour), sorted by key.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> palette;
  palette.reserve(static_cast<std::size_t>(*colours));
  for (int i = 0; i < *colours; ++i) {
    const char* line = lines[1 + static_cast<std::size_t>(i)];
    if (line == nullptr) {
      return std::nullopt;
    }
    const std::string_view text(line);
    if (text.size() < chars) {
      return std::nullopt;
    }
    // Whatever follows the pixel's name holds the keys and colours.
    const auto colour = colourOf(text.substr(chars));
    if (!colour) {
      return std::nullopt;
    }
    palette.emplace_back(keyOf(text.substr(0, chars)), *colour);
  }
  // Sorted for the lower_bound search in colourAt.
  std::sort(palette.begin(), palette.end());
  Image image{*width, *height, {}};
  image.pixels.reserve(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
  // A pixel's colour: from a table when one character names it (nearly every image),
  // else looked up in the sorted palette.
  std::array<std::optional<std::uint32_t>, 256> byChar{};
  // With one character per pixel every key is below 256, so it indexes the table directly.
  if (chars == 1) {
    for (const auto& [key, colour] : palette) {
      byChar[key] = colour;
    }
  }
  auto colourAt = [&](std::string_view name) -> std::optional<std::uint32_t> {
    const std::uint32_t key = keyOf(name);
    const auto found = std::lower_bound(palette.begin(), palette.end(), key,
                                        [](const std::pair<std::uint32_t, std::uint32_t>& entry,
                                           std::uint32_t k) { return entry.first < k; });
    // A name that no colour line lists fails the decode.
    if (found == palette.end() || found->first != key) {
      return std::nullopt;
    }
    return found->second;
  };
  // Characters past this length in a row are ignored.
  const std::size_t rowLength = static_cast<std::size_t>(*width) * chars;
  for (int y = 0; y < *height; ++y) {
    const char* line = lines[1 + static_cast<std::size_t>(*colours) + static_cast<std::size_t>(y)];
    if (line == nullptr) {
      return std::nullopt;
    }
    const std::string_view row(line);
    if (row.size() < rowLength) {
      return std::nullopt;
    }
    for (std::size_t x = 0; x < rowLength; x += chars) {
      // A character that no colour line lists leaves an empty table entry, which fails the decode
      // below.
      const auto colour =
          chars == 1 ? byChar[static_cast<unsigned char>(row[x])] : colourAt(row.substr(x, chars));
      if (!colour) {
        return std::nullopt;
      }
      image.pixels.push_back(*colour);
    }
  }
  return image;
}

}  // namespace core
