#include "stream.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "events.h"
#include "picture.h"
#include "window_watch.h"

namespace recorder {

namespace {

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

class Stream {
 public:
  Stream(Display* display, const std::optional<std::string>& framesOf, std::string folder)
      : display_(display),
        framesOf_(framesOf),
        folder_(std::move(folder)),
        watch_(display, framesOf ? std::optional<int>(XDamageReportNonEmpty) : std::nullopt) {}

  void handle(const XEvent& event) { on(watch_.handle(event)); }

 private:
  void on(const Happening& seen) {
    const std::string id = std::to_string(seen.window);
    switch (seen.kind) {
      case Happening::Kind::Mapped: {
        const auto name = watch_.name(seen.window);
        std::string line = "map " + id;
        if (seen.area.width == 0) {
          line += " - -";
        } else {
          line += ' ';
          line += std::to_string(seen.area.width);
          line += ' ';
          line += std::to_string(seen.area.height);
        }
        line += seen.overrideRedirect ? " 1" : " 0";
        if (name) {
          line += ' ';
          line += oneLine(*name);
        }
        say(line);
        readAll();
        break;
      }
      case Happening::Kind::Damaged:
        readAll();
        break;
      case Happening::Kind::ActivationAsked:
        say("activate " + id + " " + std::to_string(seen.source) + " " + std::to_string(seen.time));
        break;
      case Happening::Kind::Nothing:
        break;
    }
  }

  void readAll() {
    if (!framesOf_) {
      return;
    }
    std::vector<std::pair<Window, Picture>> pictures;
    XGrabServer(display_);
    XDamageSubtract(display_, watch_.damage(), None, None);
    for (const Window window : watch_.mapped()) {
      if (watch_.name(window) == framesOf_) {
        if (Picture picture; readPicture(display_, window, picture)) {
          pictures.emplace_back(window, std::move(picture));
        }
      }
    }
    XUngrabServer(display_);
    XFlush(display_);
    const double at = nowMs();
    for (auto& [window, picture] : pictures) {
      if (last_[window] != picture) {
        write(window, at, picture);
        last_[window] = std::move(picture);
      }
    }
  }

  void write(Window window, double at, const Picture& picture) {
    const std::string path =
        folder_ + "/frame-" + std::to_string(window) + "-" + std::to_string(++count_) + ".ppm";
    if (!writePpm(picture, path)) {
      throw std::runtime_error("cannot write " + path);
    }
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f", at);
    say("frame " + std::to_string(window) + " " + ms + " " + path);
  }

  Display* display_;
  std::optional<std::string> framesOf_;
  std::string folder_;
  WindowWatch watch_;
  std::map<Window, Picture> last_;
  int count_ = 0;
};

}  // namespace

int stream(Display* display, const std::optional<std::string>& framesOf,
           const std::string& folder) {
  Stream watching(display, framesOf, folder);
  say("ready");
  for (;;) {
    XEvent event;
    if (nextEvent(display, event, -1, STDIN_FILENO) == Wait::OtherFd) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
        return 0;
      }
      continue;
    }
    watching.handle(event);
  }
}

}  // namespace recorder
