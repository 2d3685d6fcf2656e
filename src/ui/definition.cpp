#include "ui/definition.h"

#include <charconv>
#include <optional>

namespace ui {

namespace {

std::string_view trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) {
    return {};
  }
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool isIdentifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) {
    return false;
  }
  for (char c : s) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

class Reader {
 public:
  Reader(std::string_view name, std::string_view text) : name_(name), text_(text) {}

  FormDefinition read() {
    def_.source = std::string(name_);
    std::size_t pos = 0;
    while (pos <= text_.size()) {
      const std::size_t end = std::min(text_.find('\n', pos), text_.size());
      ++line_;
      readLine(text_.substr(pos, end - pos));
      pos = end + 1;
    }
    if (def_.line == 0) {
      fail(0, "no form in the definition");
    }
    return std::move(def_);
  }

 private:
  [[noreturn]] void fail(int line, const std::string& what) const {
    std::string where(name_);
    if (line > 0) {
      where += ":" + std::to_string(line);
    }
    throw DefinitionError(where + ": " + what);
  }
  [[noreturn]] void fail(const std::string& what) const { fail(line_, what); }

  void readLine(std::string_view raw) {
    const std::string_view line = trim(raw);
    if (line.empty() || line[0] == '#') {
      return;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      readHeader(line);
    } else {
      readProperty(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
  }

  // "form Form1: TForm1" first, then "circle Shape1", "edit Edit1", "timer Timer1".
  void readHeader(std::string_view line) {
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view kind = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : trim(line.substr(space));
    if (kind == "form") {
      if (def_.line != 0) {
        fail("a definition holds one form");
      }
      const std::size_t colon = rest.find(':');
      const std::string_view name = trim(rest.substr(0, colon));
      const std::string_view cls =
          colon == std::string_view::npos ? "" : trim(rest.substr(colon + 1));
      if (!isIdentifier(name) || !isIdentifier(cls)) {
        fail("expected \"form <Name>: <Class>\"");
      }
      def_.line = line_;
      def_.form.name = std::string(name);
      def_.form.className = std::string(cls);
      current_ = nullptr;
      return;
    }
    ComponentDefinition c;
    if (kind == "circle") {
      c.kind = ComponentDefinition::Kind::Circle;
    } else if (kind == "edit") {
      c.kind = ComponentDefinition::Kind::Edit;
    } else if (kind == "timer") {
      c.kind = ComponentDefinition::Kind::Timer;
    } else {
      fail("unknown component kind \"" + std::string(kind) + "\"");
    }
    if (def_.line == 0) {
      fail("components come after the form's header");
    }
    if (!isIdentifier(rest)) {
      fail("expected a component name after \"" + std::string(kind) + "\"");
    }
    for (const ComponentDefinition& other : def_.components) {
      if (other.name == rest) {
        fail("component \"" + std::string(rest) + "\" is defined twice");
      }
    }
    c.name = std::string(rest);
    c.line = line_;
    def_.components.push_back(std::move(c));
    current_ = &def_.components.back();
  }

  int integer(std::string_view v) const {
    int value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
      fail("expected an integer, not " + std::string(v));
    }
    return value;
  }

  std::string string(std::string_view v) const {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') {
      fail("expected a text in double quotes, not " + std::string(v));
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
      char c = v[i];
      if (c == '\\') {
        if (i + 2 >= v.size() || (v[i + 1] != '"' && v[i + 1] != '\\')) {
          fail("only \\\" and \\\\ may follow a backslash");
        }
        c = v[++i];
      } else if (c == '"') {
        fail("a double quote inside a text needs a backslash");
      }
      out += c;
    }
    return out;
  }

  core::Rgb rgb(std::string_view v) const {
    unsigned value = 0;
    if (v.size() == 7 && v[0] == '#') {
      const auto [end, ec] = std::from_chars(v.data() + 1, v.data() + 7, value, 16);
      if (ec == std::errc() && end == v.data() + 7) {
        return value;
      }
    }
    fail("expected a colour as #RRGGBB, not " + std::string(v));
  }

  core::Colour colour(std::string_view v) const {
    return v == "button-face" ? core::Colour::buttonFace() : core::Colour::fixed(rgb(v));
  }

  bool boolean(std::string_view v) const {
    if (v != "true" && v != "false") {
      fail("expected true or false, not " + std::string(v));
    }
    return v == "true";
  }

  HandlerName handler(std::string_view v) const {
    if (!isIdentifier(v)) {
      fail("expected a handler name, not " + std::string(v));
    }
    return {std::string(v), line_};
  }

  void readProperty(std::string_view key, std::string_view value) {
    if (def_.line == 0) {
      fail("settings come after the form's header");
    }
    if (current_ == nullptr) {
      readFormProperty(key, value);
      return;
    }
    ComponentDefinition& c = *current_;
    const bool boxed = c.kind != ComponentDefinition::Kind::Timer;
    if (boxed && key == "Left") {
      c.bounds.left = integer(value);
    } else if (boxed && key == "Top") {
      c.bounds.top = integer(value);
    } else if (boxed && key == "Width") {
      c.bounds.width = nonNegative(value);
    } else if (boxed && key == "Height") {
      c.bounds.height = nonNegative(value);
    } else if (c.kind == ComponentDefinition::Kind::Circle && key == "Outline") {
      c.outline = rgb(value);
    } else if (c.kind == ComponentDefinition::Kind::Circle && key == "Fill") {
      c.fill = rgb(value);
    } else if (c.kind == ComponentDefinition::Kind::Edit && key == "Text") {
      c.text = string(value);
    } else if (c.kind == ComponentDefinition::Kind::Timer && key == "Interval") {
      c.interval = integer(value);
      if (c.interval <= 0) {
        fail("a timer's interval must be positive");
      }
    } else if (c.kind == ComponentDefinition::Kind::Timer && key == "Enabled") {
      c.enabled = boolean(value);
    } else if (c.kind == ComponentDefinition::Kind::Timer && key == "OnTimer") {
      c.onTimer = handler(value);
    } else {
      fail("unknown setting \"" + std::string(key) + "\" of " + c.name);
    }
  }

  int nonNegative(std::string_view value) const {
    const int v = integer(value);
    if (v < 0) {
      fail("a size cannot be negative");
    }
    return v;
  }

  void readFormProperty(std::string_view key, std::string_view value) {
    FormSettings& f = def_.form;
    if (key == "Caption") {
      f.caption = string(value);
    } else if (key == "Left") {
      f.position.x = integer(value);
    } else if (key == "Top") {
      f.position.y = integer(value);
    } else if (key == "ClientWidth") {
      f.clientSize.width = nonNegative(value);
    } else if (key == "ClientHeight") {
      f.clientSize.height = nonNegative(value);
    } else if (key == "Color") {
      f.colour = colour(value);
    } else if (key == "OnClick") {
      f.onClick = handler(value);
    } else if (key == "OnShow") {
      f.onShow = handler(value);
    } else {
      fail("unknown setting \"" + std::string(key) + "\" of " + f.name);
    }
  }

  std::string_view name_;
  std::string_view text_;
  int line_ = 0;
  FormDefinition def_;
  ComponentDefinition* current_ = nullptr;
};

}  // namespace

FormDefinition readDefinition(std::string_view name, std::string_view text) {
  return Reader(name, text).read();
}

}  // namespace ui
