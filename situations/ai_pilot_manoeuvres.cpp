// The AI pilot's lasting manoeuvres: take-off, flying or sailing to a
// heading or a target (and the bomb run), the runway search, the landing
// pattern, turning, staying, random legs, waiting and the thrusters.
//
// Targets are degrees east and north, turned into world x and z through
// the scene; headings are atan2(dx, dz) of world vectors, radians.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "effects/weapon.h"
#include "platform/random.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float feet_per_metre = 3.28084f;
constexpr float metres_per_nautical_mile = 1852;
constexpr float gravity = 9.81f;
// Take-off climbs for 1000 ft and is over 100 ft above ground or water.
constexpr float takeoff_climb = 304.8f;
constexpr float takeoff_done_height = 30.48f;
// Arrival: within the larger of 50 m and half the speed taken as metres.
constexpr float least_arrival_radius = 50;
// Turning holds a heading this far ahead of the present one, rad.
constexpr float turn_lead = 0.5f;
constexpr float runway_search_start = 1000000;
// A landing leg that has turned this much (rad) has circled: go on.
constexpr float circling_limit = 10;

float arrival_radius(const vehicle& v) { return std::max(least_arrival_radius, 0.5f * v.speed); }

vec3 world_position_of(const vehicle& v) { return v.frame ? v.frame->world_position() : vec3{}; }

// Ground or sea, whichever is higher, at world (x, z): absolute metres.
float surface_altitude(float x, float z) {
  return std::max(g_surface_services.ground_altitude(x, z) + g_world.origin_offset.y, g_world.water_level);
}

struct ground_point {
  float x, z;
};

ground_point world_of(float east, float north) {
  ground_point p{};
  g_world.geo_to_world(east, north, &p.x, &p.z);
  return p;
}

// Heading toward (x, z) into the autopilot; the horizontal distance.
float steer_toward(vehicle& v, ground_point to) {
  const vec3 at = world_position_of(v);
  const float dx = to.x - at.x, dz = to.z - at.z;
  v.ap_heading = std::atan2(dx, dz);
  return std::sqrt(dx * dx + dz * dz);
}

float speed_ratio(const vehicle& v) { return v.reference_speed > 0 ? v.speed / v.reference_speed : 0; }

// Flaps and spoilers of the landing legs by the speed ratio: above `high`
// the first setting, below `low` the second, between them unchanged.
struct leg_drag {
  float high;
  int32_t flaps_high, spoilers_high;
  float low;
  int32_t flaps_low, spoilers_low;
};
constexpr leg_drag leg_drags[] = {
    {2.0f, 0, 2, 1.75f, 0, 0},  // crosswind
    {1.75f, 1, 3, 1.5f, 0, 0},  // downwind
    {1.5f, 2, 4, 1.25f, 1, 0},  // base
    {1.25f, 3, 5, 1.0f, 2, 0},  // final
};
// The status each leg begins with, by its step state 3 to 6.
constexpr const char* leg_names[] = {"Downwind", "Base", "Final", "Flare"};

// The landing pattern's first and last leg states.
constexpr int32_t leg_crosswind = 2;
constexpr int32_t leg_final = 5;
constexpr int32_t leg_flare = 6;

// The running step of the commands that hold a course (turn, stay, random):
// count, fight, and end by the until conditions, or at once without one.
void hold_course(vehicle_script& s, vehicle& v) {
  s.accumulate(v);
  s.combat_step(v);
  s.check_until(v, false);
}

// The running step of the commands that last `until_time` (wait,
// thrusters); true once it has passed and the command has ended.
bool timed_out(vehicle_script& s, const vehicle& v) {
  s.accumulate(v);
  if (!(s.elapsed_time > s.until_time)) return false;
  s.until_time = 0;
  s.next_command();
  return true;
}

}  // namespace

void vehicle_script::run_takeoff(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    elapsed_time = distance_run = 0;
    step_state = 1;
    v.ap_altitude = v.altitude + takeoff_climb;
    v.ap_heading = v.heading;
    v.flaps_step = 1;
    v.spoilers_step = 0;
    v.parking_brake = 0;
    v.engine_on = 1;
    v.gear_down = 1;
    v.takeoff_run = 1;
    set_status("Take Off");
    v.clear_controls();
    return;
  }
  accumulate(v);
  if (v.height_above_surface > takeoff_done_height) {
    v.gear_down = 0;
    v.flaps_step = 0;
    v.spoilers_step = 0;
    next_command();
  }
}

void vehicle_script::run_fly(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    step_state = 1;
    v.flaps_step = v.spoilers_step = 0;
    v.parking_brake = 0;
    v.engine_on = 1;
    mode = script_int(param(0));
    altitude_target = param(3) / feet_per_metre;
    elapsed_time = distance_run = 0;
    shots_fired = 0;
    restart_kills(v);
    if (altitude_target != 0) v.ap_altitude = altitude_target;
    switch (mode) {
      case fly_ahead:
        heading_target = v.heading;
        v.ap_heading = heading_target;
        break;
      case fly_heading:
        heading_target = param(1) / degrees_per_radian;
        v.ap_heading = heading_target;
        break;
      case fly_waypoint:
        if (param(1) != 0) {
          const int32_t i = script_int(param(1)) - 1;
          if (i >= 0 && i < std::min(v.waypoint_count, vehicle_waypoint_capacity)) {
            target_east = v.waypoint_east[static_cast<size_t>(i)];
            target_north = v.waypoint_north[static_cast<size_t>(i)];
          } else {
            target_east = start_east;
            target_north = start_north;
          }
        }
        break;
      case fly_position:
        target_east = param(1);
        target_north = param(2);
        break;
      case fly_origin:
        target_east = start_east;
        target_north = start_north;
        break;
      case fly_airport:
        find_nearest_runway(v);
        break;
      default:
        break;
    }
    const int32_t next = position + 1;
    if (mode > fly_heading && next < std::min(length, script_command_capacity) &&
        opcodes[static_cast<size_t>(next)] == op_bomb)
      mode = fly_bomb_run;
    v.clear_controls();
    return;
  }
  if (mode == fly_ahead || mode == fly_heading) {
    v.ap_heading = heading_target;
  } else if (mode >= fly_waypoint && mode <= fly_bomb_run) {
    float d = 0;
    bool steered = true;
    if (mode == fly_bomb_run) {
      set_status("Bomb Run");
      steered = false;
      const int32_t n = std::clamp(v.station_count, 0, vehicle_station_capacity);
      for (int32_t i = 0; i < n; ++i) {
        weapon* w = v.weapon_stations[static_cast<size_t>(i)];
        if (!w || !w->bomb) continue;
        v.selected_station = i + 1;
        w->predict_bomb_impact();
        if (w->ccip_frame) {
          // The marker is where a bomb released now would fall: steer it
          // over the target.
          const vec3 marker = w->ccip_frame->world_position();
          const ground_point t = world_of(target_east, target_north);
          const float dx = t.x - marker.x, dz = t.z - marker.z;
          v.ap_heading = std::atan2(dx, dz);
          d = std::sqrt(dx * dx + dz * dz);
          steered = true;
        }
        break;
      }
    } else {
      set_status("Navigation");
      if (mode == fly_enemy) {
        // The nearest enemy as it moves; the start point while there is none.
        if (const vehicle* e = nearest_enemy(v)) {
          const vec3 p = world_position_of(*e);
          g_world.world_to_geo(&target_east, &target_north, p.x, p.z);
        } else {
          target_east = start_east;
          target_north = start_north;
        }
      }
      d = steer_toward(v, world_of(target_east, target_north));
    }
    if (steered) {
      // Arrived once inside the radius and past the closest approach.
      if (d < arrival_radius(v) && d > last_distance) {
        mode = 0;
        next_command();
        return;
      }
      last_distance = d;
    }
  }
  accumulate(v);
  combat_step(v);
  check_until(v, mode >= fly_waypoint);
}

void vehicle_script::find_nearest_runway(vehicle& v) {
  const vec3 p = world_position_of(v);
  g_world.world_to_geo(&vehicle_east, &vehicle_north, p.x, p.z);
  target_east = start_east;
  target_north = start_north;
  runway_heading = v.heading;
  // Nearest by the larger of the two offsets: a runway nearly in line
  // with the vehicle does not shut out nearer ones.
  float best = runway_search_start;
  const int32_t n = std::clamp(g_scene.runway_count, 0, place_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const auto& r = g_scene.runway_list[static_cast<size_t>(i)];
    const float dx = std::fabs(r[0] - vehicle_east), dz = std::fabs(r[1] - vehicle_north);
    if (dx < best && dz < best) {
      best = std::max(dx, dz);
      target_east = r[0];
      target_north = r[1];
      runway_heading = -r[2];
    }
  }
}

void vehicle_script::run_land(vehicle& v) {
  if (held_by_wreck(v)) {
    if (step_state == 0) turn_sum = 0;
    return;
  }
  if (step_state < 1) {
    step_state = leg_crosswind;
    set_status("Landing");
    v.gear_down = 0;
    v.engine_on = 1;
    v.parking_brake = 0;
    v.flaps_step = v.spoilers_step = 0;
    find_nearest_runway(v);
    // The pattern round the runway at R along H: (cos a, sin a) is a
    // direction in world (x, z).
    const float h = runway_heading;
    const ground_point r = world_of(target_east, target_north);
    const float turn_room = 2 * v.reference_speed * v.reference_speed / gravity;
    const float k = std::clamp(v.speed / 30, 0.5f, 5.0f);
    const float leg = 1000 * k;
    const float ux = std::cos(h), uz = std::sin(h);
    const float sx = std::cos(h + 0.5f * pi), sz = std::sin(h + 0.5f * pi);
    const ground_point b{r.x - leg * ux + leg * sx, r.z - leg * uz + leg * sz};
    const ground_point d{r.x - leg * ux, r.z - leg * uz};
    const ground_point corners[] = {
        {r.x + leg * ux + leg * sx, r.z + leg * uz + leg * sz},
        {b.x + turn_room * ux, b.z + turn_room * uz},
        {d.x + turn_room * sx, d.z + turn_room * sz},
        r,
        {r.x + 3 * leg * ux, r.z + 3 * leg * uz},
    };
    // Heights over the surface at the corner, or at the leg's turn point.
    const float heights[] = {k * 800 / feet_per_metre, k * 800 / feet_per_metre, k * 500 / feet_per_metre, 0, 0};
    const ground_point height_at[] = {corners[0], b, d, r, corners[4]};
    for (size_t c = 0; c < 5; ++c) {
      const size_t at = c + 1;
      g_world.world_to_geo(&pattern_east[at], &pattern_north[at], corners[c].x, corners[c].z);
      pattern_altitude[at] = surface_altitude(height_at[c].x, height_at[c].z) + heights[c];
    }
    pattern_east[4] = target_east;
    pattern_north[4] = target_north;
    distance_run = turn_sum = elapsed_time = 0;
    v.clear_controls();
    return;
  }
  const float dt = step_time();
  const float q = speed_ratio(v);
  if (step_state >= leg_crosswind && step_state <= leg_final) {
    const size_t c = static_cast<size_t>(step_state - 1);
    const ground_point corner = world_of(pattern_east[c], pattern_north[c]);
    float d = 0;
    if (step_state <= leg_crosswind + 1) {
      v.ap_flags = ap_alt | ap_hdg | ap_col;
      if (!(v.ap_hold_left > 0)) {
        d = steer_toward(v, corner);
        v.ap_altitude = pattern_altitude[c];
        combat_step(v);
      } else {
        const vec3 p = world_position_of(v);
        d = std::hypot(corner.x - p.x, corner.z - p.z);
      }
    } else {
      d = steer_toward(v, corner);
      // A one-in-ten glide toward the corner.
      v.ap_altitude = pattern_altitude[c] + 0.1f * d;
    }
    const leg_drag& drag = leg_drags[step_state - leg_crosswind];
    if (q > drag.high) {
      v.flaps_step = drag.flaps_high;
      v.spoilers_step = drag.spoilers_high;
    } else if (q < drag.low) {
      v.flaps_step = drag.flaps_low;
      v.spoilers_step = drag.spoilers_low;
    }
    const bool circling = std::fabs(turn_sum) > circling_limit;
    const bool low = 0.5f * v.speed > v.height_above_surface;
    if (d < arrival_radius(v) || (step_state > leg_crosswind && (circling || low))) {
      ++step_state;
      turn_sum = 0;
      v.gear_down = 1;
      set_status(leg_names[step_state - leg_crosswind - 1]);
    }
    accumulate(v);
    turn_sum += v.turn_rate * dt;
    return;
  }
  // Flare and roll-out toward the far end of the runway.
  steer_toward(v, world_of(pattern_east[5], pattern_north[5]));
  v.ap_altitude = std::max(v.ground_altitude, v.sea_altitude) + g_world.origin_offset.y + 0.5f * v.speed -
                  v.height_above_surface - 5 * v.velocity.y;
  if (q > 1) {
    v.flaps_step = 4;
    v.spoilers_step = 6;
  }
  if (v.on_ground) {
    v.engine_on = 0;
    v.parking_brake = v.pitch > -0.05f ? 1 : 0;
    set_status("Touchdown");
    if (v.speed < 1) {
      set_status("Stopped");
      next_command();
      turn_sum = 0;
    }
  }
  accumulate(v);
}

void vehicle_script::run_turn(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    step_state = 1;
    v.flaps_step = v.spoilers_step = 0;
    v.parking_brake = 0;
    v.engine_on = 1;
    // Surface vehicles hold a speed in the same target: it stays.
    if (!v.is_surface_vehicle()) v.ap_altitude = v.altitude;
    mode = script_int(param(0));
    elapsed_time = distance_run = 0;
    shots_fired = 0;
    restart_kills(v);
    v.clear_controls();
    return;
  }
  if (mode == 1) {
    set_status("Turning Left");
    v.ap_heading = wrap_angle(v.heading - turn_lead);
  } else if (mode == 2) {
    set_status("Turning Right");
    v.ap_heading = wrap_angle(v.heading + turn_lead);
  }
  hold_course(*this, v);
}

void vehicle_script::run_stay(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    step_state = 1;
    v.flaps_step = v.spoilers_step = 0;
    v.parking_brake = 1;
    v.engine_on = 0;
    distance_run = elapsed_time = 0;
    v.clear_controls();
    return;
  }
  hold_course(*this, v);
}

void vehicle_script::run_random(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    step_state = 1;
    distance_run = elapsed_time = 0;
    const float spread = 1 - 2 * static_cast<float>(random_next()) / random_max;
    v.ap_heading = wrap_angle(v.heading + spread * param(1) / degrees_per_radian);
    v.clear_controls();
    return;
  }
  const float leg = param(0) * metres_per_nautical_mile;
  hold_course(*this, v);
  // A new leg with a new heading once this one is run.
  if (distance_run > leg) step_state = 0;
}

void vehicle_script::run_wait(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    step_state = 1;
    until_time = param(0) * 60;
    distance_run = elapsed_time = 0;
    v.clear_controls();
    return;
  }
  timed_out(*this, v);
}

void vehicle_script::run_thrusters(vehicle& v) {
  if (held_by_wreck(v)) return;
  if (step_state == 0) {
    step_state = 1;
    v.bow_thruster = param(0);
    v.stern_thruster = param(1);
    until_time = param(2) * 60;
    v.control_held[held_thrusters] = 1;
    distance_run = elapsed_time = 0;
    v.clear_controls();
    return;
  }
  if (timed_out(*this, v)) v.control_held[held_thrusters] = 0;
}
