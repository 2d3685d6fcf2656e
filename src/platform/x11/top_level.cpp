#include "platform/x11/top_level.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "platform/x11/connection.h"

namespace x11 {

namespace {

void setUtf8(Connection& connection, Window window, Atom property, const std::string& text) {
  XChangeProperty(connection.display(), window, property, connection.atoms().utf8String, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

}  // namespace

void describeTopLevel(Connection& connection, Window window, std::string_view title,
                      std::string_view iconName, XSizeHints* sizeHints) {
  Display* display = connection.display();
  const Atoms& atoms = connection.atoms();
  // Taskbars group the program's windows by the class: the executable's name, and the
  // same capitalised.
  std::string name = connection.className();
  std::string className = name;
  if (!className.empty()) {
    className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
  }
  XClassHint classHint{name.data(), className.data()};
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  const std::string titleText(title);
  const std::string iconText(iconName);
  // Also WM_CLIENT_MACHINE and WM_LOCALE_NAME, which the locale set at start-up names.
  Xutf8SetWMProperties(display, window, titleText.c_str(), iconText.c_str(), nullptr, 0, sizeHints,
                       &wmHints, &classHint);
  // Xlib adds the EWMH names only for text outside ASCII; desktops read them first.
  setUtf8(connection, window, atoms.netWmName, titleText);
  setUtf8(connection, window, atoms.netWmIconName, iconText);
  Atom protocols[] = {atoms.wmDeleteWindow};
  XSetWMProtocols(display, window, protocols, 1);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

}  // namespace x11
