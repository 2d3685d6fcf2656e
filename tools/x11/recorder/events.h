#pragma once

#include <X11/Xlib.h>

namespace recorder {

// CLOCK_MONOTONIC in milliseconds: the clock Python's time.monotonic() reads too, so the
// times written can be set beside a test's own.
double nowMs();

enum class Wait { Event, TimedOut, OtherFd };

// Waits for the next X event until `deadlineMs` (negative: no deadline), or until
// `otherFd` (negative: none) has something to read or has closed.
Wait nextEvent(Display* display, XEvent& event, double deadlineMs, int otherFd = -1);

}  // namespace recorder
