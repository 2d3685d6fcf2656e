// What a single-line text field holds and how its keys change it: the text, the caret and
// the selection, as plain data with no X in it, so that every editing rule is checked
// by unit tests rather than only through a window. The text is valid UTF-8: the
// program's own is, and what other programs send is made so where it comes in (a paste
// through PastedText, a commit through wellFormedUtf8()). The caret and the selection's
// anchor are byte offsets into it that always lie between characters, so no edit can
// split one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace x11 {

class LineEdit {
 public:
  // The most a user can type or paste into a field, in UTF-16 code units as a Windows
  // single-line EDIT counts them by default, so that both programs take the same text.
  // What goes past it is cut off at a character's end.
  static constexpr std::size_t kMostUnits = 32767;

  // By character, by word (Ctrl+Left and Ctrl+Right), or to either end.
  enum class Motion { Left, Right, WordLeft, WordRight, Home, End };

  // The length of `utf8` as the limit counts it: a character past U+FFFF is two units.
  static std::size_t units(std::string_view utf8);

  LineEdit() = default;
  explicit LineEdit(std::string_view utf8) { setText(utf8); }

  // Replaces the whole text, as the program's own updates do; the caret goes to the end,
  // with nothing selected. Like a Windows EDIT's SetWindowText, this is not held to the
  // limit: the limit is on what the user brings.
  void setText(std::string_view utf8);

  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  std::string_view selection() const;

  // Typed text, which replaces the selection, as much of it as the limit leaves room
  // for. Control characters (a C0 code or DEL) have no place in one line and are
  // dropped.
  void type(std::string_view utf8);
  // Pasted text: only its first line, typed.
  void paste(std::string_view utf8);

  // Backspace and Delete: the selection, else the character before or after the caret.
  void eraseBackward();
  void eraseForward();

  // Moves the caret; with `extend` (Shift held) the selection grows or shrinks from its
  // anchor, without it the selection goes, and Left or Right from a selection stop at
  // its start or end.
  void move(Motion motion, bool extend);

  void selectAll();
  // Takes the selection out of the text and returns it (Ctrl+X).
  std::string cut();

 private:
  void replaceSelection(std::string_view with);
  std::size_t before(std::size_t at) const;
  std::size_t after(std::size_t at) const;
  std::size_t wordBefore(std::size_t at) const;
  std::size_t wordAfter(std::size_t at) const;

  std::string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
};

}  // namespace x11
