// The sea per frame at 1280 x 720 on the GL device: the vertex fill of the
// tiled sea and of the adaptive mesh from a finished wave step, and the
// draw of each through the water effect (begin, draw, present, wait for
// the picture), beside the same tiled triangles (the ring and every tile at
// its level) put into one merged buffer and drawn in one call. Prints the
// draw calls of each way. Target: the tiled sea costs at most 1.2 times
// the merged mesh, on two cores (taskset -c 0,1). Run under xvfb-run where
// there is no display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench_scene_window.h"
#include "bench_support.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr int view_width = 1280, view_height = 720;
constexpr uint32_t sea_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1 | fvf_texcoord_size1(0);

gfx_surface* corner = nullptr;
gfx_surface* corner_copy = nullptr;
mat4 camera_world;
gfx_vertex_buffer* merged_vertices = nullptr;
gfx_index_buffer* merged_indices = nullptr;
uint32_t merged_vertex_count = 0, merged_index_count = 0;

void finish_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return;
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(back, &one, corner, nullptr, TEXF_NONE);
  d->get_render_target_data(corner, corner_copy);
  back->release();
}

// A boat's view: 4 m above the water, looking ahead and a little down.
void place_camera() {
  const vec3 eye{3.0f, 4.0f, -2.0f};
  const mat4 view = mat4_look_at_lh(eye, {3.0f, 0.0f, 60.0f}, {0, 1, 0});
  const mat4 projection =
      mat4_perspective_fov_lh(0.8f, static_cast<float>(view_width) / view_height, 0.5f, 150000.0f);
  mat4_inverse(camera_world, view);
  g_world.view_globals.world = &camera_world;
  g_world.camera_altitude = eye.y;
  g_world.camera_above_water = 1;
  g_world.waves_on = 1;
  g_world.reflection_maps_on = 0;
  g_app.device->set_transform(TS_VIEW, &view);
  g_app.device->set_transform(TS_PROJECTION, &projection);
}

void frame_of(void (*draw)()) {
  gfx_device* d = g_app.device;
  d->begin_scene();
  g_app.set_default_states(true);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF8090A0u, 1.0f, 0);
  draw();
  d->end_scene();
  d->present(nullptr, nullptr, nullptr, nullptr);
  finish_frame();
}

void draw_tiled() { g_scene.terrain.render_water(); }

void draw_merged() {
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.water_effect;
  g_scene.terrain.set_water_technique();
  uint32_t passes = 0;
  e->begin(&passes, 0);
  e->begin_pass(0);
  e->set_float("tile_places", 0.0f);
  const mat4 world = mat4_identity();
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  const mat4 wvp = world * view * projection;
  e->set_matrix("g_mWorldViewProjection", &wvp);
  e->set_matrix("g_mWorld", &world);
  e->commit_changes();
  d->set_fvf(sea_fvf);
  d->set_indices(merged_indices);
  d->set_stream_source(0, merged_vertices, 0, sizeof(sea_vertex));
  d->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, merged_vertex_count, 0, merged_index_count / 3);
  e->end_pass();
  e->end();
}

// Every triangle the tiled draw makes, with its vertices moved to their
// place: the ring and each tile's level, as the recorded frame gives them.
bool build_merged() {
  gfx_device* d = g_app.device;
  d->clear_recording();
  d->set_recording(true);
  frame_of(draw_tiled);
  d->set_recording(false);
  std::vector<sea_vertex> vertices;
  std::vector<uint32_t> indices;
  for (const gfx_recorded_draw& r : d->recorded_draws()) {
    float base[3] = {0, 0, 0};
    for (const gfx_param& p : r.effect_params)
      if (std::strcmp(p.name, "g_mWorld") == 0) base[0] = p.value[12], base[1] = p.value[13], base[2] = p.value[14];
    for (uint32_t k = 0; k < r.instance_count; ++k) {
      const vec4 place = r.instance_count > 1 ? r.vs_constants[k] : vec4{0, 0, 0, 0};
      std::vector<int64_t> remap(r.vertex_count, -1);
      for (uint32_t index : r.indices) {
        const uint32_t i = index - r.min_index;
        if (remap[i] < 0) {
          sea_vertex v;
          std::memcpy(&v, r.vertices.data() + static_cast<size_t>(i) * sizeof(sea_vertex), sizeof v);
          v.position = {v.position.x + place.x + base[0], v.position.y + base[1], v.position.z + place.y + base[2]};
          remap[i] = static_cast<int64_t>(vertices.size());
          vertices.push_back(v);
        }
        indices.push_back(static_cast<uint32_t>(remap[i]));
      }
    }
  }
  d->clear_recording();
  merged_vertex_count = static_cast<uint32_t>(vertices.size());
  merged_index_count = static_cast<uint32_t>(indices.size());
  if (d->create_vertex_buffer(merged_vertex_count * sizeof(sea_vertex), 0, sea_fvf, POOL_MANAGED, &merged_vertices) !=
          S_OK ||
      d->create_index_buffer(merged_index_count * 4, 0, FMT_INDEX32, POOL_MANAGED, &merged_indices) != S_OK)
    return false;
  void* p = nullptr;
  merged_vertices->lock(0, 0, &p, 0);
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(sea_vertex));
  merged_vertices->unlock();
  merged_indices->lock(0, 0, &p, 0);
  std::memcpy(p, indices.data(), indices.size() * 4);
  merged_indices->unlock();
  std::printf("merged mesh: %u vertices, %u triangles\n", merged_vertex_count, merged_index_count / 3);
  return true;
}

uint32_t draws_of(void (*draw)()) {
  gfx_device* d = g_app.device;
  d->clear_recording();
  d->set_recording(true);
  frame_of(draw);
  d->set_recording(false);
  const uint32_t n = d->recorded_draw_count();
  d->clear_recording();
  return n;
}

void set_mode(bool tiles) {
  g_scene.terrain.set_use_tiles(tiles);
  g_scene.terrain.fill_tile_vertices();
  if (!tiles) g_scene.terrain.fill_mesh_vertices();
}

void bm_fill_tiles(benchmark::State& state) {
  for (auto _ : state) g_scene.terrain.fill_tile_vertices();
}

void bm_fill_adaptive(benchmark::State& state) {
  set_mode(false);
  for (auto _ : state) g_scene.terrain.fill_mesh_vertices();
  set_mode(true);
}

void bm_draw_tiled(benchmark::State& state) {
  for (auto _ : state) frame_of(draw_tiled);
}

void bm_draw_adaptive(benchmark::State& state) {
  set_mode(false);
  for (auto _ : state) frame_of(draw_tiled);
  set_mode(true);
}

void bm_draw_merged(benchmark::State& state) {
  for (auto _ : state) frame_of(draw_merged);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  bench_scene_window window;
  if (!window.open("bench_sea_draw", view_width, view_height)) return 0;
  if (!g_world.water_effect) {
    std::printf("bench_sea_draw: no water effect\n");
    return 0;
  }
  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);

  terrain& sea_of_scene = g_scene.terrain;
  g_world.set_wind(8.0f, 0.6f);
  sea_of_scene.wave_height = 1.0f;
  sea_of_scene.init_spectrum(false);
  place_camera();
  // A step on the main thread while the worker idles (no step handed out),
  // then both meshes filled from it.
  sea_of_scene.sea_time = 10.0f;
  sea_of_scene.step_waves();
  set_mode(true);
  if (!build_merged()) {
    std::printf("bench_sea_draw: no merged buffers\n");
    return 0;
  }
  std::printf("draw calls a frame: tiled %u (%u triangles), merged %u", draws_of(draw_tiled),
              sea_of_scene.tile_indices_drawn / 3, draws_of(draw_merged));
  set_mode(false);
  std::printf(", adaptive %u (%u triangles)\n", draws_of(draw_tiled), sea_of_scene.mesh_index_count / 3);
  set_mode(true);

  benchmark::RegisterBenchmark("fill_tiles", bm_fill_tiles)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fill_adaptive", bm_fill_adaptive)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("draw_tiled", bm_draw_tiled)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("draw_adaptive", bm_draw_adaptive)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("draw_merged", bm_draw_merged)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d, median time a frame on the wall:\n", view_width, view_height);
  summary.print_ratio("tiled sea against merged mesh", "draw_tiled", "draw_merged");
  summary.print_ratio("adaptive mesh against merged", "draw_adaptive", "draw_merged");
  summary.print_ratio("adaptive fill against tile fill", "fill_adaptive", "fill_tiles");

  merged_vertices->release();
  merged_indices->release();
  corner->release();
  corner_copy->release();
  return 0;
}
