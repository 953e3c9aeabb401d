// Whole frames of Island Flight at 1280 x 720 on the GL device with the
// trainer's default panel shown across the bottom third (its board, needle
// gauges, read-outs formatted and drawn every frame, the panel's update)
// beside the same frames with the panel hidden; the repetitions of the two
// cases are shuffled together, so they alternate within the run. Run it from
// build/run. Target: at most 1.2 frames without the panel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/gfx/gfx.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

void frames(benchmark::State& state, bool shown) {
  g_app.panel_shown = shown ? 1 : 0;
  for (auto _ : state) {
    g_scene.update();
    g_scene.render_scene();
    finish(nullptr);
  }
  g_app.panel_shown = 0;
}

void bm_hidden(benchmark::State& state) { frames(state, false); }
void bm_shown(benchmark::State& state) { frames(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_panel: no display; run it under xvfb-run\n");
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_panel");
  register_class(cls);
  g_app.main_window = create_window(0, "bench_panel", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                    view_height, nullptr);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::printf("bench_panel: no OpenGL 3.3 device\n");
    return 0;
  }
  g_scene.load_situation("situations\\Island Flight.txt");
  if (!g_scene.own_vehicle) std::printf("bench_panel: the situation has no own vehicle\n");
  // The own vehicle's default panel, loaded once as the panel key loads it.
  if (!g_scene.load_panel(nullptr) || g_scene.panel.instrument_count == 0)
    std::printf("bench_panel: the default panel did not load\n");
  make_read_back_corner();
  g_scene.update();
  g_scene.render_scene();

  benchmark::RegisterBenchmark("panel_hidden", bm_hidden)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("panel_shown", bm_shown)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame times on the wall:\n", view_width, view_height);
  summary.print_ratio("with the default panel", "panel_shown", "panel_hidden", "target: at most 1.2");

  release_read_back_corner();
  g_scene.shut_down();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
