#pragma once

#include <cstdint>

namespace core {

// 0xRRGGBB.
using Rgb = std::uint32_t;

// A colour as the window definition gives it: a fixed value, or the system's button-face
// colour, which is resolved each time the window paints so a theme change shows.
struct Colour {
  enum class Kind { Fixed, ButtonFace };
  Kind kind = Kind::Fixed;
  Rgb rgb = 0;

  static constexpr Colour fixed(Rgb value) { return {Kind::Fixed, value}; }
  static constexpr Colour buttonFace() { return {Kind::ButtonFace, 0}; }
  constexpr Rgb resolve(Rgb buttonFaceRgb) const {
    return kind == Kind::ButtonFace ? buttonFaceRgb : rgb;
  }
  bool operator==(const Colour&) const = default;
};

}  // namespace core
