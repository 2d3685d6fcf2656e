// What a key press means to the error box, from its keysym and the modifiers held. Kept
// apart from the box's window so that its keyboard is one table a unit test goes through:
// the keys a message box answers to, and that Ctrl+O is not the O of OK.
#pragma once

#include <X11/X.h>

namespace x11 {

enum class BoxKey {
  Nothing,
  // Return, the keypad's Enter and Space: the focused button.
  PressFocused,
  // Tab, Shift+Tab and the arrows: the other button, as there are two.
  MoveFocus,
  // Esc.
  Cancel,
  // The access key of "&OK": O on its own or with Alt.
  Ok,
  // Ctrl+C and Ctrl+Insert: the box's report to the clipboard.
  Copy,
};

// `state` is the key event's modifier state.
BoxKey boxKey(KeySym keysym, unsigned state);

}  // namespace x11
