// A small Windows program for the end-to-end tests: a form on the real Win32 widget set
// whose click handler fails, run by ui::Application, so the tests can drive the error box
// with the mouse and keyboard and check what the user sees and what each answer does.
// It reports on stdout, one line each: "ready", "tick <text of the focused field>" for
// every timer tick, "box {...}"
// for every error box that opens (title, text, buttons and icon as the box shows them),
// and "exit N" at the end.
//   errorbox_probe.exe click    the form's click fails; the timer keeps ticking
//   errorbox_probe.exe create   the form's definition is broken, so creating it fails
//   errorbox_probe.exe frame    the frame the system puts around a form's client area

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/conversion.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_widget_set.h"
#include "ui/application.h"
#include "ui/form_class.h"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

class TProbeForm : public ui::Form {
 public:
  explicit TProbeForm(ui::Application& app) : Form(app) {}

  ui::Timer* Ticker = nullptr;
  ui::Edit* First = nullptr;
  ui::Edit* Second = nullptr;

  // The same failure as the clock's: a text that is no number.
  void Fail(ui::Component* /*Sender*/) { core::toInt("x"); }
  void Tick(ui::Component* /*Sender*/);

  static const ui::FormClass<TProbeForm> kClass;
};

const ui::FormClass<TProbeForm> TProbeForm::kClass{
    "TProbeForm",
    {{"Ticker", &TProbeForm::Ticker},
     {"First", &TProbeForm::First},
     {"Second", &TProbeForm::Second}},
    {{"Fail", &TProbeForm::Fail}, {"Tick", &TProbeForm::Tick}},
};

constexpr std::string_view kWorking = R"(form ProbeForm: TProbeForm
  Caption = "Quorvel probe"
  ClientWidth = 200
  ClientHeight = 100
  OnClick = Fail

timer Ticker
  Interval = 250
  OnTimer = Tick

edit First
  Left = 10
  Top = 60
  Width = 80
  Height = 23
  Text = "First"

edit Second
  Left = 100
  Top = 60
  Width = 80
  Height = 23
  Text = "Second"
)";

std::string json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string windowText(HWND hwnd) {
  wchar_t text[1024];
  const int length = GetWindowTextW(hwnd, text, static_cast<int>(std::size(text)));
  return win32::toUtf8({text, static_cast<std::size_t>(length > 0 ? length : 0)});
}

std::wstring className(HWND hwnd) {
  wchar_t name[64];
  const int length = GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
  return {name, static_cast<std::size_t>(length > 0 ? length : 0)};
}

// The box as it shows: its caption, its message, its buttons (the default one marked
// with a '*'), and whether its icon is the system's error icon.
std::string describeBox(HWND box) {
  std::string text;
  std::vector<std::string> buttons;
  bool errorIcon = false;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring kind = className(child);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (kind == L"Button") {
      const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      buttons.push_back((isDefault ? "*" : "") + windowText(child));
    } else if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
      const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
      errorIcon = icon != nullptr && icon == LoadIconW(nullptr, IDI_ERROR);
    } else if (kind == L"Static" && text.empty()) {
      text = windowText(child);
    }
  }
  std::string line =
      "box {\"title\": " + json(windowText(box)) + ", \"text\": " + json(text) + ", \"buttons\": [";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    line += (i > 0 ? ", " : "") + json(buttons[i]);
  }
  return line + "], \"errorIcon\": " + (errorIcon ? "true" : "false") + "}";
}

// Looks for this process's message boxes and reports each new one once. It runs beside
// the event loop, so the box is read while it is really open.
class BoxWatcher {
 public:
  BoxWatcher() : thread_([this] { watch(); }) {}
  ~BoxWatcher() {
    stop_ = true;
    thread_.join();
  }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

 private:
  void watch() {
    while (!stop_) {
      EnumWindows(
          [](HWND hwnd, LPARAM self) -> BOOL {
            reinterpret_cast<BoxWatcher*>(self)->look(hwnd);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(this));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  void look(HWND hwnd) {
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd) ||
        className(hwnd) != L"#32770" || seen_.contains(hwnd)) {
      return;
    }
    seen_.insert(hwnd);
    say(describeBox(hwnd));
  }

  std::atomic<bool> stop_ = false;
  std::set<HWND> seen_;
  std::thread thread_;
};

void TProbeForm::Tick(ui::Component* /*Sender*/) {
  say("tick " + windowText(GetFocus()));
}

int frame() {
  RECT r{0, 0, 0, 0};
  if (!AdjustWindowRectEx(&r, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0)) {
    return 1;
  }
  say("frame " + std::to_string(-r.left) + " " + std::to_string(-r.top));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "frame") {
    return frame();
  }
  if (mode != "click" && mode != "create") {
    std::fputs("usage: errorbox_probe.exe click|create|frame\n", stderr);
    return 2;
  }
  // The broken definition names a handler the class does not have, so creating the form
  // fails and the program takes the failed-creation road.
  std::string text(kWorking);
  if (mode != "click") {
    constexpr std::string_view kBound = "OnClick = Fail";
    text.replace(text.find(kBound), kBound.size(), "OnClick = Missing");
  }
  const ui::StoredDefinition definitions[] = {{"TProbeForm", "probe.form", text}};
  try {
    win32::Win32WidgetSet widgetSet(GetModuleHandleW(nullptr));
    int exitCode = 0;
    {
      BoxWatcher watcher;
      ui::Application application(widgetSet, definitions);
      application.initialize();
      TProbeForm* form = nullptr;
      application.createForm(form);
      if (form != nullptr) {
        say("ready");
      }
      exitCode = application.run();
    }
    say("exit " + std::to_string(exitCode));
    return exitCode;
  } catch (const std::exception& e) {
    say(std::string("failed ") + e.what());
    return 1;
  }
}
