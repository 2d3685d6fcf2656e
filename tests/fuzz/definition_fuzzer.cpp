// The window-definition reader: any text either reads into a definition that keeps the
// reader's own rules, or fails with a DefinitionError whose message starts with the
// definition's name (and the line, where it names one, is a line of the text).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check.h"
#include "ui/definition.h"

namespace {

// The name every read is given; each error message must start with it and a read definition's
// source must equal it.
constexpr std::string_view kName = "mainquorvel.form";

// Counts newlines plus one, so a text ending in a newline has an empty last line: "form F: T\n"
// counts 2, and the empty text counts 1.
int lineCount(std::string_view text) {
  int lines = 1;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  return lines;
}

// ASCII letters, digits and underscores, not starting with a digit; "1x" and the empty text both
// fail.
bool isIdentifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) {
    return false;
  }
  for (const char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

// "<name>: what" or "<name>:<line>: what" with a line of the text.
void checkMessage(std::string_view message, std::string_view text) {
  const auto where = [&] { return fuzz::quoted(message) + " for " + fuzz::quoted(text); };
  FUZZ_CHECK(message.substr(0, kName.size()) == kName,
             where() + " does not start with the definition's name");
  std::string_view rest = message.substr(kName.size());
  FUZZ_CHECK(!rest.empty() && rest[0] == ':', where() + " has no colon after the name");
  rest.remove_prefix(1);
  if (!rest.empty() && rest[0] >= '1' && rest[0] <= '9') {
    const std::size_t digits = rest.find_first_not_of("0123456789");
    // At most nine digits keeps std::stoi within int range, and the digits must stop before the
    // end so a colon can follow.
    FUZZ_CHECK(digits != std::string_view::npos && digits <= 9, where() + " has no line number");
    const int line = std::stoi(std::string(rest.substr(0, digits)));
    FUZZ_CHECK(line <= lineCount(text), where() + " names a line past the end");
    rest.remove_prefix(digits);
    FUZZ_CHECK(rest.substr(0, 1) == ":", where() + " has no colon after the line");
    rest.remove_prefix(1);
  }
  // The prefix must be followed by one space and then a non-space character, so an empty
  // description fails and so does one padded with blanks.
  FUZZ_CHECK(rest.size() > 1 && rest[0] == ' ' && rest[1] != ' ', where() + " says nothing");
}

void checkDefinition(const ui::FormDefinition& d, std::string_view text) {
  const auto where = [&] { return "definition read from " + fuzz::quoted(text); };
  const int lines = lineCount(text);
  FUZZ_CHECK(d.source == kName, where() + " is named " + fuzz::quoted(d.source));
  FUZZ_CHECK(d.line >= 1 && d.line <= lines, where() + ": form on line " + std::to_string(d.line));
  FUZZ_CHECK(isIdentifier(d.form.name) && isIdentifier(d.form.className),
             where() + ": form " + fuzz::quoted(d.form.name) + " of class " +
                 fuzz::quoted(d.form.className));
  FUZZ_CHECK(d.form.clientSize.width >= 0 && d.form.clientSize.height >= 0,
             where() + ": negative client size");
  std::set<std::string> names;
  // Starting from the form's own line means each component must lie below the header and below the
  // component before it, in text order.
  int previousLine = d.line;
  for (const ui::ComponentDefinition& c : d.components) {
    const auto component = [&] { return where() + ": component " + fuzz::quoted(c.name); };
    FUZZ_CHECK(isIdentifier(c.name), component() + " has a bad name");
    // set::insert gives false for a name already present, which is how a duplicate is caught.
    FUZZ_CHECK(names.insert(c.name).second, component() + " appears twice");
    FUZZ_CHECK(c.line > previousLine && c.line <= lines,
               component() + " on line " + std::to_string(c.line));
    previousLine = c.line;
    FUZZ_CHECK(c.bounds.width >= 0 && c.bounds.height >= 0, component() + " has a negative size");
    // The interval is checked for every component, not only timers, so circles and edits must also
    // carry a positive interval.
    FUZZ_CHECK(c.interval > 0, component() + " has the interval " + std::to_string(c.interval));
    FUZZ_CHECK(c.onTimer.empty() || isIdentifier(c.onTimer.name),
               component() + " has the handler " + fuzz::quoted(c.onTimer.name));
  }
  // Form handlers, unlike the timer's, must also record a line of the text whenever they are set.
  for (const ui::HandlerName* h : {&d.form.onClick, &d.form.onShow}) {
    FUZZ_CHECK(h->empty() || (isIdentifier(h->name) && h->line > 0 && h->line <= lines),
               where() + ": form handler " + fuzz::quoted(h->name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  try {
    // The definition is checked only when reading succeeds; a DefinitionError has its message
    // checked instead.
    checkDefinition(ui::readDefinition(kName, text), text);
  } catch (const ui::DefinitionError& e) {
    checkMessage(e.what(), text);
  } catch (const std::exception& e) {
    // Any other exception breaks the property outright: a false condition makes the check always
    // fail, with the text in the report.
    FUZZ_CHECK(false, "threw something else than DefinitionError for " + fuzz::quoted(text) + ": " +
                          e.what());
  } catch (...) {
    FUZZ_CHECK(false, "threw something that is not an exception for " + fuzz::quoted(text));
  }
  return 0;
}
