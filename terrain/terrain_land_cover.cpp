// The land as the sea's cover: the heights the land patches are drawn at
// over a rectangle, and the test the tiled sea asks of the land drawn
// before it (which of its tiles and blocks lie wholly under the land).
#include "terrain/terrain_land_cover.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "terrain/terrain.h"

namespace {

// Depth steps of a 24-bit depth buffer.
constexpr float depth_steps = 16777216.0f;
// The land must stand this far above the sea's highest point, m, before it
// counts as hiding it: more than the heights' rounding.
constexpr float least_cover = 0.1f;
// And this many depth steps at the box's distance more, so that no sea
// pixel of the old picture wins the depth test against the land by
// rounding.
constexpr float cover_depth_steps = 8.0f;

}  // namespace

bool terrain::drawn_land_range(float x0, float z0, float x1, float z1, float* lowest, float* highest) const {
  const int32_t n = patches_per_side;
  if (!land_patches || n <= 0 || !(x0 <= x1) || !(z0 <= z1)) return false;
  const terrain_patch& first = land_patches[0];
  const float span = static_cast<float>(first.quads) * first.quad_size;
  if (!(span > 0.0f)) return false;
  // Patch (i, j) starts at grid_offset + (x, z) of patch (0, 0) + (j, i) spans.
  const float gx = grid_offset.x + first.x, gz = grid_offset.z + first.z;
  const float fj0 = std::floor((x0 - gx) / span), fj1 = std::floor((x1 - gx) / span);
  const float fi0 = std::floor((z0 - gz) / span), fi1 = std::floor((z1 - gz) / span);
  if (!(fj0 >= 0.0f && fi0 >= 0.0f && fj1 < static_cast<float>(n) && fi1 < static_cast<float>(n))) return false;
  float lo = INFINITY, hi = -INFINITY;
  for (auto i = static_cast<int32_t>(fi0); i <= static_cast<int32_t>(fi1); ++i) {
    for (auto j = static_cast<int32_t>(fj0); j <= static_cast<int32_t>(fj1); ++j) {
      const terrain_patch& p = land_patches[static_cast<size_t>(i * n + j)];
      const int32_t q = p.quads;
      const auto side = static_cast<size_t>(q) + 1;
      if (q <= 0 || !(p.quad_size > 0.0f) || p.drawn_heights.size() != side * side) return false;
      const float px = grid_offset.x + p.x, pz = grid_offset.z + p.z;
      // The quads under the rectangle: the surface over a quad lies between
      // its four corners' heights.
      auto quad = [q](float v) { return static_cast<int32_t>(std::clamp(std::floor(v), 0.0f, static_cast<float>(q - 1))); };
      const int32_t c0 = quad((x0 - px) / p.quad_size), c1 = quad((x1 - px) / p.quad_size);
      const int32_t r0 = quad((z0 - pz) / p.quad_size), r1 = quad((z1 - pz) / p.quad_size);
      for (int32_t r = r0; r <= r1 + 1; ++r) {
        for (int32_t c = c0; c <= c1 + 1; ++c) {
          const float h = p.drawn_heights[static_cast<size_t>(r) * side + static_cast<size_t>(c)];
          lo = std::min(lo, h);
          hi = std::max(hi, h);
        }
      }
    }
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  *lowest = lo - g_world.origin_offset.y;
  *highest = hi - g_world.origin_offset.y;
  return true;
}

land_cover::land_cover(const terrain& land) : land_(land) {
  const mat4& camera = *g_world.view_globals.world;
  eye_ = {camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  water_ = g_world.water_level - g_world.origin_offset.y;
  gfx_device* d = g_app.device;
  mat4 projection;
  if (!d || d->get_transform(TS_PROJECTION, &projection) != S_OK) return;
  // A perspective projection (row vectors): z' = z m22 + m32, w = z, so the
  // near plane lies at -m32 / m22.
  const float near_plane = projection.m[2][2] != 0.0f ? -projection.m[3][2] / projection.m[2][2] : 0.0f;
  if (!(near_plane > 0.0f) || projection.m[2][3] != 1.0f || !std::isfinite(near_plane)) return;
  near_plane_ = near_plane;
  // The argument holds only for an eye above the water and above the land
  // patches drawn under it (the outer tiles are not always drawn): every
  // line of sight to a point under the land then passes through the land's
  // surface first.
  float lowest = 0, highest = 0;
  if (!g_world.camera_above_water || !(eye_.y > water_)) return;
  if (!land.drawn_land_range(eye_.x, eye_.z, eye_.x, eye_.z, &lowest, &highest) || !(eye_.y > highest)) return;
  on_ = true;
}

bool land_cover::hides(vec3 lo, vec3 hi) const {
  if (!on_) return false;
  float lowest = 0, highest = 0;
  if (!land_.drawn_land_range(lo.x, lo.z, hi.x, hi.z, &lowest, &highest)) return false;
  // The depth buffer's step grows with the square of the distance.
  const float dx = std::max(std::fabs(eye_.x - lo.x), std::fabs(eye_.x - hi.x));
  const float dy = std::max(std::fabs(eye_.y - lo.y), std::fabs(eye_.y - hi.y));
  const float dz = std::max(std::fabs(eye_.z - lo.z), std::fabs(eye_.z - hi.z));
  const float margin = least_cover + cover_depth_steps * (dx * dx + dy * dy + dz * dz) / (near_plane_ * depth_steps);
  // Above the water line too, so that every quad over the box is one the
  // land's own draw takes (it leaves out those wholly under the water).
  return lowest > std::max(hi.y, water_) + margin;
}
