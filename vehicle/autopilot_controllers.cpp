// The eight autopilot controllers, one per family of vehicle types. Each
// tries its heading sources in its own order, then drives its channels
// through the PID step; an input a controller writes is marked held so that
// the joystick and the self-centring leave it alone.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265f;
// The heading error is never taken above this, rad, and its integral never
// beyond it.
constexpr float heading_limit = 1.5f;
// Helm taken off an azimuth-pod boat's pods per rad/s it turns, s: enough
// for a tug to come to a new heading without swinging past it.
constexpr float pod_turn_damping = 10.0f;
// A boat's lever: stop in the middle, astern below it.
constexpr float boat_lever_stop = 0.5f;
// Lever ahead of stop a boat on azimuth pods takes per unit of helm while
// its speed wants the lever at stop: its pods steer with their thrust
// alone, and at stop a tug with its pods hard over turned half a degree a
// second. Turned athwartships they push its stern round without driving it
// on; with a quarter of the lever at full helm it comes round at several
// degrees a second.
constexpr float pod_steerage = 0.25f;
// Rotorcraft and para gliders bank at most this much, rad.
constexpr float rotor_bank = 0.25f;
constexpr float para_bank = 0.5f;
// Aircraft gains are set for 25 m/s.
constexpr float gain_speed = 25.0f;
// A vehicle.cfg [max_g] at or below 0 is taken as the constructor's.
constexpr float default_max_g = 6.0f;
constexpr float no_limit = 0.0f;

float simulated_frame_time() { return g_world.frame_time; }

float heading_error(const vehicle& v) { return std::clamp(wrap_angle(v.ap_heading - v.heading), -heading_limit, heading_limit); }

float bank_error(const vehicle& v, float gain, float limit) {
  return std::clamp(gain * wrap_angle(v.ap_heading - v.heading), -limit, limit) - v.roll;
}

void hold(vehicle& v, int32_t flag) { v.control_held[static_cast<size_t>(flag)] = 1; }

void throttle_toward(vehicle& v, float value) {
  v.throttle += (value - v.throttle) * simulated_frame_time();
  hold(v, held_throttle);
}

void limit_stick_and_throttle(vehicle& v) {
  v.stick_x = clamp_unit(v.stick_x);
  v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
}

// Balloon and submarine: avoid terrain, waypoint, "HDG".
bool surface_heading(vehicle& v) {
  return autopilot_avoid_terrain(v) || autopilot_waypoint_heading(v) || (v.ap_flags & ap_hdg);
}

// Aircraft and rotorcraft, after the terrain follower's answer f.
bool flying_heading(vehicle& v, bool f) {
  return f || autopilot_waypoint_heading(v) || autopilot_ridge_lift(v) || (v.ap_flags & ap_hdg);
}

// Brake and throttle from the speed channel's output.
void speed_output(vehicle& v, float out) {
  v.brake = std::clamp(-out, 0.0f, std::max(v.gear_max_kf, 0.0f));
  hold(v, held_brake);
  v.throttle = out;
  hold(v, held_throttle);
  v.parking_brake = 0;
}

float max_g_of(vehicle& v) {
  if (!(v.max_g > 0)) {
    g_app.log_message("Setting max_g of %s is not above 0, using 6", v.vehicle_name);
    v.max_g = default_max_g;
  }
  return v.max_g;
}

void aircraft_rudder_and_limits(vehicle& v) {
  if (v.on_ground) {
    v.rudder = 2 * v.stick_x;
    hold(v, held_rudder);
  } else if (v.control_held[held_rudder]) {
    v.rudder = 0;
    v.control_held[held_rudder] = 0;
  }
  if (v.has_control_bar) {
    if (v.control_held[held_stick_x]) v.stick_x = clamp_unit(-v.stick_x);
    if (v.control_held[held_stick_y]) v.stick_y = clamp_unit(-v.stick_y);
  } else {
    v.stick_x = clamp_unit(v.stick_x);
    v.stick_y = clamp_unit(v.stick_y);
  }
  v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
}

void aircraft_engage(vehicle& v) {
  const float m = std::max(v.reference_speed, v.speed);
  const float max_g = max_g_of(v);
  v.scratch_2 = (max_g - v.wing_load_factor + 1) / max_g;
  const float g = v.scratch_2 * v.auto_pilot_gain * std::sqrt(gain_speed / m);
  const float r = v.reference_speed / m;
  const float w = 2 / r;
  const float b = std::max(0.75f, 0.85f * std::acos(std::min(r * r, 1.0f)));
  float p = std::clamp(std::atan2(std::max(v.ground_altitude, v.attack_altitude) - v.altitude, v.attack_distance), -0.5f, 0.5f);
  if (autopilot_follow_terrain(v)) p += 0.25f;
  throttle_toward(v, 1);
  v.stick_y = autopilot_pid(v, 1, p - v.pitch, 5 * g, -0.5f * g, 0.5f * g, no_limit);
  hold(v, held_stick_y);
  v.stick_x = autopilot_pid(v, 0, bank_error(v, w, b), 2 * g, 2 * g, 0.1f * g, b);
  hold(v, held_stick_x);
  aircraft_rudder_and_limits(v);
}

}  // namespace

void autopilot_balloon(vehicle& v) {
  if (!v.auto_pilot_on) return;
  if (surface_heading(v)) {
    v.stick_x = clamp_unit(autopilot_pid(v, 0, heading_error(v), 1, -0.1f, 0.1f, heading_limit));
    hold(v, held_stick_x);
  }
  if (!(v.fuel_left > 0) || !(v.ap_flags & ap_alt)) return;
  if (v.is_hot_air) {
    // At most 5 m/s of climb or sink; a negative flow heats.
    const float e = 5 * clamp_unit((v.ap_altitude - v.altitude) / 100) - v.vertical_speed;
    v.ballast_flow = std::clamp(-autopilot_pid(v, 1, e, 0.2f, -0.02f, 0, no_limit), -1.0f, 1.0f);
    hold(v, held_ballast);
  } else {
    throttle_toward(v, 1);
    const float e = 0.35f * clamp_unit((v.ap_altitude - v.altitude) / 10) - v.pitch;
    v.stick_y = clamp_unit(autopilot_pid(v, 1, e, 1, -0.1f, 0.1f, no_limit));
    hold(v, held_stick_y);
    v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
  }
}

void autopilot_boat(vehicle& v) {
  if (!v.auto_pilot_on) return;
  const float g = v.auto_pilot_gain;
  const bool pods_steer = v.has_azipods && v.twin_throttles;
  bool steering = false;
  if (autopilot_avoid_terrain(v) || autopilot_upwind_limit(v) || autopilot_waypoint_heading(v) ||
      (v.ap_flags & ap_hdg)) {
    steering = true;
    // Astern the rudder works the other way.
    const float e = v.speed < 0 ? std::clamp(wrap_angle(v.heading - v.ap_heading), -heading_limit, heading_limit)
                                : heading_error(v);
    v.stick_x = autopilot_pid(v, 0, e, g, -0.1f * g, 0.1f * g, heading_limit);
    hold(v, held_stick_x);
    // Twin azimuth pods take no helm of their own: the autopilot turns
    // both as far as a single vectored drive turns with that helm, less
    // what the boat already turns, since pods swing a hull round harder
    // than its own length damps.
    if (pods_steer)
      v.azipod_left = v.azipod_right = -clamp_unit(v.stick_x - pod_turn_damping * v.turn_rate) * v.thrust_angle;
  }
  if (v.engine_on && (v.ap_flags & ap_alt)) {
    speed_output(v, autopilot_pid(v, 1, v.ap_altitude - v.speed, g, -0.01f * g, 0.1f * g, no_limit));
    // A boat's lever stops its engines in the middle. Holding a speed ahead
    // the autopilot eases it back to stop at most, and holding one astern
    // forward to stop at most: a boat that needs its lever just off stop
    // for the speed it holds (a tug on its pods at a few knots) would
    // otherwise go astern at every wave that surges it past that speed.
    // While the lever rests at stop the speed's sum takes nothing of this
    // frame's error: a boat coasting down to a lowered speed would else
    // keep its lever at stop long after it came to it.
    if (v.type == vehicle_boat) {
      float lever = v.ap_altitude < 0 ? std::min(v.throttle, boat_lever_stop) : std::max(v.throttle, boat_lever_stop);
      // Ahead and faster than it holds, a boat on its pods would lie at
      // stop with no thrust to turn by: its pods go athwartships, to the
      // side the helm turns it, and take the helm's share of steerage.
      // Turned less, their thrust drove it on past its speed.
      if (steering && pods_steer && v.ap_altitude >= 0 && lever <= boat_lever_stop) {
        const float helm = clamp_unit(v.stick_x - pod_turn_damping * v.turn_rate);
        lever = boat_lever_stop + pod_steerage * std::fabs(helm);
        v.azipod_left = v.azipod_right = helm > 0 ? -math_half_pi : math_half_pi;
      }
      if (lever != v.throttle) v.ap_error_sum[1] -= v.ap_error[1] * simulated_frame_time();
      v.throttle = lever;
    }
  }
  limit_stick_and_throttle(v);
}

void autopilot_car(vehicle& v) {
  // The tow bar steers toward the tie point, autopilot or not.
  if (rigid_body* bar = v.tow_cable; bar && bar->rigid_line && (bar->attached_frame || bar->attached_body)) {
    const vec3 t = bar->attached_frame ? bar->attached_frame->world_position()
                                       : vec3{bar->attached_body->world.m[3][0], bar->attached_body->world.m[3][1],
                                              bar->attached_body->world.m[3][2]};
    const vec3 p{bar->world.m[3][0], bar->world.m[3][1], bar->world.m[3][2]};
    const float a = wrap_angle(std::atan2(t.x - p.x, t.z - p.z) - v.heading);
    v.stick_x = vehicle_sign(a) * std::sqrt(std::fabs(a));
    hold(v, held_stick_x);
    return;
  }
  if (!v.auto_pilot_on) return;
  const float g = 10 / std::max(10.0f, v.speed);
  const bool on_path = v.auto_sail_on && v.follow_nearby_path();
  if (!on_path && (autopilot_waypoint_heading(v) || (v.ap_flags & ap_hdg))) {
    const float e = v.speed < 0 ? std::clamp(wrap_angle(v.heading - v.ap_heading), -heading_limit, heading_limit)
                                : heading_error(v);
    v.stick_x = autopilot_pid(v, 0, e, g, -0.1f * g, 0.1f * g, heading_limit);
    hold(v, held_stick_x);
  }
  if (v.engine_on && (v.ap_flags & ap_alt)) {
    float e = v.ap_altitude - v.forward_speed;
    v.engine_reverse = 0;
    if (v.ap_altitude < 0) {
      e = v.forward_speed - v.ap_altitude;
      v.engine_reverse = 1;
    }
    speed_output(v, autopilot_pid(v, 1, e, 0.1f * g, -0.01f * g, 0.01f * g, no_limit));
  }
  limit_stick_and_throttle(v);
}

void autopilot_sub(vehicle& v) {
  if (!v.auto_pilot_on) return;
  if (surface_heading(v)) {
    const float gh = 10 / std::max(10.0f, v.speed);
    v.stick_x = autopilot_pid(v, 0, heading_error(v), gh, -0.1f * gh, 0.1f * gh, heading_limit);
    hold(v, held_stick_x);
  }
  if (v.engine_on && (v.ap_flags & ap_alt)) {
    const float gs = 10 / std::max(10.0f, v.model_size);
    speed_output(v, autopilot_pid(v, 1, v.ap_altitude - v.speed, gs, -0.1f * gs, 0.1f * gs, no_limit));
  }
  limit_stick_and_throttle(v);
}

void autopilot_autogyro(vehicle& v) {
  if (!v.auto_pilot_on) return;
  const bool f = autopilot_follow_terrain(v);
  if ((v.ap_flags & ap_alt) || f) {
    if (v.engine_on) {
      const float target = std::clamp((v.ap_altitude - v.altitude) / 50, -0.1f, 0.2f);
      v.stick_y = autopilot_pid(v, 1, target - v.pitch, 5, -0.1f, 0.05f, no_limit);
      v.throttle = 0.75f * (v.ap_altitude - v.altitude + 50) / 50;
      hold(v, held_throttle);
    } else {
      v.stick_y = autopilot_pid(v, 1, std::clamp(-0.1f - v.pitch, -1.0f, 1.0f), 5, -0.1f, 0.05f, no_limit);
    }
    hold(v, held_stick_y);
  }
  if (flying_heading(v, f)) {
    const float target = std::clamp(wrap_angle(v.waypoint_bearing - v.heading), -rotor_bank, rotor_bank);
    v.stick_x = autopilot_pid(v, 0, target - v.roll, 1, 0.1f, 0.1f, rotor_bank);
    hold(v, held_stick_x);
  }
  v.stick_x = clamp_unit(v.stick_x);
  v.stick_y = clamp_unit(v.stick_y);
  v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
}

void autopilot_helicopter(vehicle& v) {
  if (!v.auto_pilot_on) return;
  const bool f = autopilot_follow_terrain(v);
  if ((v.ap_flags & ap_alt) || f) {
    const float e = (v.engine_on ? -0.05f : 0.0f) - v.pitch;
    v.stick_y = autopilot_pid(v, 1, e, 5, -0.1f, 0.05f, no_limit);
    hold(v, held_stick_y);
    if (v.engine_on) {
      v.throttle = 0.75f * (v.ap_altitude - v.altitude + 50) / 50;
      hold(v, held_throttle);
    }
  }
  if (flying_heading(v, f)) {
    v.stick_x = autopilot_pid(v, 0, bank_error(v, 1, rotor_bank), 1, 0.1f, 0.1f, rotor_bank);
    hold(v, held_stick_x);
  }
  if (g_app.real_effects) {
    v.rudder = autopilot_pid(v, 2, std::clamp(-v.turn_rate, -pi, pi), 5, 0.5f, 0.5f, no_limit);
    hold(v, held_rudder);
  }
  v.stick_x = clamp_unit(v.stick_x);
  v.stick_y = clamp_unit(v.stick_y);
  v.rudder = clamp_unit(v.rudder);
  v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
}

void autopilot_para_glider(vehicle& v) {
  if (!v.auto_pilot_on) return;
  const bool f = autopilot_follow_terrain(v);
  if (((v.ap_flags & ap_alt) || f) && v.engine_on) {
    const float e = std::clamp((v.ap_altitude - v.altitude + 25) / 25, -2.0f, 2.0f) - 10 * v.pitch;
    v.throttle = autopilot_pid(v, 1, e, 1, 1, 0.1f, no_limit);
    hold(v, held_throttle);
  }
  if (flying_heading(v, f)) {
    v.stick_x = autopilot_pid(v, 0, bank_error(v, 1, para_bank), 1, 0.1f, 0.1f, para_bank);
    hold(v, held_stick_x);
  }
  v.stick_x = clamp_unit(v.stick_x);
  v.stick_y = clamp_unit(v.stick_y);
  v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
}

void autopilot_aircraft(vehicle& v) {
  if (v.attack_mode) {
    aircraft_engage(v);
    return;
  }
  if (!v.auto_pilot_on) return;
  const float m = std::max(v.reference_speed, v.speed);
  const float g = v.auto_pilot_gain * std::sqrt(gain_speed / m);
  const float r = v.reference_speed / m;
  float w = 2 / r;
  float b = std::max(0.5f, 0.7f * std::acos(std::min(r * r, 1.0f)));
  const float k = 1 / std::max(0.1f, std::cos(v.roll));
  const float v_flaps = std::max(0.0f, 0.1f * static_cast<float>(v.flaps_step - 1));
  float climb_pitch = 0.5f - 0.3f * r, glide_pitch = 0, descent_pitch = -0.15f;
  float climb_throttle = 1, cruise_throttle = 0.75f - v_flaps, descent_throttle = 0.5f - v_flaps;
  if (v.has_control_bar) {
    b = 0.5f;
    w = 1;
    climb_pitch = 0.15f;
    glide_pitch = -0.05f;
    cruise_throttle = 1;
    descent_throttle = 0;
  }
  const bool f = autopilot_follow_terrain(v);
  if ((v.ap_flags & ap_alt) || f) {
    float target = glide_pitch;
    if (v.engine_on) {
      if (v.ap_altitude - m > v.altitude || f) {
        throttle_toward(v, climb_throttle);
        target = climb_pitch;
      } else if (v.altitude > v.ap_altitude + m) {
        throttle_toward(v, descent_throttle);
        target = descent_pitch;
      } else {
        throttle_toward(v, cruise_throttle);
        target = 0.25f * (v.ap_altitude - v.altitude) / m;
      }
    } else if (v.altitude > v.ap_altitude) {
      target = descent_pitch;
    }
    v.stick_y = k * autopilot_pid(v, 1, target - v.pitch, 2 * g, -0.5f * g, 0.1f * g, no_limit);
    hold(v, held_stick_y);
  } else if ((v.ap_flags & ap_roc) && v.engine_on) {
    const float target = std::clamp(v.ap_vertical_speed / m, -0.785f, 0.785f);
    v.stick_y = k * autopilot_pid(v, 1, target - v.pitch, 2 * g, -0.5f * g, 0.1f * g, no_limit);
    hold(v, held_stick_y);
    v.throttle = autopilot_pid(v, 2, v.ap_vertical_speed - v.velocity.y, 0.5f * g, 0.1f * g, 0.1f * g, no_limit);
    hold(v, held_throttle);
  }
  if (flying_heading(v, f)) {
    v.stick_x = autopilot_pid(v, 0, bank_error(v, w, b), 2 * g, 2 * g, 0.1f * g, b);
    hold(v, held_stick_x);
  }
  aircraft_rudder_and_limits(v);
}

void autopilot_controller(vehicle& v) {
  switch (v.type) {
    case vehicle_hang_glider:
    case vehicle_ultralight:
    case vehicle_glider:
    case vehicle_airplane:
    case vehicle_trike: autopilot_aircraft(v); break;
    case vehicle_para_glider:
    case vehicle_paraplane: autopilot_para_glider(v); break;
    case vehicle_autogyro: autopilot_autogyro(v); break;
    case vehicle_helicopter: autopilot_helicopter(v); break;
    case vehicle_balloon: autopilot_balloon(v); break;
    case vehicle_car: autopilot_car(v); break;
    case vehicle_boat: autopilot_boat(v); break;
    case vehicle_submarine: autopilot_sub(v); break;
    default: break;
  }
}
