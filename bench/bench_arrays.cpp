// One array of 40,000 grass clumps at 1280 x 720 on the GL device, drawn as the
// array draws its billboards: all elements in one instanced draw, beside the
// reference of one draw per element (a world matrix and a two-triangle draw
// each), in the same run. Each frame begins, draws, presents and waits for
// the picture; an empty frame shows what both pay besides the array, and
// the instanced draw sending every instance (those outside the view too)
// what the instanced way cost before.
// Prints the draw calls of each way, the speed-up and the draws' own times
// (less the empty frame); the CPU column counts the whole process. Target:
// the instanced draw at least 10 times faster, on two cores
// (taskset -c 0,1). Run under xvfb-run where there is no display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "bench_scene_window.h"
#include "bench_support.h"
#include "platform/gfx/gfx.h"
#include "platform/image/image.h"
#include "terrain/array.h"
#include "terrain/array_frames_draw.h"

namespace {

constexpr int view_width = 1280, view_height = 720;
constexpr int32_t element_count = 40000;

gfx_surface* corner = nullptr;
gfx_surface* corner_copy = nullptr;
array* field = nullptr;

// The camera the array reads: 30 m above the ground's level south of the
// field, looking north and down over it.
struct bench_camera {
  mat4 world, view, projection, rotation_y;
  float fov = 1.0f;
} camera;

void place_camera(float ground) {
  const vec3 eye{0.0f, ground + 30.0f, -320.0f};
  camera.view = mat4_look_at_lh(eye, {0.0f, ground, 0.0f}, {0, 1, 0});
  camera.projection =
      mat4_perspective_fov_lh(camera.fov, static_cast<float>(view_width) / view_height, 0.5f, 10000.0f);
  mat4_inverse(camera.world, camera.view);
  camera.rotation_y = mat4_rotation_y(0);
  g_world.view_globals.world = &camera.world;
  g_world.view_globals.view = &camera.view;
  g_world.view_globals.projection = &camera.projection;
  g_world.view_globals.rotation_y = &camera.rotation_y;
  g_world.view_globals.fov = &camera.fov;
  g_app.device->set_transform(TS_VIEW, &camera.view);
  g_app.device->set_transform(TS_PROJECTION, &camera.projection);
}

// A leafy cut-out: opaque in a round middle, clear outside it.
bool write_plant_texture() {
  image img;
  if (image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 32, 32, 1, 1) != S_OK) return false;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const float dx = (static_cast<float>(x) - 15.5f) / 16, dy = (static_cast<float>(y) - 15.5f) / 16;
      const uint32_t c = dx * dx + dy * dy < 0.8f ? 0xFF2F7A25u : 0x002F7A25u;
      std::memcpy(img.data(0, 0) + y * img.levels[0].row_pitch + 4 * x, &c, 4);
    }
  return fs_create_directories("graphics") && image_write_file("graphics/plant.dds", img, image_file_format::dds, 90) == S_OK;
}

void finish_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return;
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(back, &one, corner, nullptr, TEXF_NONE);
  d->get_render_target_data(corner, corner_copy);
  back->release();
}

void frame_of(bool one_by_one, bool with_field = true) {
  gfx_device* d = g_app.device;
  field->one_by_one = one_by_one;
  d->begin_scene();
  g_app.set_default_states(true);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF8090A0u, 1.0f, 0);
  if (with_field) field->draw_billboards();
  d->end_scene();
  d->present(nullptr, nullptr, nullptr, nullptr);
  finish_frame();
}

void bm_instanced(benchmark::State& state) {
  for (auto _ : state) frame_of(false);
}

// The instanced draw the way it went before: every instance sent, those
// outside the view too.
void bm_every_instance(benchmark::State& state) {
  g_array_draws_every_instance = true;
  for (auto _ : state) frame_of(false);
  g_array_draws_every_instance = false;
}

void bm_one_by_one(benchmark::State& state) {
  for (auto _ : state) frame_of(true);
}

// The frame without the array: what both ways pay besides their draws.
void bm_empty_frame(benchmark::State& state) {
  for (auto _ : state) frame_of(false, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  bench_scene_window window;
  if (!window.open("bench_arrays", view_width, view_height)) return 0;
  if (!write_plant_texture()) {
    std::printf("bench_arrays: cannot write the plant picture\n");
    return 0;
  }
  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);
  g_world.array_complexity = 1.0f;

  if (create_array(nullptr, &field) != S_OK) return 1;
  field->count = element_count;
  // Grass clumps over a field 600 m across: a few pixels each, so that the
  // frame's cost is the draws' and not the filling of large quads.
  field->radius = 300.0f;
  field->width = 0.8f;
  field->height = 0.6f;
  field->is_dry = false;
  float ground = 0;
  g_world.ground_altitude_levelled(0, 0, &ground, 0);
  place_camera(ground);
  field->load("graphics\\plant.dds");
  field->update_world();
  field->render();
  frame_of(false);
  const int32_t instanced_calls = 1;
  const int32_t elements = frame_draw_batch().size();
  std::printf("%d elements of %d drawn, %d x %d: instanced %d draw call, one by one %d draw calls a frame\n",
              elements, field->count, view_width, view_height, instanced_calls, elements);

  std::printf("instances in the view sent to the rasteriser: %zu\n", g_app.device->instances_in_view_.size());
  // The CPU column counts every thread of the process (the rasteriser's
  // too): the work done, which a busy machine does not stretch.
  benchmark::RegisterBenchmark("instanced", bm_instanced)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("one_by_one", bm_one_by_one)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("empty_frame", bm_empty_frame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("every_instance", bm_every_instance)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median time a frame on the wall:\n", view_width, view_height);
  // Cases measuring the process's CPU carry this after their names.
  const std::string instanced = "instanced/process_time", one_by_one = "one_by_one/process_time";
  const std::string empty_frame = "empty_frame/process_time", every_instance = "every_instance/process_time";
  const double ratio =
      summary.print_ratio("one by one against instanced", one_by_one, instanced, "target: at least 10");
  if (ratio > 0) std::printf("speed-up of the instanced draw: %.1f\n", ratio);
  summary.print_ratio("empty frame against instanced", empty_frame, instanced);
  summary.print_ratio("every instance against instanced", every_instance, instanced);
  // What the draws themselves take: each frame less the empty frame, which
  // both pay alike (clearing, presenting, the read-back).
  const double empty = summary.median(empty_frame);
  const double single = summary.median(one_by_one) - empty, together = summary.median(instanced) - empty;
  if (empty > 0 && single > 0 && together > 0)
    std::printf("the draws alone (frame less the empty frame): one by one %.1f ms, instanced %.1f ms, speed-up %.1f\n",
                single * 1e3, together * 1e3, single / together);

  frame* f = field;
  delete_array(&f);
  corner->release();
  corner_copy->release();
  return 0;
}
