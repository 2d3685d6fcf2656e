#pragma once

#include <windows.h>

#include "ui/widget_set.h"

namespace win32 {

class Win32WidgetSet;

// A form's window: caption, system menu and minimise box on a fixed border, owned by the
// application's window. It reports paint, the mouse and closing to its form.
class Win32Window final : public ui::NativeWindow {
 public:
  // Throws when Windows refuses the window.
  Win32Window(Win32WidgetSet& widgetSet, const ui::WindowParams& params, ui::WindowEvents& events);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  std::unique_ptr<ui::NativeEdit> createEdit(core::Rect bounds, std::string_view text) override;
  void move(core::Point outerTopLeft) override;
  void show() override;
  void bringToFront() override;
  void drawNow(const std::function<void(ui::Canvas&)>& draw) override;
  void invalidate(core::Rect box) override;
  void repaintNow() override;

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void press(ui::MouseButton button, LPARAM lParam, bool doubleClick);
  void release(ui::MouseButton button, WPARAM wParam, LPARAM lParam);

  Win32WidgetSet& widgetSet_;
  ui::WindowEvents& events_;
  HWND hwnd_ = nullptr;
  HWND focus_ = nullptr;  // the field that had the focus when the window was deactivated
  int nextEditId_ = 100;  // clear of IDOK and IDCANCEL, which IsDialogMessage sends
};

}  // namespace win32
