#pragma once

#include <X11/Xlib.h>

#include <string>

namespace recorder {

struct StartUpOptions {
  double settleMs = 300;
  double timeoutMs = 20000;
  double holdMs = 0;
  std::string smapsCopy;  // empty: none
  std::string picture;    // where the final picture goes as a PPM; empty: nowhere
};

// What the bench reads: starts `argv` and times, from just before the fork, how long it
// takes to map its first window, to finish painting it (paint_ms) and to draw on it for
// the last time before it holds still (settled_ms); one line of key=value pairs on
// standard output. Returns the exit code.
int timeStartUp(Display* display, char** argv, const StartUpOptions& options);

}  // namespace recorder
