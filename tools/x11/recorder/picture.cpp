#include "picture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace recorder {

namespace {

bool failed = false;

int onXError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

// Fills `picture` in place, writing over the buffer it already has.
void toRgb(XImage& image, Picture& picture) {
  picture.width = image.width;
  picture.height = image.height;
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
}

// Reads through memory shared with the server (MIT-SHM) when it can. Over the socket a
// 424x174 window takes 2 to 4 ms to read; a read that lands while the program draws is
// timed at its end, so slow reads would make a large window look slower to paint than a
// small one. Shared, the same read takes under 0.1 ms.
class SharedImages {
 public:
  // An image of `attributes`' size in the shared segment, grown to fit; nothing when the
  // server shares no memory with the recorder (another machine, or no MIT-SHM).
  XImage* imageFor(Display* display, const XWindowAttributes& attributes) {
    if (unusable_) {
      return nullptr;
    }
    XImage* image =
        XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                        ZPixmap, nullptr, &segment_, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height));
    if (image == nullptr) {
      return nullptr;
    }
    const auto bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    if (bytes > size_ && !attach(display, bytes)) {
      XDestroyImage(image);
      return nullptr;
    }
    image->data = segment_.shmaddr;
    return image;
  }

  // Makes the segment ready for a window of up to `width` x `height`: attached, and every
  // page of it written once on both sides, so no read pays for first touching them.
  void prepare(Display* display, int width, int height) {
    const Screen* screen = DefaultScreenOfDisplay(display);
    width = std::min(width, screen->width);
    height = std::min(height, screen->height);
    XWindowAttributes root{};
    if (unusable_ || XGetWindowAttributes(display, RootWindowOfScreen(screen), &root) == 0) {
      return;
    }
    root.width = width;
    root.height = height;
    if (XImage* image = imageFor(display, root)) {
      std::memset(image->data, 0,
                  static_cast<std::size_t>(image->bytes_per_line) *
                      static_cast<std::size_t>(image->height));
      failed = false;
      XShmGetImage(display, RootWindowOfScreen(screen), image, 0, 0, AllPlanes);
      image->data = nullptr;
      XDestroyImage(image);
    }
  }

 private:
  bool attach(Display* display, std::size_t bytes) {
    if (size_ > 0) {
      XShmDetach(display, &segment_);
      XSync(display, False);
      shmdt(segment_.shmaddr);
      size_ = 0;
    }
    if (!XShmQueryExtension(display)) {
      unusable_ = true;
      return false;
    }
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
      unusable_ = true;
      return false;
    }
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Marked for removal at once: it goes when both sides have let go, even if the
    // recorder is killed.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
      unusable_ = true;
      return false;
    }
    segment_.readOnly = False;
    failed = false;
    XShmAttach(display, &segment_);
    XSync(display, False);
    if (failed) {
      shmdt(segment_.shmaddr);
      unusable_ = true;
      return false;
    }
    size_ = bytes;
    return true;
  }

  XShmSegmentInfo segment_{};
  std::size_t size_ = 0;
  bool unusable_ = false;
};

SharedImages shared;

}  // namespace

void prepareReads(Display* display, int width, int height) {
  shared.prepare(display, width, height);
}

void ignoreXErrors() {
  XSetErrorHandler(onXError);
}

namespace {

// Reads the whole of a viewable window and hands its image to `use`; false when the
// window cannot be read right now.
template <typename Use>
bool readImage(Display* display, Window window, Use use) {
  failed = false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || failed ||
      attributes.map_state != IsViewable) {
    return false;
  }
  if (XImage* image = shared.imageFor(display, attributes)) {
    failed = false;
    const bool read = XShmGetImage(display, window, image, 0, 0, AllPlanes) && !failed;
    if (read) {
      use(*image);
    }
    image->data = nullptr;
    XDestroyImage(image);
    return read;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr) {
    return false;
  }
  const bool read = !failed;
  if (read) {
    use(*image);
  }
  XDestroyImage(image);
  return read;
}

// FNV-1a over the pixels as the server holds them, a row at a time without its padding,
// and with the bits no colour uses masked off: a different value for any change seen in
// practice, at a fraction of the cost of turning the image into RGB first.
std::uint64_t hashOfImage(const XImage& image) {
  std::uint64_t h = 1469598103934665603ULL;
  const auto bytesPerRow =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bits_per_pixel) / 8;
  const bool wholeWords = image.bits_per_pixel == 32;
  const auto colours =
      static_cast<std::uint32_t>(image.red_mask | image.green_mask | image.blue_mask);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.data) +
                      static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    if (wholeWords) {
      for (std::size_t i = 0; i < bytesPerRow; i += 4) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + i, 4);
        h = (h ^ (pixel & colours)) * 1099511628211ULL;
      }
    } else {
      for (std::size_t i = 0; i < bytesPerRow; ++i) {
        h = (h ^ row[i]) * 1099511628211ULL;
      }
    }
  }
  return h ^ (static_cast<std::uint64_t>(image.width) << 48) ^
         (static_cast<std::uint64_t>(image.height) << 32);
}

}  // namespace

bool readPicture(Display* display, Window window, Picture& into) {
  return readImage(display, window, [&](XImage& image) { toRgb(image, into); });
}

std::optional<Glance> glanceAt(Display* display, Window window) {
  std::optional<Glance> seen;
  readImage(display, window, [&](const XImage& image) {
    seen = Glance{image.width, image.height, hashOfImage(image)};
  });
  return seen;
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
