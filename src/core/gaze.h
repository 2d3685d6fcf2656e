#pragma once

#include <cstdint>
#include <optional>

namespace core {

// Where a pupil's 56 x 56 box goes: its top-left corner in client pixels.
struct Gaze {
  int top = 0;
  int left = 0;
  bool operator==(const Gaze&) const = default;
};

// Folds a 24-hour hour onto the dial: 13..23 to 1..11, and 0 (or anything below 1
// after the first step) to 12.
constexpr std::int32_t foldHour(std::int32_t hour) {
  if (hour > 12) {
    hour -= 12;
  }
  return hour < 1 ? 12 : hour;
}

// The hour pupil's place for a dial hour 1..12; nothing for any other value, which
// leaves the pupil where it is.
std::optional<Gaze> hourGaze(std::int32_t dialHour);

// The minute pupil's place for the five-minute sector holding `minute`; every value
// has one, since the top sector takes anything above 57 or below 3.
Gaze minuteGaze(std::int32_t minute);

}  // namespace core
