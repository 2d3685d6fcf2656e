// Text for the screen that is sure to be UTF-8. A message can carry bytes from anywhere,
// a file name from a system that is not UTF-8 for one, and Xft stops drawing a line at
// the first byte it cannot read; the user would lose the rest of it.
#pragma once

#include <string>
#include <string_view>

namespace x11 {

// `text` with every byte that is not part of a valid UTF-8 sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, past U+10FFFF) read as the Latin-1
// character of the same value, which such text most often is.
std::string validUtf8(std::string_view text);

}  // namespace x11
