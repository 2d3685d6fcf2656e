#include "core/gaze.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(FoldHour, PutsEveryHourOnTheDial) {
  const std::pair<int, int> cases[] = {{0, 12}, {1, 1},   {9, 9},   {11, 11}, {12, 12}, {13, 1},
                                       {20, 8}, {23, 11}, {24, 12}, {-1, 12}, {25, 13}, {100, 88}};
  for (const auto& [hour, dial] : cases) {
    EXPECT_EQ(core::foldHour(hour), dial) << "hour " << hour;
  }
}

TEST(HourGaze, FollowsTheTableEntryForEntry) {
  const core::Gaze expected[12] = {{24, 104}, {32, 120}, {64, 128}, {80, 120}, {96, 104}, {104, 84},
                                   {96, 56},  {80, 48},  {64, 40},  {40, 40},  {24, 64},  {16, 84}};
  for (int hour = 1; hour <= 12; ++hour) {
    ASSERT_TRUE(core::hourGaze(hour).has_value()) << hour;
    EXPECT_EQ(*core::hourGaze(hour), expected[hour - 1]) << "hour " << hour;
  }
}

TEST(HourGaze, HasNoPlaceOffTheDial) {
  for (int hour : {0, 13, -1, 88}) {
    EXPECT_FALSE(core::hourGaze(hour).has_value()) << hour;
  }
}

TEST(MinuteGaze, ChangesSectorAtEachEdge) {
  struct Case {
    int minute;
    core::Gaze gaze;
  };
  const Case cases[] = {
      {0, {16, 294}},  {2, {16, 294}},  {3, {24, 312}},   {7, {24, 312}},   {8, {32, 328}},
      {12, {32, 328}}, {13, {64, 336}}, {17, {64, 336}},  {18, {80, 328}},  {22, {80, 328}},
      {23, {96, 320}}, {27, {96, 320}}, {28, {104, 290}}, {30, {104, 290}}, {32, {104, 290}},
      {33, {96, 272}}, {37, {96, 272}}, {38, {80, 256}},  {42, {80, 256}},  {43, {64, 248}},
      {47, {64, 248}}, {48, {40, 248}}, {52, {40, 248}},  {53, {24, 264}},  {57, {24, 264}},
      {58, {16, 294}}, {59, {16, 294}}, {60, {16, 294}},  {99, {16, 294}},  {-1, {16, 294}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::minuteGaze(c.minute), c.gaze) << "minute " << c.minute;
  }
}

// The tables are hand-placed; every pupil must still lie inside its white.
TEST(Gaze, EveryPupilStaysInsideItsWhite) {
  auto inside = [](core::Gaze g, int whiteCentreX) {
    const int dx = g.left + 28 - whiteCentreX;
    const int dy = g.top + 28 - 88;
    return dx * dx + dy * dy <= (80 - 28) * (80 - 28);
  };
  for (int hour = 1; hour <= 12; ++hour) {
    EXPECT_TRUE(inside(*core::hourGaze(hour), 112)) << "hour " << hour;
  }
  for (int minute = 0; minute < 60; ++minute) {
    EXPECT_TRUE(inside(core::minuteGaze(minute), 320)) << "minute " << minute;
  }
}

}  // namespace
