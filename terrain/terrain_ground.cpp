// Ground heights and normals under world points. Every cell is split along
// its south-west to north-east diagonal, as the drawn patches are, so that
// at full resolution objects stand exactly on the drawn surface.
//
// Off the grid, with no scenery or for a position that is not a number, the
// heights are the out-of-grid altitude (the scene's default ground height)
// and the normals point straight up. Every bound test is written so that a
// NaN fails it before any conversion to an integer.
#include <cmath>

#include "app/globals.h"
#include "terrain/scenery_ground.h"
#include "terrain/terrain.h"

namespace {

constexpr float no_place = -1000000.0f;

// A point in a cell: row i, column j, and the fractions u (east) and v
// (north) across it.
struct cell_point {
  int32_t i = 0, j = 0;
  float u = 0, v = 0;
};

cell_point cell_at(float fx, float fz) {
  cell_point p;
  p.j = static_cast<int32_t>(fx);
  p.i = static_cast<int32_t>(fz);
  p.u = fx - static_cast<float>(p.j);
  p.v = fz - static_cast<float>(p.i);
  return p;
}

// The triangle rule over the four corner values.
float interpolate(const cell_point& p, float h00, float h10, float h01, float h11) {
  if (p.v > p.u) return h00 + (h11 - h01) * p.u + (h01 - h00) * p.v;
  return h00 + (h10 - h00) * p.u + (h11 - h10) * p.v;
}

}  // namespace

float terrain::ground_altitude(float x, float z) const {
  const vec3& o = g_world.origin_offset;
  if (!has_grid()) return g_world.default_ground_height - o.y;
  return grid_ground_height(elevations.get(), rows, cols, cell_size, g_world.default_ground_height, x + o.x, z + o.z) -
         o.y;
}

float terrain::ground_altitude_levelled(float x, float z, float drop) const {
  const vec3& o = g_world.origin_offset;
  if (!has_grid()) return g_world.default_ground_height - o.y;
  const float fx = (x + o.x) / cell_size, fz = (z + o.z) / cell_size;
  if (!(fx >= 0.0f && fx <= static_cast<float>(cols - 2) && fz >= 0.0f && fz <= static_cast<float>(rows - 2)))
    return g_world.default_ground_height - o.y;
  const cell_point p = cell_at(fx, fz);
  const auto c = static_cast<size_t>(cols);
  const size_t k = static_cast<size_t>(p.i) * c + static_cast<size_t>(p.j);
  const size_t corner[4] = {k, k + 1, k + c, k + c + 1};
  float h[4];
  for (int n = 0; n < 4; ++n) {
    h[n] = elevations[corner[n]];
    if (levelled_map && levelled_map[corner[n]]) h[n] -= drop;
  }
  return interpolate(p, h[0], h[1], h[2], h[3]) - o.y;
}

float terrain::array_element_altitude(float x, float z, uint32_t texture_mask, float sink) const {
  if (!has_grid()) return no_place;
  const vec3& o = g_world.origin_offset;
  const float fx = (x + o.x) / cell_size, fz = (z + o.z) / cell_size;
  if (!(fx > 0.0f && fx < static_cast<float>(cols - 1) && fz > 0.0f && fz < static_cast<float>(rows - 1)))
    return no_place;
  const cell_point p = cell_at(fx, fz);
  const auto c = static_cast<size_t>(cols);
  const size_t k = static_cast<size_t>(p.i) * c + static_cast<size_t>(p.j);
  const size_t corner[4] = {k, k + 1, k + c, k + c + 1};
  float h[4];
  bool any_allowed = false;
  for (int n = 0; n < 4; ++n) {
    const uint32_t texture = texture_map ? texture_map[corner[n]] : 0u;
    const bool levelled = levelled_map && levelled_map[corner[n]];
    // Corners outside the mask pull the element down by sink metres, so at
    // the border of its textures it sinks out of sight.
    const float offset = (texture_mask >> (texture % 32) & 1u) && !levelled ? 0.0f : -sink;
    if (offset == 0.0f) any_allowed = true;
    h[n] = elevations[corner[n]] + offset;
  }
  if (!any_allowed) return no_place;
  if (g_world.detail_height_at(x, z, nullptr, 0.0f)) return no_place;
  return interpolate(p, h[0], h[1], h[2], h[3]) - o.y;
}

float terrain::ground_altitude_and_normal(float x, float z, vec3* normal) const {
  const vec3& o = g_world.origin_offset;
  *normal = {0.0f, 1.0f, 0.0f};
  if (!has_grid()) return g_world.default_ground_height - o.y;
  const float fx = (x + o.x) / cell_size, fz = (z + o.z) / cell_size;
  if (!(fx >= 1.0f && fx <= static_cast<float>(cols - 3) && fz >= 1.0f && fz <= static_cast<float>(rows - 3)))
    return g_world.default_ground_height - o.y;
  const cell_point p = cell_at(fx, fz);
  const auto c = static_cast<ptrdiff_t>(cols);
  const int16_t* e = elevations.get() + static_cast<ptrdiff_t>(p.i) * c + p.j;
  const float h00 = e[0], h10 = e[1], h01 = e[c], h11 = e[c + 1];
  // Backward differences toward the west and the south at each corner.
  const float sx = interpolate(p, h00 - e[-1], h10 - h00, h01 - e[c - 1], h11 - h01);
  const float sz = interpolate(p, h00 - e[-c], h10 - e[1 - c], h01 - h00, h11 - h10);
  const float length = std::sqrt(sx * sx + cell_size * cell_size + sz * sz);
  *normal = {-sx / length, cell_size / length, -sz / length};
  return interpolate(p, h00, h10, h01, h11) - o.y;
}

void terrain::ground_normal(float x, float z, vec3* normal) const {
  *normal = {0.0f, 1.0f, 0.0f};
  if (!has_grid()) return;
  const vec3& o = g_world.origin_offset;
  const float fx = (x + o.x) / cell_size, fz = (z + o.z) / cell_size;
  if (!(fx >= 1.0f && fx <= static_cast<float>(cols - 2) && fz >= 1.0f && fz <= static_cast<float>(rows - 2)))
    return;
  const cell_point p = cell_at(fx, fz);
  const auto c = static_cast<size_t>(cols);
  const int16_t* e = elevations.get() + static_cast<size_t>(p.i) * c + static_cast<size_t>(p.j);
  const float h00 = e[0], h10 = e[1], h01 = e[c], h11 = e[c + 1];
  // Rises along x and z of the triangle under the point.
  const float a = p.u < p.v ? h11 - h01 : h10 - h00;
  const float b = p.u < p.v ? h01 - h00 : h11 - h10;
  const float length = std::sqrt(a * a + cell_size * cell_size + b * b);
  *normal = {-a / length, cell_size / length, -b / length};
}

namespace {

// Column and row (truncated) of grid metres, and whether a square of r
// cells around them stays inside the grid. False for positions that are
// not numbers.
bool square_inside(float gx, float gz, float cell_size, int32_t cols, int32_t rows, int32_t r, int32_t* c,
                   int32_t* w) {
  const float fc = gx / cell_size, fw = gz / cell_size;
  if (!(fc >= 0.0f && fw >= 0.0f && fc < static_cast<float>(cols) && fw < static_cast<float>(rows))) return false;
  *c = static_cast<int32_t>(fc);
  *w = static_cast<int32_t>(fw);
  return !(*c <= r || *c >= cols - r || *w <= r || *w >= rows - r);
}

// Square radii, cells, beyond which the grid is never wholly inside.
int32_t square_radius(float cells) {
  if (!(cells >= 0.0f)) return 0;
  if (cells > 65536.0f) return 65536;
  return static_cast<int32_t>(cells);
}

}  // namespace

bool terrain::water_in_view(float distance) const {
  if (!has_grid()) return true;
  const int32_t r = square_radius(std::ceil(distance / cell_size));
  const mat4& camera = *g_world.view_globals.world;
  const vec3& o = g_world.origin_offset;
  const float gx = camera.m[3][0] + distance * camera.m[2][0] + o.x;
  const float gz = camera.m[3][2] + distance * camera.m[2][2] + o.z;
  int32_t c = 0, w = 0;
  // Where the square reaches the border of the grid, the open sea lies.
  if (!square_inside(gx, gz, cell_size, cols, rows, r, &c, &w)) return true;
  const float sea = g_world.water_level;
  for (int32_t i = w - r; i <= w + r; ++i) {
    const int16_t* row = elevations.get() + static_cast<size_t>(i) * static_cast<size_t>(cols);
    for (int32_t j = c - r; j <= c + r; ++j)
      if (static_cast<float>(row[j]) < sea) return true;
  }
  return false;
}

bool terrain::texture_near_camera(uint32_t texture_mask, float radius) const {
  if (!has_grid() || !texture_map) return false;
  const int32_t r = square_radius(std::floor(radius / cell_size) + 1.0f);
  const mat4& camera = *g_world.view_globals.world;
  const vec3& o = g_world.origin_offset;
  int32_t c = 0, w = 0;
  if (!square_inside(camera.m[3][0] + o.x, camera.m[3][2] + o.z, cell_size, cols, rows, r, &c, &w)) return false;
  for (int32_t i = w - r; i <= w + r; ++i) {
    const uint8_t* row = texture_map.get() + static_cast<size_t>(i) * static_cast<size_t>(cols);
    for (int32_t j = c - r; j <= c + r; ++j)
      if (texture_mask >> (row[j] % 32) & 1u) return true;
  }
  return false;
}
