// A shared library the program is not linked against, opened by our own code the first
// time it is needed and called through the addresses it hands back. Only rare work needs
// one (the error box's antialiased text), and linking it would load it, and what it
// brings, into every start of a clock that may never show a message. A library that is
// missing is not fatal: the caller is told, and does the work another way.
#pragma once

#include <string>

namespace x11 {

class LateLibrary {
 public:
  explicit LateLibrary(const char* soname) : soname_(soname) {}
  LateLibrary(const LateLibrary&) = delete;
  LateLibrary& operator=(const LateLibrary&) = delete;

  // Opens the library on the first call; false when it cannot be, with why() saying so.
  // Once open it stays open for the life of the process: libraries such as Xft hook the
  // display's closing, which must find them still mapped.
  bool open();

  // The address of `name`, or null (and why() says so) when the library lacks it.
  template <typename Function>
  Function function(const char* name) {
    return reinterpret_cast<Function>(symbol(name));
  }

  const char* soname() const { return soname_; }
  const std::string& why() const { return why_; }

 private:
  void* symbol(const char* name);

  const char* soname_;
  void* handle_ = nullptr;
  bool tried_ = false;
  std::string why_;
};

}  // namespace x11
