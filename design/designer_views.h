#pragma once
// The edit grid of the scenery editors: a fixed grid of vertices sampling a
// window of the designer's matrix every step cells, drawn lit in height
// colours (elevation editor) or in the ground textures of a volume texture
// through the texture editor's effect. Grid units: one sampled cell across,
// the same length up (heights times the vertical scale 1 / (step x cell
// size)), so the view keeps true proportions. The camera stands at the
// target point looking along its heading (0 north) and pitch (negative
// down); the window lies ahead of it.
#include <cstdint>

// 44 bytes, vertex format XYZ | NORMAL | DIFFUSE | TEX2.
struct grid_vertex {
  float x, y, z;  // grid column, height in grid units, grid row
  float nx, ny, nz;
  uint32_t colour;
  float u0, v0;  // grid column and row
  float u1, v1;  // the cell's texture index, 0
};
static_assert(sizeof(grid_vertex) == 44);
constexpr uint32_t grid_vertex_format = 0x252;
// Colour of vertices outside the matrix: half-transparent blue.
constexpr uint32_t outside_vertex_colour = 0x804080FFu;
// Refills of the vertices come at most this often while the camera moves.
constexpr int32_t grid_refresh_ms = 200;
// Layers of the volume texture: the textures the texture editor shows.
constexpr int32_t volume_layers = 8;
constexpr uint32_t volume_layer_edge = 256;
// Resource id of the texture editor's effect.
constexpr int texture_editor_effect_id = 461;

// Releases the matrix's neighbours and makes and fills both buffers; false
// (logged) when either is not made.
bool create_grid_buffers();
// Releases the vertex and index buffers.
void release_grid_buffers();
// Moves the window to the camera (target in matrix cells) and refills the
// vertices when forced, when the step changed or when the refresh time has
// passed.
void update_grid(float target_col, float target_row, int32_t step, float pitch, float heading, bool force);
// Fills grid columns x grid rows vertices from the matrix for a window
// whose first sampled cell is (first_row, first_col); answers the highest
// vertex in grid units.
float fill_grid_vertices(grid_vertex* v, int32_t first_row, int32_t first_col);
// The world, view and projection of the grid for the camera.
void place_grid_camera(float pitch, float heading, float altitude);
void draw_grid_shaded(float pitch, float heading, float altitude);
void draw_grid_textured(float pitch, float heading, float altitude);
// The grid vertex under the back-buffer pixel (x, y). On success the
// picked height (m) and texture index are set; on failure they and the
// row and column are 0.
bool pick_grid_point(float x, float y, int32_t& row, int32_t& col);
// The 256 x 256 x 8 volume of the first eight ground textures; false
// (logged) when it cannot be made.
bool create_volume_texture();
void load_volume_layer(int32_t layer);
// Makes the texture editor's effect (resource 461); false (logged) when it
// is not made.
bool open_texture_effect();
// Releases the volume, the texture slots and the effect.
void release_volume_texture();
