#pragma once

#include <span>

#include "ui/definition.h"

// The window definitions embedded in the program at build time.
std::span<const ui::StoredDefinition> storedDefinitions();
