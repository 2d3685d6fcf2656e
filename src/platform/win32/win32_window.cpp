/*
 * Gives each form a native Windows window and routes that window's messages to the form's
 * WindowEvents. The constructor passes `this` as creation data; the static windowProc stores it in
 * GWLP_USERDATA and forwards each message to handleMessage. Each window is registered with the
 * widget set on creation and unregistered before it is destroyed. Painting goes through an
 * off-screen bitmap wrapped in a GdiCanvas, and a mouse press captures the mouse until no button
 * is held. Text fields are child EDIT controls, each destroyed along with its Win32Edit wrapper.
 */
#include "platform/win32/win32_window.h"

#include <windowsx.h>

#include <stdexcept>
#include <string>

#include "platform/win32/gdi_canvas.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_widget_set.h"

namespace win32 {

namespace {

// The style has no WS_THICKFRAME or WS_MAXIMIZEBOX, so the border is fixed. The same style goes to
// AdjustWindowRectEx, so the outer size it computes matches the window that is created.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;

class Win32Edit final : public ui::NativeEdit {
 public:
  explicit Win32Edit(HWND hwnd) : hwnd_(hwnd) {}
  ~Win32Edit() override { DestroyWindow(hwnd_); }
  Win32Edit(const Win32Edit&) = delete;
  Win32Edit& operator=(const Win32Edit&) = delete;

  void setText(std::string_view utf8) override {
    if (!SetWindowTextW(hwnd_, toWide(utf8).c_str())) {
      throw std::runtime_error(lastErrorText("SetWindowTextW failed for a text field"));
    }
  }

  std::string text() const override {
    // GetWindowTextLengthW leaves out the terminator, so one more character is allocated. The
    // string is then cut to the count actually copied: for "abc" the buffer holds 4,
    // GetWindowTextW returns 3, and the text is resized to 3.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    const int length = GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return toUtf8(text);
  }

  void focus() override { SetFocus(hwnd_); }

 private:
  HWND hwnd_;
};

// Maps a button message to its button. X-button messages and any other message come out as Other.
ui::MouseButton buttonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      return ui::MouseButton::Left;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      return ui::MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      return ui::MouseButton::Middle;
    default:
      return ui::MouseButton::Other;
  }
}

}  // namespace

Win32Window::Win32Window(Win32WidgetSet& widgetSet, const ui::WindowParams& params,
                         ui::WindowEvents& events)
    : widgetSet_(widgetSet), events_(events) {
  // The client rectangle is grown by the caption and border that kStyle adds, so the client area
  // ends up exactly params.clientSize.
  RECT outer{0, 0, params.clientSize.width, params.clientSize.height};
  if (!AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle)) {
    throw std::runtime_error(lastErrorText("AdjustWindowRectEx failed"));
  }
  // Owned by the application's window, so the form gets no taskbar button of its own. Messages
  // sent during CreateWindowExW already reach this object, because windowProc picks up `this` at
  // WM_NCCREATE.
  const HWND created = CreateWindowExW(
      kExStyle, Win32WidgetSet::formClassName(), toWide(params.caption).c_str(), kStyle,
      params.position.x, params.position.y, outer.right - outer.left, outer.bottom - outer.top,
      widgetSet_.applicationWindow(), nullptr, widgetSet_.instance(), this);
  if (created == nullptr) {
    throw std::runtime_error(lastErrorText("CreateWindowExW failed for " + params.caption));
  }
  hwnd_ = created;
  widgetSet_.formCreated(hwnd_);
}

// The widget set forgets the handle first, so its list never names a window that is being
// destroyed.
Win32Window::~Win32Window() {
  widgetSet_.formDestroyed(hwnd_);
  DestroyWindow(hwnd_);
}

std::unique_ptr<ui::NativeEdit> Win32Window::createEdit(core::Rect bounds, std::string_view text) {
  // Each field's control id comes from nextEditId_, which starts clear of IDOK and IDCANCEL. The
  // id only advances once creation succeeds.
  const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", toWide(text).c_str(),
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
                                    bounds.left, bounds.top, bounds.width, bounds.height, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextEditId_)),
                                    widgetSet_.instance(), nullptr);
  if (edit == nullptr) {
    throw std::runtime_error(lastErrorText("CreateWindowExW failed for a text field"));
  }
  ++nextEditId_;
  // Gives the field the stock GUI font; FALSE asks for no immediate redraw.
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return std::make_unique<Win32Edit>(edit);
}

void Win32Window::move(core::Point outerTopLeft) {
  // Only the position changes: size and Z order stay, and the window is not activated.
  if (!SetWindowPos(hwnd_, nullptr, outerTopLeft.x, outerTopLeft.y, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    throw std::runtime_error(lastErrorText("SetWindowPos failed"));
  }
}

void Win32Window::show() {
  // The application's window is shown first, so the taskbar button exists before the form appears.
  // UpdateWindow then paints the form at once.
  widgetSet_.showApplication();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void Win32Window::bringToFront() {
  SetForegroundWindow(hwnd_);
  BringWindowToTop(hwnd_);
}

void Win32Window::drawNow(const std::function<void(ui::Canvas&)>& draw) {
  // Draws straight on the window's device context, outside WM_PAINT and with no off-screen copy. A
  // hidden window is skipped.
  if (!IsWindowVisible(hwnd_)) {
    return;
  }
  const HDC dc = GetDC(hwnd_);
  if (dc == nullptr) {
    return;
  }
  {
    RECT client;
    GetClientRect(hwnd_, &client);
    GdiCanvas canvas(dc, {client.right, client.bottom});
    draw(canvas);
  }
  ReleaseDC(hwnd_, dc);
}

void Win32Window::invalidate(core::Rect box) {
  const RECT r{box.left, box.top, box.right(), box.bottom()};
  // FALSE skips erasing the background, which the paint covers anyway.
  InvalidateRect(hwnd_, &r, FALSE);
}

void Win32Window::repaintNow() {
  if (!IsWindowVisible(hwnd_)) {
    return;
  }
  // UpdateWindow sends WM_PAINT now instead of waiting for the message queue.
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
}

void Win32Window::paint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(hwnd_, &ps);
  if (dc == nullptr) {
    return;
  }
  // Painted off screen and copied in one go, so the pupils never flicker through the
  // background fill.
  RECT client;
  GetClientRect(hwnd_, &client);
  const HDC memory = CreateCompatibleDC(dc);
  const HBITMAP bitmap =
      memory != nullptr ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
  if (bitmap != nullptr) {
    const HGDIOBJ old = SelectObject(memory, bitmap);
    {
      GdiCanvas canvas(memory, {client.right, client.bottom});
      events_.paint(canvas);
    }
    // The whole client area was painted into the bitmap, but only the invalid rectangle is copied,
    // at the same offset in both.
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    // The old bitmap is selected back so the bitmap is free when it is deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  } else {
    // Short of memory for the bitmap: paint straight on the window instead.
    GdiCanvas canvas(dc, {client.right, client.bottom});
    events_.paint(canvas);
  }
  // The memory DC can exist even when the bitmap could not be made, so it is freed on both paths.
  if (memory != nullptr) {
    DeleteDC(memory);
  }
  EndPaint(hwnd_, &ps);
}

void Win32Window::press(ui::MouseButton button, LPARAM lParam, bool doubleClick) {
  // Captured until the button comes up, so the release is reported even outside.
  SetCapture(hwnd_);
  events_.mousePress(button, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, doubleClick);
}

void Win32Window::release(ui::MouseButton button, WPARAM wParam, LPARAM lParam) {
  constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
  // A button-up's wParam lists the buttons still held. Holding left and right and releasing left
  // keeps the capture until right comes up too.
  if ((wParam & kButtons) == 0 && GetCapture() == hwnd_) {
    ReleaseCapture();
  }
  events_.mouseRelease(button, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages before WM_NCCREATE find no pointer and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* created =
        static_cast<Win32Window*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The pointer is read before it is cleared, so the last message is still handled; nothing after
  // it reaches the object.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  if (self == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  try {
    return self->handleMessage(message, wParam, lParam);
  } catch (...) {
    self->widgetSet_.keepError(std::current_exception());
    return 0;
  }
}

LRESULT Win32Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      // Returning nonzero reports the background as erased, so nothing is filled before WM_PAINT.
      return 1;  // the paint covers the whole client area
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      press(buttonOf(message), lParam, false);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      press(buttonOf(message), lParam, true);
      return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      press(ui::MouseButton::Other, lParam, message == WM_XBUTTONDBLCLK);
      return TRUE;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      release(buttonOf(message), wParam, lParam);
      return 0;
    case WM_XBUTTONUP:
      release(ui::MouseButton::Other, wParam, lParam);
      return TRUE;
    case WM_SYSCOMMAND:
      // The taskbar button is the application's: minimising goes through it, and
      // restoring it brings this window back.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        widgetSet_.minimizeApplication();
        return 0;
      }
      break;
    case WM_COMMAND:
      // Enter and Esc reach here from IsDialogMessage as IDOK and IDCANCEL; neither does
      // anything in this window.
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the field that had the focus gets it back.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        // Only a child of this window is remembered; focus anywhere else clears it.
        focus_ = focus != nullptr && IsChild(hwnd_, focus) ? focus : nullptr;
      } else if (focus_ != nullptr && IsWindow(focus_)) {
        SetFocus(focus_);
        // Returning 0 keeps DefWindowProcW from moving the focus again.
        return 0;
      }
      break;
    case WM_CLOSE:
      // The form decides whether to close; returning 0 keeps DefWindowProcW from destroying the
      // window.
      events_.closeRequested();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace win32
