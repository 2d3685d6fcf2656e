#include "platform/x11/input/pasted_text.h"

#include "platform/x11/input/line_edit.h"
#include "platform/x11/latin1.h"
#include "platform/x11/valid_utf8.h"

namespace x11 {

void PastedText::add(Encoding encoding, int format, std::string_view bytes) {
  if (format != 8 || full_) {
    return;
  }
  if (encoding == Encoding::Latin1) {
    finishSequence();
    keep(utf8FromLatin1(bytes));
    return;
  }
  std::string joined = std::move(unfinished_) + std::string(bytes);
  const std::size_t held = unfinishedTail(joined);
  unfinished_ = joined.substr(joined.size() - held);
  joined.resize(joined.size() - held);
  keep(wellFormedUtf8(joined));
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
