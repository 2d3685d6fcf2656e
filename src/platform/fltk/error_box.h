#pragma once

#include <string_view>

#include "ui/widget_set.h"

namespace fltk {

// Shows the modal error box and waits for the answer, running the event loop meanwhile so
// that timers keep ticking. "&OK" is the default; Esc and closing the box answer Cancel.
// Ctrl+C copies the title and the text, so a user can paste the error into a report.
ui::WidgetSet::Answer showErrorBox(std::string_view title, std::string_view text);

}  // namespace fltk
