// Runs the real Linux widget set under the component layer with a form that fails, so the
// error box can be driven from outside:
//   errorbox_probe show    the form's show handler and its click handler throw
//   errorbox_probe broken  the form's definition is broken, so creating it fails
//   errorbox_probe tick    every tick of the timer throws once SIGUSR1 has come; a click
//                          on the form prints "click"
// A timer prints "tick" every 100 ms, which shows whether ticks arrive while a box is open.
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/x11/connection.h"
#include "platform/x11/x11_widget_set.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/form_class.h"

namespace {

// Characters that mean something to printf and to toolkits' labels, which the box must show
// as they are.
constexpr const char* kFailure = "Probe failure: 100% & @-> %s %n";

class ProbeForm : public ui::Form {
 public:
  explicit ProbeForm(ui::Application& app) : Form(app) {}

  ui::Timer* Ticker = nullptr;

  void Fail(ui::Component* /*sender*/) { throw std::runtime_error(kFailure); }
  void Clicked(ui::Component* /*sender*/) {
    std::puts("click");
    std::fflush(stdout);
  }
  void Tick(ui::Component* /*sender*/) {
    std::puts("tick");
    std::fflush(stdout);
    if (failingTicks != 0) {
      throw std::runtime_error(kFailure);
    }
  }

  static inline volatile std::sig_atomic_t failingTicks = 0;

  static const ui::FormClass<ProbeForm> kClass;
};

const ui::FormClass<ProbeForm> ProbeForm::kClass{
    "ProbeForm",
    {{"Ticker", &ProbeForm::Ticker}},
    {{"Fail", &ProbeForm::Fail}, {"Clicked", &ProbeForm::Clicked}, {"Tick", &ProbeForm::Tick}},
};

// The probe's form; `handlers` are the form's own event lines.
std::string probeForm(std::string_view handlers) {
  return std::string(R"(form Probe: ProbeForm
  Caption = "Error box probe"
  ClientWidth = 240
  ClientHeight = 120
)") + std::string(handlers) +
         R"(
timer Ticker
  Interval = 100
  OnTimer = Tick
)";
}

constexpr std::string_view kBroken = R"(form Probe: ProbeForm
  Caption = "Error box probe"

timer Ticker
  Interval = 0
  OnTimer = Tick
)";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "show" && mode != "broken" && mode != "tick") {
    std::fprintf(stderr, "usage: %s show|broken|tick\n", argv[0]);
    return 2;
  }
  if (mode == "tick") {
    std::signal(SIGUSR1, [](int) { ProbeForm::failingTicks = 1; });
  }
  const std::string text = mode == "broken" ? std::string(kBroken)
                           : mode == "tick" ? probeForm("  OnClick = Clicked\n")
                                            : probeForm("  OnClick = Fail\n  OnShow = Fail\n");
  const ui::StoredDefinition definitions[] = {{"ProbeForm", "probe.form", text}};
  try {
    x11::X11WidgetSet widgetSet(argv[0]);
    ui::Application application(widgetSet, definitions);
    application.initialize();
    ProbeForm* form = nullptr;
    application.createForm(form);
    return application.run();
  } catch (const x11::DisplayUnavailable& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
