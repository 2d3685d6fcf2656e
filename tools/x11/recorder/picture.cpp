#include "picture.h"

#include <X11/Xutil.h>

#include <cstdio>

namespace recorder {

namespace {

bool failed = false;

int onXError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

Picture toRgb(XImage& image) {
  Picture picture{image.width, image.height, {}};
  picture.rgb.resize(static_cast<std::size_t>(image.width) *
                     static_cast<std::size_t>(image.height) * 3);
  unsigned char* out = picture.rgb.data();
  // The usual layout, 32-bit little-endian xRGB, is copied straight: a few pixel calls per
  // read would be cheap, but 74,000 of them take CPU from the program being watched.
  const bool xrgb = image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
                    image.red_mask == 0xFF0000 && image.green_mask == 0xFF00 &&
                    image.blue_mask == 0xFF;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.data) +
                      static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    for (int x = 0; x < image.width; ++x) {
      if (xrgb) {
        *out++ = row[4 * x + 2];
        *out++ = row[4 * x + 1];
        *out++ = row[4 * x];
      } else {
        const unsigned long pixel = XGetPixel(&image, x, y);
        *out++ = static_cast<unsigned char>((pixel >> 16) & 0xFF);
        *out++ = static_cast<unsigned char>((pixel >> 8) & 0xFF);
        *out++ = static_cast<unsigned char>(pixel & 0xFF);
      }
    }
  }
  return picture;
}

}  // namespace

void ignoreXErrors() {
  XSetErrorHandler(onXError);
}

std::optional<Picture> readPicture(Display* display, Window window) {
  failed = false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || failed ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr) {
    return std::nullopt;
  }
  std::optional<Picture> picture;
  if (!failed) {
    picture = toRgb(*image);
  }
  XDestroyImage(image);
  return picture;
}

std::uint64_t hashOf(const Picture& picture) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const unsigned char byte : picture.rgb) {
    h = (h ^ byte) * 1099511628211ULL;
  }
  return h ^ (static_cast<std::uint64_t>(picture.width) << 48) ^
         (static_cast<std::uint64_t>(picture.height) << 32);
}

bool writePpm(const Picture& picture, const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    return false;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", picture.width, picture.height);
  const bool written =
      std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), out) == picture.rgb.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace recorder
