#pragma once

class Fl_Window;

namespace fltk {

// Has FLTK show `window`, asking for the form's fixed frame on it in the moment between
// FLTK making the X window and Xlib mapping it. Returns whether that happened: false when
// FLTK's map did not pass through XMapWindow, and the frame has still to be asked for.
bool showAskingForFrame(Fl_Window& window);

}  // namespace fltk
