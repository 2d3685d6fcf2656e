// Starts a program and times, from outside, how long it takes to put its first window on
// the screen and to finish painting it.
//
//   mapwait [-settle MS] [-timeout MS] [-hold MS] [-smaps FILE] -- PROGRAM [ARGS...]
//
// The clock starts just before the fork. "Mapped" is the moment the X server reports the
// first top-level window (a child of the root that is not override-redirect, and larger
// than one pixel) as mapped.
// "Painted" is not in the protocol: a client may draw in one request or in fifty, into a
// back buffer or straight onto the window, and the server paints the background itself
// at the map. So the window is watched with the DAMAGE extension from its creation, and
// its pixels are read back after each reported change; once the window has had no change
// for SETTLE ms, the paint was done at the change that first gave it that final picture.
// A program counts as painted only when all of its own drawing is on the screen.
//
// Also written: the CPU time the program used for all that and the time it waited for a
// CPU (/proc/PID/task/*/schedstat), which say how much of the start-up is its own work
// and how much the load of the machine.
//
// With -hold, the program keeps running until HOLD ms after the start; then its RSS and
// PSS are read from /proc/PID/smaps_rollup (and /proc/PID/smaps copied to FILE). Then the
// program's process group is ended. One line of key=value pairs goes to stdout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool xError = false;

// A window can go away or change while we read it; a failed read is retried, not fatal.
int onXError(Display*, XErrorEvent*) {
  xError = true;
  return 0;
}

std::uint64_t hashImage(const XImage& image) {
  std::uint64_t h = 1469598103934665603ULL;
  const int rowBytes = image.width * image.bits_per_pixel / 8;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.data) +
                      static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    for (int x = 0; x < rowBytes; ++x) {
      h = (h ^ row[x]) * 1099511628211ULL;
    }
  }
  return h;
}

// Reads the window's pixels; false when it cannot be read right now.
bool snapshot(Display* display, Window window, std::uint64_t& hash) {
  XWindowAttributes attributes{};
  xError = false;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || xError ||
      attributes.map_state != IsViewable) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr || xError) {
    if (image != nullptr) {
      XDestroyImage(image);
    }
    return false;
  }
  hash = hashImage(*image) ^ (static_cast<std::uint64_t>(attributes.width) << 48) ^
         (static_cast<std::uint64_t>(attributes.height) << 32);
  XDestroyImage(image);
  return true;
}

// Waits for the next event, at most until `deadline`; false on time-out.
bool nextEvent(Display* display, XEvent& event, double deadline) {
  while (XPending(display) == 0) {
    const double left = deadline - now();
    if (left <= 0) {
      return false;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval tv{static_cast<time_t>(left / 1e3),
               static_cast<suseconds_t>(std::fmod(left, 1e3) * 1e3)};
    select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tv);
  }
  XNextEvent(display, &event);
  return true;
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

// CPU time the process has had and time it has waited for a CPU, in ms, over its threads.
void schedstat(pid_t pid, double& running, double& waiting) {
  running = 0;
  waiting = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    double run = 0;
    double wait = 0;
    if (in >> run >> wait) {
      running += run / 1e6;
      waiting += wait / 1e6;
    }
  }
  closedir(dir);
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

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: mapwait [-settle MS] [-timeout MS] [-hold MS] [-smaps FILE] "
               "-- PROGRAM [ARGS...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  double settle = 300;
  double timeout = 20000;
  double hold = 0;
  const char* smapsCopy = nullptr;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
    if (at + 1 >= argc) {
      usage();
    }
    const std::string option = argv[at];
    const char* value = argv[at + 1];
    if (option == "-settle") {
      settle = std::atof(value);
    } else if (option == "-timeout") {
      timeout = std::atof(value);
    } else if (option == "-hold") {
      hold = std::atof(value);
    } else if (option == "-smaps") {
      smapsCopy = value;
    } else {
      usage();
    }
  }
  if (at + 1 >= argc) {
    usage();
  }
  char** program = argv + at + 1;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "mapwait: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(onXError);
  int damageEvent = 0;
  int damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "mapwait: the X server has no DAMAGE extension\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("mapwait: fork");
    return 1;
  }
  if (pid == 0) {
    setpgid(0, 0);
    close(ConnectionNumber(display));
    execvp(program[0], program);
    std::fprintf(stderr, "mapwait: cannot run %s: %s\n", program[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);

  const double deadline = start + timeout;
  Window window = 0;
  double mapped = 0;
  XEvent event;
  while (window == 0) {
    if (!nextEvent(display, event, deadline)) {
      std::fprintf(stderr, "mapwait: no window mapped within %.0f ms\n", timeout);
      endGroup(pid);
      return 1;
    }
    // Watch each new top-level window from its creation, so no drawing goes unseen.
    if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
        !event.xcreatewindow.override_redirect) {
      XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
    } else if (event.type == MapNotify && event.xmap.event == root &&
               !event.xmap.override_redirect) {
      const double seenAt = now();
      // A 1x1 window is a stand-in, not a window to paint: Wine maps one for a program's
      // hidden owner window, which exists only to give the program its taskbar button.
      XWindowAttributes attributes{};
      xError = false;
      if (XGetWindowAttributes(display, event.xmap.window, &attributes) != 0 && !xError &&
          attributes.width * attributes.height > 1) {
        mapped = seenAt;
        window = event.xmap.window;
      }
    }
  }

  // Each picture the window showed, with the moment its drawing was done: the last
  // change the server reported before the picture was read, or, when more changes came
  // in while it was being read, the end of the read.
  struct Picture {
    double at;
    std::uint64_t hash;
  };
  std::vector<Picture> pictures;
  double lastDamage = mapped;
  double lastActivity = mapped;
  int damages = 0;
  bool unread = true;
  for (;;) {
    if (unread) {
      unread = false;
      std::uint64_t hash = 0;
      const int before = damages;
      if (snapshot(display, window, hash)) {
        const double read = now();
        while (XPending(display) > 0) {
          XNextEvent(display, &event);
          if (event.type == damageEvent + XDamageNotify &&
              reinterpret_cast<XDamageNotifyEvent&>(event).drawable == window) {
            ++damages;
          }
        }
        const bool changedDuringRead = damages != before;
        if (pictures.empty() || pictures.back().hash != hash) {
          pictures.push_back({changedDuringRead ? read : lastDamage, hash});
        }
        if (changedDuringRead) {
          lastDamage = read;
          unread = true;
        }
        lastActivity = now();
      }
    }
    if (!nextEvent(display, event, std::min(deadline, lastActivity + settle))) {
      if (!pictures.empty() && now() - lastActivity >= settle) {
        break;
      }
      if (now() >= deadline) {
        std::fprintf(stderr, "mapwait: the window did not settle within %.0f ms\n", timeout);
        endGroup(pid);
        return 1;
      }
      unread = pictures.empty();
      continue;
    }
    if (event.type == damageEvent + XDamageNotify &&
        reinterpret_cast<XDamageNotifyEvent&>(event).drawable == window) {
      ++damages;
      lastDamage = now();
      lastActivity = lastDamage;
      unread = true;
    }
  }
  // The program is idle again once its window has settled, so what it has used by now is
  // what its start-up took.
  double cpu = 0;
  double runqueue = 0;
  schedstat(pid, cpu, runqueue);
  int width = 0;
  int height = 0;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    width = attributes.width;
    height = attributes.height;
  }
  double painted = pictures.back().at;
  for (const Picture& p : pictures) {
    if (p.hash == pictures.back().hash) {
      painted = p.at;
      break;
    }
  }

  std::string rss = "nan";
  std::string pss = "nan";
  std::string dirty = "nan";
  if (hold > 0) {
    const double wait = start + hold - now();
    if (wait > 0) {
      usleep(static_cast<useconds_t>(wait * 1e3));
    }
    rss = rollup(pid, "Rss");
    pss = rollup(pid, "Pss");
    dirty = rollup(pid, "Private_Dirty");
    if (smapsCopy != nullptr) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
      std::ofstream out(smapsCopy);
      out << in.rdbuf();
    }
  }
  std::printf(
      "pid=%d map_ms=%.3f paint_ms=%.3f cpu_ms=%.3f runqueue_ms=%.3f pictures=%zu damage_events=%d "
      "size=%dx%d rss_kb=%s "
      "pss_kb=%s private_dirty_kb=%s\n",
      static_cast<int>(pid), mapped - start, painted - start, cpu, runqueue, pictures.size(),
      damages, width, height, rss.c_str(), pss.c_str(), dirty.c_str());
  std::fflush(stdout);
  endGroup(pid);
  XCloseDisplay(display);
  return 0;
}
