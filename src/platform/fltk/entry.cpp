/*
 * Starts the clock on FLTK's widget set; a missing X display becomes one stderr line and exit code
 * 1.
 */
#include <cstdio>

#include "platform/fltk/fltk_widget_set.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  try {
    fltk::FltkWidgetSet widgetSet(argc > 0 ? argv[0] : "quorvel");
    return quorvel(widgetSet);
  } catch (const fltk::DisplayUnavailable& e) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
    return 1;
  }
}
