#pragma once

#include <functional>

class Fl_Window;

namespace fltk {

// Has FLTK show `window`, running `beforeMap` on the X window in the moment between FLTK
// making it and Xlib mapping it. Returns whether that happened: false when FLTK's map did
// not pass through XMapWindow, and `beforeMap` did not run.
bool showPreparingMap(Fl_Window& window, const std::function<void(unsigned long)>& beforeMap);

}  // namespace fltk
