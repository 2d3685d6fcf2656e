/*
 * Implements the recording half of the fake widget set: native windows, edits and timers that
 * write into the shared FakeWidgetSet instead of onto a screen. Each fake holds a reference to
 * that widget set, so the set must outlive them. createWindow stores the component's event sink
 * and the client size, and paint(), show() and drawNow() then use both, so no paint may be asked
 * for before a window exists. Drawing goes through RecordingCanvas, whose entries, together with
 * describe()'s rectangle text, are the strings the form tests compare and parse.
 */
#include "fake_widget_set.h"

#include <cstdio>

namespace test {

namespace {

std::string hex(core::Rgb c) {
  // Eight bytes hold '#', six hex digits and the terminator, so 0xD4D0C8 becomes #d4d0c8.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c));
  return buf;
}

class FakeEdit final : public ui::NativeEdit {
 public:
  // The edit keeps its position in editTexts rather than a pointer, because later createEdit calls
  // grow that vector and may move its strings.
  FakeEdit(FakeWidgetSet& ws, std::size_t index) : ws_(ws), index_(index) {}
  void setText(std::string_view utf8) override {
    // The stored string is what text() returns; the log names the edit by index, as in "text 0=9".
    ws_.editTexts[index_] = std::string(utf8);
    ws_.log.push_back("text " + std::to_string(index_) + "=" + std::string(utf8));
  }
  std::string text() const override { return ws_.editTexts[index_]; }
  void focus() override { ws_.log.push_back("focus " + std::to_string(index_)); }

 private:
  FakeWidgetSet& ws_;
  std::size_t index_;
};

class FakeWindow final : public ui::NativeWindow {
 public:
  explicit FakeWindow(FakeWidgetSet& ws) : ws_(ws) {}
  std::unique_ptr<ui::NativeEdit> createEdit(core::Rect bounds, std::string_view text) override {
    ws_.log.push_back("edit " + describe(bounds) + " " + std::string(text));
    ws_.editTexts.emplace_back(text);
    // The new edit's index is the slot just filled, so the first edit is 0 and the second is 1.
    return std::make_unique<FakeEdit>(ws_, ws_.editTexts.size() - 1);
  }
  void move(core::Point p) override {
    ws_.log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void show() override {
    // hidden is cleared before painting, and the first frame comes from paint(), which asks the
    // component layer to draw, not from drawNow.
    ws_.hidden = false;
    ws_.log.push_back("show");
    // A window that appears is painted by its platform: that picture is the first the
    // user sees.
    ws_.firstFrame = ws_.paint();
  }
  void bringToFront() override { ws_.log.push_back("front"); }
  void drawNow(const std::function<void(ui::Canvas&)>& draw) override {
    // As on every platform: a hidden window is not drawn on; its next paint shows it.
    if (ws_.hidden) {
      return;
    }
    // The canvas takes the client size, and each op is logged with a "draw " prefix so tests can
    // tell these from paints.
    RecordingCanvas canvas(ws_.clientSize);
    draw(canvas);
    for (const std::string& op : canvas.ops) {
      ws_.log.push_back("draw " + op);
    }
  }
  void invalidate(core::Rect box) override { ws_.log.push_back("invalidate " + describe(box)); }
  void repaintNow() override { ws_.log.push_back("repaint"); }

 private:
  FakeWidgetSet& ws_;
};

class FakeTimer final : public ui::NativeTimer {
 public:
  explicit FakeTimer(FakeWidgetSet& ws) : ws_(ws) {}
  // Clearing timer here is what makes tick() do nothing once the component drops its native timer;
  // copying is deleted so that no second object can clear it.
  ~FakeTimer() override { ws_.timer = nullptr; }
  FakeTimer(const FakeTimer&) = delete;
  FakeTimer& operator=(const FakeTimer&) = delete;

 private:
  FakeWidgetSet& ws_;
};

}  // namespace

// The "left,top WxH" format is also what Clock::marked parses back with sscanf, so the two must
// change together.
std::string describe(core::Rect r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height);
}

void RecordingCanvas::fillRect(core::Rect r, core::Rgb colour) {
  ops.push_back("fill " + describe(r) + " " + hex(colour));
}

void RecordingCanvas::circle(core::Rect square, core::Rgb outline, core::Rgb fill) {
  ops.push_back("circle " + describe(square) + " " + hex(outline) + " " + hex(fill));
}

std::unique_ptr<ui::NativeWindow> FakeWidgetSet::createWindow(const ui::WindowParams& params,
                                                              ui::WindowEvents& e) {
  log.push_back("window \"" + params.caption + "\" " + std::to_string(params.clientSize.width) +
                "x" + std::to_string(params.clientSize.height) + " at " +
                std::to_string(params.position.x) + "," + std::to_string(params.position.y));
  // Only the last window's events are kept, and paint() dereferences this pointer.
  events = &e;
  clientSize = params.clientSize;
  return std::make_unique<FakeWindow>(*this);
}

std::unique_ptr<ui::NativeTimer> FakeWidgetSet::createTimer(int intervalMs, ui::TimerEvents& t) {
  // A refused timer returns null and logs nothing; reporting it is left to the component layer,
  // which the refusal test expects as an error box.
  if (refuseTimers) {
    return nullptr;
  }
  log.push_back("timer " + std::to_string(intervalMs));
  timerInterval = intervalMs;
  timer = &t;
  return std::make_unique<FakeTimer>(*this);
}

std::vector<std::string> FakeWidgetSet::paint() {
  return paint(clientSize);
}

std::vector<std::string> FakeWidgetSet::paint(core::Size extent) {
  RecordingCanvas canvas(extent);
  // Requires createWindow to have run first, since events starts out null.
  events->paint(canvas);
  return canvas.ops;
}

}  // namespace test
