#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour.h"
#include "core/geometry.h"

namespace ui {

// A window definition as stored with the program: the class it describes, the name it is
// known by in messages, and its text.
struct StoredDefinition {
  std::string_view className;
  std::string_view name;
  std::string_view text;
};

// A missing or broken definition. Messages name the definition and, where there is one,
// the line: "mainquorvel.form:12: ...".
class DefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A handler named by a setting, with the line it was named on.
struct HandlerName {
  std::string name;
  int line = 0;
  bool empty() const { return name.empty(); }
};

struct FormSettings {
  std::string name;
  std::string className;
  std::string caption;
  core::Point position;
  core::Size clientSize{320, 240};
  core::Colour colour = core::Colour::buttonFace();
  HandlerName onClick;
  HandlerName onShow;
};

struct ComponentDefinition {
  enum class Kind { Circle, Edit, Timer };
  Kind kind = Kind::Circle;
  std::string name;
  int line = 0;
  core::Rect bounds;             // circle, edit; edits take the focus in definition order
  core::Rgb outline = 0x000000;  // circle
  core::Rgb fill = 0xFFFFFF;     // circle
  std::string text;              // edit
  int interval = 1000;           // timer, in ms
  bool enabled = true;           // timer
  HandlerName onTimer;           // timer
};

struct FormDefinition {
  std::string source;  // the stored definition's name, for messages
  int line = 0;        // of the form's header
  FormSettings form;
  std::vector<ComponentDefinition> components;  // in creation order
};

// Reads a definition; throws DefinitionError naming `name` and the line at fault.
FormDefinition readDefinition(std::string_view name, std::string_view text);

}  // namespace ui
