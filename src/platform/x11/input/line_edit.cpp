/*
 * Implements LineEdit's edits over a UTF-8 byte string whose caret and anchor are byte offsets.
 * before() and after() step over continuation bytes, so every move lands between characters. Every
 * change to the text goes through replaceSelection(), which leaves the caret just after what went
 * in, with nothing selected. type() drops control bytes and keeps as many whole characters as the
 * UTF-16 limit allows; paste() first cuts its text at the first line break.
 */
#include "platform/x11/input/line_edit.h"

#include <algorithm>
#include <iterator>

namespace x11 {

namespace {

// A byte of the form 10xxxxxx only continues a sequence and never starts a character.
bool isContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool isControl(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

std::size_t LineEdit::units(std::string_view utf8) {
  std::size_t count = 0;
  for (const char byte : utf8) {
    const auto b = static_cast<unsigned char>(byte);
    // Only lead bytes count. A lead of 0xF0 or more starts a four-byte sequence, which is past
    // U+FFFF and so two units: "a€😀" counts 1 + 1 + 2 = 4.
    count += isContinuation(byte) ? 0 : b >= 0xF0 ? 2 : 1;
  }
  return count;
}

void LineEdit::setText(std::string_view utf8) {
  text_.assign(utf8);
  caret_ = anchor_ = text_.size();
}

std::string_view LineEdit::selection() const {
  const std::size_t start = std::min(caret_, anchor_);
  return std::string_view(text_).substr(start, std::max(caret_, anchor_) - start);
}

void LineEdit::replaceSelection(std::string_view with) {
  const std::size_t start = std::min(caret_, anchor_);
  // For example, "hello" with [1,4) selected and "X" typed becomes "hXo" with the caret at 2.
  text_.replace(start, std::max(caret_, anchor_) - start, with);
  caret_ = anchor_ = start + with.size();
}

void LineEdit::type(std::string_view utf8) {
  std::string kept;
  kept.reserve(utf8.size());
  std::copy_if(utf8.begin(), utf8.end(), std::back_inserter(kept),
               [](char byte) { return !isControl(byte); });
  // The selection is about to be replaced, so only the text outside it counts. Text set over the
  // limit by setText() leaves a room of zero.
  const std::size_t held = units(text_) - units(selection());
  std::size_t room = held < kMostUnits ? kMostUnits - held : 0;
  std::size_t fits = 0;
  while (fits < kept.size()) {
    std::size_t next = fits + 1;
    while (next < kept.size() && isContinuation(kept[next])) {
      ++next;
    }
    const std::size_t need = units(std::string_view(kept).substr(fits, next - fits));
    if (need > room) {
      break;
    }
    room -= need;
    fits = next;
  }
  // When nothing fits, the selection stays as it was rather than being erased.
  if (fits == 0) {
    return;
  }
  kept.resize(fits);
  replaceSelection(kept);
}

void LineEdit::paste(std::string_view utf8) {
  // With no line break, find_first_of gives npos, and the whole text is typed.
  type(utf8.substr(0, utf8.find_first_of("\r\n")));
}

std::size_t LineEdit::before(std::size_t at) const {
  if (at == 0) {
    return 0;
  }
  --at;
  while (at > 0 && isContinuation(text_[at])) {
    --at;
  }
  return at;
}

std::size_t LineEdit::after(std::size_t at) const {
  if (at >= text_.size()) {
    return text_.size();
  }
  ++at;
  while (at < text_.size() && isContinuation(text_[at])) {
    ++at;
  }
  return at;
}

// Words are what lies between spaces, as in a Windows field: Ctrl+Left goes to the start
// of this word or the one before, Ctrl+Right to the start of the next one.
std::size_t LineEdit::wordBefore(std::size_t at) const {
  // Spaces are skipped first, then the word before them. In "ab cd", 5 goes to 3, and 3 goes to 0.
  while (at > 0 && text_[at - 1] == ' ') {
    --at;
  }
  while (at > 0 && text_[at - 1] != ' ') {
    at = before(at);
  }
  return at;
}

std::size_t LineEdit::wordAfter(std::size_t at) const {
  while (at < text_.size() && text_[at] != ' ') {
    at = after(at);
  }
  while (at < text_.size() && text_[at] == ' ') {
    ++at;
  }
  return at;
}

void LineEdit::eraseBackward() {
  if (!hasSelection()) {
    // The anchor is set one character off, so replaceSelection() erases that character. At the
    // start, before() returns the caret itself, and nothing is erased.
    anchor_ = before(caret_);
  }
  replaceSelection({});
}

void LineEdit::eraseForward() {
  if (!hasSelection()) {
    anchor_ = after(caret_);
  }
  replaceSelection({});
}

void LineEdit::move(Motion motion, bool extend) {
  const std::size_t start = std::min(caret_, anchor_);
  const std::size_t end = std::max(caret_, anchor_);
  switch (motion) {
    case Motion::Left:
      // Without Shift, Left from a selection collapses to its start instead of moving the caret.
      caret_ = extend || !hasSelection() ? before(caret_) : start;
      break;
    case Motion::Right:
      caret_ = extend || !hasSelection() ? after(caret_) : end;
      break;
    case Motion::WordLeft:
      caret_ = wordBefore(caret_);
      break;
    case Motion::WordRight:
      caret_ = wordAfter(caret_);
      break;
    case Motion::Home:
      caret_ = 0;
      break;
    case Motion::End:
      caret_ = text_.size();
      break;
  }
  if (!extend) {
    anchor_ = caret_;
  }
}

void LineEdit::selectAll() {
  anchor_ = 0;
  caret_ = text_.size();
}

std::string LineEdit::cut() {
  std::string taken(selection());
  replaceSelection({});
  return taken;
}

}  // namespace x11
