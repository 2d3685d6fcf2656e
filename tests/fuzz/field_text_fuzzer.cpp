// What other programs can put into a text field: selection data of any type, format and
// length, in any pieces, and input-method commits of any bytes, mixed with the editing
// keys. After each step the field holds valid UTF-8 within its limit, and what it copies
// out is what it holds: pasted back, it comes back whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "platform/x11/input/line_edit.h"
#include "platform/x11/input/pasted_text.h"
#include "platform/x11/latin1.h"
#include "platform/x11/valid_utf8.h"

namespace {

using x11::LineEdit;
using x11::PastedText;

// The valid characters of `bytes`, found by the fuzzers' own table, with U+FFFD left out:
// what a mending may keep besides its replacement characters.
std::string validCharactersBut(std::string_view bytes, std::string_view leftOut) {
  std::string kept;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = fuzz::wellFormedLength(bytes, i);
    if (n == 0) {
      ++i;
      continue;
    }
    if (bytes.substr(i, n) != leftOut) {
      kept.append(bytes.substr(i, n));
    }
    i += n;
  }
  return kept;
}

void checkField(const LineEdit& edit, const std::string& story) {
  const std::string& text = edit.text();
  FUZZ_CHECK(fuzz::isUtf8(text), fuzz::quoted(text) + " after " + story);
  FUZZ_CHECK(LineEdit::units(text) <= LineEdit::kMostUnits, story);
  for (const std::size_t at : {edit.caret(), edit.anchor()}) {
    FUZZ_CHECK(at <= text.size() && (at == text.size() || (text[at] & 0xC0) != 0x80),
               "an offset inside a character after " + story);
  }
}

std::string pasteOf(FuzzedDataProvider& data, std::string& story) {
  PastedText pasted;
  PastedText whole;
  std::string joined;
  const bool latin1 = data.ConsumeBool();
  const auto encoding = latin1 ? PastedText::Encoding::Latin1 : PastedText::Encoding::Utf8;
  const int format = data.PickValueInArray({8, 8, 8, 16, 32, data.ConsumeIntegral<int>()});
  const int pieces = data.ConsumeIntegralInRange(1, 8);
  for (int k = 0; k < pieces; ++k) {
    // Now and then a piece far longer than a field, as a paste of megabytes brings.
    const std::string bytes = data.ConsumeBool()
                                  ? data.ConsumeRandomLengthString(64)
                                  : std::string(data.ConsumeIntegralInRange<std::size_t>(0, 70000),
                                                static_cast<char>(data.ConsumeIntegral<char>()));
    pasted.add(encoding, format, bytes);
    joined += bytes;
  }
  whole.add(encoding, format, joined);
  std::string text = pasted.take();
  story += " paste " + std::to_string(joined.size()) + " bytes of format " +
           std::to_string(format) + (latin1 ? " Latin-1" : " UTF-8");
  FUZZ_CHECK(text == whole.take(), "the pieces changed the text in" + story);
  FUZZ_CHECK(fuzz::isUtf8(text), story);
  FUZZ_CHECK(LineEdit::units(text) <= LineEdit::kMostUnits, story);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The program's own text to start with, which is one line of UTF-8.
  PastedText own;
  own.add(PastedText::Encoding::Utf8, 8, data.ConsumeRandomLengthString(16));
  LineEdit edit(own.take());
  std::string story;
  while (data.remaining_bytes() > 0) {
    switch (data.ConsumeIntegralInRange(0, 5)) {
      case 0:
        edit.paste(pasteOf(data, story));
        break;
      case 1: {
        const std::string commit = data.ConsumeRandomLengthString(64);
        const std::string mended = x11::wellFormedUtf8(commit);
        story += " commit " + fuzz::quoted(commit);
        FUZZ_CHECK(fuzz::isUtf8(mended), story);
        FUZZ_CHECK(validCharactersBut(mended, "\uFFFD") == validCharactersBut(commit, "\uFFFD"),
                   "valid characters lost or made in" + story);
        edit.type(mended);
        break;
      }
      case 2:
        edit.move(static_cast<LineEdit::Motion>(data.ConsumeIntegralInRange(0, 5)),
                  data.ConsumeBool());
        story += " move";
        break;
      case 3:
        data.ConsumeBool() ? edit.eraseBackward() : edit.eraseForward();
        story += " erase";
        break;
      case 4:
        edit.selectAll();
        story += " select all";
        break;
      default:
        edit.type(std::string(data.ConsumeIntegralInRange<std::size_t>(0, 40000), 'w'));
        story += " type";
        break;
    }
    checkField(edit, story);
  }
  // Ctrl+A, Ctrl+C: what is served is what the field holds, and another field that
  // pastes it, in chunks as a long text comes, holds the same.
  edit.selectAll();
  const std::string copied(edit.selection());
  FUZZ_CHECK(copied == edit.text(), story);
  PastedText back;
  for (std::size_t at = 0; at < copied.size(); at += 4093) {
    back.add(PastedText::Encoding::Utf8, 8, std::string_view(copied).substr(at, 4093));
  }
  LineEdit other;
  other.paste(back.take());
  FUZZ_CHECK(other.text() == copied, "pasted back differently after" + story);
  if (x11::withinLatin1(copied)) {
    FUZZ_CHECK(x11::utf8FromLatin1(x11::latin1FromUtf8(copied)) == copied, story);
  }
  return 0;
}
