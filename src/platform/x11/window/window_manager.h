// Everything the program asks of the window manager, in one place. Each takes one of the
// program's top-level windows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "core/geometry.h"

namespace x11 {

class Connection;

// The size hints of a window of fixed `size` whose frame's top-left corner goes at
// `outerTopLeft` (north-west gravity), even partly off a screen: given to the window
// with its other properties before its map, so nothing has to be read back.
XSizeHints fixedPlacedHints(core::Size size, core::Point outerTopLeft);

// Asks for a frame that offers no resizing and no maximising, and says the window is a
// normal one. Written before the map: some managers (weston's) choose the frame's
// buttons once, when the window maps.
void askForFixedFrame(Connection& connection, Window window);

// Asks for the frame's top-left corner, not the client area's, at `outerTopLeft`, and for
// that exact place even partly off a screen.
void askForPlace(Connection& connection, Window window, core::Point outerTopLeft);

// Asks for the window's size to be `size` again.
void askForSize(Connection& connection, Window window, core::Size size);

// The states in which a window manager enlarges a window, as bits.
enum EnlargingState : unsigned {
  kFullscreen = 1U << 0,
  kMaximizedVert = 1U << 1,
  kMaximizedHorz = 1U << 2,
};

// The enlarging states the window is in now, as EnlargingState bits.
unsigned enlargingStates(Connection& connection, Window window);

// Asks, as a normal application does, to take the enlarging states in `states` off the
// window's state.
void askToLeaveStates(Connection& connection, Window window, unsigned states);

// Asks the window manager, as EWMH has an application do it, to make `window` (a shown
// top-level window) the active one: raised and given the keyboard, with the time of the
// user's launch.
void askToActivate(Connection& connection, Window window);

// The X server time of the user's action that started this program: the TIME field of
// the start-up notification's id (as in "app-1234_TIME56789") where a launcher passed
// one; otherwise the time of the last event seen, which is no user action but no older
// than the start-up; 0 when nothing has come yet.
Time launchTime(const Connection& connection);

}  // namespace x11
