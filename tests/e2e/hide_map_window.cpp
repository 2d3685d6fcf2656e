// Loaded with LD_PRELOAD, alone, into the real program: dlsym then finds no XMapWindow,
// so the program's own XMapWindow has no Xlib function to pass a map on to. Every other
// name is looked up as usual (a lookup with RTLD_NEXT starts after this library, which
// is why nothing else may be preloaded with it).
#include <dlfcn.h>

#include <cstring>

extern "C" void* dlsym(void* __restrict handle, const char* __restrict name) noexcept {
  using Lookup = void* (*)(void*, const char*);
  static const auto lookup = reinterpret_cast<Lookup>(dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
  if (std::strcmp(name, "XMapWindow") == 0 || lookup == nullptr) {
    return nullptr;
  }
  return lookup(handle, name);
}
