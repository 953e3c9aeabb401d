// The element model: every element follows the control its code names;
// thrusters, reaction control and ballast act on the vehicle as a whole;
// then one frame of the rigid-body tree and the read-back of what the
// instruments show. One pass over the element list before the step and one
// after; nothing is allocated.
#include "vehicle/model_elements.h"
#include "vehicle/vehicle_models.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "effects/sprinkle.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float half_pi = 1.5707963f;
// Thrusters act while a demand is beyond this, and push for this long of
// simulated time, s.
constexpr float thruster_dead_band = 0.1f;
constexpr float thruster_hold_time = 0.2f;
// Share of the weight one thruster pushes with at [thruster_power] 1.
constexpr float thruster_share = 0.01f;
// Reaction control: the stick beyond this fires, turning at this rate, rad/s.
constexpr float rcs_threshold = 0.2f;
constexpr float rcs_rate = 0.2f;
// Ballast: the share of the range one second of full flow fills; the flow
// sounds from this frequency, Hz, per unit of flow, when above the floor.
constexpr float ballast_rate = 0.1f;
constexpr float flow_sound_hz = 25000.0f;
constexpr float flow_sound_floor_hz = 1000.0f;
// Sails stop drawing when the wind comes within these of the bow, rad.
constexpr float sail_luff_angle = 0.25f;
constexpr float spinnaker_luff_angle = 2.5f;
// The ballast tanks hold up to a quarter of the weight.
constexpr float ballast_share = 0.25f;
// A rotor at 200 m/s tip speed shows [rpm_max].
constexpr float rotor_rpm_scale = 0.005f;
constexpr float watts_per_hp = 745.7f;
constexpr float pre_rotator_share = 0.1f;
constexpr float rpm_to_rad_per_s = 0.10471976f;
// A submarine splashes only with its tanks more than half full of air.
constexpr float splash_ballast_level = 0.5f;

bool is_water_vehicle(int32_t type) { return type == vehicle_boat || type == vehicle_submarine; }

float shaped_input(float x, float k) { return vehicle_sign(x) * std::pow(std::fabs(x), k) / k; }

void airplane_stick_shaping(vehicle& v) {
  if (v.type != vehicle_airplane || v.selected_control != 0 || v.auto_pilot_on) return;
  if (!(v.reference_speed > 0)) return;
  const float speed = std::max(v.reference_speed, v.speed);
  const float k = v.air_density * speed / (1.8f * v.reference_speed);
  if (!(k > 1) || !std::isfinite(k)) return;
  v.stick_x = shaped_input(v.stick_x, k);
  v.stick_y = shaped_input(v.stick_y, k);
  v.rudder = shaped_input(v.rudder, k);
}

void thrusters(vehicle& v, rigid_body& root) {
  v.deflection_yaw = -0.5f * v.applied_stick_x;
  if (!(std::fabs(v.bow_thruster) > thruster_dead_band || std::fabs(v.stern_thruster) > thruster_dead_band)) return;
  const float p = thruster_share * v.thruster_power * v.total_weight;
  const float fb = p * v.bow_thruster, fs = p * v.stern_thruster;
  float lo = 0, hi = 0;
  if (v.model) {
    lo = v.model->box_min.z;
    hi = v.model->box_max.z;
  }
  const float zc = 0.5f * (lo + hi);
  const frame* axes = v.model_frame ? v.model_frame : v.frame;
  const vec3 up = axes ? axes->up_axis() : vec3{0, 1, 0};
  const vec3 right = axes ? axes->world_right() : vec3{1, 0, 0};
  root.external_torque = up * (fb * (hi - zc) + fs * (lo - zc));
  root.external_force = right * (fb + fs);
  root.external_left = thruster_hold_time;
  g_vehicle_neighbours.play_sound(v, sound_slot_thruster, false);
}

// The element's local x says which side of the vehicle it sits on.
bool on_right(const rigid_body& e) { return e.local.m[3][0] > 0; }

float motor_lever(const vehicle& v, const rigid_body& e) {
  if (!v.twin_throttles) return v.throttle;
  return on_right(e) ? v.throttle_right : v.throttle_left;
}

void motor_demand(vehicle& v, rigid_body& e, float x) {
  const float lever = motor_lever(v, e);
  e.running = v.engine_on != 0;
  e.density_reference = v.mixture;
  e.pitch_setting = v.prop_pitch;
  // A boat's lever is neutral in the middle and full astern at the bottom.
  if (v.type == vehicle_boat)
    e.throttle = 2 * lever - 1;
  else
    e.throttle = v.engine_reverse ? -lever : lever;
  if (e.control == control_engine) {
    if (v.type == vehicle_boat && v.prop_walk != 0)
      e.set_orientation((lever - 1) * (1 - lever) * v.prop_walk, e.pitch, e.roll);
    return;
  }
  if (is_water_vehicle(v.type)) {
    float yaw = -x * v.thrust_angle;
    if (v.twin_throttles && v.has_azipods)
      yaw = on_right(e) ? v.azipod_right : v.azipod_left;
    else if (v.twin_throttles && e.throttle < 0)
      yaw = 0;
    e.set_orientation(yaw, e.pitch, e.roll);
  } else {
    // The flaps lever swivels the nozzles down; reaction control works once
    // they point almost straight down.
    e.set_orientation(e.yaw, -half_pi * v.flaps_lever, e.roll);
    v.has_rcs = v.flaps_lever > 0.9f ? 1 : 0;
  }
  if (v.component_count > 0) {
    const int32_t n = std::clamp(v.flame_count, 0, vehicle_effect_capacity);
    for (int32_t i = 0; i < n; ++i) {
      flame* f = v.flames[static_cast<size_t>(i)];
      if (f && v.flame_components[static_cast<size_t>(i)] == e.component_link) f->local = e.local;
    }
  }
}

void main_rotor_inputs(vehicle& v, rigid_body& e, float x, float y) {
  const float p = v.rotor_tilt * y + v.trim;
  const float q = v.rotor_tilt * x;
  e.set_orientation(0, -p, -q);
  if (e.rotor_powered) {
    e.running = v.engine_on != 0;
    e.deflection = v.rotor_alm * v.throttle;
    return;
  }
  // The pre-rotator spins an autogyro's rotor up on the ground with a tenth
  // of the engine.
  if (v.engine_on && v.on_ground && v.rotor_speed < v.spool_rpm * rpm_to_rad_per_s)
    e.shaft_torque = std::min(v.throttle, pre_rotator_share) * e.motor_hp * watts_per_hp / std::max(v.rotor_speed, 1.0f);
  else
    e.shaft_torque = 0;
}

float hull_drag(const vehicle& v, const rigid_body& e) {
  const float q = v.reference_speed > 0 ? std::fabs(v.speed / v.reference_speed) : 0.0f;
  const float g = std::exp(-20 * (q - 1) * (q - 1));
  const float k = q < 1 ? 1 + 3.5f * g : 2 + 2.5f * g;
  return e.wing_cd0 * (k * v.wave_drag_factor - 1);
}

// Sets one element from the control its code names; true for a flow or
// ballast element.
bool set_element(vehicle& v, rigid_body& e, float lift_sum, float drag_sum) {
  const float x = v.applied_stick_x, y = v.applied_stick_y, r = v.applied_rudder;
  const float alm = e.wing_alm;
  const bool para = v.type == vehicle_para_glider || v.type == vehicle_paraplane;
  const bool surface_rudder = is_water_vehicle(v.type) || v.type == vehicle_balloon;
  switch (e.control) {
    case control_wingl:
      e.deflection = para ? 0.25f * (y + x) : lift_sum + 0.1f * x;
      e.stall_shift = lift_sum - 0.1f * v.beta;
      e.extra_drag = drag_sum;
      break;
    case control_wingr:
      e.deflection = para ? 0.25f * (y - x) : lift_sum - 0.1f * x;
      e.stall_shift = lift_sum + 0.1f * v.beta;
      e.extra_drag = drag_sum;
      break;
    case control_aileronl: e.deflection = alm * x; break;
    case control_aileronr: e.deflection = -alm * x; break;
    case control_elevonl: e.deflection = alm * (x - y) - v.trim; break;
    case control_elevonr: e.deflection = alm * (-y - x) - v.trim; break;
    case control_vtaill: e.deflection = alm * (r - y) - v.trim; break;
    case control_vtailr: e.deflection = alm * (-y - r) - v.trim; break;
    case control_elevator: e.deflection = -alm * y - v.trim; break;
    case control_canard: e.deflection = alm * y + v.trim; break;
    case control_rudder: e.deflection = alm * (surface_rudder ? x : r); break;
    case control_weight: e.set_orientation(0, 0.5f * y, 0.5f * x); break;
    case control_parawing: e.set_position(0, v.wing_span, (v.trim - 0.1f) * v.wing_span); break;
    case control_nosew: e.set_orientation(v.steer_angle * r * r * vehicle_sign(r), 0, 0); break;
    case control_tailw: e.set_orientation(-v.steer_angle * r * r * vehicle_sign(r), 0, 0); break;
    case control_steer: e.set_orientation(v.steer_angle * x * x * vehicle_sign(x), e.pitch, e.roll); break;
    case control_flap: e.deflection = alm * v.flaps_lever; break;
    case control_spoiler: e.deflection = alm * v.spoilers_lever; break;
    case control_mrotor: main_rotor_inputs(v, e, x, y); break;
    case control_trotor:
      e.rotor_speed = 5 * v.rotor_speed;
      e.deflection = v.rotor_alm * r;
      break;
    case control_engine:
    case control_vector: motor_demand(v, e, x); break;
    case control_flow: e.throttle = -v.ballast_flow; return true;
    case control_ballast: e.max_float = ballast_share * v.buoyancy_level * v.total_weight; return true;
    case control_brake: e.brake_friction = v.brake; break;
    case control_main:
      e.set_orientation(v.main_sail_angle, 0, half_pi);
      e.active = std::fabs(v.sideslip) > sail_luff_angle;
      break;
    case control_jib:
      e.set_orientation(v.jib_sail_angle, 0, half_pi);
      e.active = std::fabs(v.sideslip) > sail_luff_angle;
      break;
    case control_spin:
      e.set_orientation(v.spinnaker_angle, 0, half_pi);
      e.active = std::fabs(v.sideslip) > spinnaker_luff_angle && v.spinnaker_up;
      break;
    case control_hull: e.extra_drag = hull_drag(v, e); break;
    default: break;
  }
  return false;
}

void reaction_control(vehicle& v, rigid_body& root) {
  if (!v.has_rcs) return;
  vec3 rate;
  if (v.stick_y < -rcs_threshold) rate.x = rcs_rate;
  if (v.stick_y > rcs_threshold) rate.x = -rcs_rate;
  if (v.rudder < -rcs_threshold) rate.y = -rcs_rate;
  if (v.rudder > rcs_threshold) rate.y = rcs_rate;
  if (v.stick_x < -rcs_threshold) rate.z = rcs_rate;
  if (v.stick_x > rcs_threshold) rate.z = -rcs_rate;
  if (!(vec3_length(rate) > 0.1f)) return;
  g_vehicle_neighbours.play_sound(v, sound_slot_thrust, false);
  root.angular_velocity = root.angular_velocity + rate * g_world.frame_time;
}

void ballast_flow(vehicle& v) {
  v.buoyancy_level = std::clamp(v.buoyancy_level + ballast_rate * v.ballast_flow * g_world.frame_time, 0.0f, 1.0f);
  sound_buffer* b = v.sound_buffers[sound_slot_thrust];
  const float hz = flow_sound_hz * std::fabs(v.ballast_flow);
  if (!b || !(hz > flow_sound_floor_hz)) return;
  // Through the manager, so that the sound switch keeps it quiet too.
  g_sound.set_frequency(b, static_cast<uint32_t>(hz));
  g_vehicle_neighbours.play_sound(v, sound_slot_thrust, false);
}

void read_back(vehicle& v) {
  v.afterburner_on = 0;
  v.engine_on = 0;
  const int32_t n = std::clamp(v.element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const rigid_body* e = v.element_list[static_cast<size_t>(i)];
    if (!e) continue;
    switch (e->control) {
      case control_mrotor:
        v.rotor_speed = e->rotor_speed;
        v.torque = e->shaft_torque;
        if (e->rotor_powered) {
          v.fuel_left = e->fuel_left;
          if (e->running) v.engine_on = 1;
          v.rpm = rotor_rpm_scale * e->rotor_speed * v.rotor_radius * v.rpm_max;
        }
        break;
      case control_engine:
      case control_vector:
        if (v.twin_throttles) {
          (on_right(*e) ? v.rpm_1 : v.rpm_2) = e->rpm;
          v.fuel_left = e->fuel_left;
          if (e->running) v.engine_on = 1;
          if (e->afterburner_on) v.afterburner_on = 1;
        } else {
          v.rpm = e->rpm;
          v.fuel_left = e->fuel_left;
          v.engine_on = e->running ? 1 : 0;
          v.afterburner_on = e->afterburner_on ? 1 : 0;
        }
        break;
      case control_flow:
        v.gas_temperature = e->temp_gas;
        v.gas_volume = e->volume;
        break;
      default: break;
    }
  }
}

void tail(vehicle& v, const rigid_body& root) {
  const frame* axes = v.model_frame ? v.model_frame : v.frame;
  const vec3 right = axes ? axes->world_right() : vec3{1, 0, 0};
  const vec3 up = axes ? axes->up_axis() : vec3{0, 1, 0};
  const vec3 forward = axes ? axes->world_forward() : vec3{0, 0, 1};
  const vec3 w = v.velocity - v.wind;
  // A car's speed is its way over the ground, as its wheels and its
  // speedometer know it; anything else's, through the air.
  v.speed = vec3_dot(v.type == vehicle_car ? v.velocity : w, forward);
  if (v.total_weight > 0)
    v.load_factor_raw = vec3_dot(root.force + vec3{0, v.total_weight, 0}, up) / v.total_weight;
  const float a = vec3_dot(w, right), b = vec3_dot(w, up), c = vec3_dot(w, forward);
  v.alpha = std::atan2(-b, c);
  v.beta = std::atan2(a, c);
  v.stalled = (v.alpha > v.wing_alm && v.speed > 1) ? 1 : 0;
  v.in_water = root.in_water ? 1 : 0;
  v.on_ground = (root.point_contact || root.wheel_contact) ? 1 : 0;
  v.velocity = root.velocity;
}

}  // namespace

void model_elements(vehicle& v) {
  if (v.element_count < 2 || !v.main_element) return;
  rigid_body& root = *v.main_element;

  airplane_stick_shaping(v);
  if (is_water_vehicle(v.type) || v.type == vehicle_balloon) thrusters(v, root);
  if (v.type == vehicle_para_glider) {
    root.offset.x = v.weight_shift;
    root.offset.z = v.speed_bar;
  }
  const float lift_sum = v.flaps_lever * v.al_flaps + v.spoilers_lever * v.al_spoilers;
  float drag_sum = v.flaps_lever * v.cd_flaps + v.spoilers_lever * v.cd_spoilers;
  if (v.has_gear && v.gear_down) drag_sum += v.cd_gear;

  bool flow_frame = false;
  const int32_t n = std::clamp(v.element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < n; ++i)
    if (rigid_body* e = v.element_list[static_cast<size_t>(i)]) flow_frame |= set_element(v, *e, lift_sum, drag_sum);

  reaction_control(v, root);
  if (flow_frame) ballast_flow(v);

  root.update(v.vehicle_name);
  if (v.frame) {
    v.frame->local = root.local;
    v.frame->update_world();
  }
  read_back(v);
  tail(v, root);

  if ((root.point_touchdown || root.wheel_touchdown) && g_world.deck_vehicle != 0 && v.hook_down) v.attach_hook();
  if (v.crashed) return;
  if (!is_water_vehicle(v.type)) return;
  if (v.in_water) {
    const frame* axes = v.model_frame ? v.model_frame : v.frame;
    const vec3 forward = axes ? axes->world_forward() : vec3{0, 0, 1};
    v.speed = vec3_dot(forward, v.hull_element ? v.hull_element->air_velocity : v.velocity);
  }
  waterline_step(v, v.buoyancy_level > splash_ballast_level);
}
