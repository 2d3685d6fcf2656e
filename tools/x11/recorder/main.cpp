// Watches an X server from outside with the DAMAGE extension and says what it saw: the
// one recorder of the tests and the bench.
//
//   xrecorder [-frames NAME] [-folder DIR]
//       Lines on standard output until standard input closes (stream.h): every map and
//       activation request, and with -frames each new picture of the windows named NAME,
//       written to DIR (the current folder by default).
//   xrecorder [-settle MS] [-timeout MS] [-hold MS] [-smaps FILE] [-picture FILE]
//             -- PROGRAM [ARGS...]
//       Starts PROGRAM and times its first window's map and first paint, then, with -hold,
//       reads its memory HOLD ms after the start (start_up.h).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "picture.h"
#include "start_up.h"
#include "stream.h"

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: xrecorder [-frames NAME] [-folder DIR]\n"
               "       xrecorder [-settle MS] [-timeout MS] [-hold MS] [-smaps FILE] "
               "[-picture FILE] -- PROGRAM [ARGS...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> framesOf;
  std::string folder = ".";
  recorder::StartUpOptions startUp;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
    if (at + 1 >= argc) {
      usage();
    }
    const std::string option = argv[at];
    const char* value = argv[at + 1];
    if (option == "-frames") {
      framesOf = value;
    } else if (option == "-folder") {
      folder = value;
    } else if (option == "-settle") {
      startUp.settleMs = std::atof(value);
    } else if (option == "-timeout") {
      startUp.timeoutMs = std::atof(value);
    } else if (option == "-hold") {
      startUp.holdMs = std::atof(value);
    } else if (option == "-smaps") {
      startUp.smapsCopy = value;
    } else if (option == "-picture") {
      startUp.picture = value;
    } else {
      usage();
    }
  }
  const bool timing = at < argc;
  if (timing && (at + 1 >= argc || framesOf)) {
    usage();
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xrecorder: cannot open the display\n");
    return 1;
  }
  recorder::ignoreXErrors();
  int code = 1;
  try {
    code = timing ? recorder::timeStartUp(display, argv + at + 1, startUp)
                  : recorder::stream(display, framesOf, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xrecorder: %s\n", e.what());
  }
  XCloseDisplay(display);
  return code;
}
