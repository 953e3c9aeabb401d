// The scenery chart page: a dialog with the map, a row of mode buttons and
// a column of tools. Presses and drags on the map pan it, select and move
// vessels, waypoints and places, and set the distance line; every frame it
// follows the loaded scenery, rebuilds the contours and the picture of the
// surroundings when the view moved, and the draw event runs the layers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "gui/page_parts.h"
#include "navigation/nav_units.h"
#include "navigation/naval_map.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Slot arrays (0-based) and indices of the controls.
constexpr int tools = 0;     // Z IN 1, Z OUT 2, CENTR 3, MOV TP 4, ADD 5, DEL 6, SEL 7, SCENERY 8
// Several indices are reused between the two arrays, such as 1 for both Z IN and MOV SL, so a
// control is identified only by array and index together.
constexpr int toggles = 1;   // MOV SL 1, MOV M 2, DIST 3, PHOTO 4, MARIN 5, TOPO 6, OBJCT 7, 3D 8, weather 9
constexpr int tool_zoom_in = 1, tool_zoom_out = 2, tool_centre = 3, tool_move_to = 4, tool_add = 5, tool_delete = 6,
              tool_select = 7, tool_scenery = 8;
constexpr int toggle_move = 1, toggle_follow = 2, toggle_distance = 3, toggle_weather = 9;

// A mode button: its slot, text and tooltip, and the flags it sets.
struct chart_mode {
  int slot;
  const char* text;
  const char* tooltip;
  // Copied into the chart by select_mode. While three_d is 0, chart_colours picks the kind of
  // surface picture: 1 asks render_chart_picture for kind 0, and 0 asks for kind 1.
  uint8_t three_d, marine, chart_colours, object_ranges;
};
// From the left of the row; MARIN is the mode after every build.
constexpr chart_mode modes[] = {
    {8, "3D", "3D Marine Map", 1, 1, 0, 0},        {6, "TOPO", "2D Topographic", 0, 0, 1, 0},
    {5, "MARIN", "2D Marine Map", 0, 1, 1, 0},     {4, "PHOTO", "2D Photographic", 0, 0, 0, 0},
    {7, "OBJCT", "2D With Objects", 0, 1, 1, 1},
};
// Position in modes, not a toggle slot: entry 2 is MARIN, whose slot is 5. Reordering the row
// means changing this too.
constexpr int marine_mode = 2;

// A tool of the column: slot array and index, text, tooltip, toggle.
struct chart_tool {
  int array, index;
  const char* text;
  const char* tooltip;
};
// Table order is the order on screen, since build places entry k at k steps below the first
// button. A tool may be moved without touching click, which looks it up by slot.
constexpr chart_tool parent_tools[] = {
    {tools, tool_zoom_in, "Z IN", "Zoom in map"},         {tools, tool_zoom_out, "Z OUT", "Zoom out map"},
    {tools, tool_centre, "CENTR", "Camera position"},     {toggles, toggle_move, "MOV SL", "Move selected item"},
    {tools, tool_move_to, "MOV TP", "Move to point"},     {tools, tool_add, "ADD WP", "Add waypoint"},
    {tools, tool_delete, "DEL WP", "Delete waypoint"},    {tools, tool_select, "SEL WP", "Set next waypoint"},
    {toggles, toggle_follow, "MOV M", "Moving map"},      {toggles, toggle_distance, "DIST", "Measure distance"},
};
constexpr chart_tool cockpit_tools[] = {
    {tools, tool_zoom_in, "Z IN", "Zoom in map"},      {tools, tool_zoom_out, "Z OUT", "Zoom out map"},
    {tools, tool_centre, "CNTR", "Camera position"},   {toggles, toggle_follow, "MOV M", "Moving map"},
    {tools, tool_add, "ADD W", "Add waypoint"},        {tools, tool_delete, "DEL W", "Delete waypoint"},
    {tools, tool_select, "SEL W", "Set next waypoint"}, {toggles, toggle_distance, "DIST", "Measure distance"},
};

// Distance from a line end, window units, within which a press takes it.
constexpr float end_reach = 0.1f;
// Height of the picture's eye above the chart, m, and above the ground for
// an aircraft moved on the chart.
constexpr float picture_eye_height = 5000.0f;
constexpr float least_flying_height = 50.0f;
// Metres of a quarter of the earth's circumference: the 3D view's distance
// at zoom 1 is this over the zoom.
constexpr float earth_quarter = 40003200.0f;

// One for both charts: a button edited waypoints and message 13 is due.
bool waypoints_changed = false;

// The null test matters because a slot can yield null too, and pressing or hovering over nothing
// would otherwise match it.
bool is_slot(const gui_window* w, const gui_rect* r, int array, int index) {
  return r && r == w->rect_slot(array, index);
}

// A control that is not on this page reads as off.
bool toggle_on(const gui_window* w, int index) {
  const gui_rect* r = w->rect_slot(toggles, index);
  return r && r->checked;
}

// The map rect's corners.
bool map_corners(const naval_map& c, float* x1, float* y1, float* x2, float* y2) {
  // On false the four outputs are left unset, so callers must test the result before using them.
  const gui_rect* m = chart_map_rect(c);
  if (!m) return false;
  *x1 = m->x1;
  *y1 = m->y1;
  *x2 = m->x2;
  *y2 = m->y2;
  return true;
}

// Does nothing while the page has no map rect, so the map must be in its slot before build asks
// for a reshow.
void apply_scale(naval_map& c, bool whole) {
  float x1, y1, x2, y2;
  if (map_corners(c, &x1, &y1, &x2, &y2)) chart_apply_scale(c, x1, y1, x2, y2, whole);
}

// Marker offsets count from the map's x1, y1 corner, so half the width and height is the middle.
// Called after the centre moves, to make the marker name the new centre point again.
void marker_to_centre(naval_map& c) {
  if (gui_rect* m = chart_map_rect(c)) {
    m->offset_x = c.map_half_width;
    m->offset_y = c.map_half_height;
  }
}

// Moves only the centre. Contours and picture follow in frame_step, which compares the centre with
// the one they were last made for.
void centre_on_camera(naval_map& c) {
  const vec3 p = g_scene.world_position();
  g_world.world_to_geo(&c.centre_lon, &c.centre_lat, p.x, p.z);
}

// Without a map rect the middle of the map stands in for the marker.
void marker_geo(const naval_map& c, float* lon, float* lat) {
  const gui_rect* m = chart_map_rect(c);
  chart_marker_to_geo(c, m ? m->offset_x : c.map_half_width, m ? m->offset_y : c.map_half_height, lon, lat);
}

// Also leaves the caption in c.text, which build relies on: it calls this before the frame exists,
// when there is no title to update, and then hands c.text to set_bezel_frame.
void set_caption(naval_map& c) {
  if (g_world.scenery_loaded)
    std::snprintf(c.text, sizeof c.text, "Map of the %.39s scenery", g_world.scenery_name);
  else
    std::snprintf(c.text, sizeof c.text, "Map of empty scenery area");
  if (c.window)
    if (gui_rect* title = c.window->find_rect_by_kind(rk_caption)) title->set_text(c.text);
}

// Number of the own vehicle counted from 1, as selected_vessel and chart_vessel use it. It is 0
// without an own vehicle or when the list does not hold it.
int32_t own_number() {
  vehicle* own = g_scene.own_vehicle;
  if (!own) return 0;
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  for (int32_t i = 0; i < n; ++i)
    if (g_scene.vehicles[static_cast<size_t>(i)] == own) return i + 1;
  return 0;
}

// Makes the row behave as radio buttons: checks the chosen one and unchecks the rest. Takes an
// index into modes. Redrawing is left to the caller.
void select_mode(naval_map& c, gui_window* w, int mode) {
  for (int k = 0; k < static_cast<int>(std::size(modes)); ++k)
    if (gui_rect* r = w->rect_slot(toggles, modes[k].slot)) r->checked = k == mode ? 1 : 0;
  const chart_mode& m = modes[mode];
  c.three_d = m.three_d;
  c.marine = m.marine;
  c.chart_colours = m.chart_colours;
  c.object_ranges = m.object_ranges;
  // The 3D view takes no waypoint edits (see flat in click), so nothing stays selected and no line
  // end stays held when it opens.
  if (m.three_d) c.selected_vessel = c.selected_waypoint = c.selected_location = c.dragged_end = 0;
}

// Lays out the page afresh for either home: under a parent it is scaled and gets the longer tool
// column and SCENERY, in the cockpit it has fixed sizes. The rects must be in their slots before
// the closing reshow, which needs the map's corners to set the scale.
void build(naval_map& c, gui_window* w) {
  const bool has_parent = w->parent != nullptr;
  c.window = w;
  // The parented page and the cockpit page render to different slots, so neither overwrites the
  // other's picture.
  c.render_slot = has_parent ? 1 : 0;
  w->clear();
  w->open = 1;
  // With a base text scale of 1 the parented page gets s = 0.75, and its map is 1.18 * 0.75 =
  // 0.885 wide and 1.56 * 0.75 = 1.17 high.
  const float s = c.panel_scale = has_parent ? 0.75f * g_overlay.base_text_scale_y : 1.0f;
  set_caption(c);
  set_bezel_frame(w, -0.85f * s, -1.05f * s, (has_parent ? 0.93f : 0.68f) * s, 0.83f * s + 0.08f, c.text);
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;

  // Lies far outside the window and is invisible. It only fills the picture slot, and in the
  // cockpit the MOV SL slot as well.
  gui_rect* hidden = add_rect(w, 1000000, 1000000, 1000000, 1000000, rk_picture, nullptr);
  hidden->visible = 0;
  w->set_rect_slot(chart_picture_array, chart_picture_index, hidden);

  gui_rect* map = add_rect(w, -0.78f * s, -0.78f * s, 0.4f * s, 0.78f * s, rk_marker, nullptr);
  map->set_frame_colour(255, 255, 255, 255);
  map->set_hover_frame_colour(255, 255, 255, 255);
  map->set_pressed_frame_colour(255, 255, 255, 255);
  map->framed = 1;
  map->hover_active = 1;
  w->set_rect_slot(chart_map_array, chart_map_index, map);

  for (int k = 0; k < static_cast<int>(std::size(modes)); ++k) {
    // Buttons 0.22 wide at steps of 0.24 leave gaps of 0.02. The fifth starts at -0.78 + 0.96 =
    // 0.18 and ends at 0.40, level with the map's right edge.
    const float x1 = (-0.78f + 0.24f * static_cast<float>(k)) * s;
    gui_rect* b = add_rect(w, x1, -0.95f * s, x1 + 0.22f * s, -0.81f * s, rk_picture_button_dark, modes[k].text);
    b->toggle = b->font_1 = 1;
    w->set_rect_slot(toggles, modes[k].slot, b);
  }
  gui_rect* weather = add_rect(w, -0.82f * s, 0.74f * s, -0.79f * s, 0.78f * s, rk_button, nullptr);
  weather->on_top = weather->toggle = 1;
  // Taken from the chart so that the weather panel and its button agree after a rebuild.
  weather->checked = c.show_weather;
  w->set_rect_slot(toggles, toggle_weather, weather);
  if (has_parent) {
    gui_rect* b = add_rect(w, 0.42f * s, -0.95f * s, 0.64f * s, -0.81f * s, rk_picture_button_dark, "SCENERY");
    b->font_1 = 1;
    w->set_rect_slot(tools, tool_scenery, b);
  }
  const chart_tool* column = has_parent ? parent_tools : cockpit_tools;
  const int count = has_parent ? static_cast<int>(std::size(parent_tools)) : static_cast<int>(std::size(cockpit_tools));
  for (int k = 0; k < count; ++k) {
    // Cockpit buttons are 0.18 high at steps of 0.22, so the eighth spans -0.94 to -0.76. Parented
    // ones are 0.15 high at steps of 0.176, which brings the tenth down beside the mode row.
    const float step = has_parent ? 0.176f * s : 0.22f;
    float x1 = 0.68f * s, x2 = 0.88f * s, y1 = 0.63f * s, y2 = 0.78f * s;
    if (!has_parent) x1 = 0.42f, x2 = 0.63f, y1 = 0.6f, y2 = 0.78f;
    const float drop = step * static_cast<float>(k);
    gui_rect* b = add_rect(w, x1, y1 - drop, x2, y2 - drop, rk_picture_button_dark, column[k].text);
    if (column[k].array == toggles) b->toggle = 1;
    w->set_rect_slot(column[k].array, column[k].index, b);
  }
  // The cockpit page has no MOV SL: its slot holds the hidden picture, which
  // is never checked.
  if (!has_parent) w->set_rect_slot(toggles, toggle_move, hidden);

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (map_corners(c, &x1, &y1, &x2, &y2)) {
    // The line starts between the quarter points of the map. At scale 1 the ends are (-0.485,
    // -0.39) and (0.105, 0.39). They are window units, so panning and zooming leave them in place
    // on the screen.
    c.distance_ends[0] = {0.75f * x1 + 0.25f * x2, 0.75f * y1 + 0.25f * y2};
    c.distance_ends[1] = {0.25f * x1 + 0.75f * x2, 0.25f * y1 + 0.75f * y2};
  }
  c.panning = 0;
  select_mode(c, w, marine_mode);
  // Makes a loaded scenery look new to follow_scenery, which then copies its places and sets the
  // zoom on the next frame.
  c.scenery_loaded = 0;
  c.selected_vessel = c.selected_waypoint = c.selected_location = c.browsed_scenery = 0;
  map_window_main(c, w, event_reshown);
  w->draw_events = 1;
  w->frame_events = 1;
  g_world.request_render_passes(pass_pictures);
}

// Brings the view back to the camera and selects the own vehicle. Without one, a parented page
// keeps its selection.
void reshow(naval_map& c, gui_window* w) {
  apply_scale(c, true);
  centre_on_camera(c);
  marker_to_centre(c);
  const int32_t own = own_number();
  if (own)
    c.selected_vessel = own;
  else if (!w->parent)
    c.selected_vessel = g_scene.vehicle_count + 1;
  c.render_now = 1;
}

bool pointer_over_map(const naval_map& c, const gui_window* w) {
  const gui_rect* m = chart_map_rect(c);
  return m && w->hovered_rect() == m;
}

// Runs every frame but goes past the comparison only when the scenery's name or loaded state
// changed. It then replaces the chart's copies of the places, fits the zoom and returns to the
// camera.
void follow_scenery(naval_map& c) {
  const bool loaded = g_world.scenery_loaded != 0;
  if (std::strncmp(g_world.scenery_name, c.scenery_name, sizeof c.scenery_name) == 0 &&
      loaded == (c.scenery_loaded != 0))
    return;
  std::snprintf(c.scenery_name, sizeof c.scenery_name, "%.*s", static_cast<int>(sizeof c.scenery_name - 1),
                g_world.scenery_name);
  c.scenery_loaded = loaded ? 1 : 0;
  // Cleared before the loaded test, so that an unloaded scenery leaves none of its places on the
  // chart.
  c.selected_location = c.location_count = c.title_count = c.runway_count = 0;
  set_caption(c);
  if (loaded) {
    const int32_t n = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
    for (int32_t i = 0; i < n; ++i) {
      if (std::strcmp(g_world.scenery_names[static_cast<size_t>(i)].data(), g_world.scenery_name) != 0) continue;
      const float height = g_world.upper_map_y[static_cast<size_t>(i)] - g_world.lower_map_y[static_cast<size_t>(i)];
      // A map height of 2 gives 180 and a zoom of 64 * 180 = 11520 before the limits. Heights
      // below 1 count as 1, which also avoids dividing by zero. If no name matches, the old zoom
      // stays.
      c.scenery_zoom = 360.0f / std::max(1.0f, height);
      c.zoom = std::clamp(64.0f * c.scenery_zoom, chart_least_zoom, chart_most_zoom);
    }
    c.location_count = std::clamp(g_scene.location_count, 0, chart_place_capacity);
    c.title_count = std::clamp(g_scene.title_count, 0, chart_place_capacity);
    c.runway_count = std::clamp(g_scene.runway_count, 0, chart_place_capacity);
    // Copies the full arrays whatever the counts are; the clamped counts above tell how many
    // entries are valid.
    for (size_t i = 0; i < static_cast<size_t>(chart_place_capacity); ++i) {
      c.locations[i] = g_scene.locations[i];
      c.title_positions[i] = g_scene.title_positions[i];
      c.runways[i] = g_scene.runway_list[i];
      std::memcpy(c.title_names[i].data(), g_scene.title_names[i].data(), chart_title_size);
      // The copy is by bytes and may end without a terminator, so one is forced.
      c.title_names[i][chart_title_size - 1] = 0;
    }
  }
  centre_on_camera(c);
  apply_scale(c, true);
  c.rebuild_contours = 1;
}

// Compares the visible window with the loaded terrain. Both flags can be set at once: with terrain
// from 10 to 12 degrees east and a view from 11 to 13, the view overlaps the scenery and also
// reaches outside it.
void cover(naval_map& c) {
  float west, south, east, north;
  chart_visible_window(c, &west, &south, &east, &north);
  // Values for no scenery, kept by each early return below. While outside_scenery is set, a press
  // on the map also browses for a scenery.
  c.outside_scenery = 1;
  c.scenery_in_view = 0;
  if (!g_world.scenery_loaded) return;
  // browsed_scenery counts from 1. While it names a scenery other than the loaded one, the view
  // counts as outside.
  if (c.browsed_scenery > 0 && c.browsed_scenery <= std::min(g_world.scenery_count, scenery_index_capacity) &&
      std::strcmp(g_world.scenery_names[static_cast<size_t>(c.browsed_scenery - 1)].data(), g_world.scenery_name) !=
          0)
    return;
  if (c.units_per_deg_lon < 0.1f || c.units_per_deg_lat < 0.1f) return;
  const terrain& t = g_scene.terrain;
  c.outside_scenery = (t.west > west) || (t.south > south) || (east > t.east) || (north > t.north);
  c.scenery_in_view = (t.east > west) && (t.north > south) && (east > t.west) && (north > t.south);
}

// The order matters: the scenery and the moving map settle the centre first, then cover, the
// contours and the picture work from that centre.
void frame_step(naval_map& c, gui_window* w) {
  if (w->parent && pointer_over_map(c, w)) g_app.gui_has_wheel = 1;
  follow_scenery(c);
  // Repeated every frame, so while MOV M is on a pan by hand is undone at once.
  if (toggle_on(w, toggle_follow)) centre_on_camera(c);
  cover(c);
  // Contours are rebuilt once the centre has moved more than 0.25 window units on either axis, or
  // on request. At 10 units per degree that is 0.025 degrees. In 3D the request stays pending
  // until a flat mode returns.
  if (!c.three_d && (std::fabs(c.centre_lon - c.contour_lon) > 0.25f / c.units_per_deg_lon ||
                     std::fabs(c.centre_lat - c.contour_lat) > 0.25f / c.units_per_deg_lat || c.rebuild_contours)) {
    float x1, y1, x2, y2, west, south, east, north;
    if (map_corners(c, &x1, &y1, &x2, &y2)) {
      chart_visible_window(c, &west, &south, &east, &north);
      build_chart_contours(c, x1, y1, x2, y2, west, south, east, north, c.marine != 0);
    }
    c.rebuild_contours = 0;
    c.contour_lon = c.centre_lon;
    c.contour_lat = c.centre_lat;
  }
  // The 3D view is refreshed on a timer even when the centre rests; flat pictures wait for a move
  // or a request.
  if (c.three_d && c.next_picture_time < g_world.now_ms) {
    c.next_picture_time = g_world.now_ms + c.picture_period;
    c.render_now = 1;
  }
  // At the start screen contours are still kept up, but no picture is rendered and render_now
  // stays set for later.
  if (g_app.at_start_screen) return;
  // 0.1 window units in degrees of longitude, the drift allowed before a new picture.
  const float t = 0.1f / c.units_per_deg_lon;
  if (!(std::fabs(c.centre_lon - c.picture_lon) > t || std::fabs(c.centre_lat - c.picture_lat) > t || c.render_now))
    return;
  c.picture_lon = c.centre_lon;
  c.picture_lat = c.centre_lat;
  // Half the map's height in degrees plus the allowed drift, so the picture still reaches the
  // map's edge just before it is replaced. With a half height of 0.78 and 10 units per degree on
  // both axes this is 0.078 + 0.01 = 0.088 degrees, then turned into metres.
  c.picture_range = (c.map_half_height / c.units_per_deg_lat + t) * metres_per_degree_latitude;
  c.render_now = 0;
  float x = 0, z = 0;
  g_world.geo_to_world(c.picture_lon, c.picture_lat, &x, &z);
  if (c.three_d) {
    // The eye stands d / 2 up and d / 2 back in z, a slope of 45 degrees to the centre. At zoom
    // 1000, d is about 40 km, so both are about 20 km.
    const float d = earth_quarter / c.zoom;
    render_chart_picture(c, x, d / 2 + g_world.origin_offset.y, z - d / 2, c.picture_range / 2, 2, c.render_slot);
  } else {
    render_chart_picture(c, x, picture_eye_height + g_world.origin_offset.y, z, c.picture_range,
                         c.chart_colours ? 0 : 1, c.render_slot);
  }
}

// The reach is fixed in window units, 0.04 across and 0.05 up or down, so picking feels the same
// at every zoom. At 20 units per degree of longitude it is 0.002 degrees.
bool near_point(const naval_map& c, float lon, float lat, float gx, float gy) {
  return std::fabs(lon - gx) < 0.04f / c.units_per_deg_lon && std::fabs(lat - gy) < 0.05f / c.units_per_deg_lat;
}

// The waypoint of vehicle v nearest the end of its list within reach, 1-based.
int32_t waypoint_hit(const naval_map& c, const vehicle& v, float gx, float gy) {
  for (int32_t l = std::clamp(v.waypoint_count, 0, vehicle_waypoint_capacity) - 1; l >= 0; --l)
    if (near_point(c, v.waypoint_east[static_cast<size_t>(l)], v.waypoint_north[static_cast<size_t>(l)], gx, gy))
      return l + 1;
  return 0;
}

// Remembers where the drag began. Later positions are worked out from this start and not from the
// previous event, so errors do not add up.
void start_drag(naval_map& c, float ox, float oy) {
  c.drag_centre_lon = c.centre_lon;
  c.drag_centre_lat = c.centre_lat;
  c.drag_marker_x = ox;
  c.drag_marker_y = oy;
}

// Decides what the following drag will do. A waypoint of the vessel already selected comes first,
// then waypoints of other vessels, then vessels themselves, which override a waypoint found
// before.
void press(naval_map& c, gui_window* w) {
  gui_rect* map = chart_map_rect(c);
  if (!map || w->pressed_rect() != map) return;
  const float ox = map->offset_x, oy = map->offset_y;
  float gx = 0, gy = 0;
  chart_marker_to_geo(c, ox, oy, &gx, &gy);
  c.cursor_lon = gx;
  c.cursor_lat = gy;
  const bool moving = toggle_on(w, toggle_move);
  // With MOV SL down each press picks anew. If nothing is hit no vessel stays selected, and the
  // drag pans instead.
  if (moving) c.selected_vessel = 0;
  if (c.measuring) {
    std::snprintf(c.text, sizeof c.text, "%f   %f", gx, gy);
    utilities::copy_to_clipboard(c.text);
    char status[128];
    std::snprintf(status, sizeof status, "Position ( %8.6f, %8.6f ) copied to clipboard", gx, gy);
    g_world.set_status_text(status);
    // When both ends are within reach the second is taken, since the loop runs on. The press still
    // goes on to the selection below, but drag looks at a held end first.
    c.dragged_end = 0;
    const float px = map->x1 + ox, py = map->y1 + oy;
    for (int e = 0; e < 2; ++e)
      if (std::hypot(px - c.distance_ends[static_cast<size_t>(e)][0], py - c.distance_ends[static_cast<size_t>(e)][1]) <
          end_reach)
        c.dragged_end = e + 1;
  }
  c.selected_waypoint = 0;
  if (vehicle* v = chart_vessel(c.selected_vessel)) {
    c.selected_waypoint = waypoint_hit(c, *v, gx, gy);
    if (c.selected_waypoint) {
      start_drag(c, ox, oy);
      // Leaves before panning is set, so dragging from this waypoint does not shift the map.
      return;
    }
  }
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  // No break here: if waypoints of several vehicles lie under the pointer, the last vehicle in the
  // list wins.
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = chart_vessel(i + 1))
      if (const int32_t hit = waypoint_hit(c, *v, gx, gy)) {
        c.selected_waypoint = hit;
        c.selected_vessel = i + 1;
      }
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = chart_vessel(i + 1);
    if (!v || !v->frame) continue;
    const vec3 p = v->frame->world_position();
    float lon = 0, lat = 0;
    g_world.world_to_geo(&lon, &lat, p.x, p.z);
    if (near_point(c, lon, lat, gx, gy)) {
      c.selected_vessel = i + 1;
      // The vessel itself was hit, so a waypoint found above must go, or drag would move that
      // instead of the vessel.
      c.selected_waypoint = 0;
      break;
    }
  }
  c.selected_location = 0;
  for (int32_t i = 0; i < std::clamp(c.location_count, 0, chart_place_capacity); ++i)
    if (near_point(c, c.locations[static_cast<size_t>(i)][0], c.locations[static_cast<size_t>(i)][1], gx, gy)) {
      c.selected_location = i + 1;
      break;
    }
  if (c.outside_scenery) browse_scenery_at(c, gx, gy);
  start_drag(c, ox, oy);
  c.panning = moving ? 0 : 1;
}

void pan(naval_map& c, float ox, float oy) {
  c.centre_lon = c.drag_centre_lon - (ox - c.drag_marker_x) / c.units_per_deg_lon;
  c.centre_lat = c.drag_centre_lat - (oy - c.drag_marker_y) / c.units_per_deg_lat;
}

bool surface_vehicle(const vehicle& v) {
  return v.type == vehicle_car || v.type == vehicle_boat || v.type == vehicle_submarine;
}

// Releases the vehicle's tow without the status line the key gives.
void release_cable_silently(vehicle& v) {
  char kept[sizeof g_world.status_text];
  std::memcpy(kept, g_world.status_text, sizeof kept);
  v.release_cable(false);
  std::memcpy(g_world.status_text, kept, sizeof kept);
}

// Acts on the first that applies: a held line end, panning, then with MOV SL down the selected
// waypoint or vessel.
void drag(naval_map& c, gui_window* w) {
  gui_rect* map = chart_map_rect(c);
  if (!map || w->pressed_rect() != map) return;
  const float ox = map->offset_x, oy = map->offset_y;
  if (c.measuring && (c.dragged_end == 1 || c.dragged_end == 2)) {
    // Marker offsets count from the map's corner, while line ends are in window units, hence the
    // added corner.
    c.distance_ends[static_cast<size_t>(c.dragged_end - 1)] = {map->x1 + ox, map->y1 + oy};
    return;
  }
  if (c.panning || !toggle_on(w, toggle_move)) {
    if (c.panning) pan(c, ox, oy);
    return;
  }
  vehicle* v = chart_vessel(c.selected_vessel);
  if (!v) {
    pan(c, ox, oy);
    return;
  }
  // Start position under the pointer plus the drag: from 5 degrees, 0.2 units at 10 units per
  // degree gives 5.02. The item therefore jumps to the pointer itself and does not keep its small
  // distance from the press point.
  const float east = (ox - c.drag_marker_x) / c.units_per_deg_lon + c.cursor_lon;
  const float north = (oy - c.drag_marker_y) / c.units_per_deg_lat + c.cursor_lat;
  float x = 0, z = 0, g = 0;
  g_world.geo_to_world(east, north, &x, &z);
  g_world.ground_altitude(x, z, &g);
  const int32_t l = c.selected_waypoint - 1;
  if (l >= 0) {
    // A waypoint that went with DEL WP selects nothing.
    if (l >= std::clamp(v->waypoint_count, 0, vehicle_waypoint_capacity)) return;
    v->waypoint_east[static_cast<size_t>(l)] = east;
    v->waypoint_north[static_cast<size_t>(l)] = north;
    // Ground heights are relative to the shifting origin and stored altitudes are not, so the
    // offset is added. The result is never below the water: ground at -30 with an offset of 10 and
    // water level 0 gives 0.
    v->waypoint_altitude[static_cast<size_t>(l)] = std::max(g + g_world.origin_offset.y, g_world.water_level);
    if (g_scene.own_vehicle) g_world.copy_own_waypoints();
    g_world.rebuild_waypoint_markers(false, 0);
    return;
  }
  if (!v->frame) return;
  // Cars, boats and submarines are set on the ground or the water surface, whichever is higher.
  // Others keep their height unless the ground comes too near: from 300 over ground at 400 they
  // rise to 450.
  const float height = surface_vehicle(*v) ? std::max(g, g_world.water_level - g_world.origin_offset.y)
                                           : std::max(v->frame->world_y(), g + least_flying_height);
  v->frame->set_position(x, height, z);
  // After the jump, whatever belonged to the old place is dropped: motion, recordings, docking and
  // tow.
  v->frame->update_world();
  v->reset_motion();
  v->clear_recordings();
  v->apply_dock_flags(0);
  release_cable_silently(*v);
}

void zoom_about_marker(naval_map& c, float factor) {
  // Read while the old scale still applies, because the marker's offset would name another point
  // after the zoom. The marker then moves to the centre, so repeated zooming holds the same point.
  // A step in and a step out give 1.25 * 0.75 = 0.9375, not the old zoom.
  marker_geo(c, &c.centre_lon, &c.centre_lat);
  c.zoom = std::clamp(c.zoom * factor, chart_least_zoom, chart_most_zoom);
  apply_scale(c, false);
  marker_to_centre(c);
}

// After a waypoint button: the shared list follows the own vehicle's (only
// with one: without it the shared list is the one edited, and copying
// would empty it).
void waypoints_edited() {
  if (g_scene.own_vehicle) g_world.copy_own_waypoints();
  g_world.rebuild_waypoint_markers(false, 0);
  waypoints_changed = true;
}

// The vessel number the waypoint buttons act on, or -1 for none: a number
// that names no vehicle acts on nothing (never on every vehicle).
int32_t waypoint_target(naval_map& c) {
  // 0 is a valid target that names no single vessel, so callers test for >= 0 and not for
  // non-zero.
  if (c.selected_vessel == 0) return 0;
  if (chart_vessel(c.selected_vessel)) return c.selected_vessel;
  g_world.set_status_text("No vessel selected");
  return -1;
}

void click(naval_map& c, gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  // In 3D the waypoint and scenery buttons fail their tests and end in the last branch, which only
  // reads the toggles again.
  const bool flat = !c.three_d;
  if (is_slot(w, r, tools, tool_zoom_in)) {
    zoom_about_marker(c, 1.25f);
  } else if (is_slot(w, r, tools, tool_centre)) {
    centre_on_camera(c);
    marker_to_centre(c);
    if (const int32_t own = own_number()) c.selected_vessel = own;
  } else if (is_slot(w, r, tools, tool_move_to)) {
    ask_move_to_point(c);
  } else if (is_slot(w, r, tools, tool_zoom_out)) {
    zoom_about_marker(c, 0.75f);
  } else if (flat && is_slot(w, r, tools, tool_add)) {
    const int32_t target = waypoint_target(c);
    if (target >= 0) {
      float lon = 0, lat = 0;
      marker_geo(c, &lon, &lat);
      g_world.add_waypoint(lon, lat, target);
      waypoints_edited();
    }
  } else if (flat && is_slot(w, r, tools, tool_delete)) {
    const int32_t target = waypoint_target(c);
    if (target >= 0) {
      g_world.remove_last_waypoint(target);
      waypoints_edited();
    }
  } else if (flat && is_slot(w, r, tools, tool_select)) {
    const int32_t target = waypoint_target(c);
    if (target >= 0) {
      g_world.set_next_waypoint(c.selected_waypoint, target);
      waypoints_edited();
    }
  } else if (flat && is_slot(w, r, tools, tool_scenery)) {
    ask_select_scenery(c);
  } else {
    bool mode_button = false;
    for (int k = 0; k < static_cast<int>(std::size(modes)); ++k)
      if (is_slot(w, r, toggles, modes[k].slot)) {
        // Sets the check marks itself, so clicking the mode already active leaves its button
        // checked.
        select_mode(c, w, k);
        mode_button = true;
      }
    if (!mode_button) {
      // Reached by clicks that match no button above. The state is read from the toggles and not
      // flipped, so an unrelated click changes nothing.
      c.measuring = toggle_on(w, toggle_distance) ? 1 : 0;
      c.show_weather = toggle_on(w, toggle_weather) ? 1 : 0;
    }
  }
  // Common end of every click: panning stops, and contours and picture are renewed on the next
  // frame that can do so.
  c.panning = 0;
  c.rebuild_contours = 1;
  c.render_now = 1;
  if (waypoints_changed) {
    g_netplay.send_scene_message(13, 99);
    waypoints_changed = false;
  }
}

// Only the parented page zooms by wheel, matching frame_step, which claims the wheel for that page
// alone.
void wheel(naval_map& c, gui_window* w, bool forward) {
  if (!w->parent || !pointer_over_map(c, w)) return;
  zoom_about_marker(c, forward ? 1.25f : 0.75f);
  c.rebuild_contours = c.render_now = 1;
}

// The tooltip of the tool, scenery or mode button under the pointer.
void draw_tooltip(naval_map& c, gui_window* w) {
  const gui_rect* r = w->hovered_rect();
  // Serves as scratch text here; still being empty after the searches means no tooltip.
  c.text[0] = 0;
  if (!r) return;
  const chart_tool* column = w->parent ? parent_tools : cockpit_tools;
  const int count = w->parent ? static_cast<int>(std::size(parent_tools)) : static_cast<int>(std::size(cockpit_tools));
  for (int k = 0; k < count; ++k)
    if (is_slot(w, r, column[k].array, column[k].index)) std::snprintf(c.text, sizeof c.text, "%s", column[k].tooltip);
  if (is_slot(w, r, tools, tool_scenery)) std::snprintf(c.text, sizeof c.text, "Select scenery");
  if (c.text[0]) {
    // Column tooltips open to the right of the button, those of the mode row and the weather
    // button below it.
    g_overlay.draw_button(r->x2 + 0.02f, r->y1 + 0.05f, r->x2 + 0.4f, r->y1 + 0.15f, c.text, false);
    return;
  }
  for (const chart_mode& m : modes)
    if (is_slot(w, r, toggles, m.slot)) std::snprintf(c.text, sizeof c.text, "%s", m.tooltip);
  if (is_slot(w, r, toggles, toggle_weather)) std::snprintf(c.text, sizeof c.text, "Wind And Current");
  if (c.text[0]) g_overlay.draw_button(r->x1, r->y1 - 0.12f, r->x1 + 0.38f, r->y1 - 0.02f, c.text, false);
}

void draw(naval_map& c, gui_window* w) {
  float x1, y1, x2, y2;
  if (!map_corners(c, &x1, &y1, &x2, &y2)) return;
  g_overlay.set_clip_rect(x1, y1, x2, y2);
  if (c.three_d)
    draw_chart_3d_view(c);
  else
    draw_chart_layers(c);
  // The clip must end before the info, the weather panel and the tooltip, which may lie outside
  // the map. The tooltip is drawn last to stay on top.
  g_overlay.clear_clip_rect();
  draw_chart_info(c);
  if (c.show_weather) draw_weather_panel(c);
  draw_tooltip(c, w);
}

}  // namespace

// Numbers count from 1. Both 0 and a number past the list give null, so callers can pass
// selected_vessel unchecked but must test the result.
vehicle* chart_vessel(int32_t number) {
  const int32_t n = std::clamp(g_scene.vehicle_count, 0, scene_max_vehicles);
  if (number < 1 || number > n) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(number - 1)];
}

// Entry for all events of the page. build calls back into it with event_reshown, so reshow must
// work before the first frame event.
void map_window_main(naval_map& c, gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case event_build: build(c, w); break;
    case event_press: press(c, w); break;
    case event_click: click(c, w); break;
    case event_drag: drag(c, w); break;
    case event_draw: draw(c, w); break;
    case event_frame: frame_step(c, w); break;
    case event_reshown: reshow(c, w); break;
    case event_close:
      if (g_scene.own_vehicle) g_world.copy_own_waypoints();
      break;
    case event_answered: chart_question_answered(c); break;
    case event_wheel_forward: wheel(c, w, true); break;
    case event_wheel_back: wheel(c, w, false); break;
    default: break;
  }
}
