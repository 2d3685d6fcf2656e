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

// Reads the whole of a viewable window; nothing when it cannot be read right now.
std::optional<Picture> readPicture(Display* display, Window window);

std::uint64_t hashOf(const Picture& picture);

// Writes a binary PPM; false when the file cannot be written.
bool writePpm(const Picture& picture, const std::string& path);

}  // namespace recorder
