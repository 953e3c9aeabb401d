// The output's tick: twice a second of program time it gathers the scene's
// vehicles into a snapshot and serves it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "navigation/over_ground.h"
#include "network/nmea_output.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

int32_t next_tick_ms = 0;

// Water under a point: the water surface minus the ground, negative over land.
float depth_at(float x, float z, float water) {
  float ground = 0;
  g_world.ground_altitude(x, z, &ground);
  return water - ground;
}

}  // namespace

nmea_snapshot nmea_output::gather() {
  nmea_snapshot s;
  const int32_t count = std::min(g_scene.present_vehicle_count(), nmea_vessel_capacity);
  s.vessel_count = count;
  for (int32_t i = 0; i < count; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    nmea_vessel& r = s.vessels[static_cast<size_t>(i)];
    if (!v || !v->frame) continue;  // left unnamed: skipped
    const vec3 p = v->frame->world_position();
    g_world.world_to_geo(&r.east, &r.north, p.x, p.z);
    r.sog = over_ground_length(v->velocity) * knots_per_mps;
    float cog = radians_to_degrees(over_ground_course(v->velocity));
    if (cog < 0) cog += 360.0f;
    r.cog = cog;
    std::snprintf(r.name, sizeof r.name, "%.19s", v->vehicle_name);
    if (v == g_scene.own_vehicle) s.own_number = i + 1;
  }
  system_time t{};
  g_world.utc_date_time(&t);
  s.utc = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  s.camera_east = g_world.camera_east;
  s.wind_direction = g_world.wind_direction;
  s.wind_speed = g_world.wind_speed;
  s.relative_wind_angle = s.wind_direction;
  s.relative_wind_speed = s.wind_speed;
  const vehicle* own = g_scene.own_vehicle;
  if (own && own->frame) {
    s.heading = own->heading;
    s.turn_rate = own->turn_rate;
    s.speed = own->speed;
    s.relative_wind_angle = own->apparent_wind_angle;
    s.relative_wind_speed = own->apparent_wind_speed;
    s.depth = own->sea_altitude - own->ground_altitude;
  } else {
    const vec3 c = g_scene.world_position();
    s.depth = depth_at(c.x, c.z, g_world.water_level);
  }
  return s;
}

void nmea_output::tick() {
  if (!running()) return;
  // Program time, not simulated time: a fast simulation still ticks twice a second.
  if (static_cast<int32_t>(static_cast<uint32_t>(g_world.now_ms) - static_cast<uint32_t>(next_tick_ms)) < 0) return;
  next_tick_ms = g_world.now_ms + tick_interval_ms;
  serve(gather());
}
