#include "ui/edit.h"

namespace ui {

Edit::Edit(std::string name, std::unique_ptr<NativeEdit> native)
    : Component(std::move(name)), native_(std::move(native)) {}

}  // namespace ui
