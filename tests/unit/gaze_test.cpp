#include "core/gaze.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace {

// The eye whites as the window shows them: 160 pixels wide, centred on these points of
// the client area; a pupil is a 56-pixel circle.
constexpr int kWhiteRadius = 80;
constexpr int kPupilRadius = 28;
constexpr int kWhiteCentreY = 88;
constexpr int kLeftWhiteCentreX = 112;
constexpr int kRightWhiteCentreX = 320;

// Where a pupil looks from the middle of its white, as an angle on a clock dial: 0 for
// 12 o'clock, growing clockwise, in degrees.
double dialAngle(core::Gaze g, int whiteCentreX) {
  const double dx = g.left + kPupilRadius - whiteCentreX;
  const double up = kWhiteCentreY - (g.top + kPupilRadius);
  const double degrees = std::atan2(dx, up) * 180.0 / std::numbers::pi;
  return degrees < 0 ? degrees + 360.0 : degrees;
}

// The dial mark (0 for 12, 1..11) whose direction is nearest to where the pupil looks.
int nearestMark(core::Gaze g, int whiteCentreX) {
  return static_cast<int>(std::lround(dialAngle(g, whiteCentreX) / 30.0)) % 12;
}

bool insideItsWhite(core::Gaze g, int whiteCentreX) {
  const int dx = g.left + kPupilRadius - whiteCentreX;
  const int dy = g.top + kPupilRadius - kWhiteCentreY;
  return dx * dx + dy * dy <= (kWhiteRadius - kPupilRadius) * (kWhiteRadius - kPupilRadius);
}

TEST(FoldHour, PutsEveryHourOfTheDayOnTheDial) {
  EXPECT_EQ(core::foldHour(0), 12);
  for (int hour = 1; hour <= 12; ++hour) {
    EXPECT_EQ(core::foldHour(hour), hour);
    EXPECT_EQ(core::foldHour(hour + 12), hour) << "hour " << hour + 12;
  }
  // Out of the day: below 1 is 12; above 24 folds once and is off the dial, which
  // leaves the pupil where it is.
  EXPECT_EQ(core::foldHour(-1), 12);
  for (int hour : {25, 100}) {
    EXPECT_FALSE(core::hourGaze(core::foldHour(hour)).has_value()) << hour;
  }
}

TEST(HourGaze, LooksTowardTheHourOnTheDialFromInsideTheWhite) {
  std::set<std::pair<int, int>> places;
  for (int hour = 1; hour <= 12; ++hour) {
    ASSERT_TRUE(core::hourGaze(hour).has_value()) << hour;
    const core::Gaze g = *core::hourGaze(hour);
    EXPECT_EQ(nearestMark(g, kLeftWhiteCentreX), hour % 12)
        << "hour " << hour << " looks at " << dialAngle(g, kLeftWhiteCentreX) << " degrees";
    EXPECT_TRUE(insideItsWhite(g, kLeftWhiteCentreX)) << "hour " << hour;
    places.insert({g.top, g.left});
  }
  EXPECT_EQ(places.size(), 12u) << "two hours share a place";
}

TEST(HourGaze, HasNoPlaceOffTheDial) {
  for (int hour : {0, 13, -1, 88}) {
    EXPECT_FALSE(core::hourGaze(hour).has_value()) << hour;
  }
}

TEST(MinuteGaze, LooksTowardTheNearestFiveMinuteMarkFromInsideTheWhite) {
  std::set<std::pair<int, int>> places;
  for (int minute = 0; minute < 60; ++minute) {
    const core::Gaze g = core::minuteGaze(minute);
    // 58 to 2 minutes past look at 12, 3 to 7 at 1, and so on.
    const int mark = (minute + 2) / 5 % 12;
    EXPECT_EQ(nearestMark(g, kRightWhiteCentreX), mark)
        << "minute " << minute << " looks at " << dialAngle(g, kRightWhiteCentreX) << " degrees";
    EXPECT_TRUE(insideItsWhite(g, kRightWhiteCentreX)) << "minute " << minute;
    // The pupil moves only from one sector to the next.
    EXPECT_EQ(g, core::minuteGaze(mark * 5)) << "minute " << minute;
    places.insert({g.top, g.left});
  }
  EXPECT_EQ(places.size(), 12u) << "two sectors share a place";
}

TEST(MinuteGaze, LooksUpForMinutesOffTheDial) {
  for (int minute : {60, 99, -1}) {
    EXPECT_EQ(core::minuteGaze(minute), core::minuteGaze(0)) << minute;
  }
}

}  // namespace
