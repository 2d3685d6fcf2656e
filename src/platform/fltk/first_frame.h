#pragma once

#include <functional>

#include "core/geometry.h"

namespace fltk {

// Has `draw` draw a picture of `size` with FLTK and makes it the background of the X
// window `xid`, which is not mapped yet: the server then paints the whole picture with the map, in
// the same moment the window appears, rather than an empty window until the first Expose reaches
// the program and it has drawn.
void paintAsBackground(unsigned long xid, core::Size size, const std::function<void()>& draw);

// Gives the window no background again, as FLTK has a double-buffered window: once the
// program has drawn, an exposure of it would otherwise show that first picture for a
// moment, with the pupils where they were at the start.
void dropBackground(unsigned long xid);

}  // namespace fltk
