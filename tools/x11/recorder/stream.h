#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace recorder {

// What the tests read, one line an event on standard output, until standard input closes:
//   ready                          the watch is in place: start the program now
//   map WINDOW W H OVERRIDE [NAME] a root child was mapped: its size (- when it was gone
//                                  before it could be read), 1 for override-redirect,
//                                  and its WM_NAME, the rest of the line, when it has one
//   frame WINDOW MS PATH           a new picture of a window named `framesOf`, at MS on
//                                  CLOCK_MONOTONIC, written to PATH as a binary PPM
//   activate WINDOW SOURCE TIME    a client asked for WINDOW to be activated
// After each drawing the server reports, the server is held while every mapped window
// of that name is read and the damage cleared, so a picture is always whole (never half
// of one drawing and half of the next) and the next report is of drawing after it.
// Several drawings between two reads show as one picture. Returns the exit code.
int stream(Display* display, const std::optional<std::string>& framesOf, const std::string& folder);

}  // namespace recorder
