// The vehicle's derived state each frame, the crash checks and the crash
// response, the reset after a crash or a placement, settling onto a deck,
// and the small angle helpers the dynamics share.
#include "vehicle/vehicle_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "effects/smoke.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// The lagged engine power follows its target with this time constant, s.
constexpr float engine_lag_s = 1.0f;
// A running engine delivers at least this fraction of its power.
constexpr float idle_power = 0.2f;
// Ratio of the speed of sound squared to the air temperature, m2/(s2 K).
constexpr float sound_speed_factor = 401.87f;
// Wien's constant, micrometre kelvin, and the density below which the
// skin glows as if in near vacuum.
constexpr float wien_constant = 2898.0f;
constexpr float glow_density = 2e-5f;
// A crash follows another of the same vehicle only this long after, ms.
constexpr int32_t crash_spacing_ms = 1000;
constexpr float blast_size = 25.0f;
constexpr float crash_smoke_size = 2.0f;
constexpr float splash_burst_size = 25.0f;
// Self-centring of released controls, per second of the relax rate.
constexpr float relax_per_second = 5.0f;
// The flown heading turns this far, rad, away from a vehicle on a
// collision course, and holds it for a second; the horn sounds 100 ms.
constexpr float avoid_turn = 0.5f;
constexpr float avoid_hold_s = 1.0f;
constexpr int32_t horn_ms = 100;
constexpr int32_t ap_flag_collision = 8;
// The stalled flag means nothing in air thinner than this, kg/m3.
constexpr float no_air = 0.01f;
// The impact speed must point down at least this fast, m/s, for a setting
// that would divide by zero or turn the test round.
constexpr float least_sink_max = -0.1f;

// The status line's crash message with the vehicle's name.
void crash_message(const char* format, const char* name) {
  char text[status_text_size];
  std::snprintf(text, sizeof text, format, name);
  g_world.set_status_text(text);
}

float lag_toward(float value, float target, float dt) { return value + dt * (target - value); }

// A car's drive pushes only through wheels on the ground: in water that
// lifts them off the bottom it stands, its engine running. Its driver is
// told on the status line, as of a crash, once each time it goes into
// water that deep. An amphibious drive pushes in the water; a wreck has
// been told of its crash.
void tell_if_afloat(vehicle& v) {
  if (v.type != vehicle_car || v.engine_type == engine_amphibian || !v.main_element || v.crashed) return;
  if (!v.in_water) {
    v.told_afloat = 0;
    return;
  }
  if (v.told_afloat || v.main_element->wheel_contact) return;
  v.told_afloat = 1;
  crash_message("Deep water - %s", v.vehicle_name);
}

float engine_target(const vehicle& v, float throttle_side) {
  const float on = v.engine_on ? 1.0f : 0.0f;
  if (v.type == vehicle_boat) return std::max(idle_power, 2.0f * std::fabs(throttle_side - 0.5f)) * on;
  return std::max(idle_power, throttle_side) * on;
}

void update_engine_power(vehicle& v, float dt) {
  if (v.twin_throttles) {
    if (v.control_held[held_throttle]) {
      v.throttle_right = v.throttle_left = v.throttle;
    } else {
      v.throttle = 0.5f * (v.throttle_right + v.throttle_left);
    }
    if (v.type == vehicle_boat) v.engine_reverse = (v.throttle_right < 0.5f || v.throttle_left < 0.5f) ? 1 : 0;
    v.engine_power_right = lag_toward(v.engine_power_right, engine_target(v, v.throttle_right), dt / engine_lag_s);
    v.engine_power_left = lag_toward(v.engine_power_left, engine_target(v, v.throttle_left), dt / engine_lag_s);
    v.engine_power = 0.5f * (v.engine_power_right + v.engine_power_left);
    v.rpm = 0.5f * (v.rpm_1 + v.rpm_2);
    return;
  }
  v.throttle_right = v.throttle_left = v.throttle;
  v.rpm_1 = v.rpm_2 = v.rpm;
  if (v.type == vehicle_boat) v.engine_reverse = v.throttle < 0.5f ? 1 : 0;
  v.engine_power = lag_toward(v.engine_power, engine_target(v, v.throttle), dt / engine_lag_s);
}

// The impact speed of a new ground contact, kept in `scratch`.
float ground_impact_speed(vehicle& v) {
  if (v.on_deck) {
    v.scratch = v.relative_velocity.y;
  } else {
    v.ground_normal = g_surface_services.ground_normal(v.frame->world_x(), v.frame->world_z());
    v.scratch = vec3_dot(v.relative_velocity, v.ground_normal);
  }
  return v.scratch;
}

// The water and ground tests: true when one of them found an impact.
bool impact_tests(vehicle& v) {
  const rigid_body& b = *v.main_element;
  const float sink = effective_sink_max(v);
  if (b.water_entry) {
    if (v.relative_velocity.y < sink) {
      crash_message("Water impact - %s", v.vehicle_name);
      v.crash(1.5f);
    }
    if (v.hook_attached) v.release_cable(true);
    return true;
  }
  if (b.point_touchdown || b.wheel_touchdown) {
    const float speed = ground_impact_speed(v);
    if (speed < sink) {
      crash_message("Ground impact - %s", v.vehicle_name);
      v.crash(0.5f * speed / sink);
      return true;
    }
  }
  return false;
}

}  // namespace

float clamp_unit(float x) { return std::clamp(x, -1.0f, 1.0f); }

float vehicle_sign(float x) { return x < 0 ? -1.0f : 1.0f; }

void wrap_angle_tracking(float& difference, float& tracked) {
  constexpr float pi = 3.1415927f, two_pi = 6.2831855f;
  if (difference > pi) {
    tracked += two_pi;
    difference -= two_pi;
  } else if (difference < -pi) {
    tracked -= two_pi;
    difference += two_pi;
  }
}

float effective_sink_max(const vehicle& v) {
  return std::isfinite(v.sink_max) ? std::min(v.sink_max, least_sink_max) : least_sink_max;
}

void count_down_holds(vehicle& v) {
  const float dt = g_world.frame_time;
  if (v.ap_hold_left > 0 && dt > 0) v.ap_hold_left -= dt;
  // Less than a millisecond left is the steps' float noise: run out.
  if (!(v.ap_hold_left > 0.001f)) v.ap_hold_left = 0;
}

void update_state(vehicle& v, bool frame_start) {
  count_down_holds(v);
  if (!v.frame) return;
  frame& f = *v.frame;
  const float previous_altitude = v.altitude;
  const float previous_heading = v.heading;
  const float x = f.world_x(), y = f.world_y(), z = f.world_z();
  v.altitude = y + g_world.origin_offset.y;

  const surface_services& s = g_surface_services;
  v.ground_altitude = s.ground_altitude(x, z);
  v.sea_altitude = s.sea_surface_height(x, z);
  vec3 detail_normal;
  s.detail_height_at(x, z, &v.ground_altitude, no_reference_height, &detail_normal);
  v.on_deck = s.deck_under_point(x, z, &v.ground_altitude, true) ? 1 : 0;

  v.height_above_ground = y - v.ground_altitude;
  v.height_above_surface = y - (v.sea_altitude > v.ground_altitude ? v.sea_altitude : v.ground_altitude);

  v.heading = frame_heading(&f);
  v.pitch = frame_pitch(&f);
  v.roll = -frame_roll(&f);

  // A frame of no simulated time keeps the last rates.
  const float sim_dt = g_world.frame_time;
  if (sim_dt > 0) {
    v.turn_rate = 0.9f * v.turn_rate + 0.1f * wrap_angle(v.heading - previous_heading) / sim_dt;
    v.vertical_speed = 0.9f * v.vertical_speed + 0.1f * (v.altitude - previous_altitude) / sim_dt;
  }
  v.fuel_fraction = v.fuel_left / v.fuel_time;

  v.relative_velocity = v.on_deck ? v.velocity - s.deck_point_velocity(x, z) : v.velocity;
  const vec3 forward = v.model_frame ? v.model_frame->world_forward() : f.world_forward();
  v.forward_speed = vec3_dot(v.relative_velocity, forward);

  v.wind = s.wind_at(x, y, z);
  v.work_vector = v.velocity - v.wind;
  v.sideslip = wrap_angle(v.heading - std::atan2(v.work_vector.x, v.work_vector.z));
  v.airspeed = vec3_length(v.work_vector);
  // The apparent wind the sails, their drawn side, the wind sound and the
  // sails panel read.
  v.apparent_wind_angle = v.sideslip;
  v.apparent_wind_speed = v.airspeed;

  const atmosphere air = standard_atmosphere(v.altitude);
  v.air_density = air.density;
  v.air_temperature = air.temperature;
  v.mach = v.speed / std::sqrt(sound_speed_factor * v.air_temperature);
  v.total_temperature = v.air_temperature * (1.0f + 0.2f * v.mach * v.mach);
  v.glow_wavelength = wien_constant / v.total_temperature * std::max(1.0f, glow_density / v.air_density);

  // Real seconds for the control lags, the engine's lag and the decays: they
  // follow the user's hands, and a simulated frame of a high rate would take
  // their relaxations (and every one that reads `relax_rate`: sails, crew,
  // bow) past their stable range, the applied controls growing without
  // bound.
  const float dt = g_world.real_frame_time;
  v.relax_rate = relax_per_second * dt;
  v.scratch = v.relax_rate / std::max(1.0f, 1.0f + v.controls_delay);
  const float k = v.scratch;
  v.applied_stick_x += k * (v.stick_x - v.applied_stick_x);
  v.applied_stick_y += k * (v.stick_y - v.applied_stick_y);
  v.applied_rudder += k * (v.rudder - v.applied_rudder);

  if (!v.has_engine) v.engine_on = 0;
  update_engine_power(v, dt);

  if (g_app.controls_autozero) {
    if (!v.control_held[held_ballast]) v.ballast_flow -= dt * v.ballast_flow;
    if (!v.control_held[held_thrusters]) {
      v.bow_thruster -= dt * v.bow_thruster;
      v.stern_thruster -= dt * v.stern_thruster;
    }
  }
  if (v.parking_brake)
    v.brake = v.gear_max_kf;
  else if (!v.control_held[held_brake])
    v.brake = std::max(v.gear_min_kf, v.brake - dt);

  v.deflection_roll = 0.5f * v.applied_stick_x;
  v.deflection_pitch = -0.5f * v.applied_stick_y;
  v.deflection_yaw = -0.5f * v.applied_rudder;

  f.update_visibility();
  if (frame_start) f.track_motion();
  v.is_visible = f.visible ? 1 : 0;

  if (g_world.vehicle_on_collision_course()) {
    if (v.ap_flags & ap_flag_collision) {
      v.ap_hold_left = avoid_hold_s;
      v.ap_heading = v.heading + avoid_turn;
    }
    v.horn_until = g_world.now_ms + horn_ms;
    v.horn_on = 1;
  }
}

void check_crash(vehicle& v) {
  if (g_app.check_limits && v.main_element && v.frame) {
    const rigid_body& b = *v.main_element;
    v.g_limit_exceeded = (v.load_factor > v.max_g || v.load_factor < v.min_g) ? 1 : 0;
    if (v.crashed) {
      impact_tests(v);
    } else {
      if (v.wing_load_factor > v.max_g || v.wing_load_factor < v.min_g) {
        crash_message("Wing load exceeded - %s", v.vehicle_name);
        v.crash(1.5f);
      }
      if (!impact_tests(v)) {
        if ((b.point_touchdown || b.wheel_touchdown) && v.has_gear && !v.gear_down) {
          crash_message("Gear was up - %s", v.vehicle_name);
          v.crash(0.5f);
        } else if (b.hard_bump) {
          crash_message("Object collision - %s", v.vehicle_name);
          v.crash(1.5f);
        }
      }
      if (const rigid_body* r = v.rotor_element; r && (r->point_touchdown || r->wheel_touchdown || r->water_entry)) {
        crash_message("Rotor impact - %s", v.vehicle_name);
        v.crash(0.5f);
      }
      if ((v.on_ground || v.in_water) && (std::fabs(v.roll) > v.max_tilt || std::fabs(v.pitch) > v.max_tilt)) {
        crash_message("Capsized - %s", v.vehicle_name);
        v.crash(0.5f);
      }
    }
  }
  if (!v.is_surface_vehicle() && v.selected_control == 0 && !v.auto_pilot_on) {
    v.stick_x -= v.relax_rate * v.stick_x;
    v.stick_y -= v.relax_rate * v.stick_y;
    v.rudder -= v.relax_rate * v.rudder;
  }
  if (v.on_ground || v.in_water || v.air_density < no_air) v.stalled = 0;
  tell_if_afloat(v);
}

void vehicle::crash(float severity) {
  if (!(g_world.now_ms - last_crash_time > crash_spacing_ms)) return;
  crash_effects(severity);
  if (main_element) main_element->set_broken(true, 0);
  crashed = 1;
  crash_severity = severity;
  takeoff_run = 0;
  last_crash_time = g_world.now_ms;
  selected_station = 0;
  auto_target_index = 0;
  auto_shots_left = 0;
  auto_pilot_on = 0;
  clear_controls();
  // A camera riding in the wreck goes out to chase it.
  reattach_camera_if_own();
}

bool vehicle::is_wreck() const { return crashed || (main_element && main_element->broken); }

bool vehicle::switch_autopilot(bool on) {
  auto_pilot_on = on && !is_wreck() ? 1 : 0;
  return auto_pilot_on != 0;
}

void vehicle::crash_effects(float severity) {
  if (!(severity > 0) || !frame) return;
  const vehicle_neighbours& n = g_vehicle_neighbours;
  const vec3 at = frame->world_position();
  if (severity > 2) {
    n.play_sound(*this, sound_slot_explode, true);
    g_world.spawn_blast(at.x, at.y, at.z, nullptr, blast_size);
    g_world.spawn_white_smoke(0, 0, 0, effects_frame, crash_smoke_size);
  } else if (severity > 1) {
    if (on_ground || !in_water) n.play_sound(*this, sound_slot_break, false);
    if (in_water && !on_ground) n.play_sound(*this, sound_slot_splash, false);
    if (on_ground || in_water)
      g_world.spawn_splash_burst(at.x, at.y, at.z, nullptr, splash_burst_size);
    else
      g_world.spawn_white_smoke(0, 0, 0, effects_frame, crash_smoke_size);
  } else {
    n.play_sound(*this, sound_slot_break, false);
  }
}

void vehicle::reset_motion() {
  if (fuel_left <= 0) set_fuel(-1);
  if (frame) {
    frame->set_rotation(heading, 0, 0);
    frame->update_world();
  }
  if (main_element) {
    if (frame) main_element->local = frame->local;
    start_rotor();
    main_element->update_world(nullptr);
    main_element->set_broken(false, 0);
    main_element->angular_velocity = {};
  }
  if (type != vehicle_balloon) gas_temperature = 0;
  last_crash_time = 0;
  crashed = 0;
  if (frame) frame->damage = 0;
  g_world.no_origin_shift = 0;
  // Crash smoke goes: the effects update deletes a frame marked so.
  if (effects_frame)
    for (int32_t i = 0; i < effects_frame->child_count; ++i) {
      class frame* c = effects_frame->children[i];
      if (c && c->type == frame_type_smoke && static_cast<smoke*>(c)->fade_rate != 0) c->remove_pending = true;
    }
}

void vehicle::settle_on_object() {
  if (!frame) return;
  g_world.deck_skip_index = vehicle_index;
  const float x = frame->world_x(), z = frame->world_z();
  on_deck = g_surface_services.deck_under_point(x, z, &ground_altitude, true) ? 1 : 0;
  if (on_deck) {
    frame->set_position(frame->local_x(), ground_altitude, frame->local_z());
    frame->update_world();
    const vec3 deck = g_surface_services.deck_point_velocity(x, z);
    if (main_element) {
      main_element->local = frame->local;
      main_element->update_world(nullptr);
      main_element->velocity = deck;
    }
    speed = vec3_length(deck);
    velocity = deck;
    parking_brake = 1;
  }
  g_world.deck_skip_index = -1;
}

void vehicle::stop_sounds() {
  for (sound_buffer* b : sound_buffers)
    if (b) g_sound.stop(b);
}

void vehicle::clear_controls() {
  ap_error.fill(0);
  ap_error_rate.fill(0);
  ap_error_sum.fill(0);
  control_held[held_stick_x] = control_held[held_stick_y] = 0;
  control_held[held_rudder] = control_held[held_throttle] = 0;
  selected_control = 0;
  control_is_switch = 0;
}
