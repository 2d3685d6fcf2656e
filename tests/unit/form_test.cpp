/*
 * Drives the clock form end to end on the headless FakeWidgetSet. Clock builds an Application from
 * stored definitions and creates Form1 through it; the tests then deliver mouse clicks, timer
 * ticks, close requests and paints the way a platform would. Results are read from three places:
 * the widget set's log of calls, the form's fields such as its eyes and edits, and RecordingCanvas
 * output compared with text like kFrameAt905. Failure paths are steered through the fake's queued
 * error-box answers and its whileBoxOpen hook, which runs code while a box waits. Form1 is set by
 * createForm and read by every helper, so each start-up needs its own Clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/mainquorvel.h"
#include "app/stored_definitions.h"
#include "core/gaze.h"
#include "fake_widget_set.h"
#include "ui/application.h"
#include "ui/timer.h"

namespace {

using Answer = ui::WidgetSet::Answer;

// The clock window on a headless widget set, at 9:05:03 on a 1920 x 1080 screen unless a
// test sets ws otherwise before start(). A test that needs several start-ups makes one
// Clock for each.
struct Clock {
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  // Form1 belongs to the application, which goes with this.
  ~Clock() { Form1 = nullptr; }

  // Anything set on ws beforehand takes effect here, because initialize and createForm ask the
  // widget set for the time, the screen and timers; when creation fails Form1 ends up null, as the
  // failure tests check.
  void start(std::span<const ui::StoredDefinition> definitions = storedDefinitions()) {
    app.emplace(ws, definitions);
    app->initialize();
    app->createForm(Form1);
  }

  // This is valid only once a window has been created; before that, events is null.
  ui::WindowEvents& window() { return *ws.events; }

  // The press and release happen at the same point unless a release is given; the third argument
  // false marks a single press, while ADoubleClickUpdatesOnce passes true for the second press of
  // a double click.
  void click(core::Point press, std::optional<core::Point> release = std::nullopt,
             ui::MouseButton button = ui::MouseButton::Left) {
    window().mousePress(button, press, false);
    window().mouseRelease(button, release.value_or(press));
  }

  // Gaze is filled top first, then left, from the eye shape's position, which is what the update
  // moves.
  core::Gaze left() const { return {Form1->LeftEye->top(), Form1->LeftEye->left()}; }
  core::Gaze right() const { return {Form1->RightEye->top(), Form1->RightEye->left()}; }

  // Counts only log entries that match in full, not entries that start with the text.
  std::ptrdiff_t count(const std::string& entry) const {
    return std::count(ws.log.begin(), ws.log.end(), entry);
  }

  // The boxes marked for the next repaint, as the log has them.
  std::vector<core::Rect> marked() const {
    std::vector<core::Rect> boxes;
    for (const std::string& entry : ws.log) {
      core::Rect r;
      // Only entries in describe()'s format fill all four fields; other log lines match fewer and
      // are skipped.
      if (std::sscanf(entry.c_str(), "invalidate %d,%d %dx%d", &r.left, &r.top, &r.width,
                      &r.height) == 4) {
        boxes.push_back(r);
      }
    }
    return boxes;
  }

  test::FakeWidgetSet ws;
  std::optional<ui::Application> app;
};

// Inheriting Clock as protected lets each TEST_F call start() and read ws and app directly.
class ClockTest : public ::testing::Test, protected Clock {};

// Where the update puts the pupils for a time of day.
core::Gaze hourPupil(int hour) {
  // Dereferences hourGaze's result, so this suits only hours the update accepts; the tests compare
  // eye positions with this rather than with fixed numbers.
  return *core::hourGaze(core::foldHour(hour));
}
core::Gaze minutePupil(int minute) {
  return core::minuteGaze(minute);
}

// A pupil as a paint draws it.
std::string pupilCircle(core::Gaze g) {
  return "circle " + test::describe({g.left, g.top, 56, 56}) + " #000000 #400040";
}

// True when some marked box wholly covers the 56 x 56 pupil whose corner is g.
bool holds(const std::vector<core::Rect>& marked, core::Gaze g) {
  return std::any_of(marked.begin(), marked.end(), [&](core::Rect r) {
    return r.left <= g.left && r.top <= g.top && g.left + 56 <= r.left + r.width &&
           g.top + 56 <= r.top + r.height;
  });
}

// The picture at 9:05 in the default grey: background, then each white with its pupil.
const std::vector<std::string> kFrameAt905 = {
    "fill 0,0 424x174 #d4d0c8",
    "circle 32,8 160x160 #000000 #ffffff",
    "circle 40,64 56x56 #000000 #400040",
    "circle 240,8 160x160 #000000 #ffffff",
    "circle 312,24 56x56 #000000 #400040",
};

// The tail errorBoxText adds when given the fake's "\n" line break; it is joined to each expected
// message.
const std::string kBoxTail =
    "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";

// Form creation, placement, the first update and showing must happen in this order.
TEST_F(ClockTest, StartsUpInOrder) {
  start();
  ASSERT_NE(Form1, nullptr);
  ASSERT_EQ(app->run(), 0);

  const std::vector<std::string> milestones = {
      "init quorvel",
      "window \"Quorvel\" 424x174 at 525,121",
      "edit 88,184 48x23 Edit1",
      "edit 304,184 48x23 Edit2",
      "timer 240000",
      "move 748,453",
      "text 0=9",  // the show handler's update, while the window is still hidden
      "repaint",
      "show",
      "focus 0",
      "front",
      "run",
  };
  std::size_t at = 0;
  for (const std::string& m : milestones) {
    // Each milestone is searched for after the previous one's match, so other entries may come in
    // between but the order is enforced.
    const auto found = std::find(ws.log.begin() + static_cast<long>(at), ws.log.end(), m);
    ASSERT_NE(found, ws.log.end()) << "missing or out of order: " << m;
    at = static_cast<std::size_t>(found - ws.log.begin()) + 1;
  }
  EXPECT_EQ(count("show"), 1);
  EXPECT_EQ(count("error-box"), 0);
  // Nothing is drawn on the hidden window: the first picture is the paint as it shows,
  // and it already holds the update's gaze for 9:05, not the definition's.
  const auto shown = std::find(ws.log.begin(), ws.log.end(), "show");
  EXPECT_TRUE(std::none_of(ws.log.begin(), shown,
                           [](const std::string& e) { return e.starts_with("draw"); }));
  // firstFrame is taken by show() itself, so it holds the 9:05 pupils only if the update ran
  // before the window was shown.
  EXPECT_EQ(ws.firstFrame, kFrameAt905);
}

// (1366 - 424) / 2 = 471 and (768 - 174) / 2 = 297: the window is centred on the whole monitor
// rectangle.
TEST_F(ClockTest, PlacesTheWindowByTheWholeScreenAndTheClientSize) {
  ws.screen = {0, 0, 1366, 768};
  start();
  EXPECT_EQ(count("move 471,297"), 1);
}

// The monitor's left edge is added after centring: 1280 + 748 = 2028.
TEST_F(ClockTest, PlacesTheWindowOnAPrimaryMonitorRightOfAnother) {
  ws.screen = {1280, 0, 1920, 1080};
  start();
  EXPECT_EQ(count("move 2028,453"), 1);
}

TEST_F(ClockTest, UpdateShowsTheNewTimeInOneRepaint) {
  start();
  const core::Gaze l = left();
  const core::Gaze r = right();
  // Clearing the log makes count and marked see only this update.
  ws.log.clear();
  ws.now = {13, 30, 0};
  click({0, 0});
  EXPECT_EQ(Form1->Edit1->text(), "13");
  EXPECT_EQ(Form1->Edit2->text(), "30");
  EXPECT_EQ(left(), hourPupil(13));
  EXPECT_EQ(right(), minutePupil(30));
  // Where each pupil was and where it went are marked before the one repaint, so the
  // screen keeps no old pupil and misses no new one.
  EXPECT_EQ(count("repaint"), 1);
  ASSERT_FALSE(ws.log.empty());
  // The repaint comes last, after every invalidate, so the marks cover both the old and the new
  // pupils when it runs.
  EXPECT_EQ(ws.log.back(), "repaint");
  const std::vector<core::Rect> boxes = marked();
  for (const core::Gaze g : {l, left(), r, right()}) {
    EXPECT_TRUE(holds(boxes, g)) << "the box at " << g.left << "," << g.top << " is not marked";
  }
  const std::vector<std::string> painted = ws.paint();
  // In kFrameAt905's order, entries 2 and 4 are the left and right pupils.
  ASSERT_EQ(painted.size(), kFrameAt905.size());
  EXPECT_EQ(painted[2], pupilCircle(hourPupil(13)));
  EXPECT_EQ(painted[4], pupilCircle(minutePupil(30)));
}

// Minutes always have two digits; the hour has a leading zero only when the format asks for one,
// whatever the separator.
TEST_F(ClockTest, ShowsTheTimeInEveryRegionalFormat) {
  struct Case {
    core::TimeOfDay time;
    core::TimeFormat format;
    const char* hourText;
    const char* minuteText;
  };
  const Case cases[] = {
      {{0, 30, 0}, {false, ":"}, "0", "30"},
      {{0, 30, 0}, {true, ":"}, "00", "30"},
      {{12, 0, 0}, {false, ":"}, "12", "00"},
      {{13, 0, 0}, {false, ":"}, "13", "00"},
      {{23, 59, 0}, {true, ":"}, "23", "59"},
      {{9, 5, 3}, {false, ":"}, "9", "05"},
      {{9, 5, 3}, {true, ":"}, "09", "05"},
      // A one-digit hour with another separator still tells the time.
      {{9, 5, 3}, {false, "."}, "9", "05"},
      {{10, 5, 3}, {false, "."}, "10", "05"},
      {{7, 57, 0}, {false, "時"}, "7", "57"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh Clock because the time and format must be set before start(); its
    // destructor clears Form1 before the next case.
    Clock fresh;
    fresh.ws.now = c.time;
    fresh.ws.format = c.format;
    fresh.start();
    ASSERT_NE(Form1, nullptr);
    // formatTimeText only labels failure messages here.
    const std::string label = core::formatTimeText(c.time, c.format);
    EXPECT_EQ(Form1->Edit1->text(), c.hourText) << label;
    EXPECT_EQ(Form1->Edit2->text(), c.minuteText) << label;
    EXPECT_EQ(fresh.left(), hourPupil(c.time.hour)) << label;
    EXPECT_EQ(fresh.right(), minutePupil(c.time.minute)) << label;
    EXPECT_TRUE(fresh.ws.errorBoxes.empty()) << label;
  }
}

// An update to the same time still repaints once, and the picture stays kFrameAt905.
TEST_F(ClockTest, RunningTheUpdateTwiceInAMinuteChangesNothing) {
  start();
  const core::Gaze l = left();
  const core::Gaze r = right();
  ws.log.clear();
  click({0, 0});
  EXPECT_EQ(left(), l);
  EXPECT_EQ(right(), r);
  EXPECT_EQ(Form1->Edit1->text(), "9");
  EXPECT_EQ(Form1->Edit2->text(), "05");
  EXPECT_EQ(count("repaint"), 1);
  EXPECT_EQ(ws.paint(), kFrameAt905);
}

// The cases draw the line at each shape's box, not at its circle: columns 8 to 215 and 216 to 423
// on rows 8 to 167 lie inside a box, while column 7 and row 168 are background. The release must
// also fall inside the 424 x 174 client area.
TEST_F(ClockTest, OnlyALeftClickOnTheBackgroundUpdates) {
  start();
  struct Case {
    core::Point press;
    core::Point release;
    ui::MouseButton button;
    bool updates;
  };
  const ui::MouseButton L = ui::MouseButton::Left;
  const Case cases[] = {
      {{0, 0}, {0, 0}, L, true},
      {{423, 7}, {423, 7}, L, true},
      {{200, 168}, {200, 168}, L, true},
      {{423, 173}, {423, 173}, L, true},
      {{7, 100}, {7, 100}, L, true},
      {{0, 0}, {300, 100}, L, true},  // released over a white: still inside the client area
      {{8, 100}, {8, 100}, L, false},
      {{9, 9}, {9, 9}, L, false},  // the white's box corner, outside the drawn circle
      {{215, 167}, {215, 167}, L, false},
      {{216, 100}, {216, 100}, L, false},
      {{423, 100}, {423, 100}, L, false},  // the right white's box reaches the last column
      {{60, 80}, {60, 80}, L, false},      // a pupil
      {{0, 0}, {-1, 0}, L, false},         // released outside the client area
      {{0, 0}, {424, 0}, L, false},
      {{0, 0}, {0, 174}, L, false},
      {{0, 0}, {0, 0}, ui::MouseButton::Right, false},
      {{0, 0}, {0, 0}, ui::MouseButton::Middle, false},
      {{0, 0}, {0, 0}, ui::MouseButton::Other, false},
  };
  int hour = 1;
  for (const Case& c : cases) {
    // A new hour each time, so an update shows as a move of the hour pupil.
    hour = hour % 12 + 1;
    ws.now = {hour, 0, 0};
    const core::Gaze before = left();
    click(c.press, c.release, c.button);
    // An update shows only as a moved left pupil.
    const bool updated = left() != before;
    EXPECT_EQ(updated, c.updates) << "press " << c.press.x << "," << c.press.y << " release "
                                  << c.release.x << "," << c.release.y;
  }
}

TEST_F(ClockTest, ADoubleClickUpdatesOnce) {
  start();
  ws.log.clear();
  window().mousePress(ui::MouseButton::Left, {0, 0}, false);
  window().mouseRelease(ui::MouseButton::Left, {0, 0});
  // This second press carries the double-click flag and must not add a second update.
  window().mousePress(ui::MouseButton::Left, {0, 0}, true);
  window().mouseRelease(ui::MouseButton::Left, {0, 0});
  EXPECT_EQ(count("repaint"), 1);
}

TEST_F(ClockTest, PaintsBackgroundThenShapesInStackingOrder) {
  start();
  EXPECT_EQ(ws.paint(), kFrameAt905);
  // paint asks for buttonFace each time, so a changed face shows without a new window.
  ws.face = 0x102030;  // a theme change shows at the next paint
  EXPECT_EQ(ws.paint().front(), "fill 0,0 424x174 #102030");
}

TEST_F(ClockTest, EnlargedWindowIsFilledWholeAndItsShapesStayPut) {
  start();
  const std::vector<std::string> fixed = ws.paint();
  // Wider and taller, wider only, taller only: the background grows to the surface and
  // never shrinks below the client area; the shapes are the same.
  for (const auto& [extent, fill] :
       {std::pair{core::Size{1920, 1080}, "fill 0,0 1920x1080 #d4d0c8"},
        std::pair{core::Size{1000, 100}, "fill 0,0 1000x174 #d4d0c8"},
        std::pair{core::Size{300, 700}, "fill 0,0 424x700 #d4d0c8"}}) {
    // Only the background entry changes: each of its sides is the larger of the surface's and the
    // client's, so 1000 x 100 fills 1000 x 174.
    std::vector<std::string> expected = fixed;
    expected.front() = fill;
    EXPECT_EQ(ws.paint(extent), expected) << extent.width << "x" << extent.height;
  }
}

TEST_F(ClockTest, TimerTickRunsTheUpdate) {
  start();
  ws.now = {15, 45, 0};
  // tick() reaches the form's timer through the TimerEvents that createTimer recorded.
  ws.tick();
  EXPECT_EQ(left(), hourPupil(15));
  EXPECT_EQ(right(), minutePupil(45));
}

TEST_F(ClockTest, ATickWhileHiddenDrawsNothingAndTheNextPaintShowsIt) {
  start();
  ws.hidden = true;  // minimised, as Windows hides the form
  ws.log.clear();
  ws.now = {15, 45, 0};
  ws.tick();
  // drawNow returns early while the window is hidden, so the update leaves no draw entries, yet
  // the next paint still shows the new pupils.
  EXPECT_TRUE(std::none_of(ws.log.begin(), ws.log.end(),
                           [](const std::string& e) { return e.starts_with("draw"); }));
  const std::vector<std::string> painted = ws.paint();
  ASSERT_EQ(painted.size(), kFrameAt905.size());
  EXPECT_EQ(painted[2], pupilCircle(hourPupil(15)));
  EXPECT_EQ(painted[4], pupilCircle(minutePupil(45)));
}

TEST_F(ClockTest, ClosingTheWindowEndsWithZero) {
  start();
  // After a close, run() returns 0 without entering the widget set's loop, so no run entry is
  // logged.
  window().closeRequested();
  EXPECT_TRUE(app->terminated());
  EXPECT_EQ(app->run(), 0);
  EXPECT_EQ(count("run"), 0);
}

// A clock that reports an impossible time makes a readout that does not convert.
constexpr core::TimeOfDay kBadHour{-1, 5, 3};    // "/:05:03"
constexpr core::TimeOfDay kBadMinute{9, -5, 3};  // "9:0+:03"

// With the minute unconvertible, both readouts are already written, the pupils stay where they
// were, nothing repaints, and one box takes the program name from executablePath:
// /usr/local/bin/quorvel gives quorvel.
TEST_F(ClockTest, FailedMinuteLeavesPupilsButWritesReadouts) {
  start();
  const core::Gaze l = left();
  const core::Gaze r = right();
  ws.log.clear();
  ws.now = kBadMinute;
  click({0, 0});
  EXPECT_EQ(Form1->Edit1->text(), "9");
  EXPECT_EQ(Form1->Edit2->text(), "0+");
  EXPECT_EQ(left(), l);
  EXPECT_EQ(right(), r);
  EXPECT_EQ(count("repaint"), 0);
  ASSERT_EQ(ws.errorBoxes.size(), 1u);
  EXPECT_EQ(ws.errorBoxes[0].title, "quorvel");
  EXPECT_EQ(ws.errorBoxes[0].text, "\"0+\" is an invalid integer." + kBoxTail);
}

// OK leaves the application running, so the next click retries; Cancel terminates it, asks the
// widget set to quit, and makes run() return 0 without a loop.
TEST_F(ClockTest, ErrorBoxOkCarriesOnAndCancelEndsWithZero) {
  start();
  ws.now = kBadHour;
  ws.answers = {Answer::Ok};
  click({0, 0});
  EXPECT_FALSE(app->terminated());
  EXPECT_EQ(ws.errorBoxes.back().text, "\"/\" is an invalid integer." + kBoxTail);

  ws.now = {9, 30, 0};  // the next trigger tries again
  click({0, 0});
  EXPECT_EQ(right(), minutePupil(30));

  ws.now = kBadHour;
  ws.answers = {Answer::Cancel};
  click({0, 0});
  EXPECT_TRUE(app->terminated());
  EXPECT_EQ(count("quit"), 1);
  EXPECT_EQ(app->run(), 0);
  EXPECT_EQ(count("run"), 0);
}

TEST_F(ClockTest, ASecondErrorWhileTheBoxIsOpenIsNotStacked) {
  start();
  ws.now = kBadMinute;
  // The tick's update meets the same bad minute while the first box is still open; only one box
  // may result, and the application must not end.
  ws.whileBoxOpen = [this] { ws.tick(); };  // the timer fires while the box waits
  click({0, 0});
  EXPECT_EQ(ws.errorBoxes.size(), 1u);
  EXPECT_FALSE(app->terminated());
}

// The first update runs during start-up, and after an OK the window still shows once, with the
// pupils where the definition put them. A bad hour leaves both edits with their design text, while
// a bad minute leaves the readouts written.
TEST_F(ClockTest, FirstUpdateFailingShowsTheWindowWithDesignPositionsAfterOk) {
  struct Case {
    core::TimeOfDay time;
    const char* edit1;
    const char* edit2;
  };
  for (const Case& c : {Case{kBadHour, "Edit1", "Edit2"}, Case{kBadMinute, "9", "0+"}}) {
    Clock fresh;
    fresh.ws.now = c.time;
    fresh.start();
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(fresh.ws.errorBoxes.size(), 1u);
    EXPECT_EQ(fresh.count("show"), 1);
    EXPECT_EQ(fresh.left(), (core::Gaze{40, 40}));
    EXPECT_EQ(fresh.right(), (core::Gaze{96, 272}));
    EXPECT_EQ(Form1->Edit1->text(), c.edit1);
    EXPECT_EQ(Form1->Edit2->text(), c.edit2);
    EXPECT_EQ(fresh.app->run(), 0);
  }
}

// Cancel during the first update ends start-up before the window is shown.
TEST_F(ClockTest, FirstUpdateFailingAndCancelNeverShowsTheWindow) {
  ws.now = kBadHour;
  ws.answers = {Answer::Cancel};
  start();
  EXPECT_EQ(count("show"), 0);
  EXPECT_EQ(app->run(), 0);
  EXPECT_EQ(count("run"), 0);
}

// Without a timer, form creation fails and Form1 stays null; the exit code then depends on the
// answer, 217 after OK and 0 after Cancel.
TEST_F(ClockTest, RefusedTimerFailsCreationWith217AfterOkAndZeroAfterCancel) {
  for (const auto& [answer, code] : {std::pair{Answer::Ok, 217}, std::pair{Answer::Cancel, 0}}) {
    Clock fresh;
    fresh.ws.refuseTimers = true;
    fresh.ws.answers = {answer};
    fresh.start();
    EXPECT_EQ(Form1, nullptr);
    ASSERT_EQ(fresh.ws.errorBoxes.size(), 1u);
    EXPECT_EQ(fresh.ws.errorBoxes[0].text, "No timers available." + kBoxTail);
    EXPECT_EQ(fresh.count("show"), 0);
    EXPECT_EQ(fresh.app->run(), code);
    EXPECT_EQ(fresh.count("run"), 0);
  }
}

// The shipped form text, which the fault cases edit.
std::string shippedText() {
  return std::string(storedDefinitions()[0].text);
}

std::string lineOf(const std::string& text, const std::string& needle) {
  // Counts the line feeds before the first occurrence to give the 1-based line number the messages
  // carry.
  const std::size_t at = text.find(needle);
  return std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
}

// Replaces only the first occurrence; a missing one fails the test and leaves the text unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(ClockTest, DefinitionFaultsFailCreationNamingTheDefinition) {
  const std::string shipped = shippedText();
  const std::string noShape2 = replaced(shipped, "circle Shape2", "circle Extra");
  const std::string badHandler = replaced(shipped, "OnShow = FormShow", "OnShow = FormShown");
  // Swapping the names makes Shape1 a timer and Timer1 a circle, so the first wrong field met is
  // the circle named Timer1.
  const std::string wrongKind =
      replaced(replaced(shipped, "circle Shape1", "circle Timer1"), "timer Timer1", "timer Shape1");
  const std::string otherClass = replaced(shipped, "form Form1: TForm1", "form Form1: TForm2");
  // Cutting before the timer removes it and everything after it; a missing object is reported at
  // the form line.
  const std::string noTimer = shipped.substr(0, shipped.find("timer Timer1"));
  const std::string form = "mainquorvel.form:";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {noShape2,
       form + lineOf(shipped, "circle Shape2") + ": TForm1 has no circle field named Extra"},
      {badHandler, form + lineOf(shipped, "OnShow") + ": TForm1 has no handler named FormShown"},
      {wrongKind,
       form + lineOf(shipped, "circle Shape1") + ": TForm1 has no circle field named Timer1"},
      {otherClass,
       form + lineOf(shipped, "form Form1") + ": the definition is of TForm2, not TForm1"},
      {noTimer,
       form + lineOf(shipped, "form Form1") + ": the definition creates no Timer1 for TForm1"},
  };
  for (const Case& c : cases) {
    // The entries are the class name, the definition name and the text, and the definition name
    // opens every message.
    const ui::StoredDefinition stored[] = {{"TForm1", "mainquorvel.form", c.text}};
    Clock fresh;
    fresh.start(stored);
    EXPECT_EQ(Form1, nullptr);
    ASSERT_EQ(fresh.ws.errorBoxes.size(), 1u);
    EXPECT_EQ(fresh.ws.errorBoxes[0].text, c.message + "." + kBoxTail);
    // A definition fault makes run() return 217 after the default OK answer.
    EXPECT_EQ(fresh.app->run(), 217);
  }
}

TEST_F(ClockTest, AHalfBuiltFormIsGoneBeforeItsErrorBoxOpens) {
  // Timer1 comes last in the definition, so without Edit2 it is already running when
  // creation fails; the timer then fires while the box waits for an answer.
  const std::string shipped = shippedText();
  const std::size_t from = shipped.find("edit Edit2");
  // Keeps everything up to Edit2 and from Timer1 on, dropping Edit2 and whatever lay between them.
  const std::string noEdit2 =
      shipped.substr(0, from) + shipped.substr(shipped.find("timer Timer1"));
  const std::string message = "mainquorvel.form:" + lineOf(shipped, "form Form1") +
                              ": the definition creates no Edit2 for TForm1";
  for (const auto& [answer, code] : {std::pair{Answer::Ok, 217}, std::pair{Answer::Cancel, 0}}) {
    const ui::StoredDefinition stored[] = {{"TForm1", "mainquorvel.form", noEdit2}};
    Clock fresh;
    fresh.ws.answers = {answer};
    // Starts true so that the check also fails if the box never ran the hook.
    bool formDuringBox = true;
    fresh.ws.whileBoxOpen = [&] {
      formDuringBox = Form1 != nullptr;
      fresh.ws.now = {15, 45, 0};
      fresh.ws.tick();
    };
    fresh.start(stored);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_FALSE(formDuringBox) << "Form1 still reached the half-built form";
    ASSERT_EQ(fresh.ws.errorBoxes.size(), 1u);
    EXPECT_EQ(fresh.ws.errorBoxes[0].text, message + "." + kBoxTail);
    // No text entry means the tick did not run the update on the half-built form.
    EXPECT_TRUE(std::none_of(fresh.ws.log.begin(), fresh.ws.log.end(), [](const std::string& e) {
      return e.starts_with("text ");
    })) << "the tick ran the update";
    EXPECT_EQ(fresh.count("show"), 0);
    EXPECT_EQ(fresh.app->run(), code);
  }
}

TEST_F(ClockTest, ATickHandlerMayStopOrRebindItsOwnTimer) {
  // The handler's state lives on the heap (a long string), so a handler that ran on after
  // its own storage went would read freed memory, which the sanitizer build reports.
  struct Case {
    const char* what;
    bool stop;
    bool rebind;
  };
  for (const Case& c : {Case{"stops", true, false}, Case{"rebinds", false, true},
                        Case{"stops and rebinds", true, true}}) {
    Clock fresh;
    fresh.start();
    ASSERT_NE(Form1, nullptr);
    ui::Timer* timer = Form1->Timer1;
    std::string seen;
    int rebound = 0;
    const std::string note(64, 'x');
    // c and note are copied into the closure, so they live inside the handler object that the
    // rebind replaces; reading note after that checks that the running handler survives its own
    // reassignment.
    timer->OnTimer = [&, c, note](ui::Component* sender) {
      if (c.rebind) {
        timer->OnTimer = [&](ui::Component*) { ++rebound; };
      }
      if (c.stop) {
        // The sender is the timer that fired, and disabling it inside its own handler must take
        // effect at once.
        static_cast<ui::Timer*>(sender)->setEnabled(false);
      }
      seen = note;
    };
    fresh.ws.tick();
    EXPECT_EQ(seen, note) << c.what;
    EXPECT_EQ(timer->enabled(), !c.stop) << c.what;
    fresh.ws.tick();
    // A stopped timer fires no more, so the rebound handler runs only when the timer was not
    // stopped.
    EXPECT_EQ(rebound, c.rebind && !c.stop ? 1 : 0) << c.what;
  }
}

// Intervals below one millisecond throw std::invalid_argument at construction; valid ones reach
// createTimer once the timer is enabled.
TEST(TimerTest, TakesOnlyAnIntervalOfOneMillisecondOrMore) {
  test::FakeWidgetSet ws;
  // An application with no stored definitions is enough for a bare timer.
  ui::Application a(ws, {});
  for (const int ms : {0, -1, -240000}) {
    EXPECT_THROW(ui::Timer(a, "Timer1", ms), std::invalid_argument) << ms;
  }
  for (const int ms : {1, 240000}) {
    ui::Timer timer(a, "Timer1", ms);
    timer.setEnabled(true);
    EXPECT_EQ(ws.timerInterval, ms);
  }
}

TEST_F(ClockTest, MissingDefinitionFailsCreation) {
  // An empty span leaves no definition for TForm1, so creation fails with that message and run()
  // gives 217.
  start({});
  EXPECT_EQ(Form1, nullptr);
  ASSERT_EQ(ws.errorBoxes.size(), 1u);
  EXPECT_EQ(ws.errorBoxes[0].text, "No window definition is stored for TForm1." + kBoxTail);
  EXPECT_EQ(app->run(), 217);
}

}  // namespace
