#pragma once

#include <X11/Xlib.h>

namespace fltk {

// Interns, in one round trip, the atoms that FLTK and the program ask for one at a time
// while the display opens and the window maps. Xlib keeps every atom it has interned,
// so each later XInternAtom of these is answered without asking the server: about
// forty round trips fewer before the first paint.
void internAtomsAhead(Display* display);

}  // namespace fltk
