#include "platform/x11/window_icon.h"

#include <X11/Xatom.h>

#include <vector>

#include "core/xpm.h"
#include "platform/x11/connection.h"

#ifdef QUORVEL_ICON_XPM
#include QUORVEL_ICON_XPM
#endif

namespace x11 {

void setWindowIcon(Connection& connection, Window window, core::Rgb face) {
#ifdef QUORVEL_ICON_XPM
  // Decoded here, not by the server: no colour names to look up, no round trips.
  // Not kept: one window carries it, and the server keeps the property.
  const auto image = core::decodeXpm(kIconXpm);
  if (!image) {
    return;
  }
  // Format 32 properties travel as longs, whatever their width, one ARGB pixel each.
  std::vector<long> icon;
  icon.reserve(image->pixels.size() + 2);
  icon.push_back(image->width);
  icon.push_back(image->height);
  for (const std::uint32_t pixel : image->pixels) {
    const bool opaque = (pixel >> 24) != 0;
    icon.push_back(static_cast<long>(opaque ? pixel : (face & 0xFFFFFF)));
  }
  XChangeProperty(connection.display(), window, connection.atoms().netWmIcon, XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                  static_cast<int>(icon.size()));
#else
  (void)connection;
  (void)window;
  (void)face;
#endif
}

}  // namespace x11
