/*
 * Tests ui::readDefinition on the definition the program ships, on the defaults it fills in, on
 * quoting, comments and CRLF line ends, and on a table of broken texts whose exact messages are
 * compared. Each broken message starts with the definition's name, followed by the 1-based line
 * number wherever the fault sits on a line.
 */
#include "ui/definition.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/stored_definitions.h"

namespace {

using Kind = ui::ComponentDefinition::Kind;

// The definition the program ships: a fault in it fails here, not on the user's screen.
TEST(ShippedDefinition, DescribesTheEyeClockWindow) {
  // Exactly one stored definition is expected, and the indexing with [0] below relies on this
  // assertion having passed.
  ASSERT_EQ(storedDefinitions().size(), 1u);
  const ui::StoredDefinition& stored = storedDefinitions()[0];
  EXPECT_EQ(stored.className, "TForm1");
  // Reading with the stored name means any error message would name the shipped definition.
  const ui::FormDefinition d = ui::readDefinition(stored.name, stored.text);

  EXPECT_EQ(d.form.name, "Form1");
  EXPECT_EQ(d.form.className, "TForm1");
  EXPECT_EQ(d.form.caption, "Quorvel");
  EXPECT_EQ(d.form.clientSize, (core::Size{424, 174}));
  EXPECT_EQ(d.form.position, (core::Point{525, 121}));
  EXPECT_EQ(d.form.colour, core::Colour::buttonFace());
  EXPECT_EQ(d.form.onClick.name, "FormClick");
  EXPECT_EQ(d.form.onShow.name, "FormShow");

  struct Expected {
    Kind kind;
    const char* name;
    core::Rect bounds;
  };
  // Components are compared in the order the definition lists them; the timer has no bounds, so
  // its expected rectangle is default-constructed.
  const Expected expected[] = {
      {Kind::Circle, "Shape1", {8, 8, 208, 160}},
      {Kind::Circle, "LeftEye", {40, 40, 56, 56}},
      {Kind::Circle, "Shape2", {216, 8, 208, 160}},
      {Kind::Circle, "RightEye", {272, 96, 56, 56}},
      {Kind::Edit, "Edit1", {88, 184, 48, 23}},
      {Kind::Edit, "Edit2", {304, 184, 48, 23}},
      {Kind::Timer, "Timer1", {}},
  };
  ASSERT_EQ(d.components.size(), std::size(expected));
  for (std::size_t i = 0; i < d.components.size(); ++i) {
    const ui::ComponentDefinition& c = d.components[i];
    EXPECT_EQ(c.kind, expected[i].kind) << c.name;
    EXPECT_EQ(c.name, expected[i].name);
    EXPECT_EQ(c.bounds, expected[i].bounds) << c.name;
  }
  // Indexes 0 and 2 are the two outer circles, filled white; 1 and 3 are the eyes, filled
  // 0x400040; all four have black outlines.
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(d.components[i].outline, 0x000000u);
    EXPECT_EQ(d.components[i].fill, 0xFFFFFFu);
  }
  for (std::size_t i : {1u, 3u}) {
    EXPECT_EQ(d.components[i].outline, 0x000000u);
    EXPECT_EQ(d.components[i].fill, 0x400040u);
  }
  EXPECT_EQ(d.components[4].text, "Edit1");
  EXPECT_EQ(d.components[5].text, "Edit2");
  // The timer's interval reads as 240000, and it calls FormClick, the same handler as the form's
  // OnClick.
  EXPECT_EQ(d.components[6].interval, 240000);
  EXPECT_TRUE(d.components[6].enabled);
  EXPECT_EQ(d.components[6].onTimer.name, "FormClick");
}

TEST(Definition, DefaultsWhatItDoesNotSay) {
  const ui::FormDefinition d =
      ui::readDefinition("t.form", "form F: TF\ncircle C\nedit E\ntimer T\n");
  EXPECT_EQ(d.form.colour, core::Colour::buttonFace());
  EXPECT_EQ(d.components[0].outline, 0x000000u);
  EXPECT_EQ(d.components[0].fill, 0xFFFFFFu);
  EXPECT_EQ(d.components[1].text, "");
  // A timer with no settings gets the interval 1000, is enabled and has no handler.
  EXPECT_EQ(d.components[2].interval, 1000);
  EXPECT_TRUE(d.components[2].enabled);
  EXPECT_TRUE(d.components[2].onTimer.empty());
}

TEST(Definition, ReadsEscapesCommentsAndCarriageReturns) {
  const ui::FormDefinition d = ui::readDefinition(
      "t.form",
      "# c\r\nform F: TF\r\n  Caption = \"a \\\"b\\\" \\\\ = c\"\r\n  Color = #0a0B0c\r\n");
  EXPECT_EQ(d.form.caption, "a \"b\" \\ = c");
  // Hex digits read in either case: #0a0B0c gives 0x0A0B0C.
  EXPECT_EQ(d.form.colour, core::Colour::fixed(0x0A0B0C));
}

struct Broken {
  const char* text;
  const char* message;
};

// Shows each case by its text in gtest output.
void PrintTo(const Broken& b, std::ostream* os) {
  *os << ::testing::PrintToString(b.text);
}

class BrokenDefinition : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenDefinition, NamesTheDefinitionAndTheLine) {
  try {
    ui::readDefinition("main.form", GetParam().text);
    FAIL() << "accepted: " << GetParam().text;
  } catch (const ui::DefinitionError& e) {
    // The whole message is compared, so the name, the line and the wording must all match.
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenDefinition,
    ::testing::Values(
        Broken{"", "main.form: no form in the definition"},
        Broken{"# only a comment\n", "main.form: no form in the definition"},
        Broken{"circle C\n", "main.form:1: components come after the form's header"},
        Broken{"  Left = 1\n", "main.form:1: settings come after the form's header"},
        Broken{"form F\n", "main.form:1: expected \"form <Name>: <Class>\""},
        Broken{"form F: T\nform G: T\n", "main.form:2: a definition holds one form"},
        Broken{"form F: T\nbutton B\n", "main.form:2: unknown component kind \"button\""},
        Broken{"form F: T\ncircle\n", "main.form:2: expected a component name after \"circle\""},
        Broken{"form F: T\ncircle 1x\n", "main.form:2: expected a component name after \"circle\""},
        Broken{"form F: T\ncircle C\ncircle C\n", "main.form:3: component \"C\" is defined twice"},
        Broken{"form F: T\n  Colour = #000000\n", "main.form:2: unknown setting \"Colour\" of F"},
        Broken{"form F: T\ntimer T\n  Left = 1\n", "main.form:3: unknown setting \"Left\" of T"},
        Broken{"form F: T\nedit E\n  Fill = #000000\n",
               "main.form:3: unknown setting \"Fill\" of E"},
        Broken{"form F: T\n  Left = 1.5\n", "main.form:2: expected an integer, not 1.5"},
        Broken{"form F: T\n  Left =\n", "main.form:2: expected an integer, not "},
        Broken{"form F: T\n  Left = 99999999999\n",
               "main.form:2: expected an integer, not 99999999999"},
        Broken{"form F: T\n  ClientWidth = -1\n", "main.form:2: a size cannot be negative"},
        Broken{"form F: T\n  Caption = Quorvel\n",
               "main.form:2: expected a text in double quotes, not Quorvel"},
        Broken{"form F: T\n  Caption = \"a\"b\"\n",
               "main.form:2: a double quote inside a text needs a backslash"},
        Broken{"form F: T\n  Caption = \"a\\n\"\n",
               "main.form:2: only \\\" and \\\\ may follow a backslash"},
        Broken{"form F: T\n  Color = white\n",
               "main.form:2: expected a colour as #RRGGBB, not white"},
        Broken{"form F: T\n  Color = #12345g\n",
               "main.form:2: expected a colour as #RRGGBB, not #12345g"},
        Broken{"form F: T\ntimer T\n  Enabled = yes\n",
               "main.form:3: expected true or false, not yes"},
        Broken{"form F: T\ntimer T\n  Interval = 0\n",
               "main.form:3: a timer's interval must be positive"},
        Broken{"form F: T\n  OnClick = Form Click\n",
               "main.form:2: expected a handler name, not Form Click"}));

}  // namespace
