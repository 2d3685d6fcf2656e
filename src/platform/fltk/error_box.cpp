#include "platform/fltk/error_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "platform/fltk/display.h"

namespace fltk {

namespace {

using Answer = ui::WidgetSet::Answer;

constexpr int kMargin = 20;
constexpr int kIconSize = 32;
constexpr int kGap = 12;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kStripHeight = kButtonHeight + 2 * 11;
constexpr int kFontSize = 14;

// A red disc with a white cross, drawn rather than loaded so the box needs no files.
class ErrorIcon final : public Fl_Widget {
 public:
  ErrorIcon(int x, int y) : Fl_Widget(x, y, kIconSize, kIconSize) {}

  void draw() override {
    fl_color(0xC4, 0x2B, 0x1C);
    fl_pie(x(), y(), w(), h(), 0.0, 360.0);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 3);
    const int a = 10;
    const int b = kIconSize - 1 - a;
    fl_line(x() + a, y() + a, x() + b, y() + b);
    fl_line(x() + b, y() + a, x() + a, y() + b);
    fl_line_style(0);
  }
};

// The message, drawn as it is: unlike a label, '&' and '@' mean nothing here, since the
// text may come from anywhere.
class MessageText final : public Fl_Widget {
 public:
  MessageText(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}

  void draw() override {
    fl_font(FL_HELVETICA, kFontSize);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP,
            nullptr, 0);
  }

  // The box the text needs, wrapped at `maxWidth` where a line is longer.
  static void measure(const std::string& text, int maxWidth, int& w, int& h) {
    fl_font(FL_HELVETICA, kFontSize);
    w = 0;
    h = 0;
    fl_measure(text.c_str(), w, h, 0);
    if (w > maxWidth) {
      w = maxWidth;
      h = 0;
      fl_measure(text.c_str(), w, h, 0);
    }
  }

 private:
  std::string text_;
};

// As in a message box, the focused button is the one Enter presses.
class PlainButton final : public Fl_Button {
 public:
  PlainButton(int x, int y, const char* label)
      : Fl_Button(x, y, kButtonWidth, kButtonHeight, label) {}

  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      do_callback();
      return 1;
    }
    return Fl_Button::handle(event);
  }
};

class ErrorBox final : public Fl_Window {
 public:
  ErrorBox(std::string_view title, std::string_view text)
      : Fl_Window(1, 1), report_(reportOf(title, text)) {
    copy_label(std::string(title).c_str());
    set_modal();

    // On the monitor the clock opens on.
    const core::Rect monitor = primaryMonitor();
    int textW = 0;
    int textH = 0;
    MessageText::measure(std::string(text),
                         std::max(monitor.width * 3 / 4 - 2 * kMargin - kIconSize, 200), textW,
                         textH);

    const int textX = kMargin + kIconSize + kGap;
    const int contentH = std::max(kIconSize, textH);
    const int buttonsW = 2 * kButtonWidth + kButtonGap;
    const int width = std::max({textX + textW + kMargin, buttonsW + 2 * kGap, 280});
    const int height = kMargin + contentH + kMargin + kStripHeight;
    size(width, height);
    size_range(width, height, width, height);

    auto* page = new Fl_Box(FL_FLAT_BOX, 0, 0, width, height - kStripHeight, nullptr);
    page->color(FL_BACKGROUND2_COLOR);
    new ErrorIcon(kMargin, kMargin);
    // A single line sits level with the middle of the icon.
    const int textY = kMargin + std::max(0, (kIconSize - textH) / 2);
    new MessageText(textX, textY, textW, textH, std::string(text));

    const int buttonY = height - kStripHeight + (kStripHeight - kButtonHeight) / 2;
    const int cancelX = width - kGap - kButtonWidth;
    ok_ = new Fl_Return_Button(cancelX - kButtonGap - kButtonWidth, buttonY, kButtonWidth,
                               kButtonHeight, "&OK");
    ok_->callback(&ErrorBox::answer, this);
    auto* cancel = new PlainButton(cancelX, buttonY, "Cancel");
    cancel->callback(&ErrorBox::answer, this);
    end();

    // Esc and the close button both come here.
    callback(&ErrorBox::answer, this);
    const core::Point at = core::centredPosition(monitor, {width, height});
    position(at.x, at.y);
    force_position(1);
  }

  Answer run() {
    show();
    ok_->take_focus();
    while (!answered_ && shown()) {
      Fl::wait(1e20);
    }
    hide();
    return answer_;
  }

  int handle(int event) override {
    if (event == FL_KEYBOARD && (Fl::event_state() & FL_CTRL) != 0 &&
        (Fl::event_key() == 'c' || Fl::event_key() == FL_Insert)) {
      Fl::copy(report_.c_str(), static_cast<int>(report_.size()), 1);
      return 1;
    }
    return Fl_Window::handle(event);
  }

 private:
  static void answer(Fl_Widget* sender, void* self) {
    auto* box = static_cast<ErrorBox*>(self);
    box->answer_ = sender == box->ok_ ? Answer::Ok : Answer::Cancel;
    box->answered_ = true;
  }

  // Laid out as a message box on Windows copies itself.
  static std::string reportOf(std::string_view title, std::string_view text) {
    const std::string rule = "---------------------------\n";
    return rule + std::string(title) + "\n" + rule + std::string(text) + "\n" + rule +
           "OK   Cancel   \n" + rule;
  }

  std::string report_;
  Fl_Return_Button* ok_ = nullptr;
  Answer answer_ = Answer::Cancel;
  bool answered_ = false;
};

}  // namespace

Answer showErrorBox(std::string_view title, std::string_view text) {
  // The box takes the keyboard; afterwards it goes back to the field that had it.
  Fl_Widget_Tracker focused(Fl::focus());
  Answer answer = Answer::Cancel;
  {
    ErrorBox box(title, text);
    answer = box.run();
  }
  if (Fl_Widget* widget = focused.widget()) {
    widget->take_focus();
  }
  return answer;
}

}  // namespace fltk
