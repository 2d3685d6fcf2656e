#pragma once

#include <memory>
#include <string>

#include "ui/widget_set.h"

namespace fltk {

// A form's top-level window, hidden until shown. `iconName` names it when minimised and
// must outlive it.
std::unique_ptr<ui::NativeWindow> createFormWindow(const ui::WindowParams& params,
                                                   ui::WindowEvents& events,
                                                   const std::string& iconName);

}  // namespace fltk
