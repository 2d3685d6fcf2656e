/*
 * Converts text between the program's UTF-8 and Win32's UTF-16, and turns Win32 error codes into
 * messages. Each conversion calls Windows twice: first with no buffer to learn the result's
 * length, then to fill a string of exactly that length. Empty input returns empty without calling
 * Windows.
 */
#include "platform/win32/text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace win32 {

namespace {

// Win32 takes lengths as int, so a longer text throws rather than wraps.
int checkedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("text too long for Win32");
  }
  return static_cast<int>(size);
}

}  // namespace

std::wstring toWide(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int length = checkedLength(utf8.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (wide <= 0) {
    throw std::runtime_error(lastErrorText("MultiByteToWideChar failed"));
  }
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), wide);
  return out;
}

std::string toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  const int length = checkedLength(utf16.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    throw std::runtime_error(lastErrorText("WideCharToMultiByte failed"));
  }
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string errorText(std::string_view what, unsigned long code) {
  std::string text(what);
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length > 0 && message != nullptr) {
    std::wstring_view view(message, length);
    // Trailing CR, LF and spaces are dropped, so the code follows on the same line.
    while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' ')) {
      view.remove_suffix(1);
    }
    // A conversion failure here must not hide the error being reported.
    try {
      text += ": " + toUtf8(view);
    } catch (const std::exception&) {
    }
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER has Windows allocate the message, which LocalFree releases.
  if (message != nullptr) {
    LocalFree(message);
  }
  // Added even without a description, so the text always ends with the code.
  text += " (" + std::to_string(code) + ")";
  return text;
}

std::string lastErrorText(std::string_view what) {
  return errorText(what, GetLastError());
}

}  // namespace win32
