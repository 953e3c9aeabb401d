// The flat cloud layer at the cloud base: a 19 x 19 grid of 40 km cells
// fading out toward its rim, following the camera by whole cells while its
// picture shifts by as much, so the clouds stay put in the world.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "ocean_sky/clouds.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"

namespace {

// These flags must match cloud_layer_vertex member for member: position 12 bytes, normal 12,
// packed colour 4 and two texture coordinate pairs 16, 44 in all.
constexpr uint32_t layer_fvf = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX2;
constexpr uint32_t layer_stride = sizeof(cloud_layer_vertex);
static_assert(layer_stride == 44);
// Cells from -9 to +9 on each axis; corner alpha falls by 3 per squared
// cell of distance from the middle.
constexpr int32_t layer_half_cells = 9;
constexpr int32_t rim_fade = 3;
constexpr float emissive_scale = 1.0f / 192.0f;
constexpr float least_visibility = 1.0f;

}  // namespace

cloud_layer::cloud_layer() : world(mat4_identity()) {
  material.diffuse = {0.35f, 0.35f, 0.35f, 1.0f};
  material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  // Only the alpha given here lasts: render replaces red, green and blue from the fog colour
  // before each draw.
  material.emissive = {0.25f, 0.25f, 0.25f, 1.0f};
  material.power = 1.0f;
}

cloud_layer::~cloud_layer() { release(); }

// Does nothing while a buffer exists, so clouds::load may call it again; release has to come first
// for a rebuild.
void cloud_layer::build() {
  gfx_device* d = g_app.device;
  if (!d || vertex_buffer) return;
  if (!g_app.check_hr(d->create_vertex_buffer(cloud_layer_vertex_capacity * layer_stride, 0, layer_fvf, POOL_MANAGED,
                                              &vertex_buffer),
                      "clouds", __LINE__)) {
    vertex_buffer = nullptr;
    return;
  }
  void* bits = nullptr;
  if (failed(vertex_buffer->lock(0, 0, &bits, 0)) || !bits) return;
  auto* v = static_cast<cloud_layer_vertex*>(bits);
  auto corner = [this](int32_t a, int32_t b) {
    // Without the floor at 0 the far corners would go negative and wrap in the colour's top byte:
    // (6, 6) gives 255 - 216 = 39, but (7, 7) gives 255 - 294.
    const int32_t alpha = std::max(0, 255 - rim_fade * (a * a + b * b));
    const auto fa = static_cast<float>(a), fb = static_cast<float>(b);
    return cloud_layer_vertex{fb * cell,   0, fa * cell, 0, 1, 0, static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu,
                              fb * repeat, fa * repeat, 0, 0};
  };
  int32_t n = 0;
  // Writes 19 x 19 cells of 6 vertices, 2166 in all, which cloud_layer_vertex_capacity must be
  // able to hold.
  for (int32_t i = -layer_half_cells; i <= layer_half_cells; ++i) {
    for (int32_t j = -layer_half_cells; j <= layer_half_cells; ++j) {
      v[n++] = corner(i, j);
      v[n++] = corner(i, j + 1);
      v[n++] = corner(i + 1, j + 1);
      v[n++] = corner(i + 1, j + 1);
      v[n++] = corner(i + 1, j);
      v[n++] = corner(i, j);
    }
  }
  vertex_buffer->unlock();
  vertex_count = n;
}

void cloud_layer::set_cover(float cover) {
  if (texture) g_app.release_texture(&texture);
  // The cover names the picture: only 0..1 names one that exists.
  const float c = std::isfinite(cover) ? std::clamp(cover, 0.0f, 1.0f) : 0.0f;
  // Truncation after adding 0.25 brings in picture k once cover times the count reaches k - 0.25.
  // Cover 0 gives 0, meaning no layer, and cover 1 gives the highest number.
  texture_number = static_cast<int32_t>(0.25f + static_cast<float>(cloud_layer_texture_count) * c);
  if (texture_number == 0) return;
  char path[64];
  std::snprintf(path, sizeof path, "graphics\\clouds%d.dds", texture_number);
  g_app.load_texture(path, &texture, 0, false);
}

void cloud_layer::update() {
  const scene_proxie& w = g_world;
  if (!g_app.paused) {
    world.m[3][0] += w.wind_x * w.frame_time;
    world.m[3][2] += w.wind_z * w.frame_time;
  }
  // Height is set afresh each frame, even when paused, so it replaces whatever shift added to it.
  world.m[3][1] = w.cloud_base - w.origin_offset.y;
  // Takes off at most one cell per axis and frame: with 40 km cells an offset of 90 km becomes 50
  // km, then 10 km on the next update.
  if (world.m[3][0] > cell) scroll(-cell, 0);
  if (world.m[3][2] > cell) scroll(0, -cell);
  if (world.m[3][0] < -cell) scroll(cell, 0);
  if (world.m[3][2] < -cell) scroll(0, cell);
}

// Moving by -cell changes u by -repeat, the value that place had before, so the picture doesn't
// jump. Corner alpha is left alone and the fade stays centred on the grid.
void cloud_layer::scroll(float dx, float dz) {
  world.m[3][0] += dx;
  world.m[3][2] += dz;
  if (!vertex_buffer) return;
  void* bits = nullptr;
  if (!g_app.check_hr(vertex_buffer->lock(0, 0, &bits, 0), "clouds", __LINE__) || !bits) return;
  auto* v = static_cast<cloud_layer_vertex*>(bits);
  const float du = repeat * dx / cell, dv = repeat * dz / cell;
  for (int32_t i = 0; i < vertex_count; ++i) {
    v[i].u0 += du;
    v[i].v0 += dv;
  }
  vertex_buffer->unlock();
}

// Follows a move of the world origin, so the texture coordinates stay as they are, unlike in
// scroll.
void cloud_layer::shift(float dx, float dy, float dz) {
  world.m[3][0] += dx;
  world.m[3][1] += dy;
  world.m[3][2] += dz;
}

void cloud_layer::render() {
  gfx_device* d = g_app.device;
  if (!d || texture_number == 0 || !texture || !vertex_buffer) return;
  const scene_proxie& w = g_world;
  material.emissive.r = static_cast<float>(w.fog_color[0]) * emissive_scale;
  material.emissive.g = static_cast<float>(w.fog_color[1]) * emissive_scale;
  material.emissive.b = static_cast<float>(w.fog_color[2]) * emissive_scale;
  // With exponential fog, a density of 2.3 / distance leaves about a tenth of the layer's own
  // colour at that distance, as exp(-2.3) is about 0.1. The lower bound keeps the divisor above
  // zero.
  d->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / std::max(least_visibility, w.layer_fog_distance)));
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  // The puffs are drawn after the layer, and depth written here could hide those behind it.
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_SPECULARENABLE, 1);
  d->set_material(&material);
  d->set_texture(0, texture);
  d->set_transform(TS_WORLD, &world);
  d->set_fvf(layer_fvf);
  d->set_stream_source(0, vertex_buffer, 0, layer_stride);
  d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertex_count / 3));
  // Puts back the scene's fog, culling, depth writes and specular setting, which later draws would
  // otherwise inherit from the layer.
  d->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / std::max(least_visibility, g_app.fog_distance)));
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_SPECULARENABLE, 0);
}

void cloud_layer::release() {
  if (vertex_buffer) {
    vertex_buffer->release();
    vertex_buffer = nullptr;
  }
  vertex_count = 0;
  if (texture) g_app.release_texture(&texture);
}
