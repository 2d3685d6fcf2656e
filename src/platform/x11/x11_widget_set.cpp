#include "platform/x11/x11_widget_set.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/time_text.h"
#include "platform/x11/connection.h"
#include "platform/x11/error_box/error_box.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/fd_timer.h"
#include "platform/x11/input/clipboard.h"
#include "platform/x11/input/input_method.h"
#include "platform/x11/window/form_window.h"
#include "platform/x11/window/monitor.h"

namespace x11 {

namespace {

// The link /proc keeps to the running executable, or empty when there is none.
std::string runningExecutable() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      return {};
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Read once, before anything else: a package upgrade replaces the file under the
// running program, and from then on the link reads ".../quorvel (deleted)".
std::string executableAtStart(std::string argv0) {
  std::string path = runningExecutable();
  return path.empty() ? argv0 : path;
}

}  // namespace

X11WidgetSet::X11WidgetSet(std::string argv0)
    : executablePath_(executableAtStart(std::move(argv0))),
      connection_(Connection::open()),
      loop_(std::make_unique<EventLoop>(connection_)),
      clipboard_(std::make_unique<Clipboard>(connection_, *loop_)),
      inputMethod_(std::make_unique<InputMethod>(connection_)) {}

X11WidgetSet::~X11WidgetSet() = default;

void X11WidgetSet::initialize(std::string_view title) {
  // WM_CLASS and the icon name group and label the program's windows in the taskbar.
  connection_.setClassName(std::string(title));
}

std::string X11WidgetSet::executablePath() {
  return executablePath_;
}

core::Rect X11WidgetSet::primaryMonitor() {
  return x11::primaryMonitor(connection_.display(), connection_.screen());
}

core::Rgb X11WidgetSet::buttonFace() {
  return connection_.buttonFace();
}

core::TimeOfDay X11WidgetSet::localTime() {
  // Read the zone again each time, so a change of zone shows at the next update.
  tzset();
  // clock_gettime reports failure apart from the time: time()'s -1 is also the valid
  // instant 1969-12-31 23:59:59 UTC.
  timespec now{};
  std::tm local{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr) {
    throw std::runtime_error("The local time cannot be read");
  }
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

core::TimeFormat X11WidgetSet::timeFormat() {
  if (std::setlocale(LC_TIME, "") == nullptr) {
    // The user's locale is not installed: the C library's own format, not a half-set one.
    std::setlocale(LC_TIME, "C");
  }
  return core::timeFormatFromPosix(nl_langinfo(T_FMT), nl_langinfo(T_FMT_AMPM));
}

std::unique_ptr<ui::NativeWindow> X11WidgetSet::createWindow(const ui::WindowParams& params,
                                                             ui::WindowEvents& events) {
  return std::make_unique<FormWindow>(connection_, *loop_, *clipboard_, *inputMethod_, windows_,
                                      params, events);
}

std::unique_ptr<ui::NativeTimer> X11WidgetSet::createTimer(int intervalMs,
                                                           ui::TimerEvents& events) {
  return FdTimer::start(*loop_, intervalMs, events);
}

ui::WidgetSet::Answer X11WidgetSet::showErrorBox(std::string_view title, std::string_view text) {
  // Transient for the main window while it is there, so it stays above it and the
  // window manager can place and group it with the clock.
  Window owner = None;
  if (!windows_.empty() && !windows_.front()->gone()) {
    owner = windows_.front()->window();
  }
  // The main window's close while the box is open ends the program there and then, box
  // and all: the user asked for the program to end, which Cancel also gives.
  return x11::showErrorBox(connection_, *loop_, *clipboard_, owner, primaryMonitor(), title, text,
                           quit_);
}

void X11WidgetSet::run() {
  loop_->runUntil([this] { return quit_; });
}

void X11WidgetSet::quit() {
  quit_ = true;
}

Display* X11WidgetSet::display() const {
  return connection_.display();
}

}  // namespace x11
