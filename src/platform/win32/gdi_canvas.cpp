#include "platform/win32/gdi_canvas.h"

namespace win32 {

GdiCanvas::GdiCanvas(HDC dc, core::Size extent)
    : dc_(dc),
      extent_(extent),
      oldPen_(SelectObject(dc, GetStockObject(DC_PEN))),
      oldBrush_(SelectObject(dc, GetStockObject(DC_BRUSH))) {}

GdiCanvas::~GdiCanvas() {
  SelectObject(dc_, oldPen_);
  SelectObject(dc_, oldBrush_);
}

void GdiCanvas::fillRect(core::Rect rect, core::Rgb colour) {
  SetDCBrushColor(dc_, toColorRef(colour));
  const RECT r{rect.left, rect.top, rect.right(), rect.bottom()};
  FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void GdiCanvas::circle(core::Rect square, core::Rgb outline, core::Rgb fill) {
  // The DC pen is solid and one pixel wide, and Ellipse leaves out the right and bottom
  // edges of its box, the same convention as the square given here.
  SetDCPenColor(dc_, toColorRef(outline));
  SetDCBrushColor(dc_, toColorRef(fill));
  Ellipse(dc_, square.left, square.top, square.right(), square.bottom());
}

}  // namespace win32
