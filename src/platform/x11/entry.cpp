// The Linux program's entry point: the widget set, then the program's start-up.
#include <cstdio>
#include <exception>

#include "platform/x11/x11_widget_set.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  try {
    x11::X11WidgetSet widgetSet(argc > 0 ? argv[0] : "quorvel");
    return quorvel(widgetSet);
  } catch (const std::exception& e) {
    // What no error box took: no display at all, or a failure in the event loop outside
    // every handler (memory running out during a paint). One line, and a failing exit,
    // rather than an abort.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "%s: Unknown error\n", program_invocation_short_name);
    return 1;
  }
}
