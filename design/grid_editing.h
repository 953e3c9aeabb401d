#pragma once
// Painting on the scenery editors' grid: the height and texture brushes,
// the write-backs of the grid into the matrix and the texture index map,
// the texture list and its automatic assignment by altitude and slope, and
// the opening and release of texture editing. Brush edits live in the grid
// vertices until a write-back.
#include <cstdint>

// Brush codes shared by both brushes; other codes change nothing.
enum brush_tool : int32_t { brush_add = 1, brush_subtract = 2, brush_set = 3, brush_soften = 4 };

// The rule given to a texture added by name: any altitude 0..1000 m, any
// slope up to 5, always.
constexpr float added_texture_max_alt = 1000.0f;
constexpr float added_texture_max_slope = 5.0f;
// Textures the editor can show and add: the volume's layers.
constexpr int32_t editable_textures = 8;

// Brushes at the back-buffer pixel (x, y): radius in grid units, amount in
// grid units (heights) or texture indexes. False when nothing was picked.
bool edit_grid_heights(float x, float y, int32_t tool, int32_t radius, float amount);
bool edit_grid_textures(float x, float y, int32_t tool, int32_t radius, float value);
// The brushes on grid vertices already picked (row, column).
void brush_heights(int32_t row, int32_t col, int32_t tool, int32_t radius, float amount);
void brush_textures(int32_t row, int32_t col, int32_t tool, int32_t radius, float value);
bool apply_grid_heights();
bool apply_grid_textures();
// Appends a texture with the added rule and loads its layer; false when
// eight or more are listed or the name is not a plain file name of at most
// 39 characters.
bool add_texture(const char* name);
void auto_texture_map();
void clear_texture_map();
bool open_texture_editing();
void release_texture_editing();
void reload_texture_map();
