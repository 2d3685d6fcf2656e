#pragma once

#include <memory>
#include <string_view>

#include "core/geometry.h"
#include "ui/widget_set.h"

class Fl_Group;

namespace fltk {

// A text field at `bounds` in `window`, showing `text`. The window owns the field, and
// the edit tells when the window has deleted it first.
std::unique_ptr<ui::NativeEdit> addFieldEdit(Fl_Group& window, core::Rect bounds,
                                             std::string_view text);

}  // namespace fltk
