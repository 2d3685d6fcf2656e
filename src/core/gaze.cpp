#include "core/gaze.h"

#include <array>

namespace core {

namespace {

// Hand-placed, not computed: the two eyes are deliberately not mirror images.
constexpr std::array<Gaze, 12> kHourGaze{{
    {24, 104},  // 1
    {32, 120},  // 2
    {64, 128},  // 3
    {80, 120},  // 4
    {96, 104},  // 5
    {104, 84},  // 6
    {96, 56},   // 7
    {80, 48},   // 8
    {64, 40},   // 9
    {40, 40},   // 10
    {24, 64},   // 11
    {16, 84},   // 12
}};

struct Sector {
  std::int32_t first;
  std::int32_t last;
  Gaze gaze;
};

// Sectors 3..7 up to 53..57; the top sector is whatever none of these holds.
constexpr Gaze kTopSector{16, 294};
constexpr std::array<Sector, 11> kSectors{{
    {3, 7, {24, 312}},
    {8, 12, {32, 328}},
    {13, 17, {64, 336}},
    {18, 22, {80, 328}},
    {23, 27, {96, 320}},
    {28, 32, {104, 290}},
    {33, 37, {96, 272}},
    {38, 42, {80, 256}},
    {43, 47, {64, 248}},
    {48, 52, {40, 248}},
    {53, 57, {24, 264}},
}};

}  // namespace

std::optional<Gaze> hourGaze(std::int32_t dialHour) {
  if (dialHour < 1 || dialHour > 12) {
    return std::nullopt;
  }
  return kHourGaze[static_cast<std::size_t>(dialHour - 1)];
}

Gaze minuteGaze(std::int32_t minute) {
  for (const Sector& s : kSectors) {
    if (minute >= s.first && minute <= s.last) {
      return s.gaze;
    }
  }
  return kTopSector;
}

}  // namespace core
