#include "platform/x11/connection.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace x11 {

namespace {

const char* const kNeedsDesktop = "Quorvel needs a graphical desktop";

// Whatever the display was called when it was opened; Xlib cannot be asked once the
// connection is gone.
std::string openedName;

// Xlib calls this when the server goes away and must not be returned to. Windows and
// timers still exist, so leave at once rather than run destructors against a dead
// connection.
int onConnectionLost(Display*) {
  std::fprintf(stderr, "%s: lost the connection to the X display \"%s\"; %s\n",
               program_invocation_short_name, openedName.c_str(), kNeedsDesktop);
  std::fflush(stderr);
  std::_Exit(1);
}

// The serial numbers, first and past the last, of the requests OthersWindows marked;
// each span goes once the server has answered a later request.
std::vector<std::pair<unsigned long, unsigned long>> othersRequests;

void forgetAnswered(Display* display) {
  const unsigned long answered = LastKnownRequestProcessed(display);
  std::erase_if(othersRequests, [answered](const auto& span) { return span.second <= answered; });
}

bool madeForOthers(Display* display, unsigned long serial) {
  forgetAnswered(display);
  for (const auto& [first, end] : othersRequests) {
    if (serial >= first && serial < end) {
      return true;
    }
  }
  return false;
}

// An error in one request of the program's own: say so and go on, where Xlib's own
// handler would end the program. Something that goes wrong at every turn would fill the
// log without end, so only the first few are told.
int onRequestError(Display* display, XErrorEvent* error) {
  constexpr int kMostTold = 10;
  static int told = 0;
  if (madeForOthers(display, error->serial) || told > kMostTold) {
    return 0;
  }
  if (++told > kMostTold) {
    std::fprintf(stderr, "%s: the X server refused more requests; no more are told\n",
                 program_invocation_short_name);
    return 0;
  }
  char what[256];
  XGetErrorText(display, error->error_code, what, sizeof what);
  std::fprintf(stderr, "%s: the X server refused request %d: %s (resource 0x%lx)\n",
               program_invocation_short_name, error->request_code, what, error->resourceid);
  return 0;
}

// Set before the display opens: the window's WM_LOCALE_NAME names it, and Xlib's text
// input, whenever it starts, follows it. A locale that is not installed is C.
void setCharacterLocale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    std::setlocale(LC_CTYPE, "C");
  }
}

void internAtoms(Display* display, Atoms& atoms) {
  struct Named {
    const char* name;
    Atom Atoms::*atom;
  };
  static const Named kNamed[] = {
      {"WM_PROTOCOLS", &Atoms::wmProtocols},
      {"WM_DELETE_WINDOW", &Atoms::wmDeleteWindow},
      {"WM_LOCALE_NAME", &Atoms::wmLocaleName},
      {"_NET_WM_NAME", &Atoms::netWmName},
      {"_NET_WM_ICON_NAME", &Atoms::netWmIconName},
      {"_NET_WM_ICON", &Atoms::netWmIcon},
      {"_NET_WM_PID", &Atoms::netWmPid},
      {"_NET_WM_STATE", &Atoms::netWmState},
      {"_NET_WM_STATE_FULLSCREEN", &Atoms::netWmStateFullscreen},
      {"_NET_WM_STATE_MAXIMIZED_VERT", &Atoms::netWmStateMaximizedVert},
      {"_NET_WM_STATE_MAXIMIZED_HORZ", &Atoms::netWmStateMaximizedHorz},
      {"_NET_WM_STATE_MODAL", &Atoms::netWmStateModal},
      {"_NET_WM_WINDOW_TYPE", &Atoms::netWmWindowType},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::netWmWindowTypeNormal},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::netWmWindowTypeDialog},
      {"_NET_WM_USER_TIME", &Atoms::netWmUserTime},
      {"_NET_ACTIVE_WINDOW", &Atoms::netActiveWindow},
      {"_MOTIF_WM_HINTS", &Atoms::motifWmHints},
      {"UTF8_STRING", &Atoms::utf8String},
      {"CLIPBOARD", &Atoms::clipboard},
      {"TARGETS", &Atoms::targets},
      {"TEXT", &Atoms::text},
      {"INCR", &Atoms::incr},
      {"TIMESTAMP", &Atoms::timestamp},
      {"MULTIPLE", &Atoms::multiple},
      {"ATOM_PAIR", &Atoms::atomPair},
      {"QUORVEL_PASTE", &Atoms::pasteProperty},
  };
  const char* names[std::size(kNamed)];
  Atom found[std::size(kNamed)];
  for (std::size_t k = 0; k < std::size(kNamed); ++k) {
    names[k] = kNamed[k].name;
  }
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(kNamed)), False,
               found);
  for (std::size_t k = 0; k < std::size(kNamed); ++k) {
    atoms.*kNamed[k].atom = found[k];
  }
}

// The user's home folder, as Xlib finds it for ~/.Xdefaults: HOME, else the password
// entry's.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The user's X resources, from the sources every Xlib program reads: the server's
// RESOURCE_MANAGER (what xrdb loads) where it is set, else ~/.Xdefaults; then, taking
// precedence, the file XENVIRONMENT names, else ~/.Xdefaults-HOST. Null where none holds
// any.
XrmDatabase userResources(Display* display) {
  XrmInitialize();
  const std::string home = homeFolder();
  XrmDatabase resources = nullptr;
  if (const char* loaded = XResourceManagerString(display)) {
    resources = XrmGetStringDatabase(loaded);
  } else if (!home.empty()) {
    resources = XrmGetFileDatabase((home + "/.Xdefaults").c_str());
  }
  std::string overrides;
  if (const char* named = std::getenv("XENVIRONMENT")) {
    overrides = named;
  } else if (char host[256]; !home.empty() && gethostname(host, sizeof host) == 0) {
    host[sizeof host - 1] = '\0';
    overrides = home + "/.Xdefaults-" + host;
  }
  if (!overrides.empty()) {
    if (XrmDatabase more = XrmGetFileDatabase(overrides.c_str())) {
      XrmMergeDatabases(more, &resources);
    }
  }
  return resources;
}

// The desktop's background colour where its X resources give one; the classic grey
// otherwise. Asked by the program's instance name and its class, as X programs are, so
// `quorvel.background`, `Quorvel.background`, `*background` and `*Background` all count
// and the most specific of them wins.
core::Rgb resourceBackground(Display* display, Colormap colormap) {
  XrmDatabase resources = userResources(display);
  std::string value;
  char* type = nullptr;
  XrmValue found{};
  if (resources != nullptr &&
      XrmGetResource(resources, "quorvel.background", "Quorvel.Background", &type, &found) &&
      found.addr != nullptr) {
    value.assign(found.addr, strnlen(found.addr, found.size));
  }
  if (resources != nullptr) {
    XrmDestroyDatabase(resources);
  }
  XColor colour{};
  if (value.empty() || XParseColor(display, colormap, value.c_str(), &colour) == 0) {
    return 0xC0C0C0;
  }
  return (static_cast<core::Rgb>(colour.red >> 8) << 16) |
         (static_cast<core::Rgb>(colour.green >> 8) << 8) | (colour.blue >> 8);
}

int lowestBit(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

void prepareTextLocale() {
  static bool prepared = false;
  if (prepared) {
    return;
  }
  prepared = true;
  if (!XSupportsLocale()) {
    std::setlocale(LC_CTYPE, "C");
  }
  // Empty: the modifiers come from XMODIFIERS, which names the input-method server.
  XSetLocaleModifiers("");
}

// Open-ended while it lives: a round trip inside it hears its error at once.
OthersWindows::OthersWindows(Display* display) : display_(display), first_(NextRequest(display)) {
  forgetAnswered(display);
  othersRequests.emplace_back(first_, ULONG_MAX);
}

OthersWindows::~OthersWindows() {
  for (auto& [first, end] : othersRequests) {
    if (first == first_ && end == ULONG_MAX) {
      end = NextRequest(display_);
    }
  }
}

Connection& Connection::open() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    throw DisplayUnavailable(std::string("DISPLAY is not set; ") + kNeedsDesktop);
  }
  setCharacterLocale();
  XSetIOErrorHandler(onConnectionLost);
  XSetErrorHandler(onRequestError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    throw DisplayUnavailable("cannot open the X display \"" + std::string(name) + "\"; " +
                             kNeedsDesktop);
  }
  openedName = DisplayString(display);
  // One per process, alive until it ends: the connection is closed by the exit.
  static Connection connection;
  connection.display_ = display;
  connection.screen_ = DefaultScreen(display);
  connection.root_ = RootWindow(display, connection.screen_);
  connection.visual_ = DefaultVisual(display, connection.screen_);
  connection.depth_ = DefaultDepth(display, connection.screen_);
  connection.colormap_ = DefaultColormap(display, connection.screen_);
  internAtoms(display, connection.atoms_);
  connection.buttonFace_ = resourceBackground(display, connection.colormap_);
  return connection;
}

void Connection::sawEvent(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      lastTime_ = event.xkey.time;
      break;
    case ButtonPress:
    case ButtonRelease:
      lastTime_ = event.xbutton.time;
      break;
    case MotionNotify:
      lastTime_ = event.xmotion.time;
      break;
    case EnterNotify:
    case LeaveNotify:
      lastTime_ = event.xcrossing.time;
      break;
    case PropertyNotify:
      lastTime_ = event.xproperty.time;
      break;
    case SelectionClear:
      lastTime_ = event.xselectionclear.time;
      break;
    default:
      break;
  }
}

unsigned long Connection::pixel(core::Rgb rgb) {
  const unsigned red = (rgb >> 16) & 0xFF;
  const unsigned green = (rgb >> 8) & 0xFF;
  const unsigned blue = rgb & 0xFF;
  if (visual_->c_class == TrueColor) {
    // Each channel scaled into its mask, exact for the usual 8 bits a channel.
    auto channel = [](unsigned value, unsigned long mask) {
      const int shift = lowestBit(mask);
      const unsigned long top = mask >> shift;
      return ((value * top + 127) / 255) << shift;
    };
    return channel(red, visual_->red_mask) | channel(green, visual_->green_mask) |
           channel(blue, visual_->blue_mask);
  }
  // A colormapped screen: each colour allocated once and kept for the program's life.
  static std::map<core::Rgb, unsigned long> allocated;
  if (const auto known = allocated.find(rgb); known != allocated.end()) {
    return known->second;
  }
  XColor colour{};
  colour.red = static_cast<unsigned short>(red * 257);
  colour.green = static_cast<unsigned short>(green * 257);
  colour.blue = static_cast<unsigned short>(blue * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  const unsigned long value = XAllocColor(display_, colormap_, &colour) != 0
                                  ? colour.pixel
                                  : (red + green + blue > 382 ? WhitePixel(display_, screen_)
                                                              : BlackPixel(display_, screen_));
  allocated.emplace(rgb, value);
  return value;
}

}  // namespace x11
