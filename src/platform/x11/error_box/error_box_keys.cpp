// The error box's keyboard, as on the Windows program's message box, so a user answers
// either program with the same keys: the focused button is the one Return presses, and
// OK starts focused.
#include "platform/x11/error_box/error_box_keys.h"

#include <X11/keysym.h>

namespace x11 {

BoxKey boxKey(KeySym keysym, unsigned state) {
  if ((state & ControlMask) != 0) {
    return keysym == XK_c || keysym == XK_C || keysym == XK_Insert ? BoxKey::Copy : BoxKey::Nothing;
  }
  switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
      return BoxKey::PressFocused;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_Left:
    case XK_Right:
    case XK_Up:
    case XK_Down:
      return BoxKey::MoveFocus;
    case XK_Escape:
      return BoxKey::Cancel;
    case XK_o:
    case XK_O:
      return BoxKey::Ok;
    default:
      return BoxKey::Nothing;
  }
}

}  // namespace x11
