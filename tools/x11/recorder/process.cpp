#include "process.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace recorder {

pid_t startInGroup(char** argv, int closeFd) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(closeFd);
    execvp(argv[0], argv);
    std::fprintf(stderr, "xrecorder: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  if (pid > 0) {
    // Both sides set the group, so it exists whichever runs first.
    setpgid(pid, pid);
  }
  return pid;
}

void endGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int k = 0; k < 300; ++k) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      kill(-pid, SIGKILL);
      return;
    }
    usleep(10000);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

CpuUse cpuUse(pid_t pid) {
  CpuUse use;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) {
    return use;
  }
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    double run = 0;
    double wait = 0;
    if (in >> run >> wait) {
      use.running += run / 1e6;
      use.waiting += wait / 1e6;
    }
  }
  closedir(dir);
  return use;
}

std::string rollup(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') {
      return std::to_string(std::strtol(line.c_str() + n + 1, nullptr, 10));
    }
  }
  return "nan";
}

void copySmaps(pid_t pid, const std::string& path) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::ofstream out(path);
  out << in.rdbuf();
}

}  // namespace recorder
