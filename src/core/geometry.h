#pragma once

namespace core {

// A box in client pixels; right and bottom edges are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool contains(int x, int y) const { return x >= left && x < right() && y >= top && y < bottom(); }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The bounding square of the largest circle that fits in `box`, centred in it; the
// longer side's spare pixels are halved, rounding down.
constexpr Rect circleSquare(Rect box) {
  const int d = box.width < box.height ? box.width : box.height;
  return {box.left + (box.width - d) / 2, box.top + (box.height - d) / 2, d, d};
}

// Where the outer window's top-left corner goes at the first show: centred on `monitor`
// (the primary monitor, in root-window pixels). The client size is used, not the outer
// size, and nothing is clamped: on a monitor smaller than the window the corner goes
// left of or above the monitor's own corner.
constexpr Point centredPosition(Rect monitor, Size client) {
  return {monitor.left + (monitor.width - client.width) / 2,
          monitor.top + (monitor.height - client.height) / 2};
}

}  // namespace core
