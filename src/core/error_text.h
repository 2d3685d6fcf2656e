#pragma once

#include <string>
#include <string_view>

namespace core {

// The text of the error box for an error that escaped a handler. `lineBreak` is how the
// platform's message box breaks lines.
std::string errorBoxText(std::string_view message, std::string_view lineBreak);

// The executable's file name without directory or extension, from its path.
std::string programName(std::string_view executablePath);

}  // namespace core
