#pragma once

#include <X11/Xlib.h>

namespace fltk {

// Connects FLTK to `display` with the input method held back. Opening an input method
// reads and parses the locale's whole Compose table, most of the work of a start-up,
// and a clock is seldom typed into; so it is opened at the first key press that comes
// to one of the program's windows, before FLTK reads that key, and dead keys and
// Compose sequences work from the first key on.
void openDisplayWithLateInputMethod(Display* display);

}  // namespace fltk
