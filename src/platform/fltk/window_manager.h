#pragma once

#include "core/geometry.h"

namespace fltk {

// Everything the program asks of the window manager, in one place. Each takes a shown
// top-level window's X id.

// Asks for a frame that offers no resizing and no maximising, and says the window is a
// normal one. Also has the window hear changes of its _NET_WM_STATE.
void askForFixedFrame(unsigned long window);

// Asks for the frame's top-left corner, not the client area's, at `outerTopLeft`, and for
// that exact place even partly off a screen.
void askForPlace(unsigned long window, core::Point outerTopLeft);

// Asks for the window's size to be `size` again.
void askForSize(unsigned long window, core::Size size);

// The states in which a window manager enlarges a window, as bits.
enum EnlargingState : unsigned {
  kFullscreen = 1U << 0,
  kMaximizedVert = 1U << 1,
  kMaximizedHorz = 1U << 2,
};

// Whether `atom` is _NET_WM_STATE, whose change may have enlarged a window.
bool isWindowState(unsigned long atom);

// The enlarging states the window is in now, as EnlargingState bits.
unsigned enlargingStates(unsigned long window);

// Asks, as a normal application does, to take the enlarging states in `states` off the
// window's state.
void askToLeaveStates(unsigned long window, unsigned states);

// Asks the window manager, as EWMH has an application do it, to make `window` (a shown
// top-level window) the active one: raised and given the keyboard.
void askToActivate(unsigned long window);

}  // namespace fltk
