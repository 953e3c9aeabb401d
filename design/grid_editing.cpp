// The scenery editors' brushes, write-backs and texture list.
#include "design/grid_editing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/globals.h"
#include "design/designer_files.h"
#include "design/designer_views.h"
#include "design/scenery_design.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_resources.h"
#include "terrain/scenery_txt.h"
#include "terrain/texture_assignment.h"

namespace {

// The brush weight falls from 1 at the centre to 0 at the corners.
constexpr float corner_fall = 0.7071f;

// The grid's vertices locked for the operation; null when they cannot be.
struct locked_vertices {
  grid_vertex* v = nullptr;
  locked_vertices() {
    void* bits = nullptr;
    if (g_designer.vertices && g_app.check_hr(g_designer.vertices->lock(0, 0, &bits, 0), __FILE__, __LINE__))
      v = static_cast<grid_vertex*>(bits);
  }
  ~locked_vertices() {
    if (v) g_designer.vertices->unlock();
  }
  locked_vertices(const locked_vertices&) = delete;
  locked_vertices& operator=(const locked_vertices&) = delete;
  grid_vertex& at(int32_t i, int32_t j) const {
    return v[static_cast<size_t>(i) * static_cast<size_t>(g_designer.grid_cols) + static_cast<size_t>(j)];
  }
};

// Calls f(i, j, distance) for the interior vertices of the brush square.
template <typename visit>
void for_square(int32_t row, int32_t col, int32_t radius, visit f) {
  const designer_state& d = g_designer;
  for (int32_t i = std::max(row - radius, 1); i <= std::min(row + radius, d.grid_rows - 2); ++i)
    for (int32_t j = std::max(col - radius, 1); j <= std::min(col + radius, d.grid_cols - 2); ++j) {
      const auto di = static_cast<float>(row - i), dj = static_cast<float>(col - j);
      f(i, j, std::sqrt(di * di + dj * dj));
    }
}

// The new value of one vertex's quantity q under the brush.
template <typename neighbours>
float brushed(float q, int32_t tool, float fall, float amount, neighbours around) {
  switch (tool) {
    case brush_add:
      return q + (1.0f - fall) * amount;
    case brush_subtract:
      return q - (1.0f - fall) * amount;
    case brush_set:
      return fall * q + (1.0f - fall) * amount;
    case brush_soften:
      return fall * q + (1.0f - fall) * 0.25f * around();
    default:
      return q;
  }
}

int16_t stored_height(float metres) {
  return static_cast<int16_t>(std::clamp(std::round(metres), static_cast<float>(lowest_written_height),
                                         static_cast<float>(highest_written_height)));
}

uint8_t stored_index(float index) {
  const int32_t last = std::max(g_designer.rules.texture_count - 1, 0);
  return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::max(index, -1.0f)), 0, last));
}

// The write-back of one vertex quantity into a matrix of cells: at step 1
// each sampled cell takes the vertex's value; at larger steps each block of
// step x step cells takes the bilinear spread of its four corners' changes.
template <typename vertex_value, typename cell_value, typename store>
void write_back(const locked_vertices& grid, vertex_value from_vertex, cell_value from_cell, store put) {
  const designer_state& d = g_designer;
  const int32_t s = d.step;
  const auto c0 = static_cast<int32_t>(std::ceil(d.grid_col));
  const auto r0 = static_cast<int32_t>(std::ceil(d.grid_row));
  if (s < 2) {
    for (int32_t i = 0; i < d.grid_rows; ++i)
      for (int32_t j = 0; j < d.grid_cols; ++j) {
        const int32_t row = r0 + i, col = c0 + j;
        if (row >= 0 && row < d.rows && col >= 0 && col < d.cols) put(row, col, from_vertex(grid.at(i, j)));
      }
    return;
  }
  const auto fs = static_cast<float>(s);
  for (int32_t i = 0; i + 1 < d.grid_rows; ++i)
    for (int32_t j = 0; j + 1 < d.grid_cols; ++j) {
      const int32_t row = r0 + s * i, col = c0 + s * j;
      if (row < 0 || col < 0 || r0 + s * (i + 1) >= d.rows - s || c0 + s * (j + 1) >= d.cols - s) continue;
      auto change = [&](int32_t di, int32_t dj) {
        return std::trunc(from_vertex(grid.at(i + di, j + dj)) - from_cell(row + s * di, col + s * dj));
      };
      const float c00 = change(0, 0), c01 = change(0, 1), c10 = change(1, 0), c11 = change(1, 1);
      if (c00 == 0 && c01 == 0 && c10 == 0 && c11 == 0) continue;
      for (int32_t m = 0; m < s; ++m)
        for (int32_t n = 0; n < s; ++n) {
          const float fx = static_cast<float>(n) / fs, fy = static_cast<float>(m) / fs;
          const float a = c00 + (c01 - c00) * fx, b = c10 + (c11 - c10) * fx;
          put(row + m, col + n, from_cell(row + m, col + n) + a + (b - a) * fy);
        }
    }
}

size_t cell_index(int32_t row, int32_t col) {
  return static_cast<size_t>(row) * static_cast<size_t>(g_designer.cols) + static_cast<size_t>(col);
}

// The map of txt.bmp, or else the one the rules make. A missing file is
// written at once, so that later loads read it; a file that is there but
// was not read is the user's, and stays as it is until the user saves: the
// status line says why it was not read.
void read_or_make_texture_map() {
  std::string refused;
  if (read_texture_map(&refused)) return;
  auto_texture_map();
  if (refused.empty())
    save_texture_map();
  else
    g_world.format_status_text("txt.bmp not read: %s", refused.c_str());
}

}  // namespace

void brush_heights(int32_t row, int32_t col, int32_t tool, int32_t radius, float amount) {
  designer_state& d = g_designer;
  const locked_vertices grid;
  if (!grid.v || radius < 1) return;
  const float per_unit = corner_fall / static_cast<float>(radius);
  for_square(row, col, radius, [&](int32_t i, int32_t j, float distance) {
    grid_vertex& v = grid.at(i, j);
    v.y = brushed(v.y, tool, per_unit * distance, amount, [&] {
      return grid.at(i - 1, j).y + grid.at(i + 1, j).y + grid.at(i, j - 1).y + grid.at(i, j + 1).y;
    });
  });
  for_square(row, col, radius, [&](int32_t i, int32_t j, float) {
    grid_vertex& v = grid.at(i, j);
    // Whole metres, rounded: y holds the height times a scale in floats.
    v.colour = height_colour(static_cast<int32_t>(std::lround(v.y / d.vertical_scale)));
    const float dx = grid.at(i, j + 1).y - v.y, dz = grid.at(i + 1, j).y - v.y;
    const float n = 1.0f / std::sqrt(dx * dx + dz * dz + 1.0f);
    v.nx = -dx * n;
    v.ny = n;
    v.nz = -dz * n;
  });
}

void brush_textures(int32_t row, int32_t col, int32_t tool, int32_t radius, float value) {
  const locked_vertices grid;
  if (!grid.v || radius < 1) return;
  const float per_unit = corner_fall / static_cast<float>(radius);
  const auto last = static_cast<float>(std::max(g_designer.rules.texture_count - 1, 0));
  for_square(row, col, radius, [&](int32_t i, int32_t j, float distance) {
    grid_vertex& v = grid.at(i, j);
    // Set takes the value over the whole square.
    const float fall = tool == brush_set ? 0.0f : per_unit * distance;
    const float t = brushed(v.u1, tool, fall, value, [&] {
      return grid.at(i - 1, j).u1 + grid.at(i + 1, j).u1 + grid.at(i, j - 1).u1 + grid.at(i, j + 1).u1;
    });
    v.u1 = std::clamp(t, 0.0f, last);
  });
}

bool edit_grid_heights(float x, float y, int32_t tool, int32_t radius, float amount) {
  int32_t row = 0, col = 0;
  if (!pick_grid_point(x, y, row, col)) return false;
  brush_heights(row, col, tool, radius, amount);
  return true;
}

bool edit_grid_textures(float x, float y, int32_t tool, int32_t radius, float value) {
  int32_t row = 0, col = 0;
  if (!pick_grid_point(x, y, row, col)) return false;
  brush_textures(row, col, tool, radius, value);
  return true;
}

bool apply_grid_heights() {
  designer_state& d = g_designer;
  if (!d.heights) return false;
  const locked_vertices grid;
  if (!grid.v) return false;
  // Metres from grid units: rounded, as y holds the height times 1 / k in
  // floats and a truncation would lose a metre every write-back.
  const float k = 1.0f / d.vertical_scale;
  int16_t* h = d.heights.get();
  write_back(
      grid, [k](const grid_vertex& v) { return std::round(v.y * k); },
      [h](int32_t row, int32_t col) { return static_cast<float>(h[cell_index(row, col)]); },
      [h](int32_t row, int32_t col, float metres) { h[cell_index(row, col)] = stored_height(metres); });
  return true;
}

bool apply_grid_textures() {
  designer_state& d = g_designer;
  if (!d.texture_map || !d.heights) return false;
  const locked_vertices grid;
  if (!grid.v) return false;
  uint8_t* map = d.texture_map.get();
  write_back(
      grid, [](const grid_vertex& v) { return v.u1; },
      [map](int32_t row, int32_t col) { return static_cast<float>(map[cell_index(row, col)]); },
      [map](int32_t row, int32_t col, float index) { map[cell_index(row, col)] = stored_index(index); });
  return true;
}

bool add_texture(const char* name) {
  scenery_rules& r = g_designer.rules;
  if (r.texture_count >= editable_textures || !is_safe_file_name(name) || std::strlen(name) >= rule_name_size)
    return false;
  const auto k = static_cast<size_t>(r.texture_count);
  std::memcpy(r.texture_names[k].data(), name, std::strlen(name) + 1);
  r.textures[k] = {0.0f, added_texture_max_alt, 0.0f, added_texture_max_slope, 1.0f};
  load_volume_layer(r.texture_count);
  ++r.texture_count;
  return true;
}

void auto_texture_map() {
  designer_state& d = g_designer;
  if (!d.texture_map || !d.heights) return;
  std::array<texture_rule, max_texture_rules> rules = d.rules.textures;
  for (texture_rule& r : rules) {
    r.min_slope = r.min_slope * d.cell_size * r.min_slope * d.cell_size;
    r.max_slope = r.max_slope * d.cell_size * r.max_slope * d.cell_size;
  }
  assign_texture_map(d.heights.get(), d.rows, d.cols, rules.data(), std::clamp(d.rules.texture_count, 0, max_texture_rules),
                     d.texture_map.get());
}

void clear_texture_map() {
  designer_state& d = g_designer;
  if (d.texture_map) std::memset(d.texture_map.get(), 0, static_cast<size_t>(d.rows) * static_cast<size_t>(d.cols));
}

bool open_texture_editing() {
  designer_state& d = g_designer;
  if (!open_texture_effect()) {
    g_app.log_message("Failed to load IDR_TEXTURE_EDITOR_CSO");
    return false;
  }
  d.texture_map.reset(new (std::nothrow) uint8_t[static_cast<size_t>(d.rows) * static_cast<size_t>(d.cols)]());
  if (!d.texture_map) return false;
  read_texture_rules();
  read_or_make_texture_map();
  return create_volume_texture();
}

void release_texture_editing() {
  release_volume_texture();
  g_designer.texture_map.reset();
}

void reload_texture_map() {
  read_texture_rules();
  read_or_make_texture_map();
}
