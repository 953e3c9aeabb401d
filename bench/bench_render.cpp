// One frame of the scene render of the empty world (a started scene with
// no scenery, vehicle or model: fog and light, the default states, the
// passes of the near view, the GUI, present and the external windows) at
// 1280 x 720 on the GL device, against a bare loop that only clears and
// presents the same back buffer. Both wait for their picture at the end of
// each frame. Prints the median frame time of both and their ratio; run
// under xvfb-run where there is no display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "bench_scene_window.h"
#include "bench_support.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

gfx_surface* corner = nullptr;       // 1 x 1 render target
gfx_surface* corner_copy = nullptr;  // and its system-memory copy

// Waits for the frame the way the system would: a corner of the back
// buffer read back.
void finish_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return;
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(back, &one, corner, nullptr, TEXF_NONE);
  d->get_render_target_data(corner, corner_copy);
  back->release();
}

void bm_empty_world(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.update();
    g_scene.render_scene();
    finish_frame();
  }
}

void bm_bare_clear_present(benchmark::State& state) {
  gfx_device* d = g_app.device;
  for (auto _ : state) {
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
    d->present(nullptr, nullptr, nullptr, nullptr);
    finish_frame();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  bench_scene_window window;
  if (!window.open("bench_render", view_width, view_height)) return 0;
  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);

  benchmark::RegisterBenchmark("empty_world_frame", bm_empty_world)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bare_clear_and_present", bm_bare_clear_present)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median frame time on the wall:\n", view_width, view_height);
  summary.print_ratio("empty world against bare", "empty_world_frame", "bare_clear_and_present");

  corner->release();
  corner_copy->release();
  return 0;
}
