// The chart's read-outs over the map: the scale bar and the wind rose, the
// camera with the object ranges, the distance tool and the cursor's
// position, the perspective picture of the 3D mode, and the wind and
// current panel beside the map. Window units of the chart page; wind and
// current directions are where they blow or flow toward (radians, 0 north,
// clockwise) and are shown as where they come from.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "navigation/chart_drawing.h"
#include "navigation/nav_units.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t black = 0xFF000000u;
constexpr uint32_t read_out_fill = 0x400080FFu;
constexpr uint32_t disc_fill = 0x80FFFFFFu;
// Degrees of latitude in a metre (one degree is 111120 m).
constexpr float degrees_per_metre = 8.99928e-6f;
// Minutes of arc, and so nautical miles, across 360 degrees.
constexpr float minutes_per_turn = 21600.0f;
// Index of the compass rose (image 553) among the world's resource pictures.
constexpr size_t compass_rose_texture = 2;

// A filled box with a white outline holding a white text of the batch.
void read_out_box(float x1, float y1, float x2, float y2, const char* text, uint32_t fill) {
  g_overlay.fill_rect(x1, y1, x2, y2, fill);
  g_overlay.draw_rect(x1, y1, x2, y2, white);
  g_overlay.batch_text_box_font(x1, y1, x2, y2, text, white, 1, 1, 0, text_centred);
}

void draw_distance_tool(naval_map& c, float camera_lat) {
  const auto& e1 = c.distance_ends[0];
  const auto& e2 = c.distance_ends[1];
  chart_lines line(c);
  line.add(e1[0], e1[1], e2[0], e2[1], black);
  line.draw();
  const float dx = cos_degrees(camera_lat) * (e2[0] - e1[0]) / c.units_per_deg_lon;
  const float dy = (e2[1] - e1[1]) / c.units_per_deg_lat;
  const float miles = 60.0f * std::sqrt(dx * dx + dy * dy);
  float bearing = std::atan2(dx, dy) * degrees_per_radian;
  if (bearing < 0) bearing += 360.0f;
  std::snprintf(c.text, sizeof c.text, "%3.1f nm %d deg", static_cast<double>(miles), static_cast<int>(bearing));
  const float bx1 = e2[0] - 0.18f, by1 = e2[1] - 0.16f, bx2 = e2[0] + 0.18f, by2 = e2[1] - 0.08f;
  g_overlay.fill_rect(bx1, by1, bx2, by2, disc_fill);
  g_overlay.draw_rect(bx1, by1, bx2, by2, black);
  g_overlay.batch_text_box_font(bx1, by1, bx2, by2, c.text, black, 1, 1, 0, text_centred);
  for (const auto& e : c.distance_ends) {
    g_overlay.fill_circle(e[0], e[1], 0.05f, 0x80FFFF00u, 18, 0, 0.75f);
    g_overlay.draw_circle(e[0], e[1], 0.05f, black, 18, 0, 0.75f);
    g_overlay.draw_double_circle(e[0], e[1], 0.07f, black);
  }
}

// The cursor's latitude along the map's left edge at its height, and its
// longitude along the top edge at its column.
void draw_cursor_read_out(naval_map& c, const chart_map_area& a) {
  float lon = 0, lat = 0;
  chart_marker_to_geo(c, a.marker_x, a.marker_y, &lon, &lat);
  format_latitude(c.text, sizeof c.text, lat);
  float x = a.x1 + 0.02f, y = a.y1 + a.marker_y + 0.02f;
  read_out_box(x, y, x + 0.3f, y + 0.08f, c.text, read_out_fill);
  format_longitude(c.text, sizeof c.text, lon);
  x = a.x1 + a.marker_x + 0.02f;
  y = a.y2 - 0.1f;
  read_out_box(x, y, x + 0.3f, y + 0.08f, c.text, read_out_fill);
}

}  // namespace

bool chart_area(const naval_map& c, chart_map_area* out) {
  const gui_rect* m = chart_map_rect(c);
  if (!m) return false;
  *out = {m->x1, m->y1, m->x2, m->y2, m->offset_x, m->offset_y};
  return true;
}

void chart_camera_geo(float* lon, float* lat) {
  const vec3 p = g_scene.world_position();
  g_world.world_to_geo(lon, lat, p.x, p.z);
}

float cos_degrees(float degrees) { return std::cos(degrees_to_radians(degrees)); }

void draw_chart_scale_and_rose(naval_map& c) {
  chart_map_area a;
  if (!chart_area(c, &a)) return;
  // Held away from 0, so that a chart panned to a pole keeps a finite bar.
  const float cos_lat = std::max(0.01f, cos_degrees(c.centre_lat));
  const float units_per_mile = (a.x2 - a.x1) * c.zoom / (minutes_per_turn * cos_lat);
  const float miles = scale_bar_miles(units_per_mile);
  // Even the shortest bar too long for the map: none.
  if (miles > 0.1f || 0.1f * units_per_mile < 1.5f) {
    if (miles < 1)
      std::snprintf(c.text, sizeof c.text, "%3.1f nm", static_cast<double>(miles));
    else
      std::snprintf(c.text, sizeof c.text, "%d nm", static_cast<int>(miles));
    const float x1 = a.x2 - miles * units_per_mile - 0.05f, y1 = a.y1 + 0.02f, x2 = a.x2 - 0.05f, y2 = a.y1 + 0.1f;
    g_overlay.fill_rect(x1, y1, x2, y2, read_out_fill);
    g_overlay.draw_rect(x1, y1, x2, y2, white);
    g_overlay.draw_text_box_font(x1, y1, x2, y2, c.text, white, 1, 1, 0, text_centred);
  }
  const float x = a.x1 + 0.18f, y = a.y1 + 0.2f;
  const float toward = g_world.wind_direction;
  g_overlay.fill_circle(x, y, 0.08f, disc_fill, 18, 0, 0.75f);
  g_overlay.draw_circle(x, y, 0.08f, black, 18, 0, 0.75f);
  g_overlay.fill_pointer(x, y, 0.05f, 1, -toward, 0x8000C0FFu);
  g_overlay.draw_pointer(x, y, 0.05f, 1, -toward, black);
  std::snprintf(c.text, sizeof c.text, "Wind %3.1f", static_cast<double>(knots(g_world.wind_speed)));
  g_overlay.fill_rect(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, read_out_fill);
  g_overlay.draw_rect(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, white);
  g_overlay.draw_text_box_font(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, c.text, white, 1, 1, 0, text_centred);
}

void draw_chart_camera_and_tools(naval_map& c) {
  chart_map_area a;
  if (!chart_area(c, &a)) return;
  float lon = 0, lat = 0, px = 0, py = 0;
  chart_camera_geo(&lon, &lat);
  chart_point(c, lon, lat, &px, &py);
  g_overlay.fill_circle(px, py, 0.08f, disc_fill, 18, 0, 0.75f);
  g_overlay.draw_circle(px, py, 0.08f, black, 18, 0, 0.75f);
  // A camera riding with a vehicle looks where the vessel symbol points.
  if (!g_scene.parent && !g_scene.target) {
    g_overlay.fill_pointer(px, py, 0.05f, 1, -g_scene.heading, 0x80FFFF00u);
    g_overlay.draw_pointer(px, py, 0.05f, 1, -g_scene.heading, black);
  }
  if (c.object_ranges) {
    const float rv = g_world.max_objects_dist * degrees_per_metre * c.units_per_deg_lat;
    const float loading = 0.5f * g_scene.size_anchor * static_cast<float>(g_scene.num_anchors);
    const float rl = loading * degrees_per_metre * c.units_per_deg_lat;
    if (std::fabs(rv - rl) < 0.05f)
      g_overlay.draw_circle_ticks(px, py, rv, 0xFFFF00FFu, 36, 0, 0.75f);
    else
      g_overlay.fill_gradient_ring(px, py, rv, rl, 0x80FF00FFu, 0x00FF00FFu, 36, 0);
  }
  g_overlay.begin_text(0);
  if (c.measuring) draw_distance_tool(c, lat);
  draw_cursor_read_out(c, a);
  g_overlay.flush_text(0);
}

void draw_chart_3d_view(naval_map& c) {
  chart_map_area a;
  gfx_texture* picture = chart_picture(c);
  if (picture && chart_area(c, &a)) g_overlay.draw_image(a.x1, a.y1, a.x2, a.y2, white, picture);
  draw_chart_scale_and_rose(c);
}

void draw_weather_panel(naval_map& c) {
  chart_map_area a;
  if (!chart_area(c, &a)) return;
  const float s = c.panel_scale, i = 0.005f * s;
  const float left = a.x1, right = a.x1 + 0.25f * s, top = a.y2;
  g_overlay.fill_rect(left, top - 0.55f * s, right, top, 0xE012324Bu);
  g_overlay.draw_rect(left, top - 0.55f * s, right, top, 0xE0FFFFFFu);
  const float rx1 = left + i, ry1 = top - 0.55f * s + i, rx2 = right - i, ry2 = top - 0.2f * s - i;
  if (gfx_texture* rose = g_world.resource_textures[compass_rose_texture])
    g_overlay.draw_image(rx1, ry1, rx2, ry2, 0xA0FFFFFFu, rose);
  const float cx = 0.5f * (rx1 + rx2), cy = 0.5f * (ry1 + ry2);
  const float east = g_world.current_x, north = g_world.current_z;
  const float current = std::atan2(east, north);
  g_overlay.fill_arrow_symbol(cx, cy, 0.08f * s, -current, 0xA04080FFu);
  const vehicle* own = g_scene.own_vehicle;
  g_overlay.fill_hull_symbol(cx, cy, 0.02f * s, 0.08f * s, own ? -own->heading : 0.0f, 0xA0FFC000u);
  // The wind's mark stands on the windward side of the rose.
  const float wind = g_world.wind_direction;
  g_overlay.fill_arrow_symbol(cx - 0.04f * s * std::sin(wind), cy - 0.04f * s * std::cos(wind), 0.04f * s, -wind,
                              0xA0FFFFFFu);
  int current_from = static_cast<int>(current * degrees_per_radian + 180.0f);
  if (current_from < 0) current_from += 360;
  int wind_from = static_cast<int>(wind * degrees_per_radian - 180.0f);
  if (wind_from < 0) wind_from += 360;
  g_overlay.begin_text(0);
  float y = top;
  auto line = [&](const char* format, auto value) {
    std::snprintf(c.text, sizeof c.text, format, value);
    g_overlay.batch_text_box_font(left + i, y - 0.05f * s, right - i, y, c.text, white, 1, 1, 0, text_centred);
    y -= 0.05f * s;
  };
  line("Current %d~", current_from);
  line("Drift %4.2f kn", static_cast<double>(knots(std::sqrt(east * east + north * north))));
  line("Wind %d~", wind_from);
  line("Speed %4.2f kn", static_cast<double>(knots(g_world.wind_speed)));
  g_overlay.flush_text(0);
}
