#include "platform/win32/win32_widget_set.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/time_text.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_window.h"

namespace win32 {

namespace {

constexpr wchar_t kApplicationClass[] = L"QuorvelApplication";
constexpr wchar_t kFormClass[] = L"QuorvelForm";

HICON loadIcon(HINSTANCE instance, int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  // A program built without MAINICON (a test program) gets the system's default icon.
  auto icon = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

void registerClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT style, HICON icon,
                   HICON smallIcon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // No class brush: the form paints all of its client area itself.
  wc.lpszClassName = name;
  if (RegisterClassExW(&wc) == 0) {
    throw std::runtime_error(lastErrorText("RegisterClassExW failed"));
  }
}

// Runs on this thread while an error box opens: the first dialog activated is the box.
LRESULT CALLBACK labelOkButton(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto dialog = reinterpret_cast<HWND>(wParam);
    wchar_t kind[16];
    if (GetClassNameW(dialog, kind, static_cast<int>(std::size(kind))) > 0 &&
        std::wstring_view(kind) == L"#32770") {
      SetDlgItemTextW(dialog, IDOK, L"&OK");
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class Win32Timer final : public ui::NativeTimer {
 public:
  Win32Timer(Win32WidgetSet& widgetSet, UINT_PTR id) : widgetSet_(widgetSet), id_(id) {}
  ~Win32Timer() override { widgetSet_.stopTimer(id_); }
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

 private:
  Win32WidgetSet& widgetSet_;
  UINT_PTR id_;
};

}  // namespace

Win32WidgetSet::Win32WidgetSet(HINSTANCE instance)
    : instance_(instance),
      icon_(loadIcon(instance, SM_CXICON)),
      smallIcon_(loadIcon(instance, SM_CXSMICON)) {
  // Loads version 6 of the common controls, which the manifest asks for, so the error
  // box and the text fields take the system's visual style.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  registerClass(instance_, kApplicationClass, applicationProc, 0, icon_, smallIcon_);
  try {
    // CS_DBLCLKS: the second press of a double click comes as its own message, so the form
    // can tell it from a click.
    registerClass(instance_, kFormClass, Win32Window::windowProc, CS_DBLCLKS, icon_, smallIcon_);
  } catch (...) {
    UnregisterClassW(kApplicationClass, instance_);
    throw;
  }

  // A popup with a caption and a minimise box but no size: visible, so it has a taskbar
  // button, yet nothing of it shows on the screen.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  appWindow_ =
      CreateWindowExW(0, kApplicationClass, L"",
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                      0, 0, nullptr, nullptr, instance_, this);
  if (appWindow_ == nullptr) {
    const std::string error = lastErrorText("CreateWindowExW failed for the application window");
    UnregisterClassW(kFormClass, instance_);
    UnregisterClassW(kApplicationClass, instance_);
    throw std::runtime_error(error);
  }
}

Win32WidgetSet::~Win32WidgetSet() {
  for (const auto& [id, tick] : timers_) {
    KillTimer(appWindow_, id);
  }
  DestroyWindow(appWindow_);
  UnregisterClassW(kFormClass, instance_);
  UnregisterClassW(kApplicationClass, instance_);
}

const wchar_t* Win32WidgetSet::formClassName() {
  return kFormClass;
}

void Win32WidgetSet::initialize(std::string_view title) {
  if (!SetWindowTextW(appWindow_, toWide(title).c_str())) {
    throw std::runtime_error(lastErrorText("SetWindowTextW failed for the application window"));
  }
  SendMessageW(appWindow_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(appWindow_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

std::string Win32WidgetSet::executablePath() {
  // Paths can be longer than MAX_PATH; grow the buffer until the whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      throw std::runtime_error(lastErrorText("GetModuleFileNameW failed"));
    }
    if (length < path.size()) {
      path.resize(length);
      return toUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

core::Rect Win32WidgetSet::primaryMonitor() {
  // Windows puts the primary monitor's top-left corner at (0,0) by definition.
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

core::Rgb Win32WidgetSet::buttonFace() {
  return fromColorRef(GetSysColor(COLOR_BTNFACE));
}

core::TimeOfDay Win32WidgetSet::localTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond};
}

core::TimeFormat Win32WidgetSet::timeFormat() {
  wchar_t picture[80];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, picture,
                                     static_cast<int>(std::size(picture)));
  if (length <= 1) {
    // No regional setting to read: the neutral format, as where the locale says nothing.
    return {};
  }
  return core::timeFormatFromWindows(toUtf8(std::wstring_view(picture, length - 1)));
}

std::unique_ptr<ui::NativeWindow> Win32WidgetSet::createWindow(const ui::WindowParams& params,
                                                               ui::WindowEvents& events) {
  return std::make_unique<Win32Window>(*this, params, events);
}

std::unique_ptr<ui::NativeTimer> Win32WidgetSet::createTimer(int intervalMs,
                                                             ui::TimerEvents& events) {
  const UINT_PTR id = nextTimerId_++;
  // The timer belongs to the application's window, not to a form, so it ticks whatever
  // the forms do, and modal loops (the error box's) dispatch its ticks too.
  if (SetTimer(appWindow_, id, static_cast<UINT>(intervalMs), nullptr) == 0) {
    return nullptr;
  }
  timers_.emplace(id, &events);
  return std::make_unique<Win32Timer>(*this, id);
}

void Win32WidgetSet::stopTimer(UINT_PTR id) {
  KillTimer(appWindow_, id);
  timers_.erase(id);
}

ui::WidgetSet::Answer Win32WidgetSet::showErrorBox(std::string_view title, std::string_view text) {
  // Owned by the main form while it shows, so the form is disabled until the box is
  // answered; before that (an error during start-up) by the application's window.
  HWND owner = mainForm();
  if (owner == nullptr || !IsWindowVisible(owner)) {
    owner = appWindow_;
  }
  const std::wstring wideText = toWide(text);
  const std::wstring wideTitle = toWide(title);
  // The system's box labels its button "OK" without an access key; the hook gives it
  // "&OK" as it opens. Should the hook be refused, the box still works, just without it.
  const HHOOK hook = SetWindowsHookExW(WH_CBT, labelOkButton, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, wideText.c_str(), wideTitle.c_str(),
                                 MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | MB_APPLMODAL);
  if (hook != nullptr) {
    UnhookWindowsHookEx(hook);
  }
  // A box that could not be shown has no answer to carry on with; ending the program is
  // the safe reading.
  return answer == IDOK ? Answer::Ok : Answer::Cancel;
}

void Win32WidgetSet::run() {
  MSG msg;
  while (!quit_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) {
      throw std::runtime_error(lastErrorText("GetMessageW failed"));
    }
    if (got == 0) {
      break;
    }
    // The forms are not dialogs, but IsDialogMessage gives their text fields the dialog
    // keyboard: Tab and Shift+Tab move between them and wrap around.
    const HWND form = formOf(msg.hwnd);
    if (form == nullptr || !IsDialogMessageW(form, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    rethrowKeptError();
  }
  // An error kept inside a modal loop may have ended this loop by its quit message.
  rethrowKeptError();
}

void Win32WidgetSet::quit() {
  quit_ = true;
  PostQuitMessage(0);
}

void Win32WidgetSet::formCreated(HWND form) {
  forms_.push_back(form);
}

void Win32WidgetSet::formDestroyed(HWND form) {
  std::erase(forms_, form);
  std::erase(hiddenForms_, form);
}

void Win32WidgetSet::showApplication() {
  if (!IsWindowVisible(appWindow_)) {
    ShowWindow(appWindow_, SW_SHOWNOACTIVATE);
  }
}

void Win32WidgetSet::minimizeApplication() {
  ShowWindow(appWindow_, SW_MINIMIZE);
}

HWND Win32WidgetSet::formOf(HWND hwnd) const {
  if (hwnd == nullptr) {
    return nullptr;
  }
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  return std::find(forms_.begin(), forms_.end(), root) != forms_.end() ? root : nullptr;
}

void Win32WidgetSet::keepError(std::exception_ptr error) {
  if (!keptError_) {
    keptError_ = std::move(error);
  }
  // Ends any modal loop too, so the error reaches the event loop.
  PostQuitMessage(1);
}

void Win32WidgetSet::rethrowKeptError() {
  if (keptError_) {
    // The quit message that ended the loops would close the box that reports the error
    // at once; it has done its work.
    MSG quitMessage;
    PeekMessageW(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    std::rethrow_exception(std::exchange(keptError_, nullptr));
  }
}

LRESULT CALLBACK Win32WidgetSet::applicationProc(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32WidgetSet*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  if (self == nullptr || self->appWindow_ != hwnd) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  try {
    return self->handleApplicationMessage(message, wParam, lParam);
  } catch (...) {
    self->keepError(std::current_exception());
    return 0;
  }
}

LRESULT Win32WidgetSet::handleApplicationMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      const auto found = timers_.find(wParam);
      if (found != timers_.end()) {
        // Last: the tick may stop its own timer, which erases the entry.
        found->second->tick();
      }
      return 0;
    }
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        for (HWND form : forms_) {
          if (IsWindowVisible(form)) {
            hiddenForms_.push_back(form);
            ShowWindow(form, SW_HIDE);
          }
        }
      } else if (wParam == SIZE_RESTORED && !hiddenForms_.empty()) {
        // Shown again where they were: hiding never moved them.
        for (HWND form : std::exchange(hiddenForms_, {})) {
          ShowWindow(form, SW_SHOW);
        }
        if (const HWND main = mainForm()) {
          SetForegroundWindow(main);
        }
      }
      return 0;
    case WM_ACTIVATE:
      // The application's window has nothing to type into: pass the activation (from its
      // taskbar button) on to the main form.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
        if (const HWND main = mainForm();
            main != nullptr && IsWindowVisible(main) && IsWindowEnabled(main)) {
          SetActiveWindow(main);
        }
      }
      return 0;
    case WM_CLOSE:
      // The taskbar button's Close closes the main form, as its own close button does.
      if (const HWND main = mainForm()) {
        PostMessageW(main, WM_CLOSE, 0, 0);
      } else {
        quit();
      }
      return 0;
    default:
      return DefWindowProcW(appWindow_, message, wParam, lParam);
  }
}

}  // namespace win32
