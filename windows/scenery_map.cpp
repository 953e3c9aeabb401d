/*
 * Converts between degrees of east and north and map units on a window's rect, turns presses,
 * drags and the wheel into changes of view, and draws the map in layers. A scenery_map_view
 * carries the centre and the scales; fit_map_view has to fill it before the other steps can divide
 * by those scales, and a drag also needs take_press_snapshot first. Choices go into the situation
 * as one-based numbers with 0 for none. Drawing belongs between begin_map_draw, which clips to the
 * rect, and end_map_draw. The slow place layers can be kept in a texture and copied back while a
 * hash of what they show stays the same.
 */
#include "windows/scenery_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay_store.h"
#include "gui/gui.h"
#include "navigation/nav_units.h"
#include "platform/gfx/gfx_device.h"
#include "scene/scenery_places.h"
#include "situations/situation.h"
#include "windows/scenery_maps.h"

namespace {

// Colours are written alpha, red, green, blue from the top byte down. An alpha of 0x40 covers
// about a quarter, 0x80 a half and 0xC0 three quarters, so the map stays readable under discs,
// boxes and arrows.
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t yellow = 0xFFFFFF00u;
constexpr uint32_t red = 0xFFFF0000u;
constexpr uint32_t blue = 0xFF0000FFu;
constexpr uint32_t scenery_fill = 0x40FFFFFFu;
constexpr uint32_t runway_disc = 0x40FFFF00u;
constexpr uint32_t runway_bar = 0x80000000u;
constexpr uint32_t box_fill = 0x400080FFu;
constexpr uint32_t marker_disc = 0x80FFFFFFu;
constexpr uint32_t camera_pointer = 0x80FFFF00u;
constexpr uint32_t wind_pointer = 0x8000C0FFu;
constexpr uint32_t waypoint_selected = 0x80FF0000u;
constexpr uint32_t waypoint_other = 0x800080FFu;
constexpr uint32_t vehicle_selected = 0xC0FF4000u;
constexpr uint32_t vehicle_other = 0xC00040FFu;

// Press tolerance, map units across and up.
constexpr float reach_x = 0.04f;
constexpr float reach_y = 0.05f;
// Map units a kilometre for one map unit a degree of longitude.
constexpr float degrees_per_km = 0.00899928f;
constexpr double knots_per_metre_per_second_exact = 1.945;

// The vehicle and waypoint lines go to the device from here.
std::array<line_vertex, line_vertex_capacity> route_vertices{};

// Holds a zoom within the map's limits, so that repeated wheel steps can neither bring the scales
// down to nothing nor let them grow without end.
float clamp_zoom(float zoom) { return std::clamp(zoom, map_zoom_least, map_zoom_most); }

std::string place_path(const char* scenery, const char* file) {
  return std::string("scenery\\") + scenery + "\\" + file;
}

// Collects coloured line segments in route_vertices and sends them in one draw. There is no
// destructor to do it, so the owner must call flush() itself after the last add(), or the
// remaining lines are lost.
class route_lines {
 public:
  void add(float x1, float y1, float x2, float y2, uint32_t colour) {
    // Room is checked for both ends at once, so a segment is not split between two draws.
    if (count_ + 2 > line_vertex_capacity) flush();
    route_vertices[static_cast<size_t>(count_++)] = {x1, y1, 0, colour};
    route_vertices[static_cast<size_t>(count_++)] = {x2, y2, 0, colour};
  }
  void flush() {
    // Without a device the gathered lines are dropped, but the count still returns to zero and the
    // object can go on being filled.
    gfx_device* d = g_app.device;
    if (d && count_ >= 2) {
      // A text flush leaves its font's texture bound.
      d->set_texture(0, nullptr);
      // The vertices carry a position and a colour but no texture coordinates, and the format has
      // to be set again because text and pictures drawn in between use their own.
      d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
      d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(count_ / 2), route_vertices.data(),
                           sizeof(line_vertex));
    }
    count_ = 0;
  }

 private:
  int32_t count_ = 0;
};

// The lists' symbols gathered into two draws, one of triangles and one of
// lines, in place of a draw each: full lists put some 20000 symbols in
// view. The fills go first and the outlines over them.
constexpr int32_t batch_capacity = 6144;  // vertices; whole triangles and lines
// Both arrays are shared by all batches while the counts belong to each object. Two batches filled
// at the same time would overwrite each other's vertices, so one must be flushed or out of scope
// before the next is used.
std::array<line_vertex, batch_capacity> batch_triangles{};
std::array<line_vertex, batch_capacity> batch_lines{};
constexpr float two_pi = 6.2831853f;
// A filled circle takes 18 triangles, 54 vertices, so 113 whole discs fit in a batch and the next
// one is split over two draws.
constexpr int32_t circle_segments = 18;

// Gathers triangles and lines and draws them when an array is full or when the object goes out of
// scope. The closing brace of the block that holds a batch therefore decides what its shapes lie
// under: anything drawn after that brace comes out on top.
class shape_batch {
 public:
  shape_batch() = default;
  // A copy would carry the same counts over the same shared arrays and draw the shapes a second
  // time when destroyed.
  shape_batch(const shape_batch&) = delete;
  shape_batch& operator=(const shape_batch&) = delete;
  ~shape_batch() { flush(); }

  void triangle(turned_point a, turned_point b, turned_point c, uint32_t colour) {
    // A full array flushes triangles and lines together, so outlines gathered so far are drawn
    // before fills that come later. The capacity of 6144 divides by 3 and by 2, giving 2048
    // triangles or 3072 lines with no slot left over.
    if (triangles_ + 3 > batch_capacity) flush();
    for (const turned_point& p : {a, b, c}) batch_triangles[static_cast<size_t>(triangles_++)] = {p.x, p.y, 0, colour};
  }
  void line(turned_point a, turned_point b, uint32_t colour) {
    if (lines_ + 2 > batch_capacity) flush();
    batch_lines[static_cast<size_t>(lines_++)] = {a.x, a.y, 0, colour};
    batch_lines[static_cast<size_t>(lines_++)] = {b.x, b.y, 0, colour};
  }
  // Splits the four corners along the diagonal from the first to the third. They must go round the
  // shape in order, as rect() and trapezoid() give them, or the two triangles would overlap and
  // leave a gap.
  void fill(const std::array<turned_point, 4>& c, uint32_t colour) {
    triangle(c[0], c[1], c[2], colour);
    triangle(c[2], c[3], c[0], colour);
  }
  void outline(const std::array<turned_point, 4>& c, uint32_t colour) {
    // The remainder brings the last corner back to the first, which closes the outline.
    for (size_t k = 0; k < 4; ++k) line(c[k], c[(k + 1) % 4], colour);
  }
  static std::array<turned_point, 4> rect(float x1, float y1, float x2, float y2) {
    return {{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}};
  }
  // Base from x1 to x2 at y1, top half as wide at y2.
  static std::array<turned_point, 4> trapezoid(float x1, float y1, float x2, float y2) {
    // With x1 = 0 and x2 = 4 the upper corners are 3 and then 1: right before left, so that the
    // four points keep going round the shape.
    return {{{x1, y1}, {x2, y1}, {0.25f * x1 + 0.75f * x2, y2}, {0.75f * x1 + 0.25f * x2, y2}}};
  }
  // A circle of radius r in y units, its x offsets scaled by fx.
  void circle(float x, float y, float r, float fx, uint32_t colour, bool filled) {
    const float step = two_pi / static_cast<float>(circle_segments);
    for (int32_t k = 0; k < circle_segments; ++k) {
      const float a = step * static_cast<float>(k), b = a + step;
      const turned_point p{x + fx * r * std::cos(a), y + r * std::sin(a)};
      const turned_point q{x + fx * r * std::cos(b), y + r * std::sin(b)};
      if (filled)
        triangle(p, q, {x, y}, colour);
      else
        line(p, q, colour);
    }
  }
  // The overlay's sector: apex `offset` along h, sides r long at h -+ e.
  void sector(float x, float y, float r, float h, float e, float offset, uint32_t colour, bool filled) {
    // The sides leave the apex at h - e and h + e. With e above a quarter turn they run backwards,
    // so the shape is an arrowhead pointing along h; at e = 2.88 each side lies about 15 degrees
    // off straight back.
    const turned_point apex = turned_along(x, y, offset, h);
    const turned_point a = turned_along(apex.x, apex.y, r, h - e), b = turned_along(apex.x, apex.y, r, h + e);
    if (filled) {
      triangle(apex, a, b, colour);
    } else {
      line(apex, a, colour);
      line(a, b, colour);
      line(b, apex, colour);
    }
  }
  void flush() {
    gfx_device* d = g_app.device;
    if (d && (triangles_ >= 3 || lines_ >= 2)) {
      // A text flush leaves its font's texture bound.
      d->set_texture(0, nullptr);
      d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
      if (triangles_ >= 3)
        d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(triangles_ / 3), batch_triangles.data(),
                             sizeof(line_vertex));
      if (lines_ >= 2)
        d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(lines_ / 2), batch_lines.data(), sizeof(line_vertex));
    }
    // The counts are cleared even when there was no device to draw on, so the destructor's flush
    // after an explicit one draws nothing.
    triangles_ = lines_ = 0;
  }

 private:
  int32_t triangles_ = 0, lines_ = 0;
};

void outlined_box(float x1, float y1, float x2, float y2) {
  g_overlay.fill_rect(x1, y1, x2, y2, box_fill);
  g_overlay.draw_rect(x1, y1, x2, y2, white);
}

// The view keeps a centre and half sizes; these four give the edges back in map units, with y1 the
// southern and y2 the northern edge.
float rect_x1(const scenery_map_view& v) { return v.centre_x - v.half_width; }
float rect_y1(const scenery_map_view& v) { return v.centre_y - v.half_height; }
float rect_x2(const scenery_map_view& v) { return v.centre_x + v.half_width; }
float rect_y2(const scenery_map_view& v) { return v.centre_y + v.half_height; }

}  // namespace

// ---------------------------------------------------------------- projection

gui_rect* map_rect(gui_window* w) { return w ? w->rect_slot(0, 1) : nullptr; }

// Adds the map's rect and files it in slot 1 of array 0, where map_rect() looks for it. It must
// take hovering and presses: wheel_event acts on the hovered rect, pressed_map and dragging_map on
// the pressed one. Returns null when the window gives no rect.
gui_rect* add_map_rect(gui_window* w, float x1, float y1, float x2, float y2) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  if (!r) return nullptr;
  r->set_kind(x1, y1, x2, y2, rk_marker);
  r->framed = 1;
  r->hover_active = 1;
  r->pressable = 1;
  r->set_text_colour(255, 255, 255, 255);
  r->set_pressed_text_colour(255, 255, 255, 255);
  w->set_rect_slot(0, 1, r);
  return r;
}

// Sets the rect's size, centre and aspect and then the scales; the geographic centre is left as it
// was. A rect without height gets aspect 0, which makes scale_x 0, and map_view_usable then turns
// the view down.
void fit_map_view(scenery_map_view& v, float x1, float y1, float x2, float y2, float zoom) {
  v.half_width = 0.5f * (x2 - x1);
  v.half_height = 0.5f * (y2 - y1);
  v.centre_x = 0.5f * (x1 + x2);
  v.centre_y = 0.5f * (y1 + y2);
  v.aspect = v.half_height != 0 ? v.half_width / v.half_height : 0;
  rescale_map_view(v, zoom);
}

void rescale_map_view(scenery_map_view& v, float zoom) {
  v.scale_x = v.aspect * zoom * 2.0f * v.half_width / 360.0f;
  v.scale_y = zoom * 2.0f * v.half_height / 360.0f;
}

// The test to make before dividing by the scales: a zero, negative, infinite or NaN scale would
// send the centre or the cursor to a meaningless place.
bool map_view_usable(const scenery_map_view& v) {
  return std::isfinite(v.scale_x) && std::isfinite(v.scale_y) && v.scale_x > 0 && v.scale_y > 0 &&
         v.half_width > 0 && v.half_height > 0;
}

// The marker's offset counts from the rect's lower left corner, so half the size is taken off
// before dividing by the scale. With half_width 0.8, offset_x 1.0 and scale_x 0.01 the marker
// stands 20 degrees east of the centre.
void marker_position(const scenery_map_view& v, const gui_rect& r, float* east, float* north) {
  *east = v.centre_east + (r.offset_x - v.half_width) / v.scale_x;
  *north = v.centre_north + (r.offset_y - v.half_height) / v.scale_y;
}

// At half the rect's size marker_position returns exactly the view's centre.
void place_marker_at_centre(const scenery_map_view& v, gui_rect& r) {
  r.offset_x = v.half_width;
  r.offset_y = v.half_height;
}

// The tolerance is fixed on the screen, so in degrees it shrinks as the map grows: 0.04 map units
// are 4 degrees at scale_x 0.01 but 0.4 degrees at 0.1.
bool near_press(const scenery_map_view& v, float east, float north, float at_east, float at_north) {
  return std::fabs(east - at_east) < reach_x / v.scale_x && std::fabs(north - at_north) < reach_y / v.scale_y;
}

// Tests the point alone and not the size of its symbol. A caller whose symbol reaches out from its
// point passes a margin, in degrees.
bool in_view(const scenery_map_view& v, float east, float north, float margin) {
  const float limit = v.half_width / v.scale_x + margin;
  return std::fabs(east - v.centre_east) < limit && std::fabs(north - v.centre_north) < limit;
}

// Keeps the centre and the marker's offset as they are when a drag begins; drag_offset and pan_map
// measure from these values.
void take_press_snapshot(scenery_map_view& v, const gui_rect& r) {
  v.press_east = v.centre_east;
  v.press_north = v.centre_north;
  v.press_x = r.offset_x;
  v.press_y = r.offset_y;
}

void drag_offset(const scenery_map_view& v, const gui_rect& r, float* d_east, float* d_north) {
  *d_east = (r.offset_x - v.press_x) / v.scale_x;
  *d_north = (r.offset_y - v.press_y) / v.scale_y;
}

// Works from the snapshot and not from the last frame, so rounding does not build up over a long
// drag. If the marker has gone from 0.3 to 0.5 at scale_x 0.01, the centre lies 20 degrees west of
// where it was, and the place under the marker stays under it.
void pan_map(scenery_map_view& v, const gui_rect& r) {
  float de = 0, dn = 0;
  drag_offset(v, r, &de, &dn);
  v.centre_east = v.press_east - de;
  v.centre_north = v.press_north - dn;
}

// Needs both the button held and the map as the pressed rect, so a drag begun on another rect does
// not move the map.
bool dragging_map(gui_window* w) {
  gui_rect* m = map_rect(w);
  return m && (g_overlay.mouse_buttons & 1) && w->pressed_rect() == m;
}

// The two steps do not undo each other: one in and one out gives 1.25 * 0.75 = 0.9375 of the zoom
// before.
float zoomed(float zoom, bool in) { return clamp_zoom(zoom * (in ? 1.25f : 0.75f)); }

void wheel_zoom(scenery_map_view& v, gui_rect& r, bool forward, float* zoom) {
  // The place under the marker becomes the centre. This has to come before rescale_map_view,
  // because the marker's offset was made at the old scale and would mean another place at the new
  // one.
  v.centre_east += (r.offset_x - v.half_width) / v.scale_x;
  v.centre_north += (r.offset_y - v.half_height) / v.scale_y;
  *zoom = zoomed(*zoom, forward);
  rescale_map_view(v, *zoom);
  // The marker follows its place to the middle; left at its old offset, the next wheel step would
  // shift the map again.
  place_marker_at_centre(v, r);
}

// ---------------------------------------------------------------- events the pages share

void build_map_panel(gui_window* w, scenery_map_view& v) {
  const situation& s = g_situation;
  w->clear();
  w->open = 1;
  w->reset(s.child_x1, s.child_y1, s.child_x2, s.child_y2, wk_panel);
  add_map_rect(w, s.child_x1, s.child_y1, s.child_x2, s.child_y2);
  // The view takes the same corners as the rect just added; if the two differed, presses and
  // drawing would no longer agree.
  fit_map_view(v, s.child_x1, s.child_y1, s.child_x2, s.child_y2, s.map_zoom);
  w->draw_events = 1;
  w->frame_events = 1;
}

// Other code asks for a new scale by setting map_redraw. The request is taken up once, on the next
// frame event, and then cleared.
void rescale_on_request(scenery_map_view& v, situation& s) {
  if (!s.map_redraw) return;
  rescale_map_view(v, s.map_zoom);
  s.map_redraw = false;
}

// The wheel counts only while the map is the hovered rect and its scales can be divided by. The
// caller passes the zoom by pointer because it is kept outside the view and has to be updated
// along with it.
void wheel_event(gui_window* w, scenery_map_view& v, bool forward, float* zoom) {
  gui_rect* m = map_rect(w);
  if (m && w->hovered_rect() == m && map_view_usable(v)) wheel_zoom(v, *m, forward, zoom);
}

// Gives the map's rect when the press landed on it and the view can be used, else null, so a
// caller may use the result for marker_position without a further test.
gui_rect* pressed_map(gui_window* w, const scenery_map_view& v) {
  gui_rect* m = map_rect(w);
  return m && w->pressed_rect() == m && map_view_usable(v) ? m : nullptr;
}

// Puts the cursor on the marker's place with value 0, since a free point has no location record to
// take one from. A double click also moves the camera there and drops the chosen vehicle; with
// none chosen, draw_camera_marker shows the camera.
void pick_point(const scenery_map_view& v, const gui_rect& r, situation& s) {
  marker_position(v, r, &s.cursor_east, &s.cursor_north);
  s.cursor_value = 0;
  if (g_scene.pointer.double_click) {
    s.selected_vehicle = 0;
    s.camera_east = s.cursor_east;
    s.camera_north = s.cursor_north;
  }
}

// Takes the first location in list order within the press tolerance, not the nearest one. When
// none is close the mark is 0 and the cursor stays as it was.
void pick_location(const scenery_map_view& v, const scenery_map_lists& l, situation& s, float east, float north) {
  s.selected_mark = 0;
  for (int32_t i = 0; i < std::clamp(l.location_count, 0, map_location_capacity); ++i) {
    const map_location& p = l.locations[static_cast<size_t>(i)];
    if (!near_press(v, p[0], p[1], east, north)) continue;
    s.selected_mark = i + 1;
    s.cursor_east = p[0];
    s.cursor_north = p[1];
    s.cursor_value = p[2];
    break;
  }
}

void recentre_map(gui_window* w, scenery_map_view& v, situation& s, float east, float north, bool forget_scenery) {
  s.cursor_east = v.centre_east = east;
  s.cursor_north = v.centre_north = north;
  if (gui_rect* m = map_rect(w)) place_marker_at_centre(v, *m);
  if (!situation::has_float_value(east) || !situation::has_float_value(north)) return;
  // Mark and waypoint numbers point into the lists of the earlier choice, so they are dropped
  // before the page is told of the new place.
  s.selected_mark = 0;
  if (forget_scenery) s.scenery_index = 0;
  s.selected_waypoint = 0;
  s.map_redraw = true;
  s.selected_vehicle = s.own_index + 1;
  // Comes last because the page's handler runs at once and reads the situation as it has just been
  // set.
  w->handler(w, scenery_map_choose_event);
}

// Deals with the events the map pages have in common and returns true for them; on false the page
// goes on with its own handling.
bool child_map_event(gui_window* w, scenery_map_view& v, int event) {
  situation& s = g_situation;
  switch (event) {
    case event_build: build_map_panel(w, v); return true;
    case event_frame: rescale_on_request(v, s); return true;
    case event_wheel_forward: wheel_event(w, v, true, &s.map_zoom); return true;
    case event_wheel_back: wheel_event(w, v, false, &s.map_zoom); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- the index and the lists

int32_t valid_scenery(int32_t entry) {
  return entry >= 1 && entry <= std::clamp(g_world.scenery_count, 0, scenery_index_capacity) ? entry : 0;
}

// An entry that is out of range gives an empty name, never null, so the result can go straight to
// formatted text.
const char* scenery_entry_name(int32_t entry) {
  return valid_scenery(entry) ? g_world.scenery_names[static_cast<size_t>(entry - 1)].data() : "";
}

// Finds the scenery whose bounds hold the point, preferring the narrowest, so that a small one
// inside a large one can be reached. The current one counts as width 0 and wins on a single press;
// a double click drops that preference. With entry 3 current at 10 degrees wide and a 2 degree one
// inside it, a press keeps 3 and a double click takes the inner one. Equal widths go to the
// earlier entry, and 0 means none.
int32_t scenery_under(float east, float north, int32_t current, bool double_click) {
  float best = 360.0f;
  int32_t chosen = 0;
  const int32_t n = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    const float w = g_world.left_map_x[k], e = g_world.right_map_x[k];
    const float s = g_world.lower_map_y[k], no = g_world.upper_map_y[k];
    const float size = (i + 1 == current && !double_click) ? 0.0f : std::fabs(w - e);
    if (w < east && east < e && s < north && north < no && size < best) {
      best = size;
      chosen = i + 1;
    }
  }
  return chosen;
}

// Resets counts and flags only. The arrays keep their old contents, so readers must stop at the
// counts.
void empty_map_lists(scenery_map_lists& l) {
  l.title_count = l.location_count = l.runway_count = l.beacon_count = 0;
  l.titles_partial = l.locations_partial = false;
}

// The lists are emptied first so that nothing of the earlier scenery remains counted. Titles are
// marked partial either by the reader's result or by its cut flag; the flag is tested second,
// after the call has had the chance to set it.
void read_map_lists(scenery_map_lists& l, const char* scenery) {
  empty_map_lists(l);
  bool cut = false;
  l.titles_partial = read_scenery_titles(scenery, &l.title_count, l.title_positions[0].data(), l.title_names[0].data(),
                                         map_title_size, map_title_capacity, &cut) ||
                     cut;
  l.locations_partial = read_scenery_locations(scenery, &l.location_count, l.locations[0].data(), map_location_capacity);
  read_scenery_runways(scenery, &l.runway_count, l.runways[0].data(), map_runway_capacity);
  read_scenery_beacons(scenery, &l.beacon_count, l.beacon_positions[0].data(), l.beacon_types.data(),
                       l.beacon_colours.data(), map_beacon_capacity);
}

// Clears the caller's pointer along with the release, so a second call does nothing.
void release_map_picture(gfx_texture** picture) {
  if (*picture) (*picture)->release();
  *picture = nullptr;
}

// Makes the picture and lists agree with the choice and returns whether they were read again. An
// entry that is not valid counts as none.
bool choose_map_scenery(scenery_map_lists& l, situation& s, int32_t chosen) {
  chosen = valid_scenery(chosen);
  // Two records are compared because the situation's index can change without the lists, as when
  // recentre_map sets it to 0; l.loaded tells what the lists really hold.
  const bool reload = chosen != s.scenery_index || chosen != l.loaded;
  if (reload) {
    if (chosen) {
      const char* name = scenery_entry_name(chosen);
      // When the new picture cannot be had the old one is released, or it would be stretched over
      // the bounds of another scenery.
      if (!g_overlay.reload_texture(place_path(name, "map.jpg").c_str(), &l.picture)) release_map_picture(&l.picture);
      read_map_lists(l, name);
    } else {
      release_map_picture(&l.picture);
      empty_map_lists(l);
    }
    // The mark is a position in the old location list and would pick an unrelated entry in the new
    // one.
    s.selected_mark = 0;
  }
  if (!chosen) {
    empty_map_lists(l);
    s.selected_mark = 0;
  }
  s.scenery_index = chosen;
  l.loaded = chosen;
  return reload;
}

int32_t situation_vehicles(const situation& s) { return std::clamp(s.vehicle_count, 0, situation_max_vehicles); }

// The vehicle's index is not checked here and must lie within the array; the waypoint count is
// clamped, so loops over the result stay inside the waypoints.
int32_t situation_waypoints(const situation& s, int32_t vehicle) {
  return std::clamp(s.waypoint_count[static_cast<size_t>(vehicle)], 0, situation_max_waypoints);
}

// Turns the one-based choice into an array index. None chosen, or a number beyond the present
// vehicles, gives -1.
int32_t selected_vehicle_index(const situation& s) {
  const int32_t v = s.selected_vehicle - 1;
  return v >= 0 && v < situation_vehicles(s) ? v : -1;
}

int32_t selected_waypoint_index(const situation& s, int32_t vehicle) {
  if (vehicle < 0) return -1;
  const int32_t j = s.selected_waypoint - 1;
  return j >= 0 && j < situation_waypoints(s, vehicle) ? j : -1;
}

// ---------------------------------------------------------------- texts

float scale_bar_km(float units_per_km) {
  for (float c : {2000.0f, 1000.0f, 500.0f, 200.0f, 100.0f, 50.0f, 20.0f, 10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.2f})
    if (c * units_per_km < 0.4f) return c;
  return 0.1f;
}

void scale_bar_text(char* out, size_t size, float km) {
  if (km >= 1)
    std::snprintf(out, size, "%d km", static_cast<int>(km));
  else
    std::snprintf(out, size, "%3.1f km", km);
}

void wind_text(char* out, size_t size, float metres_per_second) {
  // Rounded from the product in double: 10 m/s (19.45 knots) reads 19.4.
  std::snprintf(out, size, "Wind %3.1f", static_cast<double>(metres_per_second) * knots_per_metre_per_second_exact);
}

// ---------------------------------------------------------------- drawing steps

void begin_map_draw(const scenery_map_view& v) {
  g_overlay.set_clip_rect(rect_x1(v), rect_y1(v), rect_x2(v), rect_y2(v));
}

void draw_world_map(const scenery_map_view& v, int32_t covering_entry) {
  // An opaque scenery picture over the whole rect would hide it: not drawn.
  const int32_t e = (g_overlay.picture_tint >> 24) == 0xFFu ? valid_scenery(covering_entry) : 0;
  if (e) {
    const auto k = static_cast<size_t>(e - 1);
    if (map_x(v, g_world.left_map_x[k]) <= rect_x1(v) && map_x(v, g_world.right_map_x[k]) >= rect_x2(v) &&
        map_y(v, g_world.lower_map_y[k]) <= rect_y1(v) && map_y(v, g_world.upper_map_y[k]) >= rect_y2(v))
      return;
  }
  if (gfx_texture* world = g_world.world_map())
    g_overlay.draw_image(map_x(v, -180), map_y(v, -90), map_x(v, 180), map_y(v, 90), g_overlay.picture_tint, world);
}

void draw_sceneries(const scenery_map_view& v, const situation& s, gfx_texture* picture) {
  const int32_t n = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  if (n == 0) return;
  gfx_device* d = g_app.device;
  g_overlay.begin_text(0);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = g_world.scenery_order[static_cast<size_t>(k)];
    if (i < 0 || i >= n) continue;
    const auto e = static_cast<size_t>(i);
    const float x1 = map_x(v, g_world.left_map_x[e]), y1 = map_y(v, g_world.lower_map_y[e]);
    const float x2 = map_x(v, g_world.right_map_x[e]), y2 = map_y(v, g_world.upper_map_y[e]);
    const bool chosen = i + 1 == s.scenery_index;
    if (chosen) {
      if (picture) {
        if (d) d->set_pixel_shader(g_world.map_picture_shader);
        g_overlay.draw_image(x1, y1, x2, y2, g_overlay.picture_tint, picture);
        if (d) d->set_pixel_shader(nullptr);
      }
    } else {
      g_overlay.fill_rect(x1, y1, x2, y2, scenery_fill);
    }
    const uint32_t colour = chosen ? yellow : white;
    g_overlay.draw_rect(x1, y1, x2, y2, colour);
    g_overlay.batch_text(x1 + 0.01f, y1 + 0.01f, g_world.scenery_names[e].data(), colour, 1, 1, 0);
  }
  g_overlay.flush_text(0);
}

void draw_runways(const scenery_map_view& v, const scenery_map_lists& l) {
  shape_batch batch;
  for (int32_t i = 0; i < std::clamp(l.runway_count, 0, map_runway_capacity); ++i) {
    const map_runway& rw = l.runways[static_cast<size_t>(i)];
    if (!in_view(v, rw[0], rw[1], 0.1f)) continue;
    const float r = std::max(0.025f, 0.5f * rw[3] * v.scale_y / metres_per_degree_latitude);
    const float h = -rw[2];
    const float x = map_x(v, rw[0]) + 0.75f * r * std::cos(h), y = map_y(v, rw[1]) + r * std::sin(h);
    batch.circle(x, y, 1.5f * r, 0.75f, runway_disc, true);
    batch.fill(turned_rect_corners(x, y, r, 0.1f * r, h), runway_bar);
  }
}

namespace {

void place_square(shape_batch& batch, float x, float y, uint32_t colour, bool filled) {
  const auto corners = shape_batch::rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f);
  if (filled)
    batch.fill(corners, colour);
  else
    batch.outline(corners, colour);
}

}  // namespace

void draw_picked_titles(const scenery_map_view& v, const scenery_map_lists& l, int32_t picked) {
  const int32_t n = std::clamp(l.title_count, 0, map_title_capacity);
  if (n == 0) return;
  g_overlay.begin_text(0);
  {
    shape_batch squares;
    for (int32_t i = 0; i < n; ++i) {
      const auto& p = l.title_positions[static_cast<size_t>(i)];
      if (!in_view(v, p[0], p[1])) continue;
      const float x = map_x(v, p[0]), y = map_y(v, p[1]);
      const bool is_picked = i + 1 == picked;
      g_overlay.batch_text(x + 0.01f, y + 0.01f, l.title_names[static_cast<size_t>(i)].data(), is_picked ? yellow : white,
                           1, 1, 0);
      place_square(squares, x, y, is_picked ? red : white, is_picked);
    }
  }
  g_overlay.flush_text(0);
}

void draw_locations(const scenery_map_view& v, const scenery_map_lists& l, int32_t picked) {
  shape_batch batch;
  for (int32_t i = 0; i < std::clamp(l.location_count, 0, map_location_capacity); ++i) {
    const map_location& p = l.locations[static_cast<size_t>(i)];
    if (!in_view(v, p[0], p[1])) continue;
    const bool is_picked = i + 1 == picked;
    place_square(batch, map_x(v, p[0]), map_y(v, p[1]), is_picked ? red : yellow, is_picked);
  }
}

void draw_titles(const scenery_map_view& v, const scenery_map_lists& l) {
  const int32_t n = std::clamp(l.title_count, 0, map_title_capacity);
  if (n == 0) return;
  g_overlay.begin_text(0);
  for (int32_t i = 0; i < n; ++i) {
    const auto& p = l.title_positions[static_cast<size_t>(i)];
    if (!in_view(v, p[0], p[1])) continue;
    g_overlay.batch_text(map_x(v, p[0]), map_y(v, p[1]), l.title_names[static_cast<size_t>(i)].data(), white, 1, 1, 0);
  }
  g_overlay.flush_text(0);
}

void draw_beacons(const scenery_map_view& v, const scenery_map_lists& l) {
  shape_batch batch;
  for (int32_t i = 0; i < std::clamp(l.beacon_count, 0, map_beacon_capacity); ++i) {
    const auto k = static_cast<size_t>(i);
    const auto& p = l.beacon_positions[k];
    if (!in_view(v, p[0], p[1])) continue;
    const float x = map_x(v, p[0]), y = map_y(v, p[1]);
    const uint32_t colour = l.beacon_colours[k];
    switch (l.beacon_types[k]) {
      case 0:
      case 3: {
        const auto tower = shape_batch::trapezoid(x - 0.015f, y, x + 0.015f, y + 0.075f);
        batch.fill(tower, colour);
        batch.outline(tower, black);
        break;
      }
      case 1:
        batch.sector(x, y, 0.05f, 0, 2.88f, 0, colour, true);
        batch.sector(x, y, 0.05f, 0, 2.88f, 0, black, false);
        break;
      case 2:
        batch.circle(x, y, 0.05f, 0.75f, colour, true);
        batch.circle(x, y, 0.05f, 0.75f, black, false);
        break;
      default: break;
    }
  }
}

void draw_camera_marker(const scenery_map_view& v, const situation& s) {
  if (selected_vehicle_index(s) >= 0) return;
  const float x = map_x(v, s.camera_east), y = map_y(v, s.camera_north);
  g_overlay.fill_circle(x, y, 0.08f, marker_disc, 18, 0, 0.75f);
  g_overlay.draw_circle(x, y, 0.08f, black, 18, 0, 0.75f);
  g_overlay.fill_pointer(x, y, 0.05f, 1, s.camera_beta, camera_pointer);
  g_overlay.draw_pointer(x, y, 0.05f, 1, s.camera_beta, black);
}

void draw_read_outs(const scenery_map_view& v, const gui_rect& r) {
  float east = 0, north = 0;
  marker_position(v, r, &east, &north);
  char latitude[32], longitude[32];
  format_latitude(latitude, sizeof latitude, north);
  format_longitude(longitude, sizeof longitude, east);
  const float x1 = rect_x1(v), y1 = rect_y1(v);
  const float lat_x = x1 + 0.02f, lat_y = y1 + r.offset_y + 0.02f;
  const float lon_x = x1 + r.offset_x + 0.02f, lon_y = y1 + 0.02f;
  g_overlay.begin_text(0);
  outlined_box(lat_x, lat_y, lat_x + 0.3f, lat_y + 0.08f);
  g_overlay.batch_text_box(lat_x, lat_y, lat_x + 0.3f, lat_y + 0.08f, latitude, 1, 1, 1, 1, false, text_centred);
  outlined_box(lon_x, lon_y, lon_x + 0.3f, lon_y + 0.08f);
  g_overlay.batch_text_box(lon_x, lon_y, lon_x + 0.3f, lon_y + 0.08f, longitude, 1, 1, 1, 1, false, text_centred);
  g_overlay.flush_text(0);
}

void draw_scale_bar(const scenery_map_view& v) {
  const float k = v.scale_x * degrees_per_km;
  const float c = scale_bar_km(k);
  const float x2 = rect_x2(v) - 0.05f, y1 = rect_y1(v) + 0.05f;
  const float x1 = x2 - c * k, y2 = rect_y1(v) + 0.13f;
  outlined_box(x1, y1, x2, y2);
  char text[32];
  scale_bar_text(text, sizeof text, c);
  g_overlay.draw_text_box(x1, y1, x2, y2, text, 1, 1, 1, 1, false, text_centred);
}

void draw_wind(const scenery_map_view& v, const situation& s) {
  const float x = rect_x1(v) + 0.18f, y = rect_y1(v) + 0.2f;
  g_overlay.fill_circle(x, y, 0.08f, marker_disc, 18, 0, 0.75f);
  g_overlay.draw_circle(x, y, 0.08f, black, 18, 0, 0.75f);
  g_overlay.fill_pointer(x, y, 0.05f, 1, -s.wind_beta, wind_pointer);
  g_overlay.draw_pointer(x, y, 0.05f, 1, -s.wind_beta, black);
  outlined_box(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f);
  char text[48];
  wind_text(text, sizeof text, s.wind_speed);
  g_overlay.draw_text_box(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, text, 1, 1, 1, 1, false, text_centred);
}

void draw_selected_caption(const scenery_map_view& v, const situation& s) {
  const int32_t entry = valid_scenery(s.scenery_index);
  if (!entry) return;
  char text[index_name_size + 32];
  std::snprintf(text, sizeof text, "Selected Scenery - %s", scenery_entry_name(entry));
  g_overlay.draw_text_box(rect_x1(v), rect_y2(v) - 0.1f, rect_x2(v), rect_y2(v), text, 1, 1, 1, 1, true,
                          text_centred);
}

void draw_map_gauges(const scenery_map_view& v, const gui_rect& r, const situation& s) {
  draw_read_outs(v, r);
  draw_scale_bar(v);
  draw_wind(v, s);
  draw_selected_caption(v, s);
}

void draw_routes(const scenery_map_view& v, const situation& s) {
  const int32_t selected = selected_vehicle_index(s);
  const int32_t picked_waypoint = selected_waypoint_index(s, selected);
  const int32_t vehicles = situation_vehicles(s);
  route_lines lines;
  for (int32_t i = 0; i < vehicles; ++i) {
    if (selected >= 0 && i != selected) continue;
    const auto k = static_cast<size_t>(i);
    const auto& w = s.vehicle_waypoint[k];
    const int32_t count = situation_waypoints(s, i);
    const int32_t next = s.vehicle_next_waypoint[k];
    if (next >= 1 && next <= count) {
      const vec3& p = w[static_cast<size_t>(next - 1)];
      lines.add(map_x(v, s.vehicle_east[k]), map_y(v, s.vehicle_north[k]), map_x(v, p.x), map_y(v, p.y), red);
    }
    for (int32_t j = 1; j < count; ++j) {
      const vec3& a = w[static_cast<size_t>(j - 1)];
      const vec3& b = w[static_cast<size_t>(j)];
      lines.add(map_x(v, a.x), map_y(v, a.y), map_x(v, b.x), map_y(v, b.y), blue);
    }
  }
  lines.flush();
  g_overlay.begin_text(5);
  {
    shape_batch boxes;
    for (int32_t i = 0; i < vehicles; ++i) {
      if (selected >= 0 && i != selected) continue;
      const auto& w = s.vehicle_waypoint[static_cast<size_t>(i)];
      for (int32_t j = 0; j < situation_waypoints(s, i); ++j) {
        const float x = map_x(v, w[static_cast<size_t>(j)].x), y = map_y(v, w[static_cast<size_t>(j)].y);
        const bool picked = i == selected && j == picked_waypoint;
        boxes.fill(shape_batch::rect(x - 0.02f, y - 0.025f, x + 0.02f, y + 0.025f),
                   picked ? waypoint_selected : waypoint_other);
        const char letter[2] = {static_cast<char>(65 + j), 0};
        g_overlay.batch_text(x - 0.01f, y - 0.03f, letter, white, 1, 1, 5);
      }
    }
  }
  g_overlay.flush_text(5);
}

void draw_vehicles(const scenery_map_view& v, const situation& s) {
  const int32_t vehicles = situation_vehicles(s);
  if (vehicles == 0) return;
  const int32_t selected = selected_vehicle_index(s);
  g_overlay.begin_text(1);
  for (int32_t i = 0; i < vehicles; ++i) {
    const auto k = static_cast<size_t>(i);
    const float x = map_x(v, s.vehicle_east[k]), y = map_y(v, s.vehicle_north[k]);
    const float h = -s.vehicle_beta[k];
    g_overlay.fill_sector(x, y, 0.1f, h, i == selected ? vehicle_selected : vehicle_other, 2.75f, 0.05f);
    g_overlay.draw_sector(x, y, 0.1f, h, black, 2.75f, 0.05f);
    char label[situation_name_size + 16];
    std::snprintf(label, sizeof label, "%d\n%.*s", i + 1, situation_name_size - 1, s.vehicle_name[k].data());
    g_overlay.batch_text(x - 0.01f, y - 0.03f, label, white, 1, 1, 1);
  }
  g_overlay.flush_text(1);
}

void end_map_draw(const scenery_map_view& v) {
  g_overlay.clear_clip_rect();
  g_overlay.draw_rect(rect_x1(v), rect_y1(v), rect_x2(v), rect_y2(v), white);
}

// ---------------------------------------------------------------- the layer cache

namespace {

// A running hash of what the cached layers show (64-bit FNV-1a over the
// bytes): any change of view, index, lists or drawing state changes it.
class layer_key {
 public:
  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void add(const T& value) {
    add(&value, sizeof value);
  }
  template <typename T, size_t n>
  void add_first(const std::array<T, n>& values, int32_t count) {
    add(values.data(), sizeof(T) * static_cast<size_t>(std::clamp(count, 0, static_cast<int32_t>(n))));
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

bool opaque_format(const gfx_texture* t) {
  if (!t) return false;
  switch (t->get_format()) {
    case FMT_X8R8G8B8:
    case FMT_X8B8G8R8:
    case FMT_R8G8B8:
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_X4R4G4B4: return true;
    default: return false;
  }
}

// The first layer covers the whole rect without letting anything through:
// the world map, or the chosen scenery's picture where it stands in for it.
bool opaque_base(const scenery_map_view& v, int32_t covering_entry, gfx_texture* picture) {
  if ((g_overlay.picture_tint >> 24) != 0xFFu) return false;
  const int32_t e = valid_scenery(covering_entry);
  if (e) {
    const auto k = static_cast<size_t>(e - 1);
    if (map_x(v, g_world.left_map_x[k]) <= rect_x1(v) && map_x(v, g_world.right_map_x[k]) >= rect_x2(v) &&
        map_y(v, g_world.lower_map_y[k]) <= rect_y1(v) && map_y(v, g_world.upper_map_y[k]) >= rect_y2(v))
      return opaque_format(picture);
  }
  return map_x(v, -180) <= rect_x1(v) && map_x(v, 180) >= rect_x2(v) && map_y(v, -90) <= rect_y1(v) &&
         map_y(v, 90) >= rect_y2(v) && opaque_format(g_world.world_map());
}

void draw_layers_directly(const scenery_map_view& v, const situation& s, const scenery_map_lists& l,
                          int32_t picked_title) {
  draw_world_map(v, l.picture ? s.scenery_index : 0);
  draw_sceneries(v, s, l.picture);
  draw_runways(v, l);
  draw_locations(v, l, s.selected_mark);
  if (picked_title >= 0)
    draw_picked_titles(v, l, picked_title);
  else
    draw_titles(v, l);
  draw_beacons(v, l);
}

uint64_t layers_key(gfx_device* d, const scenery_map_view& v, const situation& s, const scenery_map_lists& l,
                    int32_t picked_title) {
  layer_key k;
  std::array<mat4, 3> transforms{};
  d->get_transform(TS_WORLD, &transforms[0]);
  d->get_transform(TS_VIEW, &transforms[1]);
  d->get_transform(TS_PROJECTION, &transforms[2]);
  k.add(transforms);
  gfx_viewport viewport;
  d->get_viewport(&viewport);
  k.add(viewport);
  k.add(v);
  k.add(g_overlay.picture_tint);
  k.add(g_overlay.effective_text_scale_x);
  k.add(g_overlay.effective_text_scale_y);
  for (int32_t kind : {0, 1}) k.add(g_overlay.font_of_kind(kind));
  k.add(g_world.world_map_texture);  // as loaded: the key loads nothing
  k.add(g_world.map_picture_shader);
  const int32_t n = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  k.add(n);
  k.add_first(g_world.scenery_order, n);
  k.add_first(g_world.scenery_names, n);
  k.add_first(g_world.left_map_x, n);
  k.add_first(g_world.right_map_x, n);
  k.add_first(g_world.lower_map_y, n);
  k.add_first(g_world.upper_map_y, n);
  k.add(s.scenery_index);
  k.add(s.selected_mark);
  k.add(picked_title);
  k.add(l.picture);
  k.add(l.loaded);
  k.add(l.title_count);
  k.add_first(l.title_positions, l.title_count);
  k.add_first(l.title_names, l.title_count);
  k.add(l.location_count);
  k.add_first(l.locations, l.location_count);
  k.add(l.runway_count);
  k.add_first(l.runways, l.runway_count);
  k.add(l.beacon_count);
  k.add_first(l.beacon_positions, l.beacon_count);
  k.add_first(l.beacon_types, l.beacon_count);
  k.add_first(l.beacon_colours, l.beacon_count);
  return k.value();
}

// Draws the layers into the cache's texture, the device's target, viewport
// and scissor put back after; false when the texture cannot be had.
bool redraw_cache(gfx_device* d, map_layer_cache& cache, const gfx_viewport& viewport, const scenery_map_view& v,
                  const situation& s, const scenery_map_lists& l, int32_t picked_title) {
  if (cache.texture) {
    gfx_surface_desc desc;
    if (cache.texture->get_level_desc(0, &desc) != S_OK || desc.width != viewport.width ||
        desc.height != viewport.height)
      release_layer_cache(cache);
  }
  if (!cache.texture &&
      d->create_texture(viewport.width, viewport.height, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT,
                        &cache.texture) != S_OK) {
    cache.texture = nullptr;
    return false;
  }
  gfx_surface* layers = nullptr;
  gfx_surface* kept = nullptr;
  if (cache.texture->get_surface_level(0, &layers) != S_OK || !layers) return false;
  if (d->get_render_target(0, &kept) != S_OK || !kept) {
    layers->release();
    return false;
  }
  win_rect scissor{};
  d->get_scissor_rect(&scissor);
  const bool drawn = d->set_render_target(0, layers) == S_OK;
  if (drawn) {
    d->set_viewport(&viewport);
    d->set_scissor_rect(&scissor);
    draw_layers_directly(v, s, l, picked_title);
    d->set_render_target(0, kept);
    d->set_viewport(&viewport);
    d->set_scissor_rect(&scissor);
  }
  kept->release();
  layers->release();
  return drawn;
}

// The cache's pixels onto the rect, texel for pixel: texture coordinates
// from the corners' screen positions (pixel centres on whole numbers),
// point sampled and unblended.
void copy_cache(gfx_device* d, const map_layer_cache& cache, const gfx_viewport& viewport,
                const scenery_map_view& v) {
  mat4 world, view, projection;
  d->get_transform(TS_WORLD, &world);
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  const mat4 to_clip = world * view * projection;
  const auto w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
  auto texel = [&](float x, float y, float* u, float* t) {
    const vec3 p = vec3_transform_coord({x, y, 0}, to_clip);
    *u = (0.5f * (p.x + 1.0f) * w + 0.5f) / w;
    *t = (0.5f * (1.0f - p.y) * h + 0.5f) / h;
  };
  float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  texel(rect_x1(v), rect_y1(v), &u1, &v1);
  texel(rect_x2(v), rect_y2(v), &u2, &v2);
  uint32_t blend = 0, mag = 0, min = 0;
  d->get_render_state(RS_ALPHABLENDENABLE, &blend);
  d->get_sampler_state(0, SAMP_MAGFILTER, &mag);
  d->get_sampler_state(0, SAMP_MINFILTER, &min);
  d->set_render_state(RS_ALPHABLENDENABLE, 0);
  d->set_sampler_state(0, SAMP_MAGFILTER, TEXF_POINT);
  d->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
  g_overlay.draw_image_part(rect_x1(v), rect_y1(v), rect_x2(v), rect_y2(v), u1, v1, u2, v2, white, cache.texture);
  d->set_render_state(RS_ALPHABLENDENABLE, blend);
  d->set_sampler_state(0, SAMP_MAGFILTER, mag);
  d->set_sampler_state(0, SAMP_MINFILTER, min);
}

}  // namespace

void draw_place_layers(map_layer_cache* cache, const scenery_map_view& v, const situation& s,
                       const scenery_map_lists& l, int32_t picked_title) {
  gfx_device* d = g_app.device;
  gfx_viewport viewport;
  // A device without pixels keeps none; a map with something showing
  // through it cannot be kept apart from what is behind it.
  const bool cacheable = cache && d && !d->is_null() && d->get_viewport(&viewport) == S_OK && viewport.x == 0 &&
                         viewport.y == 0 && viewport.width > 0 && viewport.height > 0 &&
                         opaque_base(v, l.picture ? s.scenery_index : 0, l.picture);
  if (!cacheable) {
    draw_layers_directly(v, s, l, picked_title);
    return;
  }
  const uint64_t key = layers_key(d, v, s, l, picked_title);
  if (!cache->texture || cache->key != key) {
    cache->key = 0;
    if (!redraw_cache(d, *cache, viewport, v, s, l, picked_title)) {
      draw_layers_directly(v, s, l, picked_title);
      return;
    }
    cache->key = key;
  }
  copy_cache(d, *cache, viewport, v);
}

void release_layer_cache(map_layer_cache& cache) {
  if (cache.texture) cache.texture->release();
  cache.texture = nullptr;
  cache.key = 0;
}
