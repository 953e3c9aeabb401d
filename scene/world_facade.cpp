// Small operations of the world object that the scene's commands and update
// use: the shared waypoint list and the wind.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/math/math.h"
#include "terrain/blinker.h"
#include "vehicle/vehicle.h"

// The shared list becomes the own vehicle's route, or empty without one,
// and the buoys follow it at once: after a change of vehicle or an ejection
// they would otherwise still mark the old route.
void scene_proxie::copy_own_waypoints() {
  shared_waypoint_count = 0;
  for (auto& point : shared_waypoints) point = {0.0f, 0.0f, 0.0f};
  if (const vehicle* own = g_scene.own_vehicle) {
    for (size_t k = 0; k < shared_waypoints.size() && k < own->waypoint_east.size(); ++k)
      shared_waypoints[k] = {own->waypoint_east[k], own->waypoint_north[k], own->waypoint_altitude[k]};
    shared_waypoint_count = std::clamp(own->waypoint_count, 0, static_cast<int32_t>(shared_waypoints.size()));
  }
  rebuild_waypoint_markers(false, 0);
}

void scene_proxie::set_wind(float speed, float direction) {
  if (direction < 0.0f) direction += 2.0f * math_pi;
  if (direction > 2.0f * math_pi) direction -= 2.0f * math_pi;
  wind_speed = speed;
  wind_direction = direction;
  wind_x = speed * std::sin(direction);
  wind_z = speed * std::cos(direction);
}

void scene_proxie::sync_clock_to_local_time(bool set_date, bool set_time) {
  static constexpr int32_t month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  system_time t{};
  get_local_time(&t);
  if (set_time)
    time_of_day = static_cast<float>(t.hour) + static_cast<float>(t.minute) / 60.0f + static_cast<float>(t.second) / 3600.0f;
  if (set_date) {
    int32_t n = t.day;
    for (int32_t m = 0; m + 1 < t.month && m < 12; ++m) n += month_days[m];
    time_offset = static_cast<float>(n) * 24.0f / 365.0f + static_cast<float>(t.year - 2005) * 24.0f;
  }
}

namespace {
// The gust table repeats every this many cells in x and z.
constexpr float gust_table_cells = static_cast<float>(turbulence_grid_size);
// Gusts reach this far above the cloud base, m.
constexpr float gust_layer_above_clouds = 1000.0f;
constexpr float least_gust_cell = least_gust_cell_size;
// The blinker definition of a waypoint marker, and the distance, m, inside
// which a marker is not drawn.
constexpr const char* waypoint_marker_file = "common\\blink_wpt.def";
constexpr float marker_min_view_distance = 10.0f;

// The whole part of a number of at least 0, through the integer conversion
// (the library's floor is a call where the target has no rounding
// instruction); from 2^23 up a float has no fraction left.
inline float whole_part(float v) {
  return v < 8388608.0f ? static_cast<float>(static_cast<int32_t>(v)) : v;
}
}  // namespace

vec3 scene_proxie::wind_at(float x, float y, float z) {
  vec3 w{wind_x, 0.0f, wind_z};
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return w;
  slope_wind_factor(x, y, z, &w.y);
  if (!g_app.use_buffet || y > cloud_base + gust_layer_above_clouds - origin_offset.y) return w;
  // The reciprocal of the cell size, worked out again only when the setting
  // changed (a division costs as much as the rest of the blend).
  if (buffet_cell_size != gust_cell_seen) {
    gust_cell_seen = buffet_cell_size;
    const float c = std::isfinite(buffet_cell_size) ? buffet_cell_size : least_gust_cell;
    gust_per_cell = 1.0f / std::max(least_gust_cell, c);
  }
  const float per_cell = gust_per_cell;
  // Mirrored at the drift point, and reduced to one repeat of the table
  // before the cell index is taken, so that far positions cannot overflow
  // the conversion (a rounding up to 100 is cell 0 again below).
  float u = std::fabs((x - buffet_origin_x) * per_cell);
  float s = std::fabs((z - buffet_origin_z) * per_cell);
  u -= gust_table_cells * whole_part(u * (1.0f / gust_table_cells));
  s -= gust_table_cells * whole_part(s * (1.0f / gust_table_cells));
  if (!(u >= 0.0f && u <= gust_table_cells) || !(s >= 0.0f && s <= gust_table_cells)) return w;
  const int32_t i = static_cast<int32_t>(u), j = static_cast<int32_t>(s);
  const float fu = u - static_cast<float>(i), fs = s - static_cast<float>(j);
  // u and s lie in 0..100 here: only 100 itself wraps.
  const size_t i0 = i == turbulence_grid_size ? 0 : static_cast<size_t>(i);
  const size_t j0 = j == turbulence_grid_size ? 0 : static_cast<size_t>(j);
  const size_t i1 = i0 + 1 == turbulence_grid_size ? 0 : i0 + 1, j1 = j0 + 1 == turbulence_grid_size ? 0 : j0 + 1;
  const vec3 a = turbulence[i0][j0], b = turbulence[i1][j0], c0 = turbulence[i0][j1], c1 = turbulence[i1][j1];
  const vec3 near = a + fu * (b - a), far = c0 + fu * (c1 - c0);
  const vec3 t = near + fs * (far - near);
  return {w.x + buffet_scale_x * t.x, w.y + buffet_scale_y * t.y, w.z + buffet_scale_x * t.z};
}

void scene_proxie::rebuild_waypoint_markers(bool all_vehicles, int32_t player) {
  shared_waypoint_count = std::clamp(shared_waypoint_count, 0, static_cast<int32_t>(shared_waypoints.size()));
  // Every vehicle, or the vehicles the player (an owner key) drives here.
  if (all_vehicles || player != 0) {
    const int32_t n = g_scene.present_vehicle_count();
    for (int32_t i = 0; i < n; ++i) {
      vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
      if (!v || (!all_vehicles && v->remote_driven != player)) continue;
      v->waypoint_count = shared_waypoint_count;
      for (size_t k = 0; k < shared_waypoints.size() && k < v->waypoint_east.size(); ++k) {
        v->waypoint_east[k] = shared_waypoints[k][0];
        v->waypoint_north[k] = shared_waypoints[k][1];
        v->waypoint_altitude[k] = shared_waypoints[k][2];
      }
    }
  }
  frame* markers = g_scene.transps;
  if (!markers) return;
  const float y0 = water_level - origin_offset.y;
  auto place = [this, y0](frame* marker, int32_t k) {
    const auto& wp = shared_waypoints[static_cast<size_t>(k)];
    float x = 0, z = 0;
    geo_to_world(wp[0], wp[1], &x, &z);
    marker->set_position(x, y0, z);
    float g = 0;
    ground_altitude(x, z, &g);
    // Only waypoints over water show a buoy.
    marker->active = g < y0;
  };
  int32_t k = 0;
  for (int32_t c = 0; c < markers->child_count; ++c) {
    frame* child = markers->children[c];
    if (!child || child->type != frame_type_blinker) continue;
    if (!g_app.see_waypoints || k >= shared_waypoint_count)
      child->active = false;
    else
      place(child, k);
    ++k;
  }
  for (; k < shared_waypoint_count; ++k) {
    blinker* b = nullptr;
    if (create_blinker(markers, &b) != S_OK || !b) return;
    b->load(waypoint_marker_file, 1.0f, 1.0f, 1.0f);
    b->min_view_distance = marker_min_view_distance;
    place(b, k);
    if (!g_app.see_waypoints) b->active = false;
  }
}
