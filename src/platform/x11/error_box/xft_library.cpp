// Finding the Xft and fontconfig functions the error box draws with. Fontconfig is opened
// first and by name, as Xft itself would load it: a system without it cannot draw with
// Xft either, and the box must find that out here rather than from the dynamic loader.
#include "platform/x11/error_box/xft_library.h"

#include <cerrno>
#include <cstdio>

#include "platform/x11/late_library.h"

namespace x11 {

namespace {

template <typename Function>
bool find(LateLibrary& library, Function& into, const char* name) {
  into = library.function<Function>(name);
  return into != nullptr;
}

bool load(XftLibrary& f, LateLibrary& fontconfig, LateLibrary& xft) {
  if (!fontconfig.open() || !xft.open()) {
    return false;
  }
  return find(fontconfig, f.patternCreate, "FcPatternCreate") &&
         find(fontconfig, f.patternAddString, "FcPatternAddString") &&
         find(fontconfig, f.patternAddDouble, "FcPatternAddDouble") &&
         find(fontconfig, f.patternAddInteger, "FcPatternAddInteger") &&
         find(fontconfig, f.patternDestroy, "FcPatternDestroy") &&
         find(xft, f.fontMatch, "XftFontMatch") &&
         find(xft, f.fontOpenPattern, "XftFontOpenPattern") &&
         find(xft, f.fontClose, "XftFontClose") && find(xft, f.drawCreate, "XftDrawCreate") &&
         find(xft, f.drawDestroy, "XftDrawDestroy") &&
         find(xft, f.drawStringUtf8, "XftDrawStringUtf8") &&
         find(xft, f.textExtentsUtf8, "XftTextExtentsUtf8") &&
         find(xft, f.colorAllocValue, "XftColorAllocValue") &&
         find(xft, f.colorFree, "XftColorFree");
}

}  // namespace

const XftLibrary* xftLibrary() {
  static LateLibrary fontconfig("libfontconfig.so.1");
  static LateLibrary xft("libXft.so.2");
  static XftLibrary functions{};
  static const bool loaded = [] {
    if (load(functions, fontconfig, xft)) {
      return true;
    }
    const LateLibrary& failed = !fontconfig.why().empty() ? fontconfig : xft;
    std::fprintf(stderr, "%s: cannot load %s (%s); messages are shown in the X server's font\n",
                 program_invocation_short_name, failed.soname(), failed.why().c_str());
    std::fflush(stderr);
    return false;
  }();
  return loaded ? &functions : nullptr;
}

}  // namespace x11
