#pragma once

class Fl_Group;

namespace fltk {

// Tab and Shift+Tab: moves the keyboard focus to the next (or, `backwards`, the previous)
// child of `fields` that takes it, round the ring from the focused one.
void moveFocus(Fl_Group& fields, bool backwards);

}  // namespace fltk
