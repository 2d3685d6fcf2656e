#pragma once

#include <windows.h>

#include "ui/widget_set.h"

namespace win32 {

// Draws on a device context with the DC pen and brush, so drawing allocates no GDI
// objects and has nothing to fail on or to leak.
class GdiCanvas final : public ui::Canvas {
 public:
  // `extent` is the window's client size.
  GdiCanvas(HDC dc, core::Size extent);
  ~GdiCanvas();
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void fillRect(core::Rect rect, core::Rgb colour) override;
  void circle(core::Rect square, core::Rgb outline, core::Rgb fill) override;
  core::Size extent() const override { return extent_; }

 private:
  HDC dc_;
  core::Size extent_;
  HGDIOBJ oldPen_;
  HGDIOBJ oldBrush_;
};

// 0xRRGGBB to a Win32 COLORREF and back.
constexpr COLORREF toColorRef(core::Rgb rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
constexpr core::Rgb fromColorRef(COLORREF c) {
  return (core::Rgb{GetRValue(c)} << 16) | (core::Rgb{GetGValue(c)} << 8) | GetBValue(c);
}

}  // namespace win32
