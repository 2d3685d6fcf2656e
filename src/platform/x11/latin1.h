// Between UTF-8, the program's own text, and ISO 8859-1, which X calls STRING: what a
// clipboard reader that asks for STRING gets, what a clipboard owner that offers only
// STRING gives, and what a key's text is where there is no input method to give UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace x11 {

// Every character that Latin-1 has, as its one byte; any other character as "?", so a
// reader still sees where one was. Bytes that are not UTF-8 also become "?".
std::string latin1FromUtf8(std::string_view utf8);

std::string utf8FromLatin1(std::string_view latin1);

// Whether `utf8` holds only characters Latin-1 has: they survive the way there and back.
bool withinLatin1(std::string_view utf8);

}  // namespace x11
