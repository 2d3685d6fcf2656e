#include "platform/x11/top_level.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/latin1.h"

namespace x11 {

namespace {

void setBytes(Display* display, Window window, Atom property, Atom type, const std::string& bytes) {
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
}

// WM_NAME and WM_ICON_NAME, which older window managers and taskbars read: STRING where
// Latin-1 holds the text, as it does the program's own names, which needs nothing of
// Xlib's locale; other text goes through Xlib's conversion to compound text.
void setIcccmName(Display* display, Window window, Atom property, const std::string& utf8) {
  if (withinLatin1(utf8)) {
    setBytes(display, window, property, XA_STRING, latin1FromUtf8(utf8));
    return;
  }
  prepareTextLocale();
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty text{};
  // A positive answer counts characters the locale could not convert: the rest stands.
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetTextProperty(display, window, &text, property);
    XFree(text.value);
  }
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
  setIcccmName(display, window, XA_WM_NAME, titleText);
  setIcccmName(display, window, XA_WM_ICON_NAME, iconText);
  // Desktops read the EWMH names first.
  setBytes(display, window, atoms.netWmName, atoms.utf8String, titleText);
  setBytes(display, window, atoms.netWmIconName, atoms.utf8String, iconText);
  // The machine and locale the window's process runs in, as a session manager or a
  // remote display's window manager reads them.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    setBytes(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, host);
  }
  if (const char* locale = std::setlocale(LC_CTYPE, nullptr)) {
    setBytes(display, window, atoms.wmLocaleName, XA_STRING, locale);
  }
  if (sizeHints != nullptr) {
    XSetWMNormalHints(display, window, sizeHints);
  }
  XSetWMHints(display, window, &wmHints);
  XSetClassHint(display, window, &classHint);
  Atom protocols[] = {atoms.wmDeleteWindow};
  XSetWMProtocols(display, window, protocols, 1);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

}  // namespace x11
