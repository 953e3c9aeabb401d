// Whole frames of Harbour Departure at 1280 x 720 on the GL device with the
// chart page open: dragged across the harbour every frame (its picture of
// the surroundings and its contours rebuilt as the centre moves) beside the
// same frames with the chart open and still. Run it from build/run, on two
// cores (taskset -c 0,1). Target: at most 1.5 of the still frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "bench_support.h"
#include "navigation/naval_map.h"
#include "platform/gfx/gfx.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 1280, view_height = 720;
// The drag's step each frame, window units: a tenth of the map's width
// every few frames, so that both rebuilds run often.
constexpr float drag_step = 0.05f;

void frames(benchmark::State& state, bool dragged) {
  g_gui.close_page(map_window_proc);
  g_gui.open_page(map_window_proc);
  gui_window* w = g_gui.find_page(map_window_proc);
  naval_map& c = gui_chart;
  gui_rect* map = chart_map_rect(c);
  if (w && map && dragged) {
    map->offset_x = map->offset_y = 0.5f * (map->y2 - map->y1);
    w->set_pressed_rect(map);
    map_window_proc(w, event_press);
  }
  float direction = 1;
  for (auto _ : state) {
    if (w && map && dragged) {
      map->offset_x += direction * drag_step;
      if (map->offset_x > map->x2 - map->x1 || map->offset_x < 0) direction = -direction;
      map_window_proc(w, event_drag);
    }
    g_scene.update();
    g_scene.render_scene();
    finish(nullptr);
  }
  g_gui.close_page(map_window_proc);
}

void bm_still(benchmark::State& state) { frames(state, false); }
void bm_dragged(benchmark::State& state) { frames(state, true); }

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_chart: no display; run it under xvfb-run\n");
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_chart");
  register_class(cls);
  g_app.main_window = create_window(0, "bench_chart", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                    view_height, nullptr);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::printf("bench_chart: no OpenGL 3.3 device\n");
    return 0;
  }
  g_scene.load_situation("situations\\Harbour Departure.txt");
  make_read_back_corner();
  g_scene.update();
  g_scene.render_scene();

  benchmark::RegisterBenchmark("still", bm_still)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("dragged", bm_dragged)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame times on the wall:\n", view_width, view_height);
  summary.print_ratio("with the chart dragged", "dragged", "still", "target: at most 1.5");

  release_read_back_corner();
  g_scene.shut_down();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
