// Watches an X display from outside, for the end-to-end tests, and says what it saw on
// standard output, one line an event:
//   ready                       the watch is in place: start the program now
//   map WINDOW NAME             a top-level window was mapped (NAME: its WM_NAME, or -)
//   frame WINDOW PATH           a picture of a watched window as the server showed it,
//                               written to PATH (binary PPM)
//   activate WINDOW SOURCE TIME a client asked for WINDOW to be activated
//                               (_NET_ACTIVE_WINDOW sent to the root window)
//
//   xwatch FOLDER [NAME]
//
// Windows named NAME (all top-level windows without NAME) are watched from their first map:
// each change the DAMAGE extension reports is read back with the server grabbed, so the
// picture is one the server really showed, never half of one drawing and half of the next,
// and a new picture is written whenever it differs from the one before. Several drawings
// between two reads show as one picture; each drawing the program flushes on its own is
// read on its own, since the program cannot draw while the server is grabbed for a read.
// Ends when its standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

bool failed = false;

// A window can go away at any moment; a failed read is skipped, not fatal.
int onError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

struct Watched {
  Damage damage = 0;
  bool mapped = false;
  bool wanted = false;
  std::vector<unsigned char> last;
};

std::string nameOf(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) {
    return "-";
  }
  std::string text(name);
  XFree(name);
  for (char& c : text) {
    if (c == ' ' || c == '\n') {
      c = '_';
    }
  }
  return text;
}

// Reads the window's pixels with the server held, and writes them if they changed.
void readFrame(Display* display, Window window, Watched& watched, const std::string& folder,
               int& count) {
  failed = false;
  XGrabServer(display);
  XDamageSubtract(display, watched.damage, None, None);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) != 0 &&
      attributes.map_state == IsViewable) {
    image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  XUngrabServer(display);
  XSync(display, False);
  if (image == nullptr) {
    return;
  }
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(image->width * image->height * 3));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      rgb.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
      rgb.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
      rgb.push_back(static_cast<unsigned char>(pixel & 0xFF));
    }
  }
  const int width = image->width;
  const int height = image->height;
  XDestroyImage(image);
  if (failed || rgb == watched.last) {
    return;
  }
  watched.last = rgb;
  const std::string path =
      folder + "/frame-" + std::to_string(window) + "-" + std::to_string(++count) + ".ppm";
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), out);
    std::fclose(out);
    std::printf("frame %lu %s\n", window, path.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xwatch FOLDER [NAME]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const char* wantedName = argc > 2 ? argv[2] : nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xwatch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(onError);
  int damageEvent = 0;
  int damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  std::map<Window, Watched> windows;
  int count = 0;
  for (;;) {
    while (XPending(display) == 0) {
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      poll(fds, 2, -1);
      if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
          XCloseDisplay(display);
          return 0;
        }
      }
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
        !event.xcreatewindow.override_redirect) {
      // Watched from its creation, so its first picture on the screen is not missed.
      windows[event.xcreatewindow.window].damage =
          XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
    } else if (event.type == MapNotify && event.xmap.event == root &&
               !event.xmap.override_redirect) {
      auto found = windows.find(event.xmap.window);
      const std::string name = nameOf(display, event.xmap.window);
      std::printf("map %lu %s\n", event.xmap.window, name.c_str());
      std::fflush(stdout);
      if (found != windows.end()) {
        found->second.mapped = true;
        found->second.wanted = wantedName == nullptr || name == wantedName;
        if (found->second.wanted) {
          readFrame(display, event.xmap.window, found->second, folder, count);
        }
      }
    } else if (event.type == UnmapNotify && event.xunmap.event == root) {
      auto found = windows.find(event.xunmap.window);
      if (found != windows.end()) {
        found->second.mapped = false;
      }
    } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
      windows.erase(event.xdestroywindow.window);
    } else if (event.type == ClientMessage && event.xclient.message_type == activeWindow) {
      std::printf("activate %lu %ld %lu\n", event.xclient.window, event.xclient.data.l[0],
                  static_cast<unsigned long>(event.xclient.data.l[1]));
      std::fflush(stdout);
    } else if (event.type == damageEvent + XDamageNotify) {
      const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
      auto found = windows.find(notify.drawable);
      if (found != windows.end() && found->second.mapped && found->second.wanted) {
        readFrame(display, notify.drawable, found->second, folder, count);
      } else if (found != windows.end()) {
        XDamageSubtract(display, found->second.damage, None, None);
      }
    }
  }
}
