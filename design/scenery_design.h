#pragma once
// The scenery designer's one state record: the scenery being designed, the
// elevation matrix it holds (16-bit heights over a rectangle of longitude
// and latitude, row 0 the southern row, column 0 the western column), the
// height colour tables, the edit grid and its view, the texture rules and
// map of the texture editor, the new-scenery size and the area drag of the
// area map. Operations on it are free functions; they run on the main
// thread and do nothing to heights while no matrix is held.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/math/math_types.h"
#include "terrain/elevation_files.h"
#include "terrain/scenery_txt.h"

class gfx_vertex_buffer;
class gfx_index_buffer;
class gfx_effect;
class gfx_volume_texture;
class gfx_texture;

constexpr int designer_name_size = 40;
// -9999 marks a missing height; heights written by the designer stay clear
// of it.
constexpr int16_t missing_height = -9999;
constexpr int32_t lowest_written_height = -9998;
constexpr int32_t highest_written_height = 32767;

// Corner of the new scenery's rectangle the area map drags.
struct area_drag_state {
  int32_t corner = 0;  // 0 none, 1 south-west, 2 south-east, 3 north-west, 4 north-east
  float longitude = 0, latitude = 0;
  uint8_t changed = 1;
};

struct designer_state {
  // Folder under "scenery" and base name of its .hdr and .bin files.
  char scenery_name[designer_name_size] = "New_Scenery";
  char matrix_name[designer_name_size] = "matrix";

  // Bounds in degrees and the cell size in metres: (north - south) x 111120
  // / rows.
  float west = -0.5f, east = 0.5f, south = -0.5f, north = 0.5f;
  float cell_size = 30.0f;
  // The header last read or written, and its path: what the user did not
  // change is written back and shown as the file gave it.
  std::string header_path;
  elevation_header header_read;

  // The matrix: rows x cols heights in metres, row-major from the south.
  int32_t rows = 0, cols = 0;
  std::unique_ptr<int16_t[]> heights;
  // Height range, m; always spans at least -255..255.
  int32_t lowest = -255, highest = 255;

  // A8R8G8B8 colours of land heights and water depths.
  std::array<uint32_t, 256> land_colours{};
  std::array<uint32_t, 256> water_colours{};

  // Edit grid: vertices across and along, matrix cells per grid unit and
  // metres to grid units up.
  int32_t grid_cols = 400, grid_rows = 400;
  int32_t step = 1;
  float vertical_scale = 1.0f;
  // Window origin asked for by the camera and the one the vertices were
  // last sampled at, in matrix cells (column, row).
  float window_col = 0, window_row = 0;
  float grid_col = 0, grid_row = 0;
  float highest_vertex = 0;  // grid units
  int32_t vertex_count = 0, index_count = 0;
  int32_t next_refresh_ms = 0;
  gfx_vertex_buffer* vertices = nullptr;
  gfx_index_buffer* indices = nullptr;
  mat4 world, projection, view;
  // The scene camera's view x projection that design mode's rectangle
  // selection projects the objects with, taken at the press.
  mat4 view_projection{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  gfx_effect* effect = nullptr;
  gfx_volume_texture* volume = nullptr;
  std::array<gfx_texture*, max_texture_rules> texture_slots{};

  // The grid vertex last picked: height in metres and texture index.
  float picked_height = 0, picked_texture = 0;

  // Texture and array rules of scenery.txt (slopes in rise per metre), and
  // the texture index of every matrix cell while the texture editor runs.
  scenery_rules rules;
  std::unique_ptr<uint8_t[]> texture_map;

  // Size of a new scenery in matrix points, and the size last kept.
  int32_t points_x = 4000, points_y = 4000;
  int32_t kept_points_x = 4000, kept_points_y = 4000;
  area_drag_state area_drag;

  // The editors' camera and depth values: step as a float, pitch in
  // radians, altitude above the highest vertex in grid units, depths in m.
  float view_step = 1.0f;
  float view_pitch = -0.5f;
  float view_altitude = 10.0f;
  float bottom_depth = -30.0f;
  float shelf_depth = -3.0f;
};

extern designer_state g_designer;

// ---- The matrix (scenery_design.cpp).

// Takes the scenery's name and, when its folder holds a "*.bin", that
// file's base name as the matrix name.
void select_scenery(const char* name);
// Reads the header and matrix of the designer's scenery, unless a matrix is
// held already. Resampling makes the cells square as the terrain does.
// False, with a log line, when the header or the matrix is refused; a
// missing matrix file gives a matrix of zeros.
bool load_elevation_matrix(bool resample);
// Reads the matrix file again into a new buffer and puts it in place only
// when it is whole: a short or missing file leaves the held matrix.
bool reload_elevation_matrix();
// Frees the matrix and the edit grid's buffers.
void release_grid();
void find_height_range();
void build_colour_tables();
// The colour the views give a height (m).
uint32_t height_colour(int32_t height);
void smooth_water();
void smooth_land();
void apply_water_depth(int16_t bottom_depth, int16_t shelf_depth);

// "scenery\<scenery>\<file>" of the designer's scenery; empty when the
// scenery name or the file name is not a plain file name.
std::string designer_path(const char* file);
