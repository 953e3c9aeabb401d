// A harbour's smoke plumes on the GL device at 640 x 480, seen from 300 m:
// 92 emitters of 32 puffs (funnels, chimneys, exhausts) and 4 of 256 (fires),
// each frame updated and drawn as the emitters draw them, one triangle list
// of world quads per emitter, beside the reference of the same puffs drawn
// one call each (a billboard world matrix and a two-triangle draw a puff),
// in the same run. Each frame begins, updates, draws, presents and waits
// for the picture.
// Prints the draws and vertices of each way a frame, their times and the
// ratio batched / one by one, and the same for the draws alone (less a
// frame that updates and draws no puffs). Target: at most 0.25. Run under xvfb-run
// where there is no display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "bench_scene_window.h"
#include "bench_support.h"
#include "effects/smoke.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_work_counts.h"
#include "platform/image/image.h"

namespace {

constexpr int view_width = 640, view_height = 480;
constexpr int small_plumes = 92, large_plumes = 4;
constexpr int32_t small_puffs = 32, large_puffs = 256;
constexpr float step_seconds = 1.0f / 60;

gfx_surface* corner = nullptr;
gfx_surface* corner_copy = nullptr;
frame* harbour = nullptr;
std::vector<smoke*> plumes;

struct bench_camera {
  mat4 world, view, projection, rotation_xy, rotation_y;
  float fov = 1.0f;
} camera;

// 300 m south of the harbour's middle and 60 m up, looking at it.
void place_camera() {
  const vec3 eye{0, 60, -300};
  camera.view = mat4_look_at_lh(eye, {0, 20, 0}, {0, 1, 0});
  camera.projection =
      mat4_perspective_fov_lh(camera.fov, static_cast<float>(view_width) / view_height, 1.0f, 5000.0f);
  mat4_inverse(camera.world, camera.view);
  camera.rotation_xy = camera.world;
  camera.rotation_xy.m[3][0] = camera.rotation_xy.m[3][1] = camera.rotation_xy.m[3][2] = 0;
  camera.rotation_y = mat4_rotation_y(0);
  g_world.view_globals.world = &camera.world;
  g_world.view_globals.view = &camera.view;
  g_world.view_globals.projection = &camera.projection;
  g_world.view_globals.rotation_xy = &camera.rotation_xy;
  g_world.view_globals.rotation_y = &camera.rotation_y;
  g_world.view_globals.fov = &camera.fov;
  g_app.device->set_transform(TS_VIEW, &camera.view);
  g_app.device->set_transform(TS_PROJECTION, &camera.projection);
}

// A soft round puff carrying its own alpha.
bool write_puff_texture() {
  image img;
  if (image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 32, 32, 1, 1) != S_OK) return false;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const float dx = (static_cast<float>(x) - 15.5f) / 16, dy = (static_cast<float>(y) - 15.5f) / 16;
      const float r = dx * dx + dy * dy;
      const auto a = static_cast<uint32_t>(r < 1 ? 255 * (1 - r) : 0);
      const uint32_t c = a << 24 | 0xE0E0E0u;
      std::memcpy(img.data(0, 0) + y * img.levels[0].row_pitch + 4 * x, &c, 4);
    }
  return fs_create_directories("graphics") &&
         image_write_file("graphics/smoke.dds", img, image_file_format::dds, 90) == S_OK;
}

// The plumes on a grid over the harbour, 400 m by 200 m; the fires in the
// middle. Each runs 10 s first, so every plume is whole.
bool make_harbour() {
  if (!create_frame(nullptr, &harbour, "harbour")) return false;
  for (int i = 0; i < small_plumes + large_plumes; ++i) {
    smoke* s = nullptr;
    if (create_smoke(harbour, &s) != S_OK) return false;
    const bool fire = i >= small_plumes;
    const float x = fire ? -60.0f + 40.0f * static_cast<float>(i - small_plumes)
                         : -200.0f + 400.0f * static_cast<float>(i % 23) / 22.0f;
    const float z = fire ? 0.0f : -100.0f + 200.0f * static_cast<float>(i / 23) / 3.0f;
    s->set_position(x, fire ? 0.0f : 8.0f, z);
    s->is_fire = fire;
    s->particle_count = s->configured_count = fire ? large_puffs : small_puffs;
    s->start_size = fire ? 3.0f : 1.0f;
    s->growth = fire ? 1.0f : 0.5f;
    s->rise_speed = fire ? 8.0f : 5.0f;
    s->max_spacing = 0.1f;
    s->init("graphics\\smoke.dds");
    plumes.push_back(s);
  }
  g_world.wind_x = 3;
  g_world.real_frame_time = g_world.frame_time = step_seconds;
  harbour->update_world();
  for (int i = 0; i < 600; ++i) harbour->update();
  return true;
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

// The reference: each puff its own draw, a billboard world matrix about its
// place and the quad in its own axes, in the emitter's order and states.
void draw_one_by_one() {
  gfx_device* d = g_app.device;
  const float corner_x[6] = {-1, 1, -1, 1, -1, 1}, corner_y[6] = {1, 1, -1, -1, -1, 1};
  for (smoke* s : plumes) {
    const vec3 at = s->world_position();
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_render_state(RS_ZWRITEENABLE, 0);
    d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
    if (s->is_fire)
      d->set_render_state(RS_LIGHTING, 0);
    else
      d->set_render_state(RS_AMBIENT, g_app.ambient_colour);
    d->set_material(&g_world.white_material);
    d->set_texture(0, s->texture);
    d->set_fvf(coloured_vertex_fvf);
    const int32_t n = s->count();
    for (int32_t i = 0; i < n; ++i) {
      const smoke_particle& p = s->particles[static_cast<size_t>(i)];
      uint32_t colour = 0;
      if (!s->colour_of(p, &colour)) continue;
      mat4 m = camera.rotation_xy;
      const vec3 c = at + p.position;
      m.m[3][0] = c.x, m.m[3][1] = c.y, m.m[3][2] = c.z;
      d->set_transform(TS_WORLD, &m);
      coloured_vertex q[6];
      for (size_t k = 0; k < 6; ++k) {
        q[k] = s->quad[k];
        q[k].position = {corner_x[k] * p.size, corner_y[k] * p.size, 0};
        q[k].colour = colour;
      }
      d->draw_primitive_up(PT_TRIANGLELIST, 2, q, sizeof(coloured_vertex));
    }
    d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
    d->set_render_state(RS_ZWRITEENABLE, 1);
    d->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
    if (s->is_fire)
      d->set_render_state(RS_LIGHTING, 1);
    else
      d->set_render_state(RS_AMBIENT, 0);
  }
}

enum class drawing { batched, one_by_one, none };

void frame_of(drawing way) {
  gfx_device* d = g_app.device;
  harbour->update();
  d->begin_scene();
  g_app.set_default_states(true);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF8090A0u, 1.0f, 0);
  d->set_transform(TS_VIEW, &camera.view);
  d->set_transform(TS_PROJECTION, &camera.projection);
  if (way == drawing::one_by_one)
    draw_one_by_one();
  else if (way == drawing::batched)
    harbour->render();
  d->end_scene();
  d->present(nullptr, nullptr, nullptr, nullptr);
  finish_frame();
}

void bm_batched(benchmark::State& state) {
  for (auto _ : state) frame_of(drawing::batched);
}

void bm_one_by_one(benchmark::State& state) {
  for (auto _ : state) frame_of(drawing::one_by_one);
}

// The frame with the update and without the puffs: what both ways pay
// besides their draws.
void bm_no_puffs(benchmark::State& state) {
  for (auto _ : state) frame_of(drawing::none);
}

// Draws and vertices one frame of each way hands the device.
void print_counts(const char* label, drawing way) {
  gfx_device* d = g_app.device;
  const uint64_t draws = d->counters_.draws, vertices = gfx_vertices_drawn(d);
  frame_of(way);
  std::printf("%-12s %6llu draws, %7llu vertices a frame\n", label,
              static_cast<unsigned long long>(d->counters_.draws - draws),
              static_cast<unsigned long long>(gfx_vertices_drawn(d) - vertices));
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  bench_scene_window window;
  if (!window.open("bench_smoke", view_width, view_height)) return 0;
  if (!write_puff_texture()) {
    std::printf("bench_smoke: cannot write the puff picture\n");
    return 0;
  }
  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);
  // Every plume is in view; the culling walk is not what is measured.
  g_app.no_culling = 1;
  place_camera();
  if (!make_harbour()) return 1;
  int32_t puffs = 0;
  for (smoke* s : plumes) puffs += s->count();
  std::printf("%d plumes of %d and %d of %d puffs (%d puffs) from 300 m at %d x %d\n", small_plumes, small_puffs,
              large_plumes, large_puffs, puffs, view_width, view_height);
  print_counts("batched", drawing::batched);
  print_counts("one by one", drawing::one_by_one);

  benchmark::RegisterBenchmark("batched", bm_batched)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("one_by_one", bm_one_by_one)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("no_puffs", bm_no_puffs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median time a frame (update and draw) on the wall:\n", view_width, view_height);
  const double ratio = summary.print_ratio("batched against one by one", "batched/process_time",
                                           "one_by_one/process_time", "target: at most 0.25");
  if (ratio > 0) std::printf("ratio %.3f\n", ratio);
  // The draws alone: each frame less the frame without puffs (the update,
  // clearing, presenting and the read-back, which both pay alike).
  const double rest = summary.median("no_puffs/process_time");
  const double batched = summary.median("batched/process_time") - rest;
  const double single = summary.median("one_by_one/process_time") - rest;
  if (rest > 0 && batched > 0 && single > 0)
    std::printf("the draws alone: batched %.2f ms, one by one %.2f ms, ratio %.3f\n", batched * 1e3, single * 1e3,
                batched / single);

  delete_frame(harbour);
  plumes.clear();
  corner->release();
  corner_copy->release();
  return 0;
}
