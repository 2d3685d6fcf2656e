#include "core/error_text.h"

namespace core {

std::string errorBoxText(std::string_view message, std::string_view lineBreak) {
  std::string text(message);
  if (text.empty() || text.back() != '.') {
    text += '.';
  }
  text.append(lineBreak).append(lineBreak);
  text += "Press OK to ignore and risk data corruption.";
  text.append(lineBreak);
  text += "Press Cancel to kill the program.";
  return text;
}

std::string programName(std::string_view executablePath) {
  const std::size_t slash = executablePath.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    name = name.substr(0, dot);
  }
  return std::string(name);
}

}  // namespace core
