// Which editing command a key press stands for in a text field, from its keysym and the
// modifiers held. Kept apart from the X events and the fields themselves so that the
// whole keyboard map is one table a unit test goes through: which keys edit, which move
// the focus, and that a key with Ctrl or Alt types nothing.
#pragma once

#include <X11/X.h>

namespace x11 {

enum class EditCommand {
  // Not for the fields: no text, no edit (Enter, Esc, function keys, Ctrl or Alt with a
  // key that has no command).
  Nothing,
  // The key's text, if it has any, goes in.
  Type,
  EraseBackward,
  EraseForward,
  Left,
  Right,
  WordLeft,
  WordRight,
  Home,
  End,
  SelectAll,
  Copy,
  Cut,
  Paste,
  NextField,
  PreviousField,
};

struct EditKey {
  EditCommand command;
  // Shift was held: a caret motion grows the selection.
  bool extend = false;

  bool operator==(const EditKey&) const = default;
};

// `state` is the key event's modifier state. Caps Lock, Num Lock and AltGr (Mod5) change
// no command; Control and Alt (Mod1) do.
EditKey editKey(KeySym keysym, unsigned state);

}  // namespace x11
