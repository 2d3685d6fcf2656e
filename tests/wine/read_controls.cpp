// Reads what a running program's windows hold, from another program on the same desktop,
// as the system's own accessibility tools can: each control is asked for its text with
// WM_GETTEXT, so it answers for itself. This works while the window is minimised, when
// nothing of it shows on the screen. One line on standard output:
//   read_controls.exe clock
//     "clock visible=<0|1> iconic=<0|1> <left field> <right field>": the window captioned
//     "Quorvel" of the form's class, whether it shows, whether its owner (the taskbar
//     button) is minimised, and its text fields' texts, left to right by their place.
//   read_controls.exe box TITLE
//     "box <control>|<control>...": the dialog captioned TITLE, each of its controls as
//     "<class>:<id>:<style in hex>:<left>,<top>,<right>,<bottom>:<text>" in the dialog's
//     order, the box on the screen.
// Either says "none" in place of the rest when there is no such window.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring textOf(HWND control) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 5000, &copied) == 0) {
    return L"?";
  }
  return std::wstring(text, std::min<std::size_t>(copied, std::size(text) - 1));
}

std::string clock() {
  const HWND form = FindWindowExW(nullptr, nullptr, L"QuorvelForm", L"Quorvel");
  if (form == nullptr) {
    return "clock none";
  }
  std::vector<std::pair<LONG, HWND>> fields;
  for (HWND child = FindWindowExW(form, nullptr, L"Edit", nullptr); child != nullptr;
       child = FindWindowExW(form, child, L"Edit", nullptr)) {
    RECT box;
    GetWindowRect(child, &box);
    fields.emplace_back(box.left, child);
  }
  std::sort(fields.begin(), fields.end());
  const HWND owner = GetWindow(form, GW_OWNER);
  std::string line = "clock visible=" + std::to_string(IsWindowVisible(form) ? 1 : 0) +
                     " iconic=" + std::to_string(owner != nullptr && IsIconic(owner) ? 1 : 0);
  for (const auto& [left, field] : fields) {
    line += " " + utf8(textOf(field));
  }
  return line;
}

std::string box(const wchar_t* title) {
  const HWND dialog = FindWindowExW(nullptr, nullptr, L"#32770", title);
  if (dialog == nullptr) {
    return "box none";
  }
  std::string line = "box";
  char separator = ' ';
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[64] = {};
    GetClassNameW(child, kind, static_cast<int>(std::size(kind)));
    RECT box{};
    GetWindowRect(child, &box);
    char place[96];
    std::snprintf(place, sizeof place, "%lx:%ld,%ld,%ld,%ld",
                  static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)), box.left, box.top,
                  box.right, box.bottom);
    line += separator + utf8(kind) + ":" + std::to_string(GetDlgCtrlID(child)) + ":" + place + ":" +
            utf8(textOf(child));
    separator = '|';
  }
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  std::string line;
  if (mode == L"clock") {
    line = clock();
  } else if (mode == L"box" && argc > 2) {
    line = box(argv[2]);
  } else {
    std::fputs("usage: read_controls.exe clock | box TITLE\n", stderr);
    return 2;
  }
  // Line breaks inside a text stay on the one line, written as \r and \n.
  std::string escaped;
  for (const char c : line) {
    escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  std::puts(escaped.c_str());
  return 0;
}
