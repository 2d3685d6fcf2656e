#include "platform/x11/input/edit_keys.h"

#include <X11/keysym.h>

namespace x11 {

namespace {

// The keypad's keys with Num Lock off are the same commands as the main ones.
KeySym mainKey(KeySym keysym) {
  switch (keysym) {
    case XK_KP_Delete:
      return XK_Delete;
    case XK_KP_Left:
      return XK_Left;
    case XK_KP_Right:
      return XK_Right;
    case XK_KP_Home:
      return XK_Home;
    case XK_KP_End:
      return XK_End;
    case XK_KP_Insert:
      return XK_Insert;
    case XK_KP_Tab:
      return XK_Tab;
    default:
      return keysym;
  }
}

EditKey motionOrErase(KeySym keysym, bool shift) {
  switch (keysym) {
    case XK_BackSpace:
      return {EditCommand::EraseBackward};
    case XK_Delete:
      // Shift+Delete is the older cut, as in every CUA field.
      return {shift ? EditCommand::Cut : EditCommand::EraseForward};
    case XK_Left:
      return {EditCommand::Left, shift};
    case XK_Right:
      return {EditCommand::Right, shift};
    case XK_Home:
      return {EditCommand::Home, shift};
    case XK_End:
      return {EditCommand::End, shift};
    case XK_Insert:
      return {shift ? EditCommand::Paste : EditCommand::Nothing};
    case XK_Tab:
      return {shift ? EditCommand::PreviousField : EditCommand::NextField};
    // What most keymaps give Shift+Tab.
    case XK_ISO_Left_Tab:
      return {EditCommand::PreviousField};
    default:
      return {EditCommand::Type};
  }
}

EditKey withControl(KeySym keysym, bool shift) {
  switch (keysym) {
    case XK_a:
    case XK_A:
      return {EditCommand::SelectAll};
    case XK_c:
    case XK_C:
      return {EditCommand::Copy};
    case XK_x:
    case XK_X:
      return {EditCommand::Cut};
    case XK_v:
    case XK_V:
      return {EditCommand::Paste};
    case XK_Insert:
      return {shift ? EditCommand::Nothing : EditCommand::Copy};
    case XK_Left:
      return {EditCommand::WordLeft, shift};
    case XK_Right:
      return {EditCommand::WordRight, shift};
    // One line has no start or end of the text apart from its own.
    case XK_Home:
      return {EditCommand::Home, shift};
    case XK_End:
      return {EditCommand::End, shift};
    default:
      return {EditCommand::Nothing};
  }
}

}  // namespace

EditKey editKey(KeySym pressed, unsigned state) {
  const KeySym keysym = mainKey(pressed);
  const bool shift = (state & ShiftMask) != 0;
  if ((state & Mod1Mask) != 0) {
    return {EditCommand::Nothing};
  }
  if ((state & ControlMask) != 0) {
    return withControl(keysym, shift);
  }
  switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_Escape:
      return {EditCommand::Nothing};
    default:
      break;
  }
  // Function keys, modifiers and the like carry no text of their own, so Type adds
  // nothing for them; the text a key makes is the input method's to say.
  return motionOrErase(keysym, shift);
}

}  // namespace x11
