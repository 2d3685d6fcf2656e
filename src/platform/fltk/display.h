#pragma once

namespace fltk {

// Connects FLTK to the X display named by DISPLAY and makes every complaint from FLTK and
// Xlib a plain line on stderr. A lost connection ends the program with exit code 1, since
// there is nothing left to show. Throws DisplayUnavailable when there is no display.
void openDisplay();

}  // namespace fltk
