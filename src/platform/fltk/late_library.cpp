#include "platform/fltk/late_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fltk {

namespace {

[[noreturn]] void cannotLoad(const char* soname, const char* needFor, const char* why) {
  std::fprintf(stderr, "%s: cannot load %s, which %s: %s\n", program_invocation_short_name, soname,
               needFor, why != nullptr ? why : "not found");
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void* LateLibrary::symbol(const char* name) {
  // A definition the process already has comes first, as it would had the program been
  // linked against the library: the library itself, loaded by another, or a library
  // preloaded to stand in for it.
  if (void* loaded = dlsym(RTLD_NEXT, name)) {
    return loaded;
  }
  if (handle_ == nullptr) {
    handle_ = dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) {
      cannotLoad(soname_, needFor_, dlerror());
    }
  }
  void* found = dlsym(handle_, name);
  if (found == nullptr) {
    cannotLoad(soname_, needFor_, dlerror());
  }
  return found;
}

}  // namespace fltk
