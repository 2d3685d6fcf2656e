#include "start_up.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "events.h"
#include "picture.h"
#include "process.h"
#include "window_watch.h"

// "Mapped" is the moment the server reports the first top-level window (not
// override-redirect, larger than one pixel) as mapped. "Painted" is not in the protocol:
// a client may draw in one request or in fifty, into a back buffer or straight onto the
// window, and the server paints the background itself at the map. So every drawing on
// the screen is reported on its own (raw damage rectangles), and the window is read back
// after each that touches it; once
// it has had no change for the settling time, the paint was done at the change that first
// gave it that final picture. The server is never held for a read: that would hold the
// program being timed.
namespace recorder {

namespace {

struct Seen {
  double at;
  std::uint64_t hash;
};

bool touches(const XRectangle& drawn, const XRectangle& window) {
  return drawn.x < window.x + window.width && window.x < drawn.x + drawn.width &&
         drawn.y < window.y + window.height && window.y < drawn.y + drawn.height;
}

[[noreturn]] void giveUp(pid_t pid, const std::string& why) {
  endGroup(pid);
  throw std::runtime_error(why);
}

// Waits for the program's first real window; returns where it is on the root, with the
// moment it was mapped.
Happening firstWindow(Display* display, WindowWatch& watch, pid_t pid, double deadline,
                      double& mappedAt) {
  XEvent event;
  for (;;) {
    if (nextEvent(display, event, deadline) != Wait::Event) {
      giveUp(pid, "no window mapped in time");
    }
    const double at = nowMs();
    const Happening seen = watch.handle(event);
    // A 1x1 window is a stand-in, not a window to paint: Wine maps one for a program's
    // hidden owner window, which exists only to give the program its taskbar button.
    if (seen.kind == Happening::Kind::Mapped && !seen.overrideRedirect &&
        seen.area.width * seen.area.height > 1) {
      mappedAt = at;
      return seen;
    }
  }
}

}  // namespace

int timeStartUp(Display* display, char** argv, const StartUpOptions& options) {
  WindowWatch watch(display, XDamageReportRawRectangles);
  // Room for the clocks and small programs timed here, made before the program starts:
  // fresh memory's first touch is a page fault, which should not fall into the reads. A
  // larger window grows it.
  prepareReads(display, 512, 512);
  const double start = nowMs();
  const pid_t pid = startInGroup(argv, ConnectionNumber(display));
  if (pid < 0) {
    throw std::runtime_error("cannot fork");
  }
  const double deadline = start + options.timeoutMs;
  double mapped = 0;
  const Happening first = firstWindow(display, watch, pid, deadline, mapped);
  const Window window = first.window;
  auto drawnOn = [&](const Happening& seen) {
    return seen.kind == Happening::Kind::Damaged && touches(seen.area, first.area);
  };

  // Each picture the window showed, with the moment its drawing was done: the last
  // change the server reported before the picture was read, or, when changes made before
  // the picture came in while it was being read, the end of the read.
  std::vector<Seen> pictures;
  Glance last;
  double lastDamage = mapped;
  double lastActivity = mapped;
  int damages = 0;
  bool unread = true;
  XEvent event;
  // Handles the next `count` queued events; true when any of them drew on the window.
  auto takeQueued = [&](int count) {
    bool drawn = false;
    for (; count > 0; --count) {
      XNextEvent(display, &event);
      if (drawnOn(watch.handle(event))) {
        ++damages;
        drawn = true;
      }
    }
    return drawn;
  };
  for (;;) {
    if (unread) {
      unread = false;
      // What the server has sent already was drawn before this read, and is timed now.
      if (takeQueued(XEventsQueued(display, QueuedAfterReading))) {
        lastDamage = nowMs();
      }
      if (const auto glance = glanceAt(display, window)) {
        const double read = nowMs();
        // The server sends events and replies in the order it makes them, so the events
        // Xlib queued while it waited for the reply came from drawing done before the
        // picture was taken, and those still to be read from drawing done after.
        const bool drawnBefore = takeQueued(XEventsQueued(display, QueuedAlready));
        bool drawnAfter = false;
        while (const int pending = XPending(display)) {
          drawnAfter = takeQueued(pending) || drawnAfter;
        }
        if (pictures.empty() || pictures.back().hash != glance->hash) {
          pictures.push_back({drawnBefore ? read : lastDamage, glance->hash});
        }
        if (drawnBefore || drawnAfter) {
          lastDamage = read;
        }
        // Drawing after the picture may have changed the window: read it again.
        unread = drawnAfter;
        last = *glance;
        lastActivity = nowMs();
      }
      // A drawing that came in after the picture may have finished the window, and the
      // program may draw nothing more: read again now, not after the settling time.
      if (unread) {
        if (nowMs() >= deadline) {
          giveUp(pid, "the window did not settle in time");
        }
        continue;
      }
    }
    if (nextEvent(display, event, std::min(deadline, lastActivity + options.settleMs)) !=
        Wait::Event) {
      if (!pictures.empty() && nowMs() - lastActivity >= options.settleMs) {
        break;
      }
      if (nowMs() >= deadline) {
        giveUp(pid, "the window did not settle in time");
      }
      unread = pictures.empty();
      continue;
    }
    if (drawnOn(watch.handle(event))) {
      ++damages;
      lastDamage = nowMs();
      lastActivity = lastDamage;
      unread = true;
    }
  }
  // The program is idle again once its window has settled, so what it has used by now is
  // what its start-up took.
  const CpuUse cpu = cpuUse(pid);
  const double painted = std::find_if(pictures.begin(), pictures.end(), [&](const Seen& p) {
                           return p.hash == pictures.back().hash;
                         })->at;
  // The last drawing on the window before it held still: later than the paint when the
  // program draws the finished picture again, which the paint alone would not show.
  const double settledAt = std::max(lastDamage, painted);
  // The window has settled, so this is the picture it kept.
  Picture settled;
  if (!options.picture.empty() && !readPicture(display, window, settled)) {
    giveUp(pid, "the window could not be read once it had settled");
  }

  std::string rss = "nan";
  std::string pss = "nan";
  std::string dirty = "nan";
  if (options.holdMs > 0) {
    const double wait = start + options.holdMs - nowMs();
    if (wait > 0) {
      usleep(static_cast<useconds_t>(wait * 1e3));
    }
    rss = rollup(pid, "Rss");
    pss = rollup(pid, "Pss");
    dirty = rollup(pid, "Private_Dirty");
    if (!options.smapsCopy.empty()) {
      copySmaps(pid, options.smapsCopy);
    }
  }
  std::printf(
      "pid=%d map_ms=%.3f paint_ms=%.3f settled_ms=%.3f cpu_ms=%.3f runqueue_ms=%.3f "
      "pictures=%zu damage_events=%d size=%dx%d rss_kb=%s pss_kb=%s private_dirty_kb=%s\n",
      static_cast<int>(pid), mapped - start, painted - start, settledAt - start, cpu.running,
      cpu.waiting, pictures.size(), damages, last.width, last.height, rss.c_str(), pss.c_str(),
      dirty.c_str());
  std::fflush(stdout);
  endGroup(pid);
  if (!options.picture.empty() && !writePpm(settled, options.picture)) {
    throw std::runtime_error("cannot write " + options.picture);
  }
  return 0;
}

}  // namespace recorder
