#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The program works in UTF-8; Win32 wants UTF-16. These convert at the boundary. Invalid
// sequences become U+FFFD rather than failing, so a stray byte never loses a message.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The system's description of a Win32 error code, after `what`: "CreateWindowExW
// failed: Invalid window handle. (1400)".
std::string errorText(std::string_view what, unsigned long code);
// The same for GetLastError().
std::string lastErrorText(std::string_view what);

}  // namespace win32
