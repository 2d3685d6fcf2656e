#pragma once

namespace fltk {

// A shared library the program is not linked against, opened on first use: FLTK calls
// into it only for things this program does late or never, and loading it with the
// program would cost every start. `needFor` says what it is needed for, as in "cannot
// load libXft.so.2, which draws the text of the program's messages". A library that
// cannot be opened, or lacks the function, is said on standard error, and the program
// ends with exit code 1: it is a dependency of the package, so that means a broken
// installation, and carrying on without it would crash or draw nothing.
class LateLibrary {
 public:
  constexpr LateLibrary(const char* soname, const char* needFor)
      : soname_(soname), needFor_(needFor) {}

  // The address of `name` in the library, opening it on the first call.
  template <typename Function>
  Function function(const char* name) {
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  void* symbol(const char* name);

  const char* soname_;
  const char* needFor_;
  void* handle_ = nullptr;
};

}  // namespace fltk
