// The cost of one gaze update with its repaint, on the real Linux widget set: the program's
// own window is created and shown in the X server named by DISPLAY, then the update runs
// again and again as a click would run it.
//
//   update_bench [Google Benchmark options]   time per update
//   update_bench --updates=N                  N updates in runUpdates(), for
//                                             valgrind --toggle-collect=runUpdates
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/mainquorvel.h"
#include "app/stored_definitions.h"
#include "platform/x11/x11_widget_set.h"
#include "ui/application.h"

namespace {

Display* display = nullptr;

// Kept out of line so callgrind can count exactly the updates and nothing of the start.
__attribute__((noinline)) void runUpdates(long count) {
  for (long k = 0; k < count; ++k) {
    Form1->FormClick(nullptr);
  }
  // The last repaint's requests reach the server, as they do when the loop next waits.
  XFlush(display);
}

void update(benchmark::State& state) {
  for (auto _ : state) {
    Form1->FormClick(nullptr);
  }
  XSync(display, False);
}

// The same, waiting each time until the server has carried out the drawing, so what the
// X server spends on the repaint is counted too.
void updateAndSync(benchmark::State& state) {
  for (auto _ : state) {
    Form1->FormClick(nullptr);
    XSync(display, False);
  }
}

BENCHMARK(update)->Unit(benchmark::kMicrosecond);
BENCHMARK(updateAndSync)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  x11::X11WidgetSet widgetSet(argv[0]);
  display = widgetSet.display();
  ui::Application application(widgetSet, storedDefinitions());
  application.initialize();
  application.createForm(Form1);
  if (Form1 == nullptr) {
    std::fprintf(stderr, "update_bench: the window could not be created\n");
    return 1;
  }
  // Let the window map, with its first picture, before anything is measured.
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  XSync(display, False);

  if (argc == 2 && std::strncmp(argv[1], "--updates=", 10) == 0) {
    runUpdates(std::atol(argv[1] + 10));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
