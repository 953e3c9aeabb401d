#pragma once
// Whole frames of Harbour Departure at 1280 x 720 on the GL device with one
// GUI page open beside the same frames without it, and the ratio of their
// median wall times; for the benchmarks of the pages that draw passes of
// their own. Run from build/run.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/gfx/gfx.h"
#include "support_runs.h"

struct page_frames_bench {
  const char* name;   // program and window name
  page_handler page;
  const char* label;  // "with <label>" in the summary
  const char* target;
  // Run after the situation is loaded and before the frames, and at the end
  // (null: nothing), for pages that need more of the world than the sample.
  void (*prepare)() = nullptr;
  void (*clean_up)() = nullptr;
};

namespace page_frames_detail {

inline page_handler measured_page = nullptr;

inline void frames(benchmark::State& state, bool open) {
  g_gui.close_page(measured_page);
  if (open) g_gui.open_page(measured_page);
  for (auto _ : state) {
    g_scene.update();
    g_scene.render_scene();
    finish(nullptr);
  }
  g_gui.close_page(measured_page);
}

inline void without_page(benchmark::State& state) { frames(state, false); }
inline void with_page(benchmark::State& state) { frames(state, true); }

}  // namespace page_frames_detail

inline int run_page_frames_bench(int argc, char** argv, const page_frames_bench& b) {
  constexpr int view_width = 1280, view_height = 720;
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("%s: no display; run it under xvfb-run\n", b.name);
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", b.name);
  register_class(cls);
  g_app.main_window = create_window(0, b.name, "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width, view_height,
                                    nullptr);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::printf("%s: no OpenGL 3.3 device\n", b.name);
    return 0;
  }
  g_scene.load_situation("situations\\Harbour Departure.txt");
  make_read_back_corner();
  g_scene.update();
  g_scene.render_scene();
  if (!g_scene.own_vehicle) std::printf("%s: the situation has no own vehicle\n", b.name);
  if (b.prepare) b.prepare();

  page_frames_detail::measured_page = b.page;
  benchmark::RegisterBenchmark("without_page", page_frames_detail::without_page)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("with_page", page_frames_detail::with_page)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame times on the wall:\n", view_width, view_height);
  summary.print_ratio(b.label, "with_page", "without_page", b.target);

  if (b.clean_up) b.clean_up();
  release_read_back_corner();
  g_scene.shut_down();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
