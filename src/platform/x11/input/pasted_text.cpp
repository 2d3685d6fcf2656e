#include "platform/x11/input/pasted_text.h"

#include "platform/x11/input/line_edit.h"
#include "platform/x11/latin1.h"
#include "platform/x11/valid_utf8.h"

namespace x11 {

// A slice at a time, so that a piece of megabytes costs no copy of itself and is read
// only as far as the field can take.
void PastedText::add(Encoding encoding, int format, std::string_view bytes) {
  constexpr std::size_t kSlice = 4096;
  if (format != 8) {
    return;
  }
  if (encoding == Encoding::Latin1) {
    finishSequence();
  }
  for (std::size_t at = 0; at < bytes.size() && !full_; at += kSlice) {
    const std::string_view slice = bytes.substr(at, kSlice);
    if (encoding == Encoding::Latin1) {
      keep(utf8FromLatin1(slice));
      continue;
    }
    std::string joined = std::move(unfinished_);
    joined.append(slice);
    const std::size_t held = unfinishedTail(joined);
    unfinished_ = joined.substr(joined.size() - held);
    joined.resize(joined.size() - held);
    keep(wellFormedUtf8(joined));
  }
}

std::string PastedText::take() {
  finishSequence();
  return std::move(text_);
}

void PastedText::finishSequence() {
  if (!unfinished_.empty()) {
    const std::string rest = wellFormedUtf8(unfinished_);
    unfinished_.clear();
    keep(rest);
  }
}

// Only the first line goes into a field, and the characters a field drops go at once.
void PastedText::keep(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size() && !full_;) {
    std::size_t next = at + 1;
    while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) {
      ++next;
    }
    const std::string_view character = utf8.substr(at, next - at);
    const auto first = static_cast<unsigned char>(character[0]);
    if (first == '\r' || first == '\n') {
      full_ = true;
    } else if (first >= 0x20 && first != 0x7F) {
      const std::size_t units = LineEdit::units(character);
      if (units_ + units > LineEdit::kMostUnits) {
        full_ = true;
      } else {
        units_ += units;
        text_.append(character);
      }
    }
    at = next;
  }
}

}  // namespace x11
