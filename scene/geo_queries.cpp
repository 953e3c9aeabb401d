// What the world answers about places and time: geographic conversions, the
// simulated date and time, the navigation receivers, the ground, slope lift,
// the weapon target on the screen, blasts and the own vehicle. Most answers
// come from the land (its grid, or the out-of-grid height off it) or from the
// panels.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "effects/weapon.h"
#include "ocean_sky/sky_calendar.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Blasts smaller than this, m, hurt no vehicle here.
constexpr float least_vehicle_blast = 50.0f;
constexpr float blast_severity = 2.5f;
// Above this ground height, m, slope lift fades with height over the ground.
constexpr float slope_fade_ground = 10.0f;

// The date of the date counter: year, month and day; the time of day left
// for the caller.
void fill_date(float time_offset, system_time* out) {
  const sky_date date = sky_date_of(time_offset);
  out->year = static_cast<uint16_t>(date.year);
  out->month = static_cast<uint16_t>(date.month);
  out->day_of_week = 0;
  out->day = static_cast<uint16_t>(date.day);
  out->milliseconds = 0;
}

void fill_time(float hours, system_time* out) {
  const float t = std::fabs(hours);
  const float hour = std::trunc(t);
  const float minute = std::trunc(60.0f * (t - hour));
  const float second = std::trunc(3600.0f * (t - hour) - 60.0f * minute);
  out->hour = static_cast<uint16_t>(hour);
  out->minute = static_cast<uint16_t>(minute);
  out->second = static_cast<uint16_t>(second);
}

}  // namespace

void scene_proxie::grid_to_geo(float* lon, float* lat, float x, float z) const {
  g_scene.terrain.grid_to_geo(lon, lat, x, z);
}

void scene_proxie::world_to_geo(float* lon, float* lat, float x, float z) const {
  g_scene.terrain.world_to_geo(lon, lat, x, z);
}

void scene_proxie::geo_to_world(float lon, float lat, float* x, float* z) const {
  g_scene.terrain.geo_to_world(lon, lat, x, z);
}

void scene_proxie::relative_to_camera(frame* f, vec3* position, vec3* velocity) const {
  *position = {};
  *velocity = {};
  if (!f) return;
  g_scene.local_position_of(f, position);
  g_scene.relative_velocity(f, velocity);
}

void scene_proxie::local_date_time(system_time* out) const {
  fill_date(time_offset, out);
  fill_time(time_of_day, out);
}

void scene_proxie::utc_date_time(system_time* out) const {
  fill_date(time_offset, out);
  float t = time_of_day - static_cast<float>(time_zone);
  if (t < 0.0f) t += 24.0f;
  fill_time(std::fmod(t, 24.0f), out);
}

float scene_proxie::visibility_at_altitude(float altitude) {
  // Through the water surface (the refraction map, the reflection seen from
  // below, or fog set for under water) the layer is the water; otherwise the
  // top of the fog.
  const bool through_water =
      g_app.refraction_pass || (g_app.mirror_pass && !camera_above_water) || !fog_above_water;
  const float surface = (through_water ? water_level : fog_alt) - origin_offset.y;
  const float below = through_water ? fog_sea : fog_air;
  const float above = through_water ? fog_air : fog_max;
  const float camera = view_globals.world->m[3][1];
  const float low = std::min(altitude, camera), high = std::max(altitude, camera);
  if (surface < low) return above;
  if (surface > high) return below;
  // Straddling the layer: the farther the line of sight runs on the clear
  // side, the farther one sees.
  const float d = std::fabs(altitude - camera);
  const float k = std::max(1.0f, std::min(d, surface - low));
  return std::min(above, below) * d / k;
}

bool scene_proxie::get_nav_station(int32_t* index, int32_t receiver) const {
  const vehicle* own = g_scene.own_vehicle;
  if (own && own->panel && own->panel->get_nav_station(index, receiver)) return true;
  return g_app.panel_shown && g_scene.panel.get_nav_station(index, receiver);
}

bool scene_proxie::get_nav_distance(float* metres, int32_t receiver) const {
  const vehicle* own = g_scene.own_vehicle;
  if (own && own->panel && own->panel->get_nav_distance(metres, receiver)) return true;
  return g_app.panel_shown && g_scene.panel.get_nav_distance(metres, receiver);
}

float* scene_proxie::ground_altitude_levelled(float x, float z, float* out, float drop) {
  *out = g_scene.terrain.ground_altitude_levelled(x, z, drop);
  return out;
}

float* scene_proxie::array_element_altitude(float x, float z, uint32_t texture_mask, float* out, float sink) {
  *out = g_scene.terrain.array_element_altitude(x, z, texture_mask, sink);
  return out;
}

void scene_proxie::ground_normal(float x, float z, vec3* out) { g_scene.terrain.ground_normal(x, z, out); }

bool scene_proxie::texture_near_camera(uint32_t texture_mask, float radius) const {
  return g_scene.terrain.texture_near_camera(texture_mask, radius);
}

void scene_proxie::slope_wind_factor(float x, float y, float z, float* out) {
  vec3 n;
  const float h = g_scene.terrain.ground_altitude_and_normal(x, z, &n);
  float factor = -wind_x * n.x - wind_z * n.z;
  const float ground = h + origin_offset.y;
  if (ground > slope_fade_ground) factor *= ground / std::max(ground, y + origin_offset.y);
  *out = factor;
}

bool scene_proxie::camera_below_dense_altitude() const {
  if (dense_alt > camera_height) return true;
  const vehicle* own = g_scene.own_vehicle;
  return own && dense_alt > std::max(own->ground_altitude, own->sea_altitude);
}

bool scene_proxie::target_screen_offset(float* vertical, float* horizontal, bool relative_to_camera_axes) {
  const vehicle* own = g_scene.own_vehicle;
  const weapon* w = own ? own->selected_weapon() : nullptr;
  if (!w || !w->target) return false;
  vec3 p;
  if (relative_to_camera_axes)
    g_scene.local_position_of(w->target, &p);
  else if (own->frame)
    own->frame->local_position_of(w->target, &p);
  else
    return false;
  const float fov = g_scene.fov;
  *vertical = 2.0f * std::atan(p.y / p.z) / fov;
  *horizontal = 2.0f * std::atan(p.x / p.z) / (fov * g_scene.aspect);
  return true;
}

void scene_proxie::apply_blast(float x, float y, float z, float r) {
  if (r <= least_vehicle_blast) return;
  const vec3 centre{x, y, z};
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && v->frame && vec3_length(v->frame->world_position() - centre) < r) v->crash(blast_severity);
  }
}

bool scene_proxie::has_own_vehicle() const { return g_scene.own_vehicle != nullptr; }

bool scene_proxie::own_vehicle_is_surface_vehicle() const {
  return !g_scene.own_vehicle || g_scene.own_vehicle->is_surface_vehicle();
}

bool scene_proxie::own_vehicle_has_components() const {
  return g_scene.own_vehicle && g_scene.own_vehicle->component_count > 0;
}

bool scene_proxie::own_vehicle_has_elements() const {
  return g_scene.own_vehicle && g_scene.own_vehicle->element_count > 0;
}

bool scene_proxie::own_vehicle_has_waypoints() const {
  return g_scene.own_vehicle && g_scene.own_vehicle->waypoint_count > 0;
}
