/*
 * Finds which parts of the sea can reach the view, in two stages. The bounds functions lock a
 * vertex buffer read-only and reduce its positions to boxes, one for a whole patch or one for each
 * block as well. The box test then takes such a box, with a matrix that carries it to clip space,
 * and rejects it only when one side of the view excludes all its corners. Doubt favours drawing: a
 * corner that does not transform to finite numbers counts as visible.
 */
#include "ocean_sky/sea_tile_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"

bool g_sea_tiles_unculled = false;
bool g_sea_blocks_whole = false;
bool g_sea_blocks_at_tile_level = false;
bool g_sea_land_unculled = false;
bool g_sea_ring_whole = false;

namespace {

// Share of w a corner may lie beyond a side and still count as inside.
constexpr float side_margin = 0.01f;

}  // namespace

// On false, lo and hi are left as they were, so the caller must check the result before using
// them.
bool sea_patch_bounds(gfx_vertex_buffer* buffer, uint32_t count, vec3* lo, vec3* hi) {
  if (!buffer || count == 0) return false;
  void* bits = nullptr;
  if (buffer->lock(0, count * static_cast<uint32_t>(sizeof(sea_vertex)), &bits, LOCK_READONLY) != S_OK || !bits)
    return false;
  // Inverted infinities let the first vertex set both ends without a special case.
  vec3 a{INFINITY, INFINITY, INFINITY}, b{-INFINITY, -INFINITY, -INFINITY};
  const auto* bytes = static_cast<const uint8_t*>(bits);
  bool finite = true;
  for (uint32_t i = 0; i < count; ++i) {
    vec3 p;
    std::memcpy(&p, bytes + static_cast<size_t>(i) * sizeof(sea_vertex) + offsetof(sea_vertex, position), sizeof p);
    // The flag is needed because std::min and std::max, called in this order, keep the old bound
    // when p is NaN, which would hide the bad vertex.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
    a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
    b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
  }
  buffer->unlock();
  // A vertex that is not a number could land anywhere: no bounds.
  if (!finite) return false;
  *lo = a;
  *hi = b;
  return true;
}

// Both block arrays need room for sea_blocks_per_tile entries. They are overwritten before the
// finite check, so after a false return they may hold partial bounds, while lo and hi are
// untouched.
bool sea_block_bounds(gfx_vertex_buffer* buffer, vec3* block_lo, vec3* block_hi, vec3* lo, vec3* hi) {
  if (!buffer) return false;
  void* bits = nullptr;
  if (buffer->lock(0, sea_grid_vertices * static_cast<uint32_t>(sizeof(sea_vertex)), &bits, LOCK_READONLY) != S_OK ||
      !bits)
    return false;
  constexpr int32_t per = sea_size / sea_tile_blocks;
  for (int32_t b = 0; b < sea_blocks_per_tile; ++b) {
    block_lo[b] = {INFINITY, INFINITY, INFINITY};
    block_hi[b] = {-INFINITY, -INFINITY, -INFINITY};
  }
  const auto* bytes = static_cast<const uint8_t*>(bits);
  bool finite = true;
  for (int32_t x = 0; x <= sea_size; ++x) {
    for (int32_t z = 0; z <= sea_size; ++z) {
      vec3 p;
      // Vertices are stored with z running fastest, sea_grid_side to each step of x.
      const size_t i = static_cast<size_t>(x) * sea_grid_side + static_cast<size_t>(z);
      std::memcpy(&p, bytes + i * sizeof(sea_vertex) + offsetof(sea_vertex, position), sizeof p);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
      // A vertex on a block's edge belongs to the blocks on both sides.
      const int32_t bx0 = std::max(x - 1, 0) / per, bx1 = std::min(x, sea_size - 1) / per;
      // If per were 8, z = 8 would give blocks 0 and 1, z = 7 only block 0; the clamps keep both
      // outer edges in range.
      const int32_t bz0 = std::max(z - 1, 0) / per, bz1 = std::min(z, sea_size - 1) / per;
      for (int32_t bx = bx0; bx <= bx1; ++bx) {
        for (int32_t bz = bz0; bz <= bz1; ++bz) {
          vec3& a = block_lo[bx * sea_tile_blocks + bz];
          vec3& c = block_hi[bx * sea_tile_blocks + bz];
          a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
          c = {std::max(c.x, p.x), std::max(c.y, p.y), std::max(c.z, p.z)};
        }
      }
    }
  }
  buffer->unlock();
  if (!finite) return false;
  vec3 a = block_lo[0], c = block_hi[0];
  for (int32_t b = 1; b < sea_blocks_per_tile; ++b) {
    a = {std::min(a.x, block_lo[b].x), std::min(a.y, block_lo[b].y), std::min(a.z, block_lo[b].z)};
    c = {std::max(c.x, block_hi[b].x), std::max(c.y, block_hi[b].y), std::max(c.z, block_hi[b].z)};
  }
  *lo = a;
  *hi = c;
  return true;
}

// Corners outside different sides do not add up, so a box off a corner of the view may still
// return true.
bool sea_box_may_show(const mat4& m, vec3 lo, vec3 hi) {
  // Per side, the count of corners beyond it: x < -w, x > w, y < -w,
  // y > w, z < 0.
  int beyond[5] = {0, 0, 0, 0, 0};
  // Bits 0, 1 and 2 of k choose hi or lo for x, y and z; k = 5 is hi.x, lo.y, hi.z.
  for (int k = 0; k < 8; ++k) {
    const vec3 p{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return true;
    // Never nearer than the true side: a corner counts as beyond only
    // when it is beyond by more than the margin.
    const float reach = w + side_margin * (std::fabs(w) + 1.0f);
    // With w = 100, reach is 101.01, so x = -101 still counts as inside.
    if (x < -reach) ++beyond[0];
    if (x > reach) ++beyond[1];
    if (y < -reach) ++beyond[2];
    if (y > reach) ++beyond[3];
    if (z < -side_margin * std::fabs(w) - side_margin) ++beyond[4];
  }
  for (int side : beyond)
    if (side == 8) return false;
  return true;
}
