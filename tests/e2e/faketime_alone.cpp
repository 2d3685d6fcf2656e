// Preloaded in front of libfaketime wherever the tests fake the program's clock. It
// refuses libfaketime the named semaphore through which it would share its clock with the
// processes a program starts; libfaketime then keeps its clock to itself, as on a system
// without named semaphores. Nothing here needs the sharing: each program runs alone.
//
// Why: libfaketime 0.9.10 closes that semaphore in its destructor but keeps using it. A
// clock or stat call later in the exit (another library's destructor, LeakSanitizer's
// leak report) then posts to a page that may hold something else by then, and glibc
// aborts the program with "The futex facility returned an unexpected error code": a
// program that ended well seen as one killed by SIGABRT. Without the semaphore it also
// leaves nothing behind in /dev/shm.
#include <dlfcn.h>
#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

extern "C" sem_t* sem_open(const char* name, int flags, ...) {
  if (std::strncmp(name, "/faketime_", std::strlen("/faketime_")) == 0) {
    errno = ENOSYS;
    return SEM_FAILED;
  }
  using Open = sem_t* (*)(const char*, int, ...);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "sem_open"));
  if (real == nullptr) {
    errno = ENOSYS;
    return SEM_FAILED;
  }
  if ((flags & O_CREAT) == 0) {
    return real(name, flags);
  }
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, unsigned));
  const unsigned value = va_arg(rest, unsigned);
  va_end(rest);
  return real(name, flags, mode, value);
}
