// Whole frames of Harbour Departure at 1280 x 720 on the GL device with the
// marine radar page open (its echo picture drawn from above once a second,
// a sweep step every 50 ms, the plan display on the page) beside the same
// frames without it; run it from build/run, pinned with taskset -c 0,1.
// Target: at most 1.3 frames without the page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "bench_support.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/gfx.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

void frames(benchmark::State& state, bool page) {
  g_gui.close_page(radar_window_proc);
  if (page) g_gui.open_page(radar_window_proc);
  for (auto _ : state) {
    g_scene.update();
    g_scene.render_scene();
    finish(nullptr);
  }
  g_gui.close_page(radar_window_proc);
}

void bm_without_page(benchmark::State& state) { frames(state, false); }
void bm_with_page(benchmark::State& state) { frames(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_radar: no display; run it under xvfb-run\n");
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_radar");
  register_class(cls);
  g_app.main_window = create_window(0, "bench_radar", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                    view_height, nullptr);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::printf("bench_radar: no OpenGL 3.3 device\n");
    return 0;
  }
  g_scene.load_situation("situations\\Harbour Departure.txt");
  make_read_back_corner();
  g_scene.update();
  g_scene.render_scene();
  if (!g_scene.own_vehicle) std::printf("bench_radar: the situation has no own vehicle\n");

  benchmark::RegisterBenchmark("without_page", bm_without_page)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("with_page", bm_with_page)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame times on the wall:\n", view_width, view_height);
  summary.print_ratio("with the marine radar page", "with_page", "without_page", "target: at most 1.3");

  release_read_back_corner();
  g_scene.shut_down();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
