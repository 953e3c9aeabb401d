// Whole frames of Harbour Departure at 1280 x 720 on the GL device with the
// sonar (FORWARD fan, its picture redrawn every 200 ms) and the echo sounder
// (a column every 50 ms) open, beside the same frames with both closed; run
// it from build/run under `taskset -c 0,1`. Target: at most 1.3 frames
// without them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "bench_support.h"
#include "navigation/navigation.h"
#include "platform/gfx/gfx.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

void close_pages() {
  g_gui.close_page(sonar_window_proc);
  g_gui.close_page(echo_window_proc);
}

void frames(benchmark::State& state, bool pages) {
  close_pages();
  if (pages) {
    g_sonars[1].mode = 0;
    g_gui.open_page(sonar_window_proc);
    g_gui.open_page(echo_window_proc);
  }
  for (auto _ : state) {
    g_scene.update();
    g_scene.render_scene();
    finish(nullptr);
  }
  close_pages();
}

void bm_closed(benchmark::State& state) { frames(state, false); }
void bm_open(benchmark::State& state) { frames(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_sonar: no display; run it under xvfb-run\n");
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_sonar");
  register_class(cls);
  g_app.main_window = create_window(0, "bench_sonar", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                    view_height, nullptr);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::printf("bench_sonar: no OpenGL 3.3 device\n");
    return 0;
  }
  g_scene.load_situation("situations\\Harbour Departure.txt");
  make_read_back_corner();
  g_scene.update();
  g_scene.render_scene();

  benchmark::RegisterBenchmark("closed", bm_closed)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sonar_and_sounder", bm_open)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame times on the wall:\n", view_width, view_height);
  summary.print_ratio("with the sonar and the echo sounder", "sonar_and_sounder", "closed", "target: at most 1.3");

  release_read_back_corner();
  g_scene.shut_down();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
