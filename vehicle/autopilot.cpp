// The autopilot's shared parts: the PID step, the heading sources and the
// per-frame waypoint step. The target altitude of the aircraft,
// rotorcraft and balloon controllers, and the target speed of the boat,
// car and submarine controllers, is the vehicle's `ap_altitude`.
#include "vehicle/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265f;
// An avoidance turn or climb holds this long, ms.
constexpr float avoid_hold_s = 3.0f;
// Seven headings from 1.5 rad left to 1.5 rad right.
constexpr int avoid_headings = 7;
constexpr float avoid_first = -1.5f, avoid_step = 0.5f;
// Ridge lift: enough height to glide to the waypoint at 5 to 1; the slope
// wind is sampled this far to each side, m; the turn is at most this, rad.
constexpr float glide_ratio_height = 0.2f;
constexpr float ridge_probe = 10.0f;
constexpr float ridge_turn = 0.5f;
// Without a waypoint the distance reads 50000 feet, m.
constexpr float no_waypoint_distance = 15240.0f;
// A waypoint is reached within this radius, m, or two seconds of speed.
constexpr float arrival_radius = 50.0f;
// Turn anticipation starts within this many metres, or half the length.
constexpr float anticipation_reach = 25.0f;
// Scene sound 8, "sounds\mark.wav".
constexpr int32_t mark_sound = 8;
// Path follower: points within this of the visual's radius are examined,
// scores start above any real one, and points nearer than this are passed.
constexpr float path_reach = 500.0f;
constexpr float path_no_score = 1000000.0f;
constexpr float path_near = 10.0f;
constexpr float path_steer_gain = 5.0f;

float simulated_frame_time() { return g_world.frame_time; }

float ground_at(float x, float z) { return g_surface_services.ground_altitude(x, z); }

// The seven headings around the present one at `distance`: each one lower
// than the lowest so far takes over. True when one did.
bool lower_heading(vehicle& v, float distance, float& lowest) {
  bool found = false;
  const float x = v.frame->world_x(), z = v.frame->world_z();
  for (int i = 0; i < avoid_headings; ++i) {
    const float h = v.heading + avoid_first + avoid_step * static_cast<float>(i);
    const float g = ground_at(x + distance * std::sin(h), z + distance * std::cos(h));
    if (g < lowest) {
      lowest = g;
      v.ap_heading = h;
      v.ap_hold_left = avoid_hold_s;
      found = true;
    }
  }
  return found;
}

// The waypoint list in use: the vehicle's own, else the shared one.
int32_t waypoint_list_length(const vehicle& v) {
  if (v.waypoint_count > 0) return std::min(v.waypoint_count, vehicle_waypoint_capacity);
  return std::clamp(g_world.shared_waypoint_count, 0, static_cast<int32_t>(g_world.shared_waypoints.size()));
}

void waypoint_at(const vehicle& v, int32_t i, float& east, float& north) {
  if (v.waypoint_count > 0) {
    east = v.waypoint_east[static_cast<size_t>(i)];
    north = v.waypoint_north[static_cast<size_t>(i)];
  } else {
    east = g_world.shared_waypoints[static_cast<size_t>(i)][0];
    north = g_world.shared_waypoints[static_cast<size_t>(i)][1];
  }
}

bool is_own(const vehicle& v) { return v.is_user_vehicle || g_scene.own_vehicle == &v; }

}  // namespace

float autopilot_speed(const vehicle& v) { return v.is_surface_vehicle() ? v.ap_altitude : v.ap_speed; }

void set_autopilot_speed(vehicle& v, float metres_per_second) {
  (v.is_surface_vehicle() ? v.ap_altitude : v.ap_speed) = metres_per_second;
}

float autopilot_pid(vehicle& v, int32_t channel, float error, float kp, float kd, float ki, float limit) {
  const size_t c = static_cast<size_t>(std::clamp(channel, 0, 2));
  const float dt = simulated_frame_time();
  v.scratch = v.ap_error[c];
  v.ap_error[c] = error;
  // A paused frame keeps the rate it had.
  if (dt > 0) v.ap_error_rate[c] = (error - v.scratch) / dt;
  v.ap_error_sum[c] += error * dt;
  if (limit > 0) v.ap_error_sum[c] = std::clamp(v.ap_error_sum[c], -limit, limit);
  return kp * error + kd * v.ap_error_rate[c] + ki * v.ap_error_sum[c];
}

bool autopilot_waypoint_heading(vehicle& v) {
  if (!(v.ap_flags & ap_nav) || v.waypoint_index == 0) return false;
  v.ap_heading = v.waypoint_bearing;
  return true;
}

bool autopilot_avoid_terrain(vehicle& v) {
  if ((v.ap_flags & ap_col) && v.frame) {
    const vec3 at = v.frame->world_position();
    for (float t : {5.0f, 10.0f, 15.0f}) {
      float g = ground_at(at.x + t * v.velocity.x, at.z + t * v.velocity.z);
      if (!(g > at.y)) continue;
      lower_heading(v, t * v.speed, g);
      break;
    }
  }
  return v.ap_hold_left > 0;
}

bool autopilot_follow_terrain(vehicle& v) {
  if ((v.ap_flags & ap_col) && v.frame) {
    const vec3 at = v.frame->world_position();
    for (float t : {3.0f, 6.0f, 9.0f}) {
      float g = ground_at(at.x + t * v.velocity.x, at.z + t * v.velocity.z);
      if (!(g > v.ap_altitude)) continue;
      if (v.speed > g - v.ap_altitude) {
        v.ap_altitude = std::max(v.ap_altitude, g + v.speed);
        v.ap_hold_left = avoid_hold_s;
      } else if (lower_heading(v, t * v.speed, g)) {
        v.ap_altitude = std::max(v.ap_altitude, v.altitude + v.speed);
      }
      break;
    }
  }
  return v.ap_hold_left > 0;
}

bool autopilot_ridge_lift(vehicle& v) {
  if (!(v.ap_flags & ap_lift) || !v.frame) return false;
  if ((v.ap_flags & ap_nav) && v.waypoint_index > 0 && v.waypoint_index <= g_world.shared_waypoint_count &&
      v.waypoint_index <= static_cast<int32_t>(g_world.shared_waypoints.size())) {
    const float target = g_world.shared_waypoints[static_cast<size_t>(v.waypoint_index - 1)][2];
    if (v.altitude - target > glide_ratio_height * v.waypoint_distance) return false;
  }
  const vec3 at = v.frame->world_position();
  float right = 0, left = 0;
  const float r = v.heading + 0.5f * pi, l = v.heading - 0.5f * pi;
  g_world.slope_wind_factor(at.x + ridge_probe * std::sin(r), at.y, at.z + ridge_probe * std::cos(r), &right);
  g_world.slope_wind_factor(at.x + ridge_probe * std::sin(l), at.y, at.z + ridge_probe * std::cos(l), &left);
  v.ap_heading = v.heading + std::clamp(0.5f * (right - left), -ridge_turn, ridge_turn);
  return true;
}

bool autopilot_upwind_limit(vehicle& v) {
  if (!v.has_sails || !v.auto_sail_on || v.engine_on) return false;
  const float wind = g_world.wind_direction;
  const float a = wrap_angle(v.heading - wind + pi);
  if (std::fabs(a) >= v.upwind_angle) return false;
  float side = vehicle_sign(a);
  if ((v.ap_flags & ap_nav) && v.waypoint_index != 0) {
    v.scratch_2 = wrap_angle(v.waypoint_bearing - wind + pi);
    if (std::fabs(v.scratch_2) > v.upwind_angle) side = vehicle_sign(v.scratch_2);
  }
  v.ap_heading = wind + side * v.upwind_angle - pi;
  return true;
}

bool vehicle::follow_nearby_path() {
  if (!frame) return false;
  const float s = speed < 0 ? -1.0f : 1.0f;
  const vec3 at = frame->world_position();
  const vec3 forward = s * frame->world_forward();
  const float tile = g_scene.size_anchor;
  float best = path_no_score;
  bool taken = false;
  for (::frame* root : {g_scene.anchors, g_scene.transps, g_scene.roads, g_scene.runways}) {
    if (!root) continue;
    for (int32_t i = 0; i < root->child_count; ++i) {
      const ::frame* t = root->children[i];
      if (!t || std::fabs(t->world_x() - at.x) > tile || std::fabs(t->world_z() - at.z) > tile) continue;
      for (int32_t j = 0; j < t->child_count; ++j) {
        const ::frame* c = t->children[j];
        if (!c || c->type != frame_type_visual) continue;
        const auto* path = static_cast<const visual*>(c);
        const size_t n = path->path_points.size();
        if (n < 2 || vec3_length(c->world_position() - at) >= c->radius + path_reach) continue;
        for (size_t k = 0; k < n; ++k) {
          const vec3 o = c->world_position() + path->path_points[k] - at;
          const float d = vec3_length(o);
          const float u = vec3_dot(forward, o) / std::max(1.0f, d);
          const vec3 dir = k == 0 ? path->path_points[1] - path->path_points[0]
                                  : path->path_points[k] - path->path_points[k - 1];
          const float along = vec3_dot(forward, dir) / std::max(1.0f, vec3_length(dir));
          const float score = d + path_reach * (1 - u) + path_reach * (1 - std::fabs(along));
          if (d > path_near && score < best) {
            best = score;
            stick_x = path_steer_gain * s * vec3_cross(forward, o).y / d;
            control_held[held_stick_x] = 1;
            taken = true;
          }
        }
      }
    }
  }
  return taken;
}

void autopilot_step(vehicle& v) {
  if (v.traffic_on && !v.is_user_vehicle && v.frame &&
      vec3_length(v.frame->world_position() - g_scene.world_position()) > v.traffic_radius)
    v.find_spawn_point();
  // An index below the first (a script's) names no waypoint, as 0 does.
  if (v.waypoint_index < 0) v.waypoint_index = 0;
  if (v.waypoint_index == 0) {
    v.waypoint_distance = no_waypoint_distance;
    v.waypoint_bearing = v.ap_heading;
    return;
  }
  const int32_t n = waypoint_list_length(v);
  // The list may have shrunk under a running index.
  if (v.waypoint_index > n) v.waypoint_index = std::max(n, 1);
  if (n > 0 && v.frame) {
    float east = 0, north = 0, x = 0, z = 0;
    waypoint_at(v, v.waypoint_index - 1, east, north);
    g_world.geo_to_world(east, north, &x, &z);
    const float dx = x - v.frame->world_x(), dz = z - v.frame->world_z();
    v.scratch = v.waypoint_distance;
    v.waypoint_distance = std::sqrt(dx * dx + dz * dz);
    v.waypoint_bearing = std::atan2(dx, dz);
    // Turning early toward the next leg, on the side it bends to.
    const int32_t i = (n + v.waypoint_index - 1) % n;
    const int32_t p = (n + v.waypoint_index - 2) % n;
    const int32_t q = (n + v.waypoint_index) % n;
    float ie = 0, in = 0, pe = 0, pn = 0, qe = 0, qn = 0;
    waypoint_at(v, i, ie, in);
    waypoint_at(v, p, pe, pn);
    waypoint_at(v, q, qe, qn);
    const float a = ie - pe, b = in - pn, c = qe - ie, d = qn - in;
    const float reach = std::min(anticipation_reach, 0.5f * v.model_size);
    if (reach > 0) v.waypoint_bearing += vehicle_sign(a * d - b * c) * reach / std::max(reach, v.waypoint_distance);
  }
  if (!(v.waypoint_distance < std::max(arrival_radius, 2 * v.speed)) || !(v.waypoint_distance > v.scratch)) return;
  if (v.waypoint_index >= n) {
    if (is_own(v)) {
      g_world.set_status_text("Destination reached");
      g_world.play_sound(mark_sound, 0);
    }
    v.waypoint_index = g_app.loop_waypoints ? 1 : 0;
    return;
  }
  if (is_own(v)) {
    char text[32];
    std::snprintf(text, sizeof text, "Wpt %c reached", 'A' + v.waypoint_index - 1);
    g_world.set_status_text(text);
    g_world.play_sound(mark_sound, 0);
  }
  ++v.waypoint_index;
  v.clear_controls();
}
