#include "platform/fltk/fltk_widget_set.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <ctime>
#include <vector>

#include "core/xpm.h"
#include "platform/fltk/display.h"
#include "platform/fltk/error_box.h"
#include "platform/fltk/fd_timer.h"
#include "platform/fltk/form_window.h"

#ifdef QUORVEL_ICON_XPM
#include QUORVEL_ICON_XPM
#endif

namespace fltk {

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

}  // namespace

FltkWidgetSet::FltkWidgetSet(std::string argv0) {
  // Read once, now: a package upgrade replaces the file under the running program, and
  // from then on the link reads ".../quorvel (deleted)".
  executablePath_ = runningExecutable();
  if (executablePath_.empty()) {
    executablePath_ = std::move(argv0);
  }
  openDisplay();
  // The desktop's colours, where X resources give them, as FLTK's own programs take them.
  Fl::get_system_colors();
}

FltkWidgetSet::~FltkWidgetSet() = default;

void FltkWidgetSet::initialize(std::string_view title) {
  title_ = std::string(title);
  // WM_CLASS and the icon name group and label the program's windows in the taskbar.
  Fl_Window::default_xclass(title_.c_str());
#ifdef QUORVEL_ICON_XPM
  // Decoded here rather than by FLTK, which has Xlib parse each of its 54 colours and
  // look up "None" on the server: a millisecond and three round trips of every start.
  // The result is the same: transparent pixels carry the background colour.
  if (const auto image = core::decodeXpm(kIconXpm)) {
    uchar red = 0;
    uchar green = 0;
    uchar blue = 0;
    Fl::get_color(FL_BACKGROUND_COLOR, red, green, blue);
    iconPixels_.clear();
    iconPixels_.reserve(image->pixels.size() * 4);
    for (const std::uint32_t pixel : image->pixels) {
      const bool opaque = (pixel >> 24) != 0;
      iconPixels_.push_back(opaque ? static_cast<uchar>(pixel >> 16) : red);
      iconPixels_.push_back(opaque ? static_cast<uchar>(pixel >> 8) : green);
      iconPixels_.push_back(opaque ? static_cast<uchar>(pixel) : blue);
      iconPixels_.push_back(static_cast<uchar>(pixel >> 24));
    }
    icon_ = std::make_unique<Fl_RGB_Image>(iconPixels_.data(), image->width, image->height, 4);
  } else {
    const Fl_Pixmap pixmap(kIconXpm);
    icon_ = std::make_unique<Fl_RGB_Image>(&pixmap, FL_BACKGROUND_COLOR);
  }
  Fl_Window::default_icon(icon_.get());
#endif
}

std::string FltkWidgetSet::executablePath() {
  return executablePath_;
}

core::Rect FltkWidgetSet::primaryMonitor() {
  return fltk::primaryMonitor();
}

core::Rgb FltkWidgetSet::buttonFace() {
  return static_cast<core::Rgb>(Fl::get_color(FL_BACKGROUND_COLOR) >> 8);
}

core::TimeOfDay FltkWidgetSet::localTime() {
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

core::TimeFormat FltkWidgetSet::timeFormat() {
  if (std::setlocale(LC_TIME, "") == nullptr) {
    // The user's locale is not installed: the C library's own format, not a half-set one.
    std::setlocale(LC_TIME, "C");
  }
  return core::timeFormatFromPosix(nl_langinfo(T_FMT), nl_langinfo(T_FMT_AMPM));
}

std::unique_ptr<ui::NativeWindow> FltkWidgetSet::createWindow(const ui::WindowParams& params,
                                                              ui::WindowEvents& events) {
  return createFormWindow(params, events, title_);
}

std::unique_ptr<ui::NativeTimer> FltkWidgetSet::createTimer(int intervalMs,
                                                            ui::TimerEvents& events) {
  return FdTimer::start(intervalMs, events);
}

ui::WidgetSet::Answer FltkWidgetSet::showErrorBox(std::string_view title, std::string_view text) {
  return fltk::showErrorBox(title, text);
}

void FltkWidgetSet::run() {
  // A wait without a timeout: between events and timer ticks the program sleeps.
  while (!quit_) {
    Fl::wait(1e20);
  }
}

void FltkWidgetSet::quit() {
  quit_ = true;
}

}  // namespace fltk
