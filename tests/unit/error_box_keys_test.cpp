// GoogleTest comes before X's headers, whose None macro would break its own.
#include <gtest/gtest.h>

#include "platform/x11/error_box/error_box_keys.h"

#include <X11/keysym.h>

namespace {

using x11::BoxKey;

// Return, keypad Enter and space press the focused button, Tab and the arrows move focus, Escape
// cancels, o with Shift or Alt still means OK, and Ctrl with c or Insert copies.
TEST(ErrorBoxKeys, AnswersAsAMessageBoxDoes) {
  struct Case {
    KeySym keysym;
    unsigned state;
    BoxKey key;
  };
  const Case cases[] = {
      {XK_Return, 0, BoxKey::PressFocused},
      {XK_KP_Enter, 0, BoxKey::PressFocused},
      {XK_space, 0, BoxKey::PressFocused},
      // Num Lock and Caps Lock change nothing.
      {XK_KP_Enter, Mod2Mask, BoxKey::PressFocused},
      {XK_Return, LockMask, BoxKey::PressFocused},
      {XK_Tab, 0, BoxKey::MoveFocus},
      {XK_ISO_Left_Tab, ShiftMask, BoxKey::MoveFocus},
      {XK_Left, 0, BoxKey::MoveFocus},
      {XK_Right, 0, BoxKey::MoveFocus},
      {XK_Up, 0, BoxKey::MoveFocus},
      {XK_Down, 0, BoxKey::MoveFocus},
      {XK_Escape, 0, BoxKey::Cancel},
      {XK_o, 0, BoxKey::Ok},
      {XK_O, ShiftMask, BoxKey::Ok},
      {XK_o, Mod1Mask, BoxKey::Ok},
      {XK_c, ControlMask, BoxKey::Copy},
      {XK_C, ControlMask | ShiftMask, BoxKey::Copy},
      {XK_Insert, ControlMask, BoxKey::Copy},
      // With Ctrl only the copy keys mean anything.
      {XK_o, ControlMask, BoxKey::Nothing},
      {XK_Return, ControlMask, BoxKey::Nothing},
      {XK_Escape, ControlMask, BoxKey::Nothing},
      {XK_c, 0, BoxKey::Nothing},
      {XK_Insert, 0, BoxKey::Nothing},
      {XK_k, 0, BoxKey::Nothing},
      {XK_F4, Mod1Mask, BoxKey::Nothing},
  };
  // Each row is checked on its own, so one run reports every mismatch with its keysym and state in
  // hex.
  for (const Case& c : cases) {
    EXPECT_EQ(x11::boxKey(c.keysym, c.state), c.key)
        << "keysym 0x" << std::hex << c.keysym << " with state 0x" << c.state;
  }
}

}  // namespace
