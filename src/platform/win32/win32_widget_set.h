#pragma once

#include <windows.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/widget_set.h"

namespace win32 {

// The Windows widget set. Besides the forms' windows it keeps the application's own
// window: never seen (it has no size) but visible, so it holds the program's one taskbar
// button, titled after the executable; it owns the forms, so they get no buttons of their
// own, and minimising a form minimises it.
class Win32WidgetSet final : public ui::WidgetSet {
 public:
  // Registers the window classes and creates the application's window; throws when
  // Windows refuses them.
  explicit Win32WidgetSet(HINSTANCE instance);
  ~Win32WidgetSet() override;
  Win32WidgetSet(const Win32WidgetSet&) = delete;
  Win32WidgetSet& operator=(const Win32WidgetSet&) = delete;

  void initialize(std::string_view title) override;
  std::string executablePath() override;
  std::string_view lineBreak() override { return "\r"; }

  core::Rect primaryMonitor() override;
  core::Rgb buttonFace() override;
  core::TimeOfDay localTime() override;
  core::TimeFormat timeFormat() override;

  std::unique_ptr<ui::NativeWindow> createWindow(const ui::WindowParams& params,
                                                 ui::WindowEvents& events) override;
  std::unique_ptr<ui::NativeTimer> createTimer(int intervalMs, ui::TimerEvents& events) override;

  Answer showErrorBox(std::string_view title, std::string_view text) override;

  void run() override;
  void quit() override;

  HINSTANCE instance() const { return instance_; }
  HWND applicationWindow() const { return appWindow_; }
  static const wchar_t* formClassName();

  void formCreated(HWND form);
  void formDestroyed(HWND form);
  // Shows the application's window, and with it the taskbar button, before the first form.
  void showApplication();
  void minimizeApplication();
  void stopTimer(UINT_PTR id);

  // A window procedure must not let a C++ exception unwind through Windows' own frames:
  // it hands it over here, and the event loop rethrows it once the message is done.
  void keepError(std::exception_ptr error);

 private:
  static LRESULT CALLBACK applicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleApplicationMessage(UINT message, WPARAM wParam, LPARAM lParam);
  HWND mainForm() const { return forms_.empty() ? nullptr : forms_.front(); }
  HWND formOf(HWND hwnd) const;
  void rethrowKeptError();

  HINSTANCE instance_;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND appWindow_ = nullptr;
  std::vector<HWND> forms_;        // in creation order: the first is the main form
  std::vector<HWND> hiddenForms_;  // hidden while the application is minimised
  std::map<UINT_PTR, ui::TimerEvents*> timers_;
  UINT_PTR nextTimerId_ = 1;
  bool quit_ = false;
  std::exception_ptr keptError_;
};

}  // namespace win32
