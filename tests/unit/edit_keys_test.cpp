// GoogleTest comes before X's headers, whose None macro would break its own.
#include <gtest/gtest.h>

#include "platform/x11/input/edit_keys.h"

#include <X11/keysym.h>

namespace {

using x11::EditCommand;
using x11::EditKey;

// Num Lock (Mod2), Caps Lock and AltGr (Mod5) are held as the keyboard happens to be.
constexpr unsigned kNumLock = Mod2Mask;
// Caps Lock is X's own LockMask, so only Num Lock and AltGr get names; the cases mix all three in
// where they must leave the command as it is.
constexpr unsigned kAltGr = Mod5Mask;

// Movement keys take Shift as extending the selection, Ctrl turns Left and Right into word moves
// but leaves Home and End as they are, and Ctrl or Alt with a key that has no command of its own
// gives Nothing rather than typed text.
TEST(EditKeys, MapEachKeyAndModifierToItsCommand) {
  struct Case {
    KeySym keysym;
    unsigned state;
    // Rows that give only a command leave the second member, extend, at its default; rows for
    // Shift with a movement key set it to true.
    EditKey key;
  };
  const Case cases[] = {
      {XK_a, 0, {EditCommand::Type}},
      {XK_A, ShiftMask, {EditCommand::Type}},
      {XK_5, kNumLock, {EditCommand::Type}},
      {XK_KP_5, kNumLock, {EditCommand::Type}},
      {XK_at, kAltGr, {EditCommand::Type}},
      {XK_EuroSign, kAltGr | ShiftMask, {EditCommand::Type}},
      {XK_e, LockMask, {EditCommand::Type}},
      // What an input method's committed text comes with.
      {NoSymbol, 0, {EditCommand::Type}},
      {XK_BackSpace, 0, {EditCommand::EraseBackward}},
      {XK_BackSpace, ShiftMask, {EditCommand::EraseBackward}},
      {XK_Delete, 0, {EditCommand::EraseForward}},
      {XK_KP_Delete, 0, {EditCommand::EraseForward}},
      {XK_Left, 0, {EditCommand::Left}},
      {XK_Left, ShiftMask, {EditCommand::Left, true}},
      {XK_KP_Left, ShiftMask, {EditCommand::Left, true}},
      {XK_Right, kNumLock, {EditCommand::Right}},
      {XK_Right, ShiftMask | LockMask, {EditCommand::Right, true}},
      {XK_Home, 0, {EditCommand::Home}},
      {XK_Home, ShiftMask, {EditCommand::Home, true}},
      {XK_KP_Home, 0, {EditCommand::Home}},
      {XK_End, 0, {EditCommand::End}},
      {XK_End, ShiftMask, {EditCommand::End, true}},
      {XK_KP_End, ShiftMask, {EditCommand::End, true}},
      {XK_a, ControlMask, {EditCommand::SelectAll}},
      {XK_A, ControlMask | LockMask, {EditCommand::SelectAll}},
      {XK_c, ControlMask, {EditCommand::Copy}},
      {XK_x, ControlMask, {EditCommand::Cut}},
      {XK_v, ControlMask, {EditCommand::Paste}},
      {XK_V, ControlMask | ShiftMask, {EditCommand::Paste}},
      {XK_Insert, ControlMask, {EditCommand::Copy}},
      {XK_Insert, ShiftMask, {EditCommand::Paste}},
      {XK_Delete, ShiftMask, {EditCommand::Cut}},
      {XK_Insert, 0, {EditCommand::Nothing}},
      {XK_Tab, 0, {EditCommand::NextField}},
      {XK_Tab, ShiftMask, {EditCommand::PreviousField}},
      {XK_ISO_Left_Tab, ShiftMask, {EditCommand::PreviousField}},
      {XK_KP_Tab, 0, {EditCommand::NextField}},
      // Ctrl or Alt with any other key types nothing: no control character, no letter.
      {XK_b, ControlMask, {EditCommand::Nothing}},
      {XK_u, ControlMask | ShiftMask, {EditCommand::Nothing}},
      {XK_a, Mod1Mask, {EditCommand::Nothing}},
      {XK_c, ControlMask | Mod1Mask, {EditCommand::Nothing}},
      {XK_Tab, ControlMask, {EditCommand::Nothing}},
      {XK_Tab, Mod1Mask, {EditCommand::Nothing}},
      {XK_Left, ControlMask, {EditCommand::WordLeft}},
      {XK_KP_Left, ControlMask | ShiftMask, {EditCommand::WordLeft, true}},
      {XK_Right, ControlMask, {EditCommand::WordRight}},
      {XK_Right, ControlMask | ShiftMask, {EditCommand::WordRight, true}},
      {XK_Home, ControlMask, {EditCommand::Home}},
      {XK_End, ControlMask | ShiftMask, {EditCommand::End, true}},
      {XK_Up, ControlMask, {EditCommand::Nothing}},
      {XK_Left, Mod1Mask, {EditCommand::Nothing}},
      {XK_BackSpace, Mod1Mask, {EditCommand::Nothing}},
      {XK_Return, 0, {EditCommand::Nothing}},
      {XK_KP_Enter, 0, {EditCommand::Nothing}},
      {XK_Escape, 0, {EditCommand::Nothing}},
      {XK_Escape, ShiftMask, {EditCommand::Nothing}},
  };
  // Every row is checked even after a failure, so one run lists each mapping that went wrong.
  for (const Case& c : cases) {
    const EditKey got = x11::editKey(c.keysym, c.state);
    // std::hex stays in force for both the keysym and the state, so both print in hex; std::dec
    // switches back before the command, which prints as its underlying integer.
    EXPECT_EQ(got, c.key) << "keysym 0x" << std::hex << c.keysym << " state 0x" << c.state
                          << ": command " << std::dec << static_cast<int>(got.command)
                          << (got.extend ? " extending" : "");
  }
}

}  // namespace
