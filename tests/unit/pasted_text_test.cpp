#include "platform/x11/input/pasted_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/input/line_edit.h"

namespace {

using x11::PastedText;
using Encoding = PastedText::Encoding;

struct Piece {
  Encoding encoding;
  int format;
  std::string bytes;
};

std::string pasted(const std::vector<Piece>& pieces) {
  PastedText text;
  for (const Piece& piece : pieces) {
    text.add(piece.encoding, piece.format, piece.bytes);
  }
  return text.take();
}

TEST(PastedText, MakesWhatAFieldMayHoldOfAnyReply) {
  const std::size_t most = x11::LineEdit::kMostUnits;
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8", {{Encoding::Utf8, 8, "x\u2192y"}}, "x\u2192y"},
      {"Latin-1", {{Encoding::Latin1, 8, "caf\xe9"}}, "caf\u00e9"},
      {"ill-formed UTF-8 around valid text",
       {{Encoding::Utf8, 8, "a\xff\xc3(b\xe2\x82"}},
       "a\uFFFD\uFFFD(b\uFFFD"},
      {"a character split between two chunks",
       {{Encoding::Utf8, 8, "a\xe2\x82"},
        {Encoding::Utf8, 8,
         "\xac"
         "b"}},
       "a\u20acb"},
      {"a split character never finished",
       {{Encoding::Utf8, 8, "a\xf0\x9f"}, {Encoding::Utf8, 8, "b"}},
       "a\uFFFDb"},
      {"16- and 32-bit data hold no text",
       {{Encoding::Utf8, 16, "ab"}, {Encoding::Utf8, 32, "abcd"}, {Encoding::Utf8, 8, "c"}},
       "c"},
      {"the first line only, over chunks",
       {{Encoding::Utf8, 8, "ab"}, {Encoding::Utf8, 8, "c\r\nd"}, {Encoding::Utf8, 8, "e"}},
       "abc"},
      {"control characters dropped",
       {{Encoding::Latin1, 8,
         "a\tb\x7f\x1b"
         "c"}},
       "abc"},
      {"cut at the limit",
       {{Encoding::Utf8, 8, std::string(most + 5, 'z')}},
       std::string(most, 'z')},
      {"cut at the limit over many chunks",
       std::vector<Piece>(40, Piece{Encoding::Utf8, 8, std::string(1000, 'z')}),
       std::string(most, 'z')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pasted(c.pieces), c.text) << c.what;
  }
}

}  // namespace
