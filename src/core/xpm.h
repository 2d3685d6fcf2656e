#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace core {

// An image as 0xAARRGGBB pixels, row by row; alpha is 0 (transparent) or 0xFF.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Image&) const = default;
};

// Decodes an XPM image, given as the lines of its C array, whose colours are all
// hexadecimal (#rrggbb or #rrrrggggbbbb) or None. Nothing for an image that uses any
// other kind of colour (a name, which only the X server can look up) or that is not a
// well-formed XPM.
std::optional<Image> decodeXpm(std::span<const char* const> lines);

}  // namespace core
