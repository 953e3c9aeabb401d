// The GPS receiver's track recorder. It follows the own vehicle, else the
// free camera, in world metres, and keeps the fix in degrees.
#include "navigation/gps_receiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "navigation/over_ground.h"
#include "navigation/own_source.h"
#include "vehicle/vehicle.h"

namespace {

// A step this long or longer between two runs is an origin shift or a jump
// (half the floating origin's cell), not motion.
constexpr float jump_distance = 500.0f;
constexpr float course_threshold = 0.1f;  // m
constexpr float arrival_radius = 50.0f;   // m
constexpr int32_t mark_sound = 8;
constexpr uint32_t gps_run_interval_ms = 30;

void put_track_point(gps_receiver& r) {
  r.track[static_cast<size_t>(r.track_index)] = {r.east, r.north, 0.0f, r.track_colour};
}

// Spacing of track points, m: 25 up to about 40 m/s, then growing with
// speed to the power 1.5.
float track_spacing(float speed) { return std::max(25.0f, 0.1f * std::pow(std::max(speed, 0.0f), 1.5f)); }

void update_waypoint(gps_receiver& r, const vehicle* own, float dt) {
  const int32_t count = std::clamp(g_world.shared_waypoint_count, 0, static_cast<int32_t>(g_world.shared_waypoints.size()));
  if (r.active_waypoint < 0 || count < r.active_waypoint) r.active_waypoint = 0;
  if (r.active_waypoint == 0) {
    r.leg_time = 0;
    if (r.stopwatch_running) r.timer += dt;
    return;
  }
  const auto& point = g_world.shared_waypoints[static_cast<size_t>(r.active_waypoint - 1)];
  float x = 0, z = 0;
  g_world.geo_to_world(point[0], point[1], &x, &z);
  const float dx = x - r.last_position.x, dz = z - r.last_position.z;
  r.waypoint_distance = std::sqrt(dx * dx + dz * dz);
  r.waypoint_bearing = std::atan2(dx, dz);
  r.leg_time += dt;
  r.timer += dt;
  if (r.leg_waypoint != r.active_waypoint) {
    r.leg_time = 0;
    r.leg_waypoint = r.active_waypoint;
  }
  // An own vehicle advances its own next-waypoint number; the free camera
  // arrives once the closest approach within 50 m has just been passed.
  if (!own && r.waypoint_distance < arrival_radius && r.waypoint_distance > r.last_waypoint_distance) {
    ++r.active_waypoint;
    gps_play_sound(mark_sound);
    if (r.active_waypoint > count) r.active_waypoint = 0;
  }
  r.last_waypoint_distance = r.waypoint_distance;
}

}  // namespace

void (*gps_play_sound)(int32_t index) = [](int32_t index) { g_world.play_sound(index, 0); };

void gps_update_track(gps_receiver& r) {
  // 1. Source.
  const own_source_fix source = own_source();
  vehicle* own = source.own;
  const vec3 p = source.position;
  r.heading = source.heading;
  if (own) r.active_waypoint = own->waypoint_index;
  // 2, 3. Displacement and time step. The first run has no previous fix
  // (the position was the origin): it only fixes position and track point.
  const bool first = r.last_tick_ms == 0;
  const vec3 d = p - r.last_position;
  r.last_position = p;
  // A jump is one in any direction (the origin moves up as well); the way
  // made is over the ground, so a climb or a sinking adds no speed or trip.
  const float step = vec3_length(d);
  const float dist = over_ground_length(d);
  const int32_t dt_ms = first ? 1 : g_world.now_ms - r.last_tick_ms;
  r.last_tick_ms = g_world.now_ms;
  const float dt = 0.001f * static_cast<float>(dt_ms) * g_world.sim_rate;
  // 4. Motion. Without simulated time passing (rate 0) the speed holds.
  if (!first && step < jump_distance) {
    r.course = dist > course_threshold ? over_ground_course(d) : r.heading;
    r.distance_since_point += dist;
    if (dt > 0) r.speed = 0.9f * r.speed + 0.1f * dist / dt;
    r.trip_distance += dist;
  }
  // 5. Fix and the live track point.
  g_world.world_to_geo(&r.east, &r.north, r.last_position.x, r.last_position.z);
  r.track_index = std::clamp(r.track_index, 0, gps_track_last_index);
  put_track_point(r);
  // 6. A new point once the spacing is covered; the oldest hundred go at
  // once when the live point would pass the last index.
  if (r.distance_since_point > track_spacing(r.speed)) {
    r.distance_since_point = 0;
    r.track_index = (r.track_index + 1) % gps_track_capacity;
    put_track_point(r);
    if (r.track_index > gps_track_last_index) {
      std::memmove(&r.track[0], &r.track[gps_track_drop],
                   sizeof(line_vertex) * static_cast<size_t>(gps_track_capacity - 1 - gps_track_drop));
      r.track_index -= gps_track_drop;
    }
  }
  // 7. Waypoint.
  update_waypoint(r, own, dt);
}

void gps_tick() {
  if (g_world.now_ms - g_gps.last_tick_ms > static_cast<int32_t>(gps_run_interval_ms)) gps_update_track(g_gps);
}
