#pragma once
// One square block of a terrain grid: its vertices at the current level of
// detail and its two triangle lists, land (what shows above the water) and
// shore (what lies at or under the water line). The land patches and the
// outer tiles are the same record; they differ in cells and base step.
//
// Vertex i + j x (quads + 1) is column i (along x, east) and row j (along z,
// north). Positions are metres from the patch's minimum corner; heights are
// altitudes above the datum.
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"

struct terrain;
class gfx_vertex_buffer;
class gfx_index_buffer;
class gfx_effect;

// Position, normal, (u, v, slice) into the land volume, and (curvature drop,
// 0): 44 bytes.
constexpr uint32_t terrain_vertex_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX2 | fvf_texcoord_size3(0);
struct terrain_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v, w;
  float drop, spare;
};
static_assert(sizeof(terrain_vertex) == 44, "the patch vertex is 44 bytes");

// The earth's radius, m: the curvature drop of land, sea and clouds.
constexpr double earth_radius = 6366707.0;

struct terrain_patch {
  terrain* owner = nullptr;
  gfx_vertex_buffer* vertex_buffer = nullptr;
  gfx_index_buffer* land_indices = nullptr;
  gfx_index_buffer* shore_indices = nullptr;
  uint32_t vertex_count = 0;
  uint32_t land_index_count = 0;
  uint32_t shore_index_count = 0;
  // Grid cells along a side, and the finest step the buffers hold.
  int32_t cells = 32;
  int32_t base_step = 1;
  float cell_size = 1.0f;
  // Quads along a side at the current step (grid cells per quad), the land
  // volume level that step samples, and the quad's edge in metres.
  int32_t quads = 32;
  int32_t step = 1;
  int32_t texture_level = 0;
  float quad_size = 30.0f;
  // Minimum corner relative to the grid centre, m.
  float x = 0;
  float z = 0;
  // Highest vertex of the last refill, m, never below 0.
  float max_height = 0;
  // The height each vertex is drawn at (its altitude less its curvature
  // drop, m above the datum), in vertex order, after the last refill and
  // edge fitting; empty while the buffer holds no refilled heights.
  std::vector<float> drawn_heights;
  mat4 world;
  mat4 shader_matrix;

  terrain_patch() = default;
  ~terrain_patch() { release(); }
  terrain_patch(const terrain_patch&) = delete;
  terrain_patch& operator=(const terrain_patch&) = delete;

  // Makes the three buffers (managed pool) and sets the base step; false at
  // the first buffer that could not be made (logged).
  bool create(int32_t cell_count, float size, int32_t finest_step, terrain* land);
  // The same values without making buffers.
  bool init(int32_t cell_count, float size, int32_t finest_step, terrain* land);
  // A flat vertex grid at this step; heights and lists come with the next
  // refill.
  void set_step(int32_t new_step);
  void release();

  // Heights, normals and slices from the grid window at (first column,
  // first row), then the triangle lists, then the curvature drop.
  void refill(const int16_t* elevations, const uint8_t* texture_map, int32_t slices, int32_t cols, int32_t rows,
              int32_t first_col, int32_t first_row);
  // The land and shore lists from the vertex heights and the sea level.
  void build_index_lists();
  // Fits one edge's heights to a coarser neighbour (codes 0 to 7).
  void stitch_edge(int32_t code);

  // The draws of one patch; each places `world` first.
  void draw_land();
  void draw_shore();
  void draw_land_effect(gfx_effect* effect);
  void draw_shore_effect(gfx_effect* effect);
  void draw_flat();
  void draw_depth();
  void draw_water(gfx_effect* effect);

 private:
  // world = translation by the patch's place, lifted to y.
  void place(float y);
  void draw_list(gfx_index_buffer* indices, uint32_t index_count);
};
