/*
 * Checks four pure helpers used by the error box and by window placement: the message with its OK
 * and Cancel instructions, the program name taken from a path, the centred window corner on a
 * monitor, and the square a circle is drawn in. Each test runs a table of inputs through one
 * function and compares the result with an exact value, so no widget set is involved.
 */
#include "core/error_text.h"

#include <gtest/gtest.h>

#include "core/geometry.h"

namespace {

// A message ending in a full stop keeps it and any other gets one, so even an empty message
// becomes "."; the first case shows that a full stop inside the text does not count.
TEST(ErrorBoxText, EndsTheMessageWithOneFullStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"9.\" is an invalid integer", "\"9.\" is an invalid integer."},
      {"No timers available", "No timers available."},
      {"Already done.", "Already done."},
      {"", "."},
  };
  for (const auto& [message, first] : cases) {
    EXPECT_EQ(core::errorBoxText(message, "\n"),
              std::string(first) +
                  "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the "
                  "program.");
  }
}

// The break string passed in serves both for the blank line and for the break between the two
// instructions.
TEST(ErrorBoxText, BreaksLinesAsThePlatformDoes) {
  EXPECT_EQ(
      core::errorBoxText("x", "\r"),
      "x.\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.");
}

TEST(ProgramName, DropsDirectoryAndExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/quorvel", "quorvel"},
      {"quorvel", "quorvel"},
      {"C:\\Program Files\\Quorvel\\quorvel.exe", "quorvel"},
      {"Z:/work/build/windows/quorvel.exe", "quorvel"},
      {"/opt/my.clocks/quorvel", "quorvel"},
      {"/tmp/quorvel.tar.gz", "quorvel.tar"},
      {"/home/me/.quorvel", ".quorvel"},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(core::programName(path), name) << path;
  }
}

// The corner is half the leftover space: (1920 - 424) / 2 = 748 and (1080 - 174) / 2 = 453. A
// monitor one pixel smaller gives -1 / 2, which truncates to 0 rather than -1, and a smaller
// monitor gives negative corners such as -62, -37.
TEST(CentredPosition, UsesTheClientSizeAndTruncates) {
  const std::pair<core::Rect, core::Point> cases[] = {
      {{0, 0, 1920, 1080}, {748, 453}},
      {{0, 0, 1366, 768}, {471, 297}},
      {{0, 0, 1280, 1024}, {428, 425}},
      {{0, 0, 425, 175}, {0, 0}},
      {{0, 0, 424, 174}, {0, 0}},
      {{0, 0, 300, 100}, {-62, -37}},
      {{0, 0, 423, 173}, {0, 0}},
      // A primary monitor that does not start at the root's corner: the same rule within
      // it, offset by its corner, truncated before the offset is added.
      {{1280, 0, 1920, 1080}, {2028, 453}},
      {{0, 200, 1280, 1024}, {428, 625}},
      {{1920, 56, 1366, 768}, {2391, 353}},
      {{-1280, 0, 1280, 1024}, {-852, 425}},
      {{100, 100, 423, 173}, {100, 100}},
  };
  // The client size 424 x 174 is the clock window's, so these are the corners the form tests
  // expect it to be moved to.
  for (const auto& [monitor, corner] : cases) {
    EXPECT_EQ(core::centredPosition(monitor, {424, 174}), corner)
        << monitor.width << "x" << monitor.height << "+" << monitor.left << "+" << monitor.top;
  }
}

// The side is the box's shorter edge, centred along the longer one: 8 + (208 - 160) / 2 = 32.
TEST(CircleSquare, CentresTheLargestCircleInTheBox) {
  EXPECT_EQ(core::circleSquare({8, 8, 208, 160}), (core::Rect{32, 8, 160, 160}));
  EXPECT_EQ(core::circleSquare({216, 8, 208, 160}), (core::Rect{240, 8, 160, 160}));
  EXPECT_EQ(core::circleSquare({40, 40, 56, 56}), (core::Rect{40, 40, 56, 56}));
  EXPECT_EQ(core::circleSquare({0, 0, 5, 10}), (core::Rect{0, 2, 5, 5}));  // 2.5 rounds down
}

}  // namespace
