// The chart's depth and height contours: the loaded terrain sampled on a
// square grid over the chart, five levels chosen from the heights found,
// and the grid contoured by triangles (each cell split into four round its
// centre) into the chart's line list, in window units.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "navigation/naval_map.h"
#include "terrain/terrain.h"

namespace {

// A level set, metres about the sea level, ascending.
struct level_set {
  float above;  // chosen when the height found passes this
  float levels[5];
};

// Marine charts by the lowest point below the sea level (first that holds).
constexpr level_set marine_sets[] = {
    {-1000, {-1000, -500, -200, -100, 0}}, {-500, {-500, -200, -100, -50, 0}}, {-200, {-200, -100, -50, -20, 0}},
    {-100, {-100, -50, -20, -10, 0}},      {-50, {-50, -20, -10, -5, 0}},
};
constexpr float marine_finest[5] = {-20, -10, -5, -2, 0};
// Other charts by the highest point above the sea level.
constexpr level_set land_sets[] = {
    {5000, {0, 500, 1000, 2000, 5000}}, {2000, {0, 200, 500, 1000, 2000}}, {1000, {0, 100, 200, 500, 1000}},
    {500, {0, 50, 100, 200, 500}},      {200, {0, 20, 50, 100, 200}},
};
constexpr float land_finest[5] = {0, 10, 20, 50, 100};

constexpr uint32_t marine_colour = 0xFF008080u;
constexpr uint32_t land_colour = 0xFFFFFFC0u;
// Samples of the range search along each side of the box.
constexpr int range_samples = 64;

float cos_degrees(float degrees) { return std::cos(degrees * 0.017453292f); }

// The loaded grid, when there is one with a box that can be divided by.
const terrain* sampled_grid() {
  const terrain& t = g_scene.terrain;
  if (!t.has_grid()) return nullptr;
  const float w = t.east - t.west, h = t.north - t.south;
  if (!std::isfinite(t.west) || !std::isfinite(t.south) || !std::isfinite(w) || !std::isfinite(h) || w <= 0 ||
      h <= 0)
    return nullptr;
  return &t;
}

// A grid coordinate kept within a range wider than any grid before it
// becomes an integer (a far or non-finite point would overflow it).
int32_t grid_index(float v) {
  if (!(v > -2.0f)) return -2;
  return static_cast<int32_t>(std::min(v, 1.0e8f));
}

float height(const terrain& t, int32_t row, int32_t col) {
  return static_cast<float>(t.elevations[static_cast<size_t>(row) * static_cast<size_t>(t.cols) + col]);
}

// The crossing of the level between triangle vertices a and b.
float crossing(const float* h, const float* v, int a, int b) { return (h[b] * v[a] - h[a] * v[b]) / (h[b] - h[a]); }

// The triangle case by the signs of its first, centre and last vertex.
constexpr int cases[3][3][3] = {{{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
                                {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
                                {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};

void add_segment(naval_map& c, float x1, float y1, float x2, float y2) {
  if (c.contour_vertex_count >= chart_contour_limit) return;
  chart_vertex* v = &c.contour_vertices[static_cast<size_t>(c.contour_vertex_count)];
  v[0] = {x1, y1, 0, c.contour_colour};
  v[1] = {x2, y2, 0, c.contour_colour};
  c.contour_vertex_count += 2;
}

void contour_cell(naval_map& c, int i, int j, int level_count) {
  static constexpr int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
  float corner[4];
  for (int m = 0; m < 4; ++m) corner[m] = c.grid[static_cast<size_t>(i + di[m])][static_cast<size_t>(j + dj[m])];
  const float low = std::min({corner[0], corner[1], corner[2], corner[3]});
  const float high = std::max({corner[0], corner[1], corner[2], corner[3]});
  if (!(high >= c.levels[0] && low < c.levels[static_cast<size_t>(level_count - 1)])) return;
  float xs[5], ys[5];
  for (int m = 1; m <= 4; ++m) {
    xs[m] = c.grid_x[static_cast<size_t>(i + di[m - 1])];
    ys[m] = c.grid_y[static_cast<size_t>(j + dj[m - 1])];
  }
  xs[0] = 0.5f * (c.grid_x[static_cast<size_t>(i)] + c.grid_x[static_cast<size_t>(i + 1)]);
  ys[0] = 0.5f * (c.grid_y[static_cast<size_t>(j)] + c.grid_y[static_cast<size_t>(j + 1)]);
  for (int k = 0; k < level_count; ++k) {
    const float level = c.levels[static_cast<size_t>(k)];
    if (!(low <= level && level < high)) continue;
    float h[5];
    int sign[5];
    for (int m = 1; m <= 4; ++m) h[m] = corner[m - 1] - level;
    h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
    for (int m = 0; m <= 4; ++m) sign[m] = h[m] > 0 ? 1 : (h[m] < 0 ? -1 : 0);
    for (int m = 1; m <= 4; ++m) {
      const int a = m, b = 0, d = m != 4 ? m + 1 : 1;
      const int kind = cases[sign[a] + 1][sign[b] + 1][sign[d] + 1];
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      auto at = [&](int p, float* x, float* y) {
        *x = xs[p];
        *y = ys[p];
      };
      auto cut = [&](int p, int q, float* x, float* y) {
        *x = crossing(h, xs, p, q);
        *y = crossing(h, ys, p, q);
      };
      switch (kind) {
        case 1: at(a, &x1, &y1); at(b, &x2, &y2); break;
        case 2: at(b, &x1, &y1); at(d, &x2, &y2); break;
        case 3: at(d, &x1, &y1); at(a, &x2, &y2); break;
        case 4: at(a, &x1, &y1); cut(b, d, &x2, &y2); break;
        case 5: at(b, &x1, &y1); cut(d, a, &x2, &y2); break;
        case 6: at(d, &x1, &y1); cut(a, b, &x2, &y2); break;
        case 7: cut(a, b, &x1, &y1); cut(b, d, &x2, &y2); break;
        case 8: cut(b, d, &x1, &y1); cut(d, a, &x2, &y2); break;
        case 9: cut(d, a, &x1, &y1); cut(a, b, &x2, &y2); break;
        default: continue;
      }
      add_segment(c, x1, y1, x2, y2);
    }
  }
}

}  // namespace

void generate_contours(naval_map& c) {
  const int n = std::clamp(c.grid_size, 2, chart_grid_capacity);
  const int level_count = std::clamp(c.level_count, 1, chart_grid_capacity);
  for (int j = n - 2; j >= 0; --j)
    for (int i = 0; i <= n - 2; ++i) contour_cell(c, i, j, level_count);
}

float terrain_height_at(naval_map&, float lat, float lon) {
  const terrain* t = sampled_grid();
  if (!t) return g_world.default_ground_height;
  const int32_t w = t->cols, h = t->rows;
  const float g = static_cast<float>(h) * (lat - t->south) / (t->north - t->south);
  const float c = (static_cast<float>(w) * (lon - t->west) / (t->east - t->west) - static_cast<float>(w / 2)) *
                      cos_degrees(lat) +
                  static_cast<float>(w / 2);
  const int32_t r = grid_index(g), m = grid_index(c);
  if (r <= 0 || r >= h - 1 || m <= 0 || m >= w - 1) return g_world.default_ground_height;
  const float fg = g - static_cast<float>(r), fc = c - static_cast<float>(m);
  const float h00 = height(*t, r, m), h01 = height(*t, r, m + 1), h10 = height(*t, r + 1, m),
              h11 = height(*t, r + 1, m + 1);
  if (fg > fc) return h00 + (h11 - h10) * fc + (h10 - h00) * fg;
  return h00 + (h01 - h00) * fc + (h11 - h01) * fg;
}

void terrain_height_range(naval_map&, float west, float south, float east, float north, float* lowest,
                          float* highest) {
  *lowest = chart_no_height;
  *highest = -chart_no_height;
  const terrain* t = sampled_grid();
  if (!t || !std::isfinite(west) || !std::isfinite(south) || !std::isfinite(east) || !std::isfinite(north)) return;
  const int32_t w = t->cols, h = t->rows;
  const float span_lat = t->north - t->south, span_lon = t->east - t->west;
  const int32_t r1 = grid_index(static_cast<float>(h) * (south - t->south) / span_lat);
  const int32_t r2 = grid_index(static_cast<float>(h) * (north - t->south) / span_lat);
  auto column = [&](float lon, float lat) {
    const int32_t raw = grid_index(static_cast<float>(w) * (lon - t->west) / span_lon);
    return grid_index(static_cast<float>(raw - w / 2) * cos_degrees(lat) + static_cast<float>(w / 2));
  };
  const int32_t c1 = column(west, south), c2 = column(east, north);
  const int32_t column_step = std::max((c2 - c1) / range_samples, 1);
  const int32_t row_step = std::max((r2 - r1) / range_samples, 1);
  // Only the rows and columns on the grid are visited: the steps above
  // keep the count near 64 x 64 however large the box.
  for (int32_t r = r1; r < r2; r += row_step) {
    if (r <= 0 || r >= h) continue;
    for (int32_t c = c1; c < c2; c += column_step) {
      if (c <= 0 || c >= w) continue;
      const float v = height(*t, r, c);
      *lowest = std::min(*lowest, v);
      *highest = std::max(*highest, v);
    }
  }
}

uint32_t float_bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void build_chart_contours(naval_map& c, float x1, float y1, float x2, float y2, float west, float south, float east,
                          float north, bool marine) {
  c.contour_colour = marine ? marine_colour : land_colour;
  c.contour_vertex_count = 0;
  c.grid_x.fill(0);
  c.grid_y.fill(0);
  c.levels.fill(0);
  for (auto& column : c.grid) column.fill(0);
  float lowest = 0, highest = 0;
  terrain_height_range(c, west, south, east, north, &lowest, &highest);
  const int n = std::clamp(c.grid_size, 2, chart_grid_capacity);
  const float steps = static_cast<float>(n - 1);
  for (int i = 0; i < n; ++i) {
    c.grid_x[static_cast<size_t>(i)] = x1 + (x2 - x1) * static_cast<float>(i) / steps;
    c.grid_y[static_cast<size_t>(i)] = y1 + (y2 - y1) * static_cast<float>(i) / steps;
  }
  const float sea = g_world.water_level;
  const float* chosen = marine ? marine_finest : land_finest;
  if (marine) {
    const float o = lowest - sea;
    for (const level_set& s : marine_sets)
      if (o < s.above) {
        chosen = s.levels;
        break;
      }
  } else {
    const float o = highest - sea;
    for (const level_set& s : land_sets)
      if (o > s.above) {
        chosen = s.levels;
        break;
      }
  }
  c.level_count = 5;
  for (int k = 0; k < 5; ++k) c.levels[static_cast<size_t>(k)] = chosen[k] + sea;
  for (int j = 0; j < n; ++j) {
    const float lat = south + static_cast<float>(j) * (north - south) / steps;
    for (int i = 0; i < n; ++i) {
      const float lon = west + static_cast<float>(i) * (east - west) / steps;
      c.grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = terrain_height_at(c, lat, lon);
    }
  }
  generate_contours(c);
}
