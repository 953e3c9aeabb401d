// The star field's buffer from the catalogue, its colour and its draw.
#include "ocean_sky/stars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/globals.h"
#include "ocean_sky/star_catalogue.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"

namespace {

constexpr const char* catalogue_file = "graphics\\star_map.txt";
constexpr uint32_t star_fvf = FVF_XYZ | FVF_TEX1;
constexpr uint32_t star_stride = sizeof(star_vertex);
// A catalogue of 2048 records is some 60 kB; a far larger file is not one.
constexpr uint64_t catalogue_max_bytes = 4u << 20;
// Floor for the visibility that divides the fog height in render, so a fog_air of 0 cannot divide
// by zero.
constexpr float least_visibility = 1.0f;

vec3 row_of(const mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

}  // namespace

stars::stars() : world(mat4_identity()) { set_color(1, 1, 1, 1); }

stars::~stars() { release(); }

void stars::set_color(float r, float g, float b, float a) {
  material = gfx_material{};
  material.diffuse = material.ambient = {r, g, b, a};
  // The green component alone sets how many stars are drawn, capped by the number loaded. With
  // 2000 stars loaded and max_shown at 1024, a g of 0.5 gives 512 stars, or 3072 vertices. Drawing
  // starts at the front of the buffer, so a brighter sky keeps the first catalogue records.
  const float shown = std::min(static_cast<float>(star_count), static_cast<float>(max_shown) * g);
  star_vertex_count = std::isfinite(shown) ? static_cast<int32_t>(6.0f * std::max(0.0f, shown)) : 0;
}

bool stars::load() {
  gfx_device* d = g_app.device;
  if (!d) return false;
  // The buffer is made once at full capacity and kept on later calls, so a reload can refill it
  // with any number of records the reader returns.
  if (!vertex_buffer &&
      !g_app.check_hr(d->create_vertex_buffer(star_capacity * 6 * star_stride, 0, star_fvf, POOL_MANAGED,
                                              &vertex_buffer),
                      "stars", __LINE__)) {
    vertex_buffer = nullptr;
    return false;
  }
  void* bits = nullptr;
  if (succeeded(vertex_buffer->lock(0, 0, &bits, 0)) && bits) {
    star_count = 0;
    star_vertex_count = 0;
    std::string text;
    uint64_t size = 0;
    std::array<star_record, star_capacity> records{};
    int32_t n = 0;
    // The size is checked before the read, so an oversized file is not loaded into memory; n then
    // stays 0 and the field is empty.
    if (fs_file_size(catalogue_file, size) && size <= catalogue_max_bytes && fs_read_whole_file(catalogue_file, text))
      n = read_star_catalogue(text, &records);
    auto* v = static_cast<star_vertex*>(bits);
    for (int32_t i = 0; i < n; ++i) {
      const star_record& r = records[static_cast<size_t>(i)];
      // Row 2 of this rotation is the direction to the star, and rows 0 and 1 span the plane
      // across it, so each square faces the centre of the sphere.
      const mat4 m = mat4_rotation_yaw_pitch_roll(-degrees_to_radians(r.around), -degrees_to_radians(r.above), 0.0f);
      // Scaling by the radius keeps the apparent size the same for any radius: a size of 100 gives
      // 0.15 units at distance 10.
      const float s = r.size * radius * size_scale;
      const vec3 centre = row_of(m, 2) * radius;
      const vec3 right = row_of(m, 0) * s, up = row_of(m, 1) * s;
      const vec3 c0 = centre - (right + up) * 0.5f;
      const vec3 c1 = c0 + right, c2 = c0 + right + up, c3 = c0 + up;
      star_vertex* q = v + 6 * i;
      q[0] = {c0.x, c0.y, c0.z, 0, 0};
      q[1] = {c1.x, c1.y, c1.z, 1, 0};
      q[2] = {c2.x, c2.y, c2.z, 1, 1};
      q[3] = {c3.x, c3.y, c3.z, 0, 1};
      q[4] = {c2.x, c2.y, c2.z, 1, 1};
      q[5] = {c0.x, c0.y, c0.z, 0, 0};
    }
    star_count = n;
    vertex_buffer->unlock();
  }
  // Holds until the next set_color, which works the number out again from star_count.
  star_vertex_count = 6 * std::min(star_count, max_shown);
  if (!texture) g_app.load_texture("graphics\\star.dds", &texture, 0, true);
  return true;
}

void stars::render() {
  gfx_device* d = g_app.device;
  if (!d || !vertex_buffer || star_vertex_count <= 0) return;
  const scene_proxie& w = g_world;
  d->set_transform(TS_WORLD, &world);
  // Fog above the camera hides the stars: all of them once its top lies
  // half the visibility above.
  const float q = std::clamp(1.0f - 2.0f * (w.fog_alt - w.camera_altitude) / std::max(least_visibility, w.fog_air),
                             0.0f, 1.0f);
  // With the fog top 1000 m above the camera and 4000 m visibility, q is 0.5 and the level 127; a
  // top at or below the camera gives the full 255.
  const auto level = static_cast<uint32_t>(255.0f * q);
  d->set_render_state(RS_AMBIENT, level << 24 | level << 16 | level << 8 | level);
  d->set_material(&material);
  d->set_texture(0, texture);
  d->set_fvf(star_fvf);
  d->set_stream_source(0, vertex_buffer, 0, star_stride);
  d->draw_primitive(PT_TRIANGLELIST, 0, static_cast<uint32_t>(star_vertex_count / 3));
  // Ambient goes back to 0 so that later draws do not inherit the stars' level.
  d->set_render_state(RS_AMBIENT, 0);
}

// Clearing the buffer pointer makes a second call harmless, such as the destructor's, stops render
// from drawing and lets load build the buffer again.
void stars::release() {
  if (vertex_buffer) {
    vertex_buffer->release();
    vertex_buffer = nullptr;
  }
  if (texture) g_app.release_texture(&texture);
}
