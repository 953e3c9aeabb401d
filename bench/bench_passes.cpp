// The off-screen passes at their default sizes against one main frame, at
// 1280 x 720 on the GL device, over the scenery the start-up finds in the
// working folder (run it from build/run for Sample Bay): reflection and
// refraction at half size, the shore map, each shadow cascade and the
// shadow map, each height map with its read-back, and a 512 x 512 picture.
// Every case waits for its picture at the end. Targets: reflection and
// refraction each at most 0.6 main frames; a height map with its read-back
// at most 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/gfx/gfx.h"
#include "support_runs.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

void bm_main_frame(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.render_scene();
    finish(nullptr);
  }
}

void bm_reflection(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.render_reflection_map();
    finish(g_world.reflection_texture);
  }
}

void bm_refraction(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.render_refraction_map();
    finish(g_world.refraction_texture);
  }
}

void bm_shore(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.render_shore_map();
    finish(g_world.shore_map);
  }
}

void bm_cascade(benchmark::State& state) {
  const auto i = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    g_scene.place_cascade_light(i, true);
    g_scene.render_shadow_cascade(i);
    finish(g_world.shadow_maps[static_cast<size_t>(i)]);
  }
}

void bm_shadow_map(benchmark::State& state) {
  for (auto _ : state) {
    g_scene.place_shadow_map_light();
    g_scene.render_shadow_map();
    finish(g_world.shadow_maps[3]);
  }
}

// The read-back waits for the drawing itself.
void bm_height_map(benchmark::State& state) {
  const auto k = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    // Far from the centre, so that this level draws again; the other
    // level stays where it is.
    g_world.height_origin[k].x = 1.0e7f;
    const vec4 other = g_world.height_origin[1 - k];
    g_world.height_origin[1 - k].x = g_world.view_globals.world->m[3][0] + g_world.origin_offset.x;
    g_world.height_origin[1 - k].z = g_world.view_globals.world->m[3][2] + g_world.origin_offset.z;
    g_scene.render_height_maps();
    g_world.height_origin[1 - k] = other;
  }
}

void bm_picture(benchmark::State& state) {
  gfx_texture* slot = nullptr;
  for (auto _ : state) {
    g_scene.render_picture(&slot, 512, 512, false);
    finish(slot);
  }
  if (slot) slot->release();
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_passes: no display; run it under xvfb-run\n");
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_passes");
  register_class(cls);
  g_app.main_window =
      create_window(0, "bench_passes", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width, view_height, nullptr);
  if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
    std::printf("bench_passes: no OpenGL 3.3 device\n");
    return 0;
  }
  // The scene a user enters first from the start screen.
  g_scene.load_situation("situations\\Harbour Departure.txt");
  make_read_back_corner();
  g_world.request_render_passes(pass_water_maps | pass_shadow_cascades | pass_shadow_map | pass_height_maps);
  g_world.shadows_near = 1;
  g_scene.update();
  g_scene.render_scene();

  benchmark::RegisterBenchmark("main_frame", bm_main_frame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reflection", bm_reflection)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("refraction", bm_refraction)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("shore_map", bm_shore)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cascade", bm_cascade)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("shadow_map", bm_shadow_map)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("height_map", bm_height_map)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("picture_512", bm_picture)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median times on the wall, each beside the main frame:\n", view_width, view_height);
  summary.print_ratio("reflection", "reflection", "main_frame", "target: at most 0.6");
  summary.print_ratio("refraction", "refraction", "main_frame", "target: at most 0.6");
  summary.print_ratio("shore map", "shore_map", "main_frame");
  for (const char* c : {"cascade/0", "cascade/1", "cascade/2"}) summary.print_ratio(c, c, "main_frame");
  summary.print_ratio("shadow map", "shadow_map", "main_frame");
  summary.print_ratio("height map 0 with read-back", "height_map/0", "main_frame", "target: at most 2 ms");
  summary.print_ratio("height map 1 with read-back", "height_map/1", "main_frame", "target: at most 2 ms");
  summary.print_ratio("picture 512 x 512", "picture_512", "main_frame");

  release_read_back_corner();
  g_scene.shut_down();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
