// The terrain pass over the sample island at 1280 x 720 on the GL device:
// the land of every outer tile and land patch through the terrain effect and
// the flat water on their shore lists through the water effect, one draw a
// patch, against the reference of the same triangles gathered into one
// merged buffer per effect (two draws). Target: at most 1.3 times the
// merged draw. Also a full re-centring refill of every patch and tile
// (target: at most 10 ms on one core; run under taskset -c 0 for that
// figure). Run under xvfb-run where there is no display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "terrain/terrain.h"
#include "tools/datagen/sample_bay_shape.h"

namespace {

constexpr int view_width = 1280, view_height = 720;

// A one-pixel render target and its system-memory copy, made once in main so that finish_frame
// creates nothing inside the timed loop.
gfx_surface* corner = nullptr;
gfx_surface* corner_copy = nullptr;
// Points at the static sample in main and must be set before make_sample_land, merge or either
// pass runs, since they use it without a null test.
terrain* land = nullptr;
// The inverse of the view matrix, written by make_sample_land. main stores its address in
// g_world.view_globals, so it has to live as long as anything is drawn.
mat4 camera_world = mat4_identity();

// The merged reference: world-space copies of every land triangle and every
// water triangle.
gfx_vertex_buffer* merged_land = nullptr;
gfx_index_buffer* merged_land_indices = nullptr;
uint32_t merged_land_vertices = 0, merged_land_triangles = 0;
gfx_vertex_buffer* merged_water = nullptr;
gfx_index_buffer* merged_water_indices = nullptr;
uint32_t merged_water_vertices = 0, merged_water_triangles = 0;

// Makes the wall time include the drawing itself: one pixel of the back buffer is copied to corner
// and read into system memory, and that read can't complete before the frame is rendered. Without
// it a frame would mostly time the queueing of commands.
void finish_frame() {
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) != S_OK) return;
  win_rect one{0, 0, 1, 1};
  d->stretch_rect(back, &one, corner, nullptr, TEXF_NONE);
  d->get_render_target_data(corner, corner_copy);
  // get_back_buffer handed out a reference, which is given back every frame so that references
  // don't pile up over the iterations.
  back->release();
}

// Builds a 64 x 64 x 16 texture with one level, each slice a single flat colour. Red grows by 0x0A
// a slice: from 0xFF406020, slice 1 is 0xFF4A6020 and slice 15 is 0xFFD66020. Returns null when
// creation fails; the caller owns the result.
gfx_volume_texture* grey_volume(uint32_t colour) {
  constexpr uint32_t edge = 64;
  gfx_volume_texture* v = nullptr;
  if (g_app.device->create_volume_texture(edge, edge, 16, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &v) != S_OK) return nullptr;
  gfx_locked_box box;
  if (v->lock_box(0, &box, nullptr, 0) == S_OK) {
    for (uint32_t s = 0; s < 16; ++s)
      for (uint32_t y = 0; y < edge; ++y) {
        // Both pitches are in bytes, so the row address is worked out on a byte pointer and only
        // then cast to 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(box.bits) +
                                                s * static_cast<uint32_t>(box.slice_pitch) +
                                                y * static_cast<uint32_t>(box.row_pitch));
        for (uint32_t x = 0; x < edge; ++x) row[x] = colour + s * 0x0A0000u;
      }
    v->unlock_box(0);
  }
  return v;
}

// Fills the grid, makes patches and textures, places the camera, re-centres the grid and fills the
// patches, in that order. It leaves view and projection set on the device, where merged_pass reads
// them back.
void make_sample_land() {
  const int side = sample_bay::grid_lines;
  const size_t count = static_cast<size_t>(side) * side;
  land->rows = land->cols = side;
  land->cell_size = static_cast<float>(sample_bay::tile_degrees * sample_bay::metres_per_degree / side);
  land->elevations.reset(new int16_t[count]);
  land->texture_map.reset(new uint8_t[count]());
  land->levelled_map.reset(new uint8_t[count]());
  // The height function is asked for positions measured from the middle of the grid, so index 0
  // maps to -half; j runs along x and i along z.
  const double half = 0.5 * side * land->cell_size;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const double h = sample_bay::height_at_metres(j * land->cell_size - half, i * land->cell_size - half);
      land->elevations[static_cast<size_t>(i * side + j)] = static_cast<int16_t>(std::lround(h));
      // The texture index is chosen from the unrounded height, while the elevation is stored in
      // whole metres: h = 1.6 is stored as 2 but still gets index 0.
      land->texture_map[static_cast<size_t>(i * side + j)] = static_cast<uint8_t>(h < 2 ? 0 : h < 40 ? 1 : 2);
    }
  land->update_patch_span();
  land->create_patch_grids();
  for (int k = 0; k < 5; ++k) land->textures[static_cast<size_t>(k)] = grey_volume(0xFF406020u);
  land->textures[5] = grey_volume(0xFF808080u);
  land->textures[6] = grey_volume(0xFF8080FFu);
  land->textures[7] = grey_volume(0xFF8080FFu);
  // The camera 30 m up, 4 km south of the island's middle, looking north
  // across it; the floating origin in the camera's 1000 m cell, and the
  // grid re-centred under the camera as the update does it.
  const float centre = static_cast<float>(half);
  const vec3 absolute{centre, 30.0f, centre - 4000.0f};
  // The origin is rounded down to a multiple of 1000 m, which keeps the eye's x and z small: an
  // absolute x of 12345 gives an origin of 12000 and an eye x of 345.
  g_world.origin_offset = {1000.0f * std::floor(absolute.x / 1000.0f), 0.0f, 1000.0f * std::floor(absolute.z / 1000.0f)};
  const vec3 eye{absolute.x - g_world.origin_offset.x, absolute.y, absolute.z - g_world.origin_offset.z};
  land->reset_grid_offset();
  const float span = land->patch_span;
  const float dx = eye.x - land->grid_offset.x, dz = eye.z - land->grid_offset.z;
  // Subtracting the remainder leaves a whole number of patch spans, rounded towards zero. With a
  // span of 700, dx = 1500 shifts by 1400 and dx = -1500 by -1400.
  land->shift_grid(dx - std::fmod(dx, span), 0.0f, dz - std::fmod(dz, span));
  // Filled only after the shift, so the patches match the final grid_offset, which merge adds to
  // their vertices.
  land->update_patches();
  // The target lies 4000 m ahead at height 0, so from 30 m up the camera looks down by less than
  // half a degree.
  const vec3 at{eye.x, 0.0f, eye.z + 4000.0f};
  const mat4 view = mat4_look_at_lh(eye, at, {0.0f, 1.0f, 0.0f});
  mat4_inverse(camera_world, view);
  const mat4 projection =
      mat4_perspective_fov_lh(0.785f, static_cast<float>(view_width) / view_height, 1.0f, 150000.0f);
  g_app.device->set_transform(TS_VIEW, &view);
  g_app.device->set_transform(TS_PROJECTION, &projection);
}

// One list of every patch and tile into a world-space buffer.
void merge(bool water, gfx_vertex_buffer** vb, gfx_index_buffer** ib, uint32_t* vertex_total, uint32_t* triangles) {
  std::vector<terrain_vertex> vertices;
  std::vector<uint32_t> indices;
  // Appends one patch, or nothing when it lacks a vertex buffer or its chosen list is missing or
  // empty. All vertices of the patch are copied, including those the list doesn't use.
  auto add = [&](terrain_patch& p) {
    gfx_index_buffer* list = water ? p.shore_indices : p.land_indices;
    const uint32_t n = water ? p.shore_index_count : p.land_index_count;
    if (!p.vertex_buffer || !list || n == 0) return;
    void* vbits = nullptr;
    void* ibits = nullptr;
    p.vertex_buffer->lock(0, 0, &vbits, LOCK_READONLY);
    list->lock(0, 0, &ibits, LOCK_READONLY);
    // Taken before the patch's vertices are appended, to rebase its indices: with 300 vertices
    // already gathered, local index 5 becomes 305.
    const auto base = static_cast<uint32_t>(vertices.size());
    const float lift = water ? g_world.water_level : 0.0f;
    for (uint32_t k = 0; k < p.vertex_count; ++k) {
      terrain_vertex v = static_cast<const terrain_vertex*>(vbits)[k];
      // The grid and patch offsets are baked into the copy, so one identity world matrix serves
      // the whole merged buffer.
      v.x += land->grid_offset.x + p.x;
      v.y += lift;
      v.z += land->grid_offset.z + p.z;
      vertices.push_back(v);
    }
    for (uint32_t k = 0; k < n; ++k) indices.push_back(base + static_cast<const uint16_t*>(ibits)[k]);
    list->unlock();
    p.vertex_buffer->unlock();
  };
  for (int k = 0; k < land->tiles_per_side * land->tiles_per_side; ++k) add(land->outer_tiles[static_cast<size_t>(k)]);
  for (int k = 0; k < land->patches_per_side * land->patches_per_side; ++k)
    add(land->land_patches[static_cast<size_t>(k)]);
  gfx_device* d = g_app.device;
  d->create_vertex_buffer(static_cast<uint32_t>(vertices.size() * sizeof(terrain_vertex)), 0, terrain_vertex_fvf,
                          POOL_MANAGED, vb);
  // The patch lists are 16-bit, but rebased indices count through all patches together, hence
  // 32-bit indices of 4 bytes each.
  d->create_index_buffer(static_cast<uint32_t>(indices.size() * 4), 0, FMT_INDEX32, POOL_MANAGED, ib);
  void* bits = nullptr;
  (*vb)->lock(0, 0, &bits, 0);
  std::memcpy(bits, vertices.data(), vertices.size() * sizeof(terrain_vertex));
  (*vb)->unlock();
  (*ib)->lock(0, 0, &bits, 0);
  std::memcpy(bits, indices.data(), indices.size() * 4);
  (*ib)->unlock();
  *vertex_total = static_cast<uint32_t>(vertices.size());
  *triangles = static_cast<uint32_t>(indices.size() / 3);
}

// Called by both passes, so that the tiles and the merged water are shaded with the same technique
// and colours.
void set_flat_water() {
  gfx_effect* e = g_world.water_effect;
  const vec4 deep{0.0f, 0.2f, 0.3f, 1.0f}, sky{0.6f, 0.7f, 0.9f, 1.0f};
  e->set_vector("DeepColor", &deep);
  e->set_vector("ShallowColor", &deep);
  e->set_vector("SkyColor", &sky);
  e->set_vector("FogColor", &sky);
  e->set_float("fog_distance", 10000.0f);
  e->set_technique("FlatShadedScene");
}

// Every pass of the effect around `draw`.
template <class draw_fn>
void through(gfx_effect* e, draw_fn draw) {
  // begin reports the number of passes, and draw is repeated for each. When begin fails nothing is
  // drawn and end is not called.
  uint32_t passes = 0;
  if (e->begin(&passes, 0) != S_OK) return;
  for (uint32_t p = 0; p < passes; ++p) {
    e->begin_pass(p);
    draw();
    e->end_pass();
  }
  e->end();
}

void terrain_pass() {
  land->render_shaded();
  set_flat_water();
  through(g_world.water_effect, [] { land->render_water_tiles(); });
}

// Draws the same triangles under the same camera as terrain_pass, but with one draw per effect
// pass, so the ratio shows what splitting the land into patches costs.
void merged_pass() {
  gfx_device* d = g_app.device;
  land->set_shaded_technique();
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  const mat4 world = mat4_identity();
  // Row-vector order, view first; the world matrix is left out because the vertices are already in
  // world space.
  const mat4 wvp = view * projection;
  auto draw = [&](gfx_effect* e, gfx_vertex_buffer* vb, gfx_index_buffer* ib, uint32_t vertices, uint32_t triangles) {
    e->set_matrix("g_mWorldViewProjection", &wvp);
    e->set_matrix("g_mWorld", &world);
    // The matrices are set inside an open pass, so they must be committed before the draw to take
    // effect in it.
    e->commit_changes();
    d->set_fvf(terrain_vertex_fvf);
    d->set_indices(ib);
    d->set_stream_source(0, vb, 0, sizeof(terrain_vertex));
    d->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, vertices, 0, triangles);
  };
  through(g_world.terrain_effect,
          [&] { draw(g_world.terrain_effect, merged_land, merged_land_indices, merged_land_vertices, merged_land_triangles); });
  set_flat_water();
  through(g_world.water_effect, [&] {
    draw(g_world.water_effect, merged_water, merged_water_indices, merged_water_vertices, merged_water_triangles);
  });
}

template <void (*pass)()>
void bm_frame(benchmark::State& state) {
  gfx_device* d = g_app.device;
  for (auto _ : state) {
    // States are reset every frame because repetitions of the cases are interleaved, and one must
    // not inherit what another left behind.
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF90B0E0u, 1.0f, 0);
    d->begin_scene();
    pass();
    d->end_scene();
    finish_frame();
  }
}

// The grid offset stays put, so each iteration refills the patches for the same position.
void bm_refill_all(benchmark::State& state) {
  for (auto _ : state) land->update_patches();
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  if (!win_init()) {
    std::printf("bench_terrain_draw: no display; run it under xvfb-run\n");
    return 0;
  }
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "bench_terrain_draw");
  register_class(cls);
  g_app.main_window =
      create_window(0, "bench_terrain_draw", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width, view_height, nullptr);
  // Tested left to right: the device is only asked is_null once create_device has succeeded.
  if (!g_app.main_window || !g_app.create_device() || g_app.device->is_null()) {
    std::printf("bench_terrain_draw: no OpenGL 3.3 device\n");
    return 0;
  }
  g_world.load_effects();
  if (!g_world.terrain_effect || !g_world.water_effect) {
    std::printf("bench_terrain_draw: the effects did not load\n");
    return 0;
  }
  g_app.use_curvature = 1;
  g_world.view_globals.world = &camera_world;
  static terrain sample;
  land = &sample;
  make_sample_land();
  // Both merges need the patches filled and the grid settled, so they follow make_sample_land.
  merge(false, &merged_land, &merged_land_indices, &merged_land_vertices, &merged_land_triangles);
  merge(true, &merged_water, &merged_water_indices, &merged_water_vertices, &merged_water_triangles);
  g_app.device->create_render_target(1, 1, FMT_X8R8G8B8, MULTISAMPLE_NONE, 0, false, &corner);
  g_app.device->create_offscreen_plain_surface(1, 1, FMT_X8R8G8B8, POOL_SYSTEMMEM, &corner_copy);

  // The draw count of one terrain pass.
  g_app.device->set_recording(true);
  terrain_pass();
  // Recording covers a single untimed pass and is switched off before the benchmarks, so the timed
  // frames don't carry it. The count is read before the recording is cleared.
  g_app.device->set_recording(false);
  const uint32_t draws = g_app.device->recorded_draw_count();
  g_app.device->clear_recording();

  benchmark::RegisterBenchmark("terrain_pass", bm_frame<terrain_pass>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("merged_reference", bm_frame<merged_pass>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("refill_every_patch_and_tile", bm_refill_all)->Unit(benchmark::kMillisecond);
  bench_summary summary(bench_clock::wall);
  benchmark::RunSpecifiedBenchmarks(&summary);
  benchmark::Shutdown();
  std::printf("\n%d x %d over the sample island, median on the wall:\n", view_width, view_height);
  std::printf("terrain pass: %u draw calls, %u land and %u water triangles; merged reference: 2 draw calls\n", draws,
              merged_land_triangles, merged_water_triangles);
  // A case can be left out by a filter on the command line, so each result is printed only if its
  // cases ran.
  if (summary.has("terrain_pass") && summary.has("merged_reference"))
    summary.print_ratio("terrain pass against merged (<= 1.3)", "terrain_pass", "merged_reference");
  if (summary.has("refill_every_patch_and_tile"))
    std::printf("refill of every patch and tile (target <= 10 ms on one core): median %.2f ms\n",
                summary.median("refill_every_patch_and_tile") * 1e3);

  // The sample is static and outlives main, so its textures and grids are released by hand while
  // the device still exists; the device goes next and the window last.
  land->release_textures();
  land->release_grids();
  for (gfx_buffer* b : std::initializer_list<gfx_buffer*>{merged_land, merged_land_indices, merged_water, merged_water_indices})
    if (b) b->release();
  corner->release();
  corner_copy->release();
  g_world.release_effects();
  g_app.release_device();
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  return 0;
}
