// The GPS map pages: NORTH UP and HEAD_UP. The map is centred on the fix plus
// the pan offset, x = (lon - lon_c) kx + CX and y = (lat - lat_c) ky + CY in
// window units, and in HEAD_UP turned about the screen's centre so that the
// heading points up.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "navigation/gps_drawing.h"
#include "navigation/gps_receiver.h"
#include "navigation/map_symbols.h"
#include "navigation/nav_units.h"
#include "navigation/own_source.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t black = 0xFF000000u;
// Half transparent, so the map shows through the disc.
constexpr uint32_t runway_disc = 0x80FFFF00u;
constexpr uint32_t location_box = 0xFFFFFF00u;

// The figures of one plot, worked out once from the receiver so that all layers agree. At zoom 1
// the full 360 degrees of longitude take three quarters of the screen's width and 360 of latitude
// its full height. With zoom 36 and a width of 1, kx is 0.075 and near_degrees about 6.7.
struct map_view {
  gps_screen sc;
  float kx, ky;          // window units per degree of longitude and latitude
  float lon_c, lat_c;    // the view's centre, degrees
  float x0, y0;          // the receiver on the screen
  float near_degrees;    // half the screen's width in degrees
  bool head_up;

  // Members are initialised in the order they are declared, so kx and ky must stay ahead of x0, y0
  // and near_degrees, which use them. Zoom and screen width must not be zero, as near_degrees
  // divides by kx.
  explicit map_view(const gps_receiver& g)
      : sc(g),
        kx(0.75f * g.zoom * (g.screen_right - g.screen_left) / 360.0f),
        ky(g.zoom * (g.screen_top - g.screen_bottom) / 360.0f),
        lon_c(g.east + g.pan_east),
        lat_c(g.north + g.pan_north),
        x0(g.screen_centre_x - g.pan_east * kx),
        y0(g.screen_centre_y - g.pan_north * ky),
        near_degrees(0.5f * (g.screen_right - g.screen_left) / kx),
        head_up(g.page == gps_page_head_up) {}

  float x(float lon) const { return (lon - lon_c) * kx + sc.cx; }
  float y(float lat) const { return (lat - lat_c) * ky + sc.cy; }
  // The same square test in both directions, so entries just outside the
  // corners of a turned map may still show inside the clip.
  bool near(float lon, float lat) const {
    return std::fabs(lon - lon_c) < near_degrees && std::fabs(lat - lat_c) < near_degrees;
  }
};

// Lays the world map first and the scenery's own picture over it. The world map is left out only
// when loaded scenery covers the whole view. A view from 10 to 12 degrees east over land from 11
// to 15 is not inside but overlaps, so both are drawn.
void draw_background(const map_view& v) {
  const float half_lon = 0.5f * (v.sc.r - v.sc.l) / v.kx, half_lat = 0.5f * (v.sc.t - v.sc.b) / v.ky;
  const float west = v.lon_c - half_lon, east = v.lon_c + half_lon;
  const float south = v.lat_c - half_lat, north = v.lat_c + half_lat;
  const terrain& land = g_scene.terrain;
  const bool loaded = g_world.scenery_loaded != 0;
  const bool inside = west >= land.west && east <= land.east && south >= land.south && north <= land.north;
  // Strict comparisons, so land that merely touches the view's edge does not count and its picture
  // is not fetched.
  const bool overlaps = west < land.east && east > land.west && south < land.north && north > land.south;
  const uint32_t tint = g_overlay.picture_tint;
  if (!loaded || !inside) {
    if (gfx_texture* world = g_world.world_map())
      g_overlay.draw_image(v.x(-180), v.y(-90), v.x(180), v.y(90), tint, world);
  }
  gfx_texture* picture = loaded && overlaps ? g_scene.scenery_map() : nullptr;
  if (picture) {
    gfx_device* d = g_app.device;
    if (d) d->set_pixel_shader(g_world.map_picture_shader);
    g_overlay.draw_image(v.x(land.west), v.y(land.south), v.x(land.east), v.y(land.north), tint, picture);
    // Taken off at once, or the symbols and text that follow would go through the map picture's
    // shader.
    if (d) d->set_pixel_shader(nullptr);
  }
}

// Draws runways, names, locations and lights in that order, later ones over earlier ones. The
// clamps keep each count within its table.
void draw_places(const map_view& v) {
  const scene& s = g_scene;
  for (int32_t i = 0; i < std::clamp(s.runway_count, 0, place_capacity); ++i) {
    const auto& rw = s.runway_list[static_cast<size_t>(i)];
    if (!v.near(rw[0], rw[1])) continue;
    draw_runway_symbol(v.x(rw[0]), v.y(rw[1]), rw, v.ky, runway_disc, black);
  }
  const int32_t titles = std::clamp(s.title_count, 0, place_capacity);
  if (titles > 0) {
    g_overlay.begin_text(0);
    for (int32_t i = 0; i < titles; ++i) {
      const auto& p = s.title_positions[static_cast<size_t>(i)];
      if (!v.near(p[0], p[1])) continue;
      // One byte longer than a stored name, and the precision below stops the read at
      // title_name_size, so a name filling its whole field without a closing zero is still
      // handled.
      char name[title_name_size + 1] = {};
      std::snprintf(name, sizeof name, "%.*s", title_name_size, s.title_names[static_cast<size_t>(i)].data());
      g_overlay.batch_text(v.x(p[0]), v.y(p[1]), name, white, 1, 1, 0);
    }
    g_overlay.flush_text(0);
  }
  for (int32_t i = 0; i < std::clamp(s.location_count, 0, place_capacity); ++i) {
    const auto& p = s.locations[static_cast<size_t>(i)];
    if (!v.near(p[0], p[1])) continue;
    const float x = v.x(p[0]), y = v.y(p[1]);
    g_overlay.draw_rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f, location_box);
  }
  // Every light gets the same narrow wedge hanging below its point.
  for (int32_t i = 0; i < std::clamp(s.beacon_count, 0, beacon_capacity); ++i) {
    const auto& p = s.beacon_positions[static_cast<size_t>(i)];
    if (!v.near(p[0], p[1])) continue;
    const float x = v.x(p[0]), y = v.y(p[1]);
    g_overlay.fill_sector(x, y, 0.05f, 0, s.beacon_colours[static_cast<size_t>(i)], 2.88f, 0);
    g_overlay.draw_sector(x, y, 0.05f, 0, black, 2.88f, 0);
  }
}

// Navaids only strictly inside the screen: one on the edge is left out.
void draw_navaids(const map_view& v) {
  for (int32_t i = 0; i < std::clamp(g_world.navaid_count, 0, navaid_capacity); ++i) {
    const navaid& n = g_world.navaids[static_cast<size_t>(i)];
    const float x = v.x(n.east), y = v.y(n.north);
    // Stated as inside and then negated, so that a navaid whose position comes out as NaN is left
    // out as well.
    if (!(x > v.sc.l && x < v.sc.r && y > v.sc.b && y < v.sc.t)) continue;
    draw_navaid_symbol(x, y, n);
  }
}

// The track straight from the record: degrees taken to window units by the
// transform, one line strip.
void draw_track(const gps_receiver& g, const map_view& v) {
  // The index of the last point, which is also the number of lines: a strip of that many lines
  // reads one point more, hence the limit of capacity - 1. An index of 1 or less draws nothing.
  const int32_t last = std::clamp(g.track_index, 0, gps_track_capacity - 1);
  gfx_device* d = g_app.device;
  if (last <= 1 || !d) return;
  mat4 to_window = mat4_identity();
  to_window.m[0][0] = v.kx;
  to_window.m[1][1] = v.ky;
  // Gives the same result as map_view::x, with the centre folded into the shift: for lon_c 10, kx
  // 0.075 and cx 0 the shift is -0.75, so longitude 12 lands at 0.9 - 0.75 = 0.15.
  to_window.m[3][0] = v.sc.cx - v.lon_c * v.kx;
  to_window.m[3][1] = v.sc.cy - v.lat_c * v.ky;
  // Read here and not assumed to be identity: in HEAD_UP the device already holds the turn, which
  // must still apply to the track and remain for the waypoints after it.
  const saved_world_transform saved;
  saved.set_before(to_window);
  d->set_texture(0, nullptr);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINESTRIP, static_cast<uint32_t>(last), g.track.data(), sizeof(line_vertex));
  saved.restore();
}

void draw_waypoints(gps_receiver& g, const map_view& v) {
  const int32_t count = std::clamp(g_world.shared_waypoint_count, 0, static_cast<int32_t>(g_world.shared_waypoints.size()));
  const auto& w = g_world.shared_waypoints;
  gps_lines lines(g);
  // active_waypoint counts from 1, with 0 for none. The line to it starts at the receiver, not at
  // the screen's centre, so it stays right while the map is panned.
  if (g.active_waypoint > 0 && g.active_waypoint <= count) {
    const auto& p = w[static_cast<size_t>(g.active_waypoint - 1)];
    lines.add(v.x0, v.y0, v.x(p[0]), v.y(p[1]), g.goto_line_colour);
  }
  // Each leg joins a waypoint to the one before it, so a single waypoint gives no leg.
  for (int32_t i = 1; i < count; ++i) {
    const auto& a = w[static_cast<size_t>(i - 1)];
    const auto& b = w[static_cast<size_t>(i)];
    lines.add(v.x(a[0]), v.y(a[1]), v.x(b[0]), v.y(b[1]), g.route_colour);
  }
  // Drawn before the boxes so that these cover the line ends, and before draw_scale_bar refills
  // the same scratch vertices.
  lines.draw();
  g_overlay.begin_text(1);
  for (int32_t i = 0; i < count; ++i) {
    const float x = v.x(w[static_cast<size_t>(i)][0]), y = v.y(w[static_cast<size_t>(i)][1]);
    g_overlay.fill_rect(x - 0.025f, y - 0.03f, x + 0.025f, y + 0.03f, g.title_colour);
    const char letter[2] = {static_cast<char>('A' + i), 0};
    g_overlay.batch_text(x - 0.015f, y - 0.03f, letter, white, 1, 1, 1);
  }
  g_overlay.flush_text(1);
}

void draw_scale_bar(gps_receiver& g, const map_view& v) {
  // Held away from 0 near the poles, so the bar does not grow without bound.
  const float c = std::max(0.01f, std::cos(degrees_to_radians(v.lat_c)));
  // A degree of longitude is 60 nautical miles times the cosine of the latitude. At 60 degrees
  // that is 30 miles, so a kx of 0.075 gives 0.0025 units per mile and a bar of 100 miles would be
  // 0.25 long.
  const float units_per_mile = v.kx / (60.0f * c);
  const float miles = scale_bar_miles(units_per_mile);
  const float x1 = v.sc.l + 0.05f, y1 = v.sc.b + 0.05f;
  const float x2 = x1 + miles * units_per_mile, y2 = y1 + 0.05f;
  gps_lines lines(g);
  lines.add(x1, y1, x2, y1, g.text_colour);
  lines.add(x1, y1, x1, y2, g.text_colour);
  lines.add(x2, y1, x2, y2, g.text_colour);
  char label[32];
  // Below one mile the whole number would read 0, so one decimal is shown.
  if (miles < 1)
    std::snprintf(label, sizeof label, "%3.1f NM", static_cast<double>(miles));
  else
    std::snprintf(label, sizeof label, "%d NM", static_cast<int>(miles));
  g_overlay.draw_text_box_font(x1, y1, x2, y1 + 0.1f, label, black, 1, 1, 1, text_centred);
  lines.draw();
}

}  // namespace

// Draws the map and its marks inside the clip rectangle. What comes before restore turns with the
// map in HEAD_UP; the plus, the north pointer and the scale bar come after it and stay upright.
void gps_draw_map_plot(gps_receiver& g) {
  const map_view v(g);
  const gps_screen& sc = v.sc;
  g_overlay.set_clip_rect(sc.l, sc.b, sc.r, sc.t);
  // HEAD_UP turns everything up to the own position about the screen's
  // centre; the 4/3 and 0.75 scalings keep the x axis's aspect undistorted.
  const saved_world_transform saved;
  if (v.head_up) {
    g.map_rotation = own_source_heading();
    // The outer translations bring the screen's centre to the origin and back; without them the
    // map would turn about the window's origin.
    saved.set_before(mat4_translation(-sc.cx, -sc.cy, 0) * mat4_scaling(overlay_aspect, 1, 1) *
                     mat4_rotation_z(g.map_rotation) * mat4_scaling(0.75f, 1, 1) *
                     mat4_translation(sc.cx, sc.cy, 0));
  }
  draw_background(v);
  draw_places(v);
  draw_navaids(v);
  draw_track(g, v);
  draw_waypoints(g, v);
  // Placed at the receiver, which moves away from the screen's centre as the map is panned.
  g_overlay.fill_heading_triangle(v.x0, v.y0, 0.03f * sc.s, -g.course, g.text_colour);
  if (v.head_up) saved.restore();
  const bool panned = g.pan_east != 0 || g.pan_north != 0;
  // Marks the view's centre, and its colour tells whether that is still the receiver's position or
  // has been panned away.
  g_overlay.draw_plus(sc.cx, sc.cy, 0.03f * sc.s, 0.04f * sc.s, panned ? g.text_colour : g.track_colour);
  const float px = sc.r - 0.1f, py = sc.t - 0.15f;
  // map_rotation is refreshed only in HEAD_UP and may be stale otherwise, so NORTH UP passes a
  // plain 0.
  g_overlay.fill_pointer(px, py, 0.08f, 1, v.head_up ? g.map_rotation : 0.0f, g.text_colour);
  g_overlay.draw_text_box_font(px - 0.02f, py - 0.02f, px + 0.02f, py + 0.05f, "N", white, 1, 1, 1, text_centred);
  draw_scale_bar(g, v);
  g_overlay.clear_clip_rect();
}

// The title goes on after the plot has cleared its clip rectangle, because the bar lies above the
// screen's top edge and would be cut off.
void gps_draw_map_page(gps_receiver& g) {
  gps_draw_map_plot(g);
  const gps_screen sc(g);
  const char* mode = g.page == gps_page_head_up ? "HEAD_UP" : "NORTH UP";
  char title[gps_text_size];
  if (g.active_waypoint != 0) {
    // Whole degrees, shown with one decimal.
    int degrees = static_cast<int>(std::clamp(g.waypoint_bearing * degrees_per_radian, -1.0e6f, 1.0e6f));
    // Brings a bearing in the negative half circle to 0 to 360: -0.5 radians becomes -28 after the
    // cast and is shown as 332.
    if (degrees < 0) degrees += 360;
    std::snprintf(title, sizeof title, "BRG %3.1f~    DST %5.2f nm    %s", static_cast<double>(degrees),
                  static_cast<double>(nautical_miles(g.waypoint_distance)), mode);
  } else {
    std::snprintf(title, sizeof title, "BRG --- ~    DST-- - nm    %s", mode);
  }
  g_overlay.draw_rect(sc.l, sc.t, sc.r, sc.t + 0.08f, black);
  g_overlay.begin_text(1);
  g_overlay.batch_text_box(sc.l, sc.t, sc.r, sc.t + 0.08f, title, 0, 0, 0, 1, true, text_centred);
  g_overlay.flush_text(1);
}
