// Text that is sure to be UTF-8. Bytes from another program can be anything: a file name
// from a system that is not UTF-8, a paste or an input method's commit that is broken or
// hostile. Xft stops drawing a line at the first byte it cannot read, and a text field
// whose caret steps by characters must never find half of one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace x11 {

// `text` with every byte that is not part of a valid UTF-8 sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, past U+10FFFF) read as the Latin-1
// character of the same value, which a message's text most often is.
std::string validUtf8(std::string_view text);

// `text` with each ill-formed sequence replaced by U+FFFD, one for each maximal subpart
// (the longest start of a valid sequence there, or else one byte), as the Unicode
// standard recommends; the valid characters around it stay as they were.
std::string wellFormedUtf8(std::string_view text);

// How many bytes at the end of `text` begin a valid sequence that the text stops short
// of finishing (0 to 3): what to hold back when the rest may still come.
std::size_t unfinishedTail(std::string_view text);

}  // namespace x11
