// The chart's information panel: the white column right of the map on the
// pages with a parent window. Blocks of black lines (time, camera, cursor,
// own vessel, next waypoint, autopilot), each closed by a separator half a
// line below its last line.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "navigation/chart_drawing.h"
#include "navigation/nav_units.h"
#include "navigation/over_ground.h"
#include "platform/math/math.h"
#include "platform/win/time_format.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t black = 0xFF000000u;
constexpr int info_font = 1;
// Beyond this the flat chart's distance is too far off: nautical miles.
constexpr float flat_chart_reach = 60.0f;

// Writes the panel's lines top down and collects the separators.
class info_column {
 public:
  info_column(naval_map& c, float x2, float y2) : c_(c), lines_(c), x2_(x2), s_(c.panel_scale) {
    h_ = 0.06f * s_;
    y_ = y2 - 0.06f * s_;
  }
  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(c_.text, sizeof c_.text, format, args);
    va_end(args);
    g_overlay.batch_text(x2_ + 0.03f * s_, y_, c_.text, black, 1, 1, info_font);
    y_ -= h_;
  }
  // The last line drops one and a half lines, the separator half a line
  // below it.
  void end_block() {
    y_ -= 0.5f * h_;
    separator();
  }
  // A gap of half a line with no separator.
  void gap() { y_ -= 0.5f * h_; }
  void separator() { lines_.add(x2_, y_ + h_, x2_ + 0.25f * s_, y_ + h_, black); }
  // The separators go before the text so the letters stay on top.
  void finish() {
    lines_.draw();
    g_overlay.flush_text(info_font);
  }

 private:
  naval_map& c_;
  chart_lines lines_;
  float x2_, s_, h_ = 0, y_ = 0;
};

// A time in the user's form; empty when a field lies outside its range.
void time_text(char* out, size_t size, system_time t) {
  if (format_local_time(t, out, size) == 0 && size > 0) out[0] = 0;
}

void write_position(info_column& col, float lon, float lat) {
  char text[32];
  format_latitude(text, sizeof text, lat);
  col.line("%s", text);
  format_longitude(text, sizeof text, lon);
  col.line("%s", text);
}

void write_vessel(info_column& col, const vehicle& v) {
  float heading = v.heading * degrees_per_radian;
  if (heading < 0) heading += 360.0f;
  col.line("HDG %3.1f~", static_cast<double>(heading));
  col.line("SPD %3.1f KT", static_cast<double>(knots(v.speed)));
  const float ground_speed = over_ground_length(v.velocity);
  col.line("SOG %3.1f KT", static_cast<double>(knots(ground_speed)));
  const float course = over_ground_course(v.velocity);
  float cog = wrap_angle(course) * degrees_per_radian;
  if (cog < 0) cog += 360.0f;
  col.line("COG %3.1f~", static_cast<double>(cog));
  const vec3 eye = g_scene.world_position();
  float surface = 0, ground = 0;
  g_world.sea_surface_height(eye.x, eye.z, &surface);
  g_world.ground_altitude(eye.x, eye.z, &ground);
  col.line("DPT %3.1f ft", static_cast<double>(feet(std::max(0.0f, surface - ground))));
  col.end_block();

  const int32_t n = v.waypoint_index;
  if (n != 0) {
    col.line("TO WP %c", static_cast<char>('A' + n - 1));
    col.line("DIST %5.2f NM", static_cast<double>(nautical_miles(v.waypoint_distance)));
    const int bearing = whole_compass_degrees(v.waypoint_bearing);
    col.line("BRG %03d~", bearing);
    col.line("ROUTE %03d~", bearing);
    // Speed made good toward the waypoint.
    const float made_good = ground_speed * std::cos(v.waypoint_bearing - course);
    if (made_good > 0) {
      const float metres_an_hour = std::max(1.0f, 3600.0f * made_good);
      const float hours = v.waypoint_distance / metres_an_hour;
      char text[120];
      format_hours(text, sizeof text, hours);
      col.line("TTG %s", text);
      const hours_minutes_seconds at = split_hours(std::fmod(g_world.time_of_day + hours, 24.0f));
      system_time arrival;
      g_world.local_date_time(&arrival);
      arrival.hour = static_cast<uint16_t>(at.hours);
      arrival.minute = static_cast<uint16_t>(at.minutes);
      arrival.second = static_cast<uint16_t>(at.seconds);
      arrival.milliseconds = 0;
      time_text(text, sizeof text, arrival);
      col.line("ETA %s", text);
      col.end_block();
    }
  }
  col.line("AP SPD %3.1f KT", static_cast<double>(knots(autopilot_speed(v))));
  col.line("AP HDG %03d~", whole_compass_degrees(v.ap_heading));
  col.gap();
}

}  // namespace

void draw_chart_info(naval_map& c) {
  if (!c.window || !c.window->parent) return;
  chart_map_area a;
  if (!chart_area(c, &a)) return;
  const float s = c.panel_scale;
  g_overlay.fill_rect(a.x2, a.y1, a.x2 + 0.25f * s, a.y2, white);
  g_overlay.draw_rect(a.x2, a.y1, a.x2 + 0.25f * s, a.y2, white);
  g_overlay.begin_text(info_font);
  info_column col(c, a.x2, a.y2);

  char time[120];
  system_time now;
  g_world.local_date_time(&now);
  time_text(time, sizeof time, now);
  col.line("LOCAL TIME");
  col.line("%s", time);
  g_world.utc_date_time(&now);
  time_text(time, sizeof time, now);
  col.line("UTC TIME");
  col.line("%s", time);

  float camera_lon = 0, camera_lat = 0;
  chart_camera_geo(&camera_lon, &camera_lat);
  write_position(col, camera_lon, camera_lat);
  col.end_block();

  float cursor_lon = 0, cursor_lat = 0;
  chart_marker_to_geo(c, a.marker_x, a.marker_y, &cursor_lon, &cursor_lat);
  c.work[0] = cursor_lon;
  c.work[1] = cursor_lat;
  col.line("CURSOR");
  write_position(col, cursor_lon, cursor_lat);
  float camera_x = 0, camera_y = 0, cursor_x = 0, cursor_y = 0;
  chart_point(c, camera_lon, camera_lat, &camera_x, &camera_y);
  chart_point(c, cursor_lon, cursor_lat, &cursor_x, &cursor_y);
  const float dx = cos_degrees(camera_lat) * (cursor_x - camera_x) / c.units_per_deg_lon;
  const float dy = (cursor_y - camera_y) / c.units_per_deg_lat;
  double miles = 60.0 * std::sqrt(static_cast<double>(dx * dx + dy * dy));
  if (miles > flat_chart_reach) miles = great_circle_miles(camera_lon, camera_lat, cursor_lon, cursor_lat);
  col.line("DIST %3.1f NM", miles);
  col.line("BRG %03d~", whole_compass_degrees(std::atan2(dx, dy)));
  col.end_block();

  if (const vehicle* own = g_scene.own_vehicle) write_vessel(col, *own);
  col.separator();
  col.finish();
}
