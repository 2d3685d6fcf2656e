#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recorder {

// A window's pixels as the server showed them: 8-bit R, G, B, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  bool operator==(const Picture&) const = default;
};

// Installs the error handler the reads rely on: a window can go away or change at any
// moment while it is read, and Xlib's own handler would end the recorder for it.
void ignoreXErrors();

// Sets up beforehand what reading a window of up to `width` x `height` needs, so that the
// first read of such a window takes no longer than the others.
void prepareReads(Display* display, int width, int height);

// Reads the whole of a viewable window into `into`; false when the window cannot be read
// right now.
bool readPicture(Display* display, Window window, Picture& into);

// What tells one picture of a window from another, for timing its changes: its size and
// a hash of its pixels, cheaper to take than the picture itself.
struct Glance {
  int width = 0;
  int height = 0;
  std::uint64_t hash = 0;
};

// A glance at a viewable window; nothing when it cannot be read right now.
std::optional<Glance> glanceAt(Display* display, Window window);

// Writes a binary PPM; false when the file cannot be written.
bool writePpm(const Picture& picture, const std::string& path);

}  // namespace recorder
