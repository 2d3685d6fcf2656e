// Loaded with LD_PRELOAD into the real program, so that the system refuses it a timer as
// a process out of file descriptors would be refused one: the Linux timer is a timerfd.
#include <sys/timerfd.h>

#include <cerrno>

extern "C" int timerfd_create(int /*clock*/, int /*flags*/) noexcept {
  errno = EMFILE;
  return -1;
}
