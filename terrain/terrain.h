#pragma once
// The land of the current scenery: its elevation grid, texture rules and
// maps, geographic bounds, ground queries and the settings of its passes and
// arrays. The sea is its base part.
//
// Grid coordinates are metres from the south-west corner of the grid: x east
// along the columns, z north along the rows, row 0 at the southern edge. World
// coordinates are grid coordinates less the floating-origin offset.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "ocean_sky/sea.h"
#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"
#include "terrain/terrain_patch.h"

class gfx_volume_texture;
class gfx_vertex_shader;
class gfx_pixel_shader;
class gfx_texture;
struct array;

// One texture rule of scenery.txt. The slope bounds are held as the square of
// the rise across one grid cell, (slope x cell size)^2, which is what the map
// generator compares.
struct texture_rule {
  float min_alt = 0;
  float max_alt = 0;
  float min_slope = 0;
  float max_slope = 0;
  float probability = 0;
};

// One array rule of scenery.txt: element size (m), spacing (m) and count.
struct array_rule {
  float width = 0;
  float height = 0;
  float array_size = 0;
  float elements = 0;
};

constexpr int max_texture_rules = 16;
constexpr int max_array_rules = 16;
// Rule texture and array model names, terminator included.
constexpr int rule_name_size = 40;

// The designer's background writer of scenery.txt and txt.bmp. It works on a
// copy taken on the main thread, so the main thread may go on changing or
// freeing the terrain; every wait joins it. Moving one waits for both.
class texture_saver {
 public:
  texture_saver() = default;
  ~texture_saver() { wait(); }
  texture_saver(const texture_saver&) = delete;
  texture_saver& operator=(const texture_saver&) = delete;
  texture_saver(texture_saver&& other) noexcept { other.wait(); }
  texture_saver& operator=(texture_saver&& other) noexcept {
    wait();
    other.wait();
    return *this;
  }

  // Starts the job on a new thread, after the previous one ended. The job
  // answers its outcome (not 0), kept until taken.
  template <class job_type>
  void start(job_type job) {
    wait();
    outcome_.store(0);
    running_.store(true);
    worker_ = std::thread([this, job]() mutable {
      outcome_.store(job());
      running_.store(false);
    });
  }
  void wait() {
    if (worker_.joinable()) worker_.join();
  }
  bool running() const { return running_.load(); }
  // The outcome of a job that has ended, once; 0 while one runs or after
  // it was taken.
  int32_t take_outcome() {
    if (running_.load()) return 0;
    wait();
    return outcome_.exchange(0);
  }

 private:
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<int32_t> outcome_{0};
};

// Outcomes of the texture save: both files written, scenery.txt alone
// (no grid, no map), or the first file that could not be.
enum texture_save_outcome : int32_t {
  texture_save_done = 1,
  texture_save_rules_done,
  texture_save_rules_failed,
  texture_save_map_failed,
};

struct terrain : sea {
  // Material of the fixed-function land passes.
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 50.0f};
  // The land's own programs (resources); no pass draws with them.
  std::array<int32_t, 3> vertex_shader_ids{356, 389, 389};
  std::array<int32_t, 3> pixel_shader_ids{354, 365, 396};
  std::array<gfx_vertex_shader*, 3> vertex_shaders{};
  std::array<gfx_pixel_shader*, 3> pixel_shaders{};
  // "graphics\spray.jpg" (foam) and "graphics\water.jpg" (the water's bumps).
  gfx_texture* spray_texture = nullptr;
  gfx_texture* water_texture = nullptr;
  // Camera height above the sea over the detailed sea's extent; the flat
  // water's bumps fade with it.
  float sea_height_ratio = 0;
  // The next update re-centres the grids whatever the camera did.
  bool recentre_pending = true;
  // World position of the centre of the patch grids; y only triggers a
  // re-centre.
  vec3 grid_offset{0, 0, 0};
  // 16 x 16 land patches and 5 x 5 outer tiles (the centre one empty), row
  // 0 at the smallest z; absent until made or when they could not be.
  std::unique_ptr<terrain_patch[]> land_patches;
  std::unique_ptr<terrain_patch[]> outer_tiles;
  int32_t tiles_per_side = 5;
  // The level-of-detail distance unit, in patch widths.
  float lod_distance_factor = 4.8f;
  // Refreshed every frame: the detailed sea's extent (m, at least 1), the
  // camera's height above the sea (m) and the land grid's width (m).
  float sea_range = 1.0f;
  float height_above_sea = 0;
  float grid_extent = 0;
  // Frame clock (ms) before which the water maps are not drawn again.
  int32_t next_refresh_ms = 0;

  // Grid columns (west to east, along x) and rows (south to north, along z);
  // both 0 while no scenery is loaded.
  int32_t cols = 0;
  int32_t rows = 0;

  // Texture rules in use (0 to 16), the edge in texels the rule textures are
  // scaled to, and the depth of the volume textures.
  int32_t texture_count = 0;
  int32_t max_texture_width = 1024;
  int32_t texture_slices = 16;
  int32_t land_texture_limit = 1024;
  int32_t dense_texture_limit = 256;
  std::array<texture_rule, max_texture_rules> texture_rules{};
  std::array<std::array<char, rule_name_size>, max_texture_rules> texture_names{};
  // 0 to 4: the land volume at full, 1/2, 1/4, 1/8 and 1/16 size; 5: the
  // dense volume; 6 and 7: the normal volumes of 0 and 5.
  std::array<gfx_volume_texture*, 8> textures{};

  // Height scales of the two normal volumes, and the dense texture scale
  // handed to the land effect.
  float land_normal_scale = 1.0f;
  float dense_normal_scale = 1.0f;
  float dense_scale = 0.1f;

  // Cells along a land patch, patches along the land grid, and the width of
  // a patch and half the width of the land grid, m (both follow cell_size).
  int32_t cells_per_patch = 32;
  int32_t patches_per_side = 16;
  int32_t grid_scale = 1;
  float patch_span = 960.0f;
  float grid_half_extent = 7200.0f;

  // Heights in whole metres, rows x cols, row-major from the southern row;
  // the texture rule of each cell; non-zero where the scene levelled a grid
  // corner under a runway or object. The two maps come and go together.
  std::unique_ptr<int16_t[]> elevations;
  std::unique_ptr<uint8_t[]> texture_map;
  std::unique_ptr<uint8_t[]> levelled_map;

  // Settings [use_refmap], [use_refrac], [use_waves] and [use_objects_in_ref]
  // (the water passes and their refresh on a timer).
  uint8_t use_refmap = 1;
  uint8_t use_refrac = 1;
  uint8_t use_waves = 1;
  uint8_t use_objects_in_ref = 1;
  // The grid carries real water depths: no artificial sea floor.
  uint8_t has_depth = 0;
  // elev_m_missing_flag of the elevation header.
  int32_t missing_value = 0;
  // Setting [array_is_dry]: scattered arrays stand on land only.
  uint8_t array_is_dry = 0;
  // Setting [max_array_num]: upper bound of the elements of an array rule.
  int32_t max_array_elements = 5000;
  // Setting [min_array_size]: lower bound of the element spacing, metres.
  float min_array_size = 100.0f;
  // Array rules in use (0 to 16) with their models and texture masks.
  int32_t array_count = 0;
  std::array<array_rule, max_array_rules> array_rules{};
  std::array<std::array<char, rule_name_size>, max_array_rules> array_names{};
  std::array<uint32_t, max_array_rules> array_texture_bits{};
  // The rules as scenery.txt gave them and the cell size they were taken in
  // with: a rule written back whose value in use is still the one its file
  // value gives keeps the file value (in use the width is held to the
  // device, the slopes squared in cell metres, the spacing and count of an
  // array held to the settings).
  int32_t max_texture_width_read = 0;
  int32_t texture_count_read = 0, array_count_read = 0;
  std::array<texture_rule, max_texture_rules> texture_rules_read{};
  std::array<array_rule, max_array_rules> array_rules_read{};
  float rules_read_cell_size = 0;

  // Geographic bounds of the grid, degrees, and its cell size, m.
  float west = 0, south = 0, east = 0, north = 0;
  float cell_size = 30.0f;
  // Highest and lowest height of the grid, m; the range always spans at
  // least -64 to 1024.
  float max_elevation = 0;
  float min_elevation = 0;

  // The designer's writer of scenery.txt and txt.bmp.
  texture_saver saver;

  // ---- Loading (terrain_load.cpp, terrain_elevations.cpp).

  // Loads the ground of "scenery\<name>": elevations, texture rules and map,
  // topographic maps and volume textures. False, with a log line naming the
  // file and the terrain as it was, when the name or the elevation files are
  // refused.
  bool load(const char* scenery_name);
  // Reads the header and matrix of the current scenery into new buffers and
  // puts them in place only when both are whole; with free_old the previous
  // grid and maps go then. False (logged, nothing changed) otherwise.
  bool load_elevations(bool free_old);
  // Gives sea cells an artificial depth, unless the grid has real depths.
  void fill_sea_floor();
  // txt.bmp of the current scenery into texture_map; false (logged when the
  // file exists but is damaged) when it cannot be used.
  bool load_texture_map();
  // What the last load refused, for the user: the file as this system
  // spells its path and why ("scenery/Bay/bay.bin refused, it holds fewer
  // than rows x columns heights"); empty when it refused nothing. A refused
  // texture map leaves the load whole, the ground textured by the rules.
  std::string refused_file;
  std::string refused_map;
  // texture_map into txt.bmp of the current scenery, replaced whole.
  bool write_texture_map() const;
  // Whether the current scenery has a txt.bmp, readable or not.
  bool texture_map_file_exists() const;
  // Forgets the scenery's ground: no grid afterwards, no current scenery.
  void unload();
  // The arrays of the array rules, registered with the scene, and their
  // elements scattered over the ground (left to the caller with `scatter`
  // false, for a ground whose origin is still to be set).
  void create_arrays(bool scatter = true);

  // ---- Arrays of the array rules (scenery_arrays.cpp). Entry i is rule
  // i's array; the table destroys them, a root of the scene (effects or
  // managed) updates and draws them.
  std::array<array*, max_array_rules> arrays{};
  // Rule i's array alone, under the scene's managed root (the designer);
  // nothing for an index out of range.
  void create_array(int32_t i);
  // Rule i again on its array: size, radius, count, mask; re-scattered.
  void update_array(int32_t i);
  void reload_array_model(int32_t i);
  // Re-scatters every array; returns array_count.
  int32_t scatter_arrays();
  // Destroys every array and sets array_count to 0 (the rules stay).
  void remove_arrays();
  // Recomputes patch_span and grid_half_extent from cell_size.
  void update_patch_span();
  // True when an elevation grid is in place.
  bool has_grid() const { return cols != 0 && rows != 0 && elevations != nullptr; }

  // ---- Texture rules (scenery_txt.cpp).

  // scenery.txt along the resource search path; false when none is found
  // (the rules are then empty).
  bool read_scenery_txt();
  // scenery.txt of the current scenery from the rules, replaced whole.
  bool write_scenery_txt() const;
  // A texture rule for every cell from the rules and the grid.
  void generate_texture_map();
  // Writes scenery.txt and txt.bmp on the saver's thread from a copy of
  // the rules and the map taken now.
  void save_textures_in_background();
  // The first update after a save ended puts its outcome on the status line.
  void report_texture_save();

  // ---- Volume textures (terrain_textures.cpp).

  // The depth the volume textures need: the rules and the values of the
  // texture map, and one unused slice after them; never more than 16.
  int32_t slices_in_use() const;
  bool load_land_textures();
  bool load_dense_textures();
  void make_normal_volume(int destination, int source, float scale);
  void release_textures();

  // ---- Topographic maps (topo_maps.cpp).

  // map.jpg, topo.jpg and the done.txt marker of the current scenery when
  // they are missing; true when it made them.
  bool make_topo_maps();

  // ---- Coordinates (terrain_geo.cpp).

  // Degrees east and north <-> grid metres from the south-west corner
  // (without the floating-origin offset) and world metres (with it). Off a
  // grid a degree is 111120 m either way; on one, rows are stretched by
  // 1 / cos(latitude) about the middle column.
  void grid_to_geo(float* lon, float* lat, float x, float z) const;
  void geo_to_grid(float lon, float lat, float* x, float* z) const;
  void world_to_geo(float* lon, float* lat, float x, float z) const;
  void geo_to_world(float lon, float lat, float* x, float* z) const;
  // The same as a plain equal-angle map, without the stretch (the
  // designers' map pages).
  void grid_to_geo_flat(float* lon, float* lat, float x, float z) const;
  void geo_to_grid_flat(float lon, float lat, float* x, float* z) const;

  // ---- Ground queries (terrain_ground.cpp). World x, z; world heights.

  float ground_altitude(float x, float z) const;
  float ground_altitude_levelled(float x, float z, float drop) const;
  // -1000000 where an element of an array of that texture mask may not
  // stand.
  float array_element_altitude(float x, float z, uint32_t texture_mask, float sink) const;
  // The height with a normal interpolated across cells like the height.
  float ground_altitude_and_normal(float x, float z, vec3* normal) const;
  // The face normal of the grid triangle under the point.
  void ground_normal(float x, float z, vec3* normal) const;
  // The lowest and highest heights (world metres) the land patches are
  // drawn at over x0..x1, z0..z1 (world metres), from the patches' vertices
  // as last refilled and fitted; false where part of the rectangle lies
  // outside the land patches or in a patch without refilled heights
  // (terrain_land_cover.cpp).
  bool drawn_land_range(float x0, float z0, float x1, float z1, float* lowest, float* highest) const;
  // True when water lies within `distance` of the point that far ahead of
  // the camera, or the grid's border (the open sea) does.
  bool water_in_view(float distance) const;
  // True when a cell within `radius` m of the camera carries one of the
  // masked textures.
  bool texture_near_camera(uint32_t texture_mask, float radius) const;

  // The per-frame step of the land: levels of detail, frame drawing flags
  // and the off-screen passes.
  void update();

  // Releases the device objects of the land.
  void release();
  // Terrain shaders and the sea's device objects (the patch grids come with
  // the ground, create_patch_grids); the levels of detail of the patches.
  void init_device_objects();
  void update_patches();

  // ---- Patch grids (terrain_grid.cpp).

  void create_patch_grids();
  void reposition_patch_grids();
  void load_shaders();
  void release_grids();
  void shift_grid(float dx, float dy, float dz);
  // Triangles of both lists over every patch and tile.
  int32_t triangle_count() const;
  // The grid offset from the floating origin; the next update re-centres.
  void reset_grid_offset();

  // ---- Level of detail (terrain_update.cpp).

  // The frame drawing flags and the off-screen passes the frame needs.
  void plan_passes();
  // Fixed function with the land volumes: with all, the outer tiles and
  // every patch with the dense volume on stage 1; else the full-resolution
  // patches.
  void render_textured(bool all);

  // ---- Drawing (terrain_draw.cpp, terrain_water_tiles.cpp).

  // The frame's draws: the land with the terrain effect, or fixed function
  // (with the outer tiles or without); the water surface; the sea floor.
  void render_shaded();
  void render_textured_all(bool include_outer);
  void render_water();
  // The flat water on the patches' shore lists, inside the water effect's
  // passes: above water the outer tiles and every patch, under water the
  // full-resolution patches.
  void render_water_tiles();
  // The water without the maps (the vehicle camera's view), and the water
  // effect's set-up for a draw.
  void render_water_plain(bool waves);
  void set_water_technique();
  void render_bottom();
  void render_bottom_map();
  void render_shores();
  void render_detail(bool all);
  void render_caustics();
  void render_flat();
  void render_depth();
  void set_shaded_technique();
  void set_bottom_technique();
  void set_bottom_map_technique();
  void set_shores_technique();
};
