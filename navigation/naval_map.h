#pragma once
// The scenery chart's state: one record per place it is shown in. The
// cockpit's map instruments (pages without a parent window) share
// `cockpit_chart`; the chart page of the GUI root and the one of the External
// Map window share `gui_chart`. Plain data with fixed arrays; it owns no heap
// memory and no device objects.
//
// Window units are those of the chart page (y up); positions are degrees
// east (lon) and north (lat); heights are absolute metres.
#include <array>
#include <cstdint>

struct gui_window;
struct gui_rect;
class gfx_texture;

constexpr int chart_place_capacity = 1024;
constexpr int chart_title_size = 40;
constexpr int chart_contour_capacity = 16384;
// The generator adds no segment once this many vertices are in the list,
// so a last one always fits.
constexpr int chart_contour_limit = 16378;
constexpr int chart_grid_capacity = 80;
constexpr int chart_scratch_capacity = 1024;
constexpr float chart_least_zoom = 1.0f;
constexpr float chart_most_zoom = 1000000.0f;
// A height far outside any terrain: the range sampler's start values.
constexpr float chart_no_height = 1000000.0f;

// A line vertex of the chart, drawn from user memory with position and
// diffuse colour (16 bytes).
struct chart_vertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
};
static_assert(sizeof(chart_vertex) == 16);

struct naval_map {
  // Contour line list, rebuilt by build_chart_contours.
  std::array<chart_vertex, chart_contour_capacity> contour_vertices{};
  uint32_t contour_colour = 0xFFFFFF00u;
  int32_t contour_vertex_count = 0;
  int32_t grid_size = 64;
  int32_t level_count = 5;
  std::array<float, chart_grid_capacity> grid_x{};
  std::array<float, chart_grid_capacity> grid_y{};
  std::array<float, chart_grid_capacity> levels{};
  // grid[i][j]: column i, row j.
  std::array<std::array<float, chart_grid_capacity>, chart_grid_capacity> grid{};
  // Line list filled and drawn within one draw call.
  std::array<chart_vertex, chart_scratch_capacity> scratch_vertices{};

  float panel_scale = 1.0f;
  float zoom = 1024.0f;
  float scenery_zoom = 1024.0f;
  char scenery_name[chart_title_size] = {};
  uint8_t scenery_loaded = 0;
  float drag_marker_x = 0, drag_marker_y = 0;
  float centre_lon = 0, centre_lat = 0;
  float drag_centre_lon = 0, drag_centre_lat = 0;
  float cursor_lon = 0, cursor_lat = 0;
  // Which chart picture of the world this chart renders into.
  int32_t render_slot = 0;
  float picture_lon = 0, picture_lat = 0;
  float picture_range = 0;  // half size, m
  float units_per_deg_lon = 0, units_per_deg_lat = 0;
  float map_centre_x = 0, map_centre_y = 0;
  float map_half_width = 0, map_half_height = 0;
  // 1-based selections, 0 none. A vessel number that names no vehicle of
  // the scene selects nothing.
  int32_t selected_vessel = 0;
  int32_t selected_waypoint = 0;
  int32_t selected_location = 0;
  // 1-based scenery index entry whose files the chart holds, 0 none.
  int32_t browsed_scenery = 0;
  int32_t dragged_end = 0;
  uint8_t panning = 0;
  uint8_t outside_scenery = 1;
  uint8_t scenery_in_view = 0;
  uint8_t render_now = 1;
  uint8_t marine = 1;
  uint8_t chart_colours = 1;
  uint8_t object_ranges = 0;
  uint8_t three_d = 0;
  uint8_t measuring = 0;
  uint8_t show_weather = 1;
  int32_t location_count = 0;
  // lon, lat, heading (rad)
  std::array<std::array<float, 3>, chart_place_capacity> locations{};
  int32_t title_count = 0;
  std::array<std::array<char, chart_title_size>, chart_place_capacity> title_names{};
  std::array<std::array<float, 2>, chart_place_capacity> title_positions{};
  int32_t runway_count = 0;
  // One end's lon, lat, heading (rad), length (m).
  std::array<std::array<float, 4>, chart_place_capacity> runways{};
  // The distance line's ends, window units.
  std::array<std::array<float, 2>, 2> distance_ends{};
  int32_t next_picture_time = 0;  // frame clock, ms
  int32_t picture_period = 500;   // ms
  char text[120] = {};
  gui_window* window = nullptr;  // not owned
  std::array<float, 21> work{};
  uint8_t rebuild_contours = 1;
  float contour_lon = 0, contour_lat = 0;
};

extern naval_map cockpit_chart;
extern naval_map gui_chart;

// Slots of the page window's rect arrays that others read.
constexpr int chart_map_array = 6, chart_map_index = 1;          // the map (marker)
constexpr int chart_picture_array = 3, chart_picture_index = 1;  // browsed map picture

// ---- The chart transform (naval_map.cpp).

// The scale rule over the map rect x1..x2, y1..y2: the scales always, the
// centre and half sizes only with `whole`.
void chart_apply_scale(naval_map& chart, float x1, float y1, float x2, float y2, bool whole);
// A geographic point to window units.
void chart_point(const naval_map& chart, float lon, float lat, float* x, float* y);
// A marker offset of the map rect (from its lower left corner) to degrees.
void chart_marker_to_geo(const naval_map& chart, float ox, float oy, float* lon, float* lat);
// The degrees the chart shows.
void chart_visible_window(const naval_map& chart, float* west, float* south, float* east, float* north);
// The chart's map rect, or null before the page is built.
gui_rect* chart_map_rect(const naval_map& chart);

// ---- The page (chart_page.cpp).
void map_window_main(naval_map& chart, gui_window* window, int event);
// The vehicle a 1-based vessel number names, or null.
struct vehicle;
vehicle* chart_vessel(int32_t number);

// ---- Browsing and relocation (chart_browse.cpp).
void browse_scenery_at(naval_map& chart, float lon, float lat);
void read_scenery_chart_files(naval_map& chart, int32_t entry);
void ask_select_scenery(naval_map& chart);
void ask_move_to_point(naval_map& chart);
// Event 9: the answer of one of the two questions.
void chart_question_answered(naval_map& chart);
void select_scenery(naval_map& chart, const char* name);
void move_to_point(naval_map& chart, bool on_ground);

// ---- Contours and terrain sampling (chart_contours.cpp).
void generate_contours(naval_map& chart);
float terrain_height_at(naval_map& chart, float lat, float lon);
void terrain_height_range(naval_map& chart, float west, float south, float east, float north, float* lowest,
                          float* highest);
uint32_t float_bits(float value);
void build_chart_contours(naval_map& chart, float x1, float y1, float x2, float y2, float west, float south,
                          float east, float north, bool marine);

// ---- The picture of the surroundings (chart_picture.cpp).
// Mode 0 chart colours from above, 1 photographic from above (size the half
// width in metres), 2 a perspective from behind and above (size its
// distance scale); into the world's chart picture `slot`.
void render_chart_picture(naval_map& chart, float x, float y, float z, float size, int mode, int slot);
// The picture the chart's render slot draws into, made on first use; null
// for a slot that is no chart's.
gfx_texture* chart_picture(const naval_map& chart);

// ---- Drawing (chart_layers.cpp).
void draw_chart_layers(naval_map& chart);
void draw_chart_3d_view(naval_map& chart);
void draw_chart_info(naval_map& chart);
void draw_weather_panel(naval_map& chart);
