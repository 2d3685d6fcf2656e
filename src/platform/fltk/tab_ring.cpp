#include "platform/fltk/tab_ring.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

namespace fltk {

void moveFocus(Fl_Group& fields, bool backwards) {
  const int count = fields.children();
  if (count == 0) {
    return;
  }
  int at = -1;
  for (int k = 0; k < count && at < 0; ++k) {
    if (fields.child(k)->contains(Fl::focus())) {
      at = k;
    }
  }
  // Round the ring from the focused field, skipping any that refuse the focus.
  for (int step = 1; step <= count; ++step) {
    const int next = at < 0 ? (backwards ? count - step : step - 1)
                            : ((at + (backwards ? -step : step)) % count + count) % count;
    if (fields.child(next)->take_focus()) {
      return;
    }
  }
}

}  // namespace fltk
