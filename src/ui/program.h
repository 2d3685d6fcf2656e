#pragma once

#include "ui/widget_set.h"

// The program's start-up sequence, run by the platform's entry point once it has a widget
// set; returns the exit code.
int quorvel(ui::WidgetSet& widgetSet);
