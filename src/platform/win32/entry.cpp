#include <windows.h>

#include <exception>
#include <memory>

#include "core/error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_widget_set.h"
#include "ui/program.h"

namespace {

// For a failure outside the application's own error box: the widget set could not be
// made, or Windows failed under it.
int fail(const std::exception& error) {
  std::wstring title = L"Quorvel";
  try {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      title = win32::toWide(core::programName(win32::toUtf8({path, length})));
    }
    MessageBoxW(nullptr, win32::toWide(error.what()).c_str(), title.c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
  } catch (const std::exception&) {
    MessageBoxW(nullptr, L"Quorvel could not start.", title.c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
  return 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  std::unique_ptr<win32::Win32WidgetSet> widgetSet;
  try {
    widgetSet = std::make_unique<win32::Win32WidgetSet>(instance);
  } catch (const std::exception& error) {
    return fail(error);
  }
  try {
    return quorvel(*widgetSet);
  } catch (const std::exception& error) {
    return fail(error);
  }
}
