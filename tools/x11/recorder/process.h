#pragma once

#include <sys/types.h>

#include <string>

namespace recorder {

// Starts `argv` in a process group of its own, with `closeFd` closed in it; -1 on failure.
pid_t startInGroup(char** argv, int closeFd);

// Ends the process group: TERM, then KILL if it has not ended within three seconds.
void endGroup(pid_t pid);

// CPU time the process has had and time it has waited for a CPU, in ms, over its threads
// (/proc/PID/task/*/schedstat).
struct CpuUse {
  double running = 0;
  double waiting = 0;
};
CpuUse cpuUse(pid_t pid);

// One figure of /proc/PID/smaps_rollup in kB, as text; "nan" when it cannot be read.
std::string rollup(pid_t pid, const char* key);

// Copies /proc/PID/smaps to `path`.
void copySmaps(pid_t pid, const std::string& path);

}  // namespace recorder
