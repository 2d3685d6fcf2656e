// Opening a late library with dlopen and finding its functions with dlsym on that handle
// only: nothing is looked up in the process at large, so no definition elsewhere can
// stand in for the library, and the program never defines the library's names itself.
#include "platform/x11/late_library.h"

#include <dlfcn.h>

namespace x11 {

bool LateLibrary::open() {
  if (!tried_) {
    tried_ = true;
    // Local, so the library's names resolve nothing else in the process.
    handle_ = dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* error = dlerror();
      why_ = error != nullptr ? error : std::string(soname_) + ": not found";
    }
  }
  return handle_ != nullptr;
}

void* LateLibrary::symbol(const char* name) {
  if (!open()) {
    return nullptr;
  }
  dlerror();
  void* found = dlsym(handle_, name);
  if (found == nullptr) {
    const char* error = dlerror();
    why_ = error != nullptr ? error : std::string(soname_) + ": no " + name;
  }
  return found;
}

}  // namespace x11
