#pragma once
// The scenery map shared by the three map pages (the selection map, the
// new-scenery area map and the map editor): a flat longitude/latitude view
// of the scenery index over the world map, with one scenery's picture and
// place lists, the situation's vehicles and waypoints, read-outs, a
// kilometre scale bar and the wind.
//
// Units: the map rect's corners and everything drawn are in the page
// window's units (y up); positions are degrees east and north, headings
// radians. x = (east - centre east) * scale x + rect centre x, and likewise
// for y; the zoom puts 360 / zoom degrees of latitude over the rect height.
//
// Every page keeps its own view and lists in static storage; what they
// share lives in the situation record (frame, zoom, selections, picked
// point).
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/overlay.h"

struct gui_window;
struct gui_rect;
struct situation;
class gfx_texture;

constexpr int32_t map_title_capacity = 1024;
constexpr int32_t map_location_capacity = 1024;
constexpr int32_t map_runway_capacity = 1024;
constexpr int32_t map_beacon_capacity = 8192;
constexpr int32_t map_title_size = 40;  // 39 characters and the terminator
constexpr float map_zoom_least = 1.0f;
constexpr float map_zoom_most = 1000000.0f;

// east, north (degrees), heading (rad)
using map_location = std::array<float, 3>;
// east, north (degrees), heading (rad), length (m)
using map_runway = std::array<float, 4>;

struct scenery_map_view {
  float centre_east = 0.0001f, centre_north = 0.0001f;  // degrees
  float aspect = 1;
  float scale_x = 0, scale_y = 0;  // map units per degree
  float centre_x = 0, centre_y = 0, half_width = 0, half_height = 0;
  // Taken at a press on the map, for dragging.
  float press_x = 0, press_y = 0, press_east = 0, press_north = 0;
};

struct scenery_map_lists {
  int32_t title_count = 0, location_count = 0, runway_count = 0, beacon_count = 0;
  std::array<std::array<float, 2>, map_title_capacity> title_positions{};
  std::array<std::array<char, map_title_size>, map_title_capacity> title_names{};
  std::array<map_location, map_location_capacity> locations{};
  std::array<map_runway, map_runway_capacity> runways{};
  std::array<std::array<float, 2>, map_beacon_capacity> beacon_positions{};
  std::array<int32_t, map_beacon_capacity> beacon_types{};  // 0, 3 tower; 1 pin; 2 disc
  std::array<uint32_t, map_beacon_capacity> beacon_colours{};
  // The files held more than the lists kept (a stop before the end, a full
  // list, a cut name): writing the lists back would lose it.
  bool titles_partial = false;
  bool locations_partial = false;
  // 1-based scenery index entry whose picture and lists are loaded, 0 none.
  int32_t loaded = 0;
  gfx_texture* picture = nullptr;  // the scenery's map.jpg, owned
};

// The layers under a map's gauges and routes (world map, sceneries and the
// chosen scenery's places) drawn once into a texture of the back buffer's
// size and copied onto the map rect while nothing they show changes: full
// lists cover the rect many times over in blended symbols. Owned by a page.
struct map_layer_cache {
  gfx_texture* texture = nullptr;
  uint64_t key = 0;  // of everything the layers show, when drawn
};

// ---------------------------------------------------------------- projection
// The map rect is the page's rect slot 1 (array 0).
gui_rect* map_rect(gui_window* w);
gui_rect* add_map_rect(gui_window* w, float x1, float y1, float x2, float y2);
// Aspect, centre and half sizes from the rect's corners, then the scales.
void fit_map_view(scenery_map_view& v, float x1, float y1, float x2, float y2, float zoom);
void rescale_map_view(scenery_map_view& v, float zoom);
// A rect of no area (or a view never fitted) draws nothing and takes no
// press: its scales would divide by zero.
bool map_view_usable(const scenery_map_view& v);
inline float map_x(const scenery_map_view& v, float east) { return (east - v.centre_east) * v.scale_x + v.centre_x; }
inline float map_y(const scenery_map_view& v, float north) {
  return (north - v.centre_north) * v.scale_y + v.centre_y;
}
// The geographic point of the rect's marker point.
void marker_position(const scenery_map_view& v, const gui_rect& r, float* east, float* north);
void place_marker_at_centre(const scenery_map_view& v, gui_rect& r);
// Within the press tolerance (0.04 map units across, 0.05 up) of a point.
bool near_press(const scenery_map_view& v, float east, float north, float at_east, float at_north);
// The drawing cull: both coordinates against the longitude half-span.
bool in_view(const scenery_map_view& v, float east, float north, float margin = 0);
void take_press_snapshot(scenery_map_view& v, const gui_rect& r);
// The marker's move since the press, degrees.
void drag_offset(const scenery_map_view& v, const gui_rect& r, float* d_east, float* d_north);
void pan_map(scenery_map_view& v, const gui_rect& r);
// The left button holds the pressed map rect.
bool dragging_map(gui_window* w);
// Wheel forward (in) or back (out) about the marker point: the centre moves
// there, the zoom changes within its limits, the marker returns to the
// centre.
void wheel_zoom(scenery_map_view& v, gui_rect& r, bool forward, float* zoom);
float zoomed(float zoom, bool in);

// ---------------------------------------------------------------- events the pages share
// Event 0 of a child map page: a plain panel over the record's map frame,
// filled by the map rect, with draw and frame events.
void build_map_panel(gui_window* w, scenery_map_view& v);
// Event 5: the scales follow the zoom when the record asks.
void rescale_on_request(scenery_map_view& v, situation& s);
// Events 13 and 14 over the hovered map rect.
void wheel_event(gui_window* w, scenery_map_view& v, bool forward, float* zoom);
// The pressed map rect, when the view can be used; else null.
gui_rect* pressed_map(gui_window* w, const scenery_map_view& v);
// The picked point of a press (heading 0); a double click also clears the
// selected vehicle and moves the situation's camera there.
void pick_point(const scenery_map_view& v, const gui_rect& r, situation& s);
// The first location within the press tolerance of a point becomes the
// picked one (or none), and the picked point and heading take its values.
void pick_location(const scenery_map_view& v, const scenery_map_lists& l, situation& s, float east, float north);
// Event 6: centre and picked point on a position, the marker to the rect
// centre. When both coordinates are given, the selections go back to the
// own vehicle (and the record's scenery to none when `forget_scenery`) and
// the page is sent its choose-scenery event.
void recentre_map(gui_window* w, scenery_map_view& v, situation& s, float east, float north, bool forget_scenery);
// Build (0), frame (5) and wheel (13, 14) of a child map page; false for
// other events.
bool child_map_event(gui_window* w, scenery_map_view& v, int event);
// What every map draws over its places: read-outs, scale bar, wind and the
// chosen scenery's caption.
void draw_map_gauges(const scenery_map_view& v, const gui_rect& r, const situation& s);

// ---------------------------------------------------------------- the index and the lists
// 1-based entry within the index, or 0.
int32_t valid_scenery(int32_t entry);
const char* scenery_entry_name(int32_t entry);
// The entry under a point: the one given keeps it while the point lies in
// it (unless `double_click`); otherwise the narrowest, the first on ties.
int32_t scenery_under(float east, float north, int32_t current, bool double_click);
// Empties the lists, then reads the scenery's four place files.
void read_map_lists(scenery_map_lists& l, const char* scenery);
void empty_map_lists(scenery_map_lists& l);
// Loads the chosen entry's picture and lists when it differs from the
// record's or the loaded one; none (0) empties them. Writes the record's
// scenery and the loaded number; true when the lists were read afresh.
bool choose_map_scenery(scenery_map_lists& l, situation& s, int32_t chosen);
void release_map_picture(gfx_texture** picture);

// 0-based selections of the record, -1 when none or past the counts.
int32_t selected_vehicle_index(const situation& s);
int32_t selected_waypoint_index(const situation& s, int32_t vehicle);
int32_t situation_vehicles(const situation& s);
int32_t situation_waypoints(const situation& s, int32_t vehicle);

// ---------------------------------------------------------------- texts
// The scale bar's length in kilometres for k map units a kilometre.
float scale_bar_km(float units_per_km);
void scale_bar_text(char* out, size_t size, float km);
void wind_text(char* out, size_t size, float metres_per_second);

// ---------------------------------------------------------------- drawing steps
void begin_map_draw(const scenery_map_view& v);
// The world map, unless the picture of the entry given (1-based, 0 none)
// covers the whole map rect.
void draw_world_map(const scenery_map_view& v, int32_t covering_entry);
// The index's sceneries, the chosen one with its picture through the map
// shader.
void draw_sceneries(const scenery_map_view& v, const situation& s, gfx_texture* picture);
void draw_runways(const scenery_map_view& v, const scenery_map_lists& l);
void draw_locations(const scenery_map_view& v, const scenery_map_lists& l, int32_t picked);
void draw_titles(const scenery_map_view& v, const scenery_map_lists& l);
void draw_beacons(const scenery_map_view& v, const scenery_map_lists& l);
void draw_camera_marker(const scenery_map_view& v, const situation& s);
void draw_read_outs(const scenery_map_view& v, const gui_rect& r);
void draw_scale_bar(const scenery_map_view& v);
void draw_wind(const scenery_map_view& v, const situation& s);
void draw_selected_caption(const scenery_map_view& v, const situation& s);
void draw_routes(const scenery_map_view& v, const situation& s);
void draw_vehicles(const scenery_map_view& v, const situation& s);
void end_map_draw(const scenery_map_view& v);
// The world map, the sceneries, runways, locations, titles and beacons, in
// that order: through the cache when what lies under the rect is opaque
// (the cache cannot hold what shows through), else, and without a cache,
// directly. `picked_title` 1-based draws the editor's titles with that one
// picked (0 none); negative draws the plain titles.
void draw_place_layers(map_layer_cache* cache, const scenery_map_view& v, const situation& s,
                       const scenery_map_lists& l, int32_t picked_title);
void release_layer_cache(map_layer_cache& cache);
// The editor's titles: each name beside a square, the picked one (1-based)
// in yellow over a red square.
void draw_picked_titles(const scenery_map_view& v, const scenery_map_lists& l, int32_t picked);
