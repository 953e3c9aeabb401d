// The moving parts of a vehicle's model: control surfaces, cockpit controls,
// propellers and rotors, wheels, doors, flames and sails, moved from their
// rest pose once an animation step from the controls and states, with the
// clocks of the gear, parachute, engine and wheels models; and the
// choice between the full, simple and broken models by the size the vehicle
// takes on screen.
//
// Matrices are row-vector ones: in M x R the turn M acts first, so a part
// turns about its own hinge (its origin as modelled) before its rest
// placement applies. Angles are radians, lengths metres.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float two_pi = 6.28318530717959f;
// Parts move at most this often, ms, and a step covers at most the longer
// gap, so that a vehicle coming back into view does not jump.
constexpr int32_t step_interval_ms = 30;
constexpr int32_t longest_step_ms = 100;
// Flap and spoiler travel per setting step; the spoilers' plates slide
// 0.15 m at full travel, the cable handle 0.1 m.
constexpr float flap_per_step = 0.25f;
constexpr float spoiler_per_step = 0.166f;
constexpr float spoiler_slide = 0.15f;
constexpr float handle_slide = 0.1f;
constexpr float flap_angle_full = 0.7f;
// Rotor disc tilt limit: 10 degrees.
constexpr float rotor_tilt_limit = 0.17453294f;
// Turn per step above which a solid propeller or rotor gives way to its
// blurred disc.
constexpr float prop_disc_threshold = 5.0f;
constexpr float rotor_disc_threshold = 0.5f;
// Radars sweep at 4.5 rad/s.
constexpr float radar_rate = 4.5f;
// A wheel's radius for the rolling turn is never taken below this, m.
constexpr float smallest_wheel_radius = 0.2f;
// Below this rolling speed, m/s, the wheels stand.
constexpr float wheel_rest_speed = 0.01f;
// The yaw string flutters by up to this much about both axes.
constexpr float string_flutter = 0.03f;
constexpr int32_t sail_sound_slot = 8;
// A far vehicle is one smaller on screen than this share of the view.
constexpr float far_factor = 0.2f;
// The earliest time the gear, parachute and extra models are set to (the
// gear extended); the canopy's clock moves this much a step.
constexpr float first_model_time = 0.01f;
constexpr float parachute_opening_per_step = 0.5f;

float random_unit() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

// A flame's size: its throttle value and a flicker of up to a quarter.
float flame_size(bool lit, float value) { return lit ? value * (0.75f + 0.25f * random_unit()) : 0.0f; }

float wrap_once(float a) {
  if (a > pi) return a - two_pi;
  if (a < -pi) return a + two_pi;
  return a;
}

// Moves `value` by `step` toward its open end while `open`, else back, and
// holds it within [low, high] (a reversed range holds it at `high`).
float move_toward(float value, float step, bool open, float low, float high) {
  value += open ? step : -step;
  return std::min(std::max(value, low), high);
}

}  // namespace

// ---------------------------------------------------------------- transform family

namespace {

frame_node* slot_part(vehicle& v, int32_t slot) {
  if (slot < 0 || slot >= vehicle_part_slot_count) return nullptr;
  return v.part_slots[static_cast<size_t>(slot)];
}

const mat4& rest_of(const vehicle& v, int32_t slot) { return v.part_rest_matrices[static_cast<size_t>(slot)]; }

void place_part(frame_node* f, const mat4& local) {
  f->local = local;
  f->update_world();
}

}  // namespace

void vehicle::rotate_part_x(int32_t slot, float a) {
  if (frame_node* f = slot_part(*this, slot)) place_part(f, mat4_rotation_x(-a) * rest_of(*this, slot));
}

void vehicle::rotate_part_y(int32_t slot, float a) {
  if (frame_node* f = slot_part(*this, slot)) place_part(f, mat4_rotation_y(a) * rest_of(*this, slot));
}

void vehicle::rotate_part_z(int32_t slot, float a) {
  if (frame_node* f = slot_part(*this, slot)) place_part(f, mat4_rotation_z(a) * rest_of(*this, slot));
}

void vehicle::tilt_part(int32_t slot, float a, float b) {
  if (frame_node* f = slot_part(*this, slot))
    place_part(f, mat4_rotation_z(b) * mat4_rotation_x(-a) * rest_of(*this, slot));
}

void vehicle::rotate_rotor_part(int32_t slot, float a, float b, float c) {
  frame_node* f = slot_part(*this, slot);
  if (!f) return;
  f->active = true;
  place_part(f, mat4_rotation_y(c) * mat4_rotation_z(b) * mat4_rotation_x(-a) * rest_of(*this, slot));
}

void vehicle::rotate_elevator_part(int32_t slot, float a) {
  frame_node* f = slot_part(*this, slot);
  if (!f || !f->parent) return;
  // An elevator ahead of its parent's origin (a canard) turns the other way.
  const float z = rest_of(*this, slot).m[3][2] + f->parent->local.m[3][2];
  const float s = z < 0 ? -1.0f : 1.0f;
  place_part(f, mat4_rotation_x(s * a) * rest_of(*this, slot));
}

void vehicle::flutter_part(int32_t slot, float a, float b) {
  frame_node* f = slot_part(*this, slot);
  if (!f) return;
  const float bj = b + string_flutter - 2 * string_flutter * random_unit();
  const float aj = a + string_flutter - 2 * string_flutter * random_unit();
  place_part(f, mat4_rotation_x(-aj) * mat4_rotation_y(bj) * rest_of(*this, slot));
}

void vehicle::translate_part(int32_t slot, float x, float y, float z, bool relative) {
  if (frame_node* f = slot_part(*this, slot))
    place_part(f, mat4_translation(x, y, z) * (relative ? f->local : rest_of(*this, slot)));
}

void vehicle::scale_part(int32_t slot, float sx, float sy, float sz) {
  if (frame_node* f = slot_part(*this, slot)) place_part(f, mat4_scaling(sx, sy, sz) * rest_of(*this, slot));
}

void vehicle::set_main_sail_part(int32_t slot, float a, float s) {
  if (frame_node* f = slot_part(*this, slot))
    place_part(f, mat4_scaling(1, s, 1) * mat4_rotation_y(a) * rest_of(*this, slot));
}

void vehicle::set_jib_part(int32_t slot, float a, float s) {
  if (frame_node* f = slot_part(*this, slot))
    place_part(f, mat4_scaling(1, 1, s) * mat4_rotation_y(a) * rest_of(*this, slot));
}

void vehicle::spin_part_z(int32_t slot, float a) {
  if (frame_node* f = slot_part(*this, slot)) place_part(f, mat4_rotation_z(a) * f->local);
}

void vehicle::spin_wheel_part(int32_t slot, float a, float h) {
  frame_node* f = slot_part(*this, slot);
  if (!f) return;
  f->active = true;
  mat4 l = f->local * mat4_rotation_x(a);
  // The turn stays about the wheel's own hub; the hub rides on the spring.
  const mat4& r = rest_of(*this, slot);
  l.m[3][0] = r.m[3][0];
  l.m[3][1] = r.m[3][1] + h;
  l.m[3][2] = r.m[3][2];
  place_part(f, l);
}

void vehicle::spin_part_axis(int32_t slot, vec3 axis, float a, float h) {
  frame_node* f = slot_part(*this, slot);
  if (!f) return;
  f->active = true;
  mat4 l = f->local * mat4_rotation_axis(axis, a);
  const mat4& r = rest_of(*this, slot);
  l.m[3][0] = r.m[3][0];
  l.m[3][1] = r.m[3][1] + h;
  l.m[3][2] = r.m[3][2];
  place_part(f, l);
}

void vehicle::restore_part_matrices() {
  for (int s = 0; s < vehicle_part_slot_count; ++s)
    if (frame_node* f = part_slots[static_cast<size_t>(s)]) f->local = part_rest_matrices[static_cast<size_t>(s)];
}

// ---------------------------------------------------------------- animation step

namespace {

void hide(vehicle& v, std::initializer_list<int> slots) {
  for (int s : slots)
    if (frame_node* f = v.part_slots[static_cast<size_t>(s)]) f->active = false;
}

// Solid blades below the disc threshold, the blurred disc above it, on one
// side's slow and fast slots.
void spin_prop_side(vehicle& v, float rpm, float h, std::initializer_list<int> slow, std::initializer_list<int> fast,
                    float side_sign) {
  const vec3 z_axis{0, 0, 1};
  if (rpm * h < prop_disc_threshold) {
    const float a = -0.1f * rpm * h;
    for (int s : slow) v.spin_part_axis(s, z_axis, side_sign * a, 0);
    hide(v, fast);
  } else {
    const float a = two_pi * std::sin(0.001f * rpm) * h;
    for (int s : fast) v.spin_part_axis(s, z_axis, side_sign * a, 0);
    hide(v, slow);
  }
}

void animate_propellers(vehicle& v, float h) {
  const float left = v.ccw_left ? -1.0f : 1.0f;
  const float right = v.ccw_right ? -1.0f : 1.0f;
  const bool boat = v.type == vehicle_boat;
  if (v.second_props) {
    if (v.twin_throttles) {
      // Engine 1 turns the starboard propellers, engine 2 the port ones.
      spin_prop_side(v, v.rpm_1, h, {25, 27}, {29, 31}, right);
      spin_prop_side(v, v.rpm_2, h, {24, 26}, {28, 30}, left);
    } else {
      spin_prop_side(v, v.rpm, h, {25, 27}, {29, 31}, right);
      spin_prop_side(v, v.rpm, h, {24, 26}, {28, 30}, left);
    }
    return;
  }
  if (v.twin_throttles) {
    float a1 = std::min(1.0f, 0.1f * v.rpm_1 * h);
    float a2 = std::min(1.0f, 0.1f * v.rpm_2 * h);
    if (boat) {
      a1 *= vehicle_sign(v.throttle_right - 0.5f);
      a2 *= vehicle_sign(v.throttle_left - 0.5f);
    }
    v.spin_part_z(24, left * a2);
    v.spin_part_z(26, left * a2);
    v.spin_part_z(25, right * a1);
    v.spin_part_z(27, right * a1);
    return;
  }
  const float z = boat ? v.throttle - 0.5f : 0.5f - (v.engine_reverse ? 1.0f : 0.0f);
  const float a = std::min(1.0f, 0.1f * v.rpm * h) * vehicle_sign(z);
  v.spin_part_z(24, left * a);
  v.spin_part_z(26, left * a);
  v.spin_part_z(25, right * a);
  v.spin_part_z(27, right * a);
}

void animate_rotors(vehicle& v, float h) {
  const float main_sign = v.ccw_rotor ? -1.0f : 1.0f;
  const float left = v.ccw_left ? -1.0f : 1.0f;
  const float right = v.ccw_right ? -1.0f : 1.0f;
  const float x = std::clamp(-0.5f * v.deflection_pitch, -rotor_tilt_limit, rotor_tilt_limit);
  const float y = std::clamp(-0.5f * v.deflection_roll, -rotor_tilt_limit, rotor_tilt_limit);
  const float w = v.rotor_speed;
  if (w * h < rotor_disc_threshold) {
    v.rotor_angle -= w * h;
    v.rotate_rotor_part(40, x, y, main_sign * v.rotor_angle);
    v.rotate_rotor_part(32, x, y, left * v.rotor_angle);
    v.rotate_rotor_part(36, x, y, right * v.rotor_angle);
    hide(v, {41, 33, 37});
  } else {
    v.rotor_angle -= two_pi * std::sin(0.01f * w) * h;
    v.rotate_rotor_part(41, x, y, main_sign * v.rotor_angle);
    v.rotate_rotor_part(33, x, y, left * v.rotor_angle);
    v.rotate_rotor_part(37, x, y, right * v.rotor_angle);
    hide(v, {40, 32, 36});
  }
  // Tail rotors turn twice as fast as the main rotor.
  const vec3 x_axis{1, 0, 0};
  const float t = 2 * w * h;
  if (t < rotor_disc_threshold) {
    v.spin_part_axis(42, x_axis, main_sign * t, 0);
    v.spin_part_axis(34, x_axis, left * t, 0);
    v.spin_part_axis(38, x_axis, right * t, 0);
    hide(v, {43, 35, 39});
  } else {
    const float d = two_pi * std::sin(0.02f * w) * h;
    v.spin_part_axis(43, x_axis, main_sign * d, 0);
    v.spin_part_axis(35, x_axis, left * d, 0);
    v.spin_part_axis(39, x_axis, right * d, 0);
    hide(v, {42, 34, 38});
  }
}

void animate_flames(vehicle& v) {
  if (v.is_hot_air) {
    const float flow = v.ballast_flow;
    const float b = v.fuel_left > 0 ? std::max(0.0f, -flow * (0.5f + 0.5f * random_unit())) : 0.0f;
    for (int s = 74; s <= 78; ++s) v.scale_part(s, b, b, b);
    if (light* l = dynamic_cast<light*>(v.burner_light)) l->set_color(b, b, 0);
    // Burning lowers the burner handle, venting the canopy handle.
    v.translate_part(79, 0, std::min(0.0f, 0.05f * flow), 0, false);
    v.translate_part(80, 0, std::min(0.0f, -0.05f * flow), 0, false);
    return;
  }
  float t = v.throttle, t1 = v.throttle_right, t2 = v.throttle_left;
  if (v.type == vehicle_boat) {
    t = 2 * (t - 0.5f);
    t1 = 2 * (t1 - 0.5f);
    t2 = 2 * (t2 - 0.5f);
  }
  const bool afterburner = v.engine_type == engine_jet_afterburner;
  const bool centre_lit = afterburner ? v.afterburner_on != 0 : v.engine_on != 0;
  if (!v.twin_throttles) {
    const float size = flame_size(centre_lit, t);
    for (int s = 74; s <= 78; ++s) v.scale_part(s, size, size, size);
    return;
  }
  const auto side_lit = [&](float value) { return afterburner ? v.engine_on && value > 0.85f : v.engine_on != 0; };
  const float centre = flame_size(centre_lit, t);
  const float side_1 = flame_size(side_lit(t1), t1);
  const float side_2 = flame_size(side_lit(t2), t2);
  for (int s = 74; s <= 78; ++s) {
    frame_node* f = v.part_slots[static_cast<size_t>(s)];
    if (!f) continue;
    // Throttle 1 feeds the flames on the right, like engine 1 the right
    // propellers.
    const float x = f->local.m[3][0];
    const float size = x > 0.25f ? side_1 : x < -0.25f ? side_2 : centre;
    v.scale_part(s, size, size, size);
  }
}

// The sail side a boom or jib angle fills on, for the apparent wind.
bool sail_side(const vehicle& v, float angle) { return wrap_once(pi + v.apparent_wind_angle + angle) > 0; }

void animate_sails(vehicle& v) {
  if (v.part_slots[125]) {
    v.set_part_visible(125, v.spinnaker_up != 0);
    v.rotate_part_y(125, v.spinnaker_angle);
  }
  if (v.main_sail != 0) {
    const bool side = sail_side(v, v.main_sail_angle);
    if (side != (v.main_sail_side != 0)) g_vehicle_neighbours.play_sound(v, sail_sound_slot, false);
    v.main_sail_side = side ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      v.set_part_visible(104 + i, side);
      v.set_part_visible(107 + i, !side);
    }
    for (int i = 0; i < 3; ++i)
      for (int s : {101 + i, 104 + i, 107 + i}) v.set_main_sail_part(s, v.main_sail_angle, v.main_sail);
  }
  if (v.jib_sail != 0) {
    const bool side = sail_side(v, v.jib_sail_angle);
    if (side != (v.jib_side != 0)) g_vehicle_neighbours.play_sound(v, sail_sound_slot, false);
    v.jib_side = side ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      v.set_part_visible(116 + i, side);
      v.set_part_visible(119 + i, !side);
    }
    for (int i = 0; i < 3; ++i)
      for (int s : {113 + i, 116 + i, 119 + i}) v.set_jib_part(s, v.jib_sail_angle, v.jib_sail);
  }
}

// The last time an animated model can be set to: just short of its period,
// and never below the first.
float last_model_time(const SHierarchy* m) { return std::max(first_model_time, m->anim_length - 0.001f); }

// The landing gear's model runs from extended (its first time) to retracted
// (its end), and the contact points rise with it.
void animate_gear(vehicle& v, float k) {
  SHierarchy* gear = v.gear_model;
  if (!gear || !v.animations_running) return;
  // The gauge of the gear reads this clock as the gear's position.
  float& g = v.gear_position;
  g = move_toward(g, k, v.gear_down == 0, first_model_time, last_model_time(gear));
  gear->set_time(g);
  v.rotate_part_x(83, 1 - 0.1f * g);
  const float c = 1 - 0.05f * g;
  if (v.main_gear_left && v.main_gear_right && v.nose_gear) {
    v.main_gear_left->local.m[3][1] = c * v.main_gear_y;
    v.main_gear_right->local.m[3][1] = c * v.main_gear_y;
    v.nose_gear->local.m[3][1] = c * v.nose_gear_y;
    return;
  }
  const int32_t n = std::clamp<int32_t>(v.element_count, 0, vehicle_element_capacity);
  for (int32_t i = 0; i < n; ++i) {
    rigid_body* e = v.element_list[static_cast<size_t>(i)];
    if (e && e->kind == element_wheel) e->local.m[3][1] = c * e->rest_height;
  }
}

// A clock that runs round its model's period: one wrap, either way.
float wrap_model_time(float t, float period) {
  if (t > period) return t - period;
  if (t < 0) return t + period;
  return t;
}

// The engine model turns with the engine's power, the wheels model rolls
// with the wheels.
void run_model_clocks(vehicle& v, float k) {
  if (SHierarchy* m = v.engine_model) {
    v.engine_model_time = wrap_model_time(v.engine_model_time + m->anim_length * v.engine_power * k, m->anim_length);
    m->set_time(v.engine_model_time);
  }
  if (SHierarchy* m = v.wheels_model) {
    v.wheels_model_time = wrap_model_time(v.wheels_model_time + v.wheel_spin_speed * k, m->anim_length);
    m->set_time(v.wheels_model_time);
  }
}

// The canopy opens half a unit of its clock a step, whatever the step's
// length, and turns into the flow around its drag element.
void turn_parachute(vehicle& v) {
  SHierarchy* canopy = v.parachute_model;
  const rigid_body* chute = v.parachute_element;
  if (!canopy || !chute) return;
  v.parachute_time = std::min(v.parachute_time + parachute_opening_per_step, last_model_time(canopy));
  canopy->set_time(v.parachute_time);
  const vec3 flow = chute->air_velocity;
  const float x = vec3_dot(flow, canopy->world_right());
  const float y = vec3_dot(flow, canopy->up_axis());
  const float z = vec3_dot(flow, canopy->world_forward());
  const float a1 = std::atan2(y, z), a2 = std::atan2(x, z);
  canopy->local = mat4_rotation_y(a2) * (mat4_rotation_x(-a1) * canopy->local);
}

void run_extra_animations(vehicle& v, float k) {
  if (!v.animations_running) return;
  for (int i = 0; i < vehicle_extra_animation_count; ++i) {
    SHierarchy* m = v.animation_models[static_cast<size_t>(i)];
    if (!m) continue;
    float& t = v.anim_position[static_cast<size_t>(i)];
    // Forward while its switch is on, back while off; it stops at both ends.
    t = move_toward(t, k, v.animation_on[static_cast<size_t>(i)] != 0, first_model_time, last_model_time(m));
    m->set_time(t);
  }
}

}  // namespace

void vehicle::animate_parts() {
  const int32_t now = g_world.now_ms;
  if (std::abs(now - parts_animated_at) < step_interval_ms) return;
  const float dt = static_cast<float>(std::min(now - parts_animated_at, longest_step_ms)) / 1000.0f;
  parts_animated_at = now;
  const float h = std::max(g_world.frame_time, dt * g_world.sim_rate);
  const float tau = std::max(g_world.real_frame_time, dt);
  const float k = 5 * tau;
  const float de = deflection_pitch, da = deflection_roll, dr = deflection_yaw;

  for (int s : {1, 0, 2, 3}) rotate_elevator_part(s, de);
  rotate_part_x(9, -da);
  rotate_part_x(8, da);
  rotate_part_x(11, -da);
  rotate_part_x(10, da);

  // Settings from a situation, a replay or a peer may be negative: the
  // remainder is taken in 0..4 and 0..6.
  const int flaps_setting = ((flaps_step % 5) + 5) % 5;
  flap_position += k * (static_cast<float>(flaps_setting) * flap_per_step - flap_position);
  const float flap_angle = flap_position * (has_vector ? 0.5f * pi : flap_angle_full);
  for (int s = 60; s <= 63; ++s) rotate_part_x(s, flap_angle);
  rotate_part_x(81, flap_position);

  const int spoilers_setting = ((spoilers_step % 7) + 7) % 7;
  spoiler_position += k * (static_cast<float>(spoilers_setting) * spoiler_per_step - spoiler_position);
  rotate_part_x(56, spoiler_position);
  rotate_part_x(57, spoiler_position);
  for (int s : {64, 65}) translate_part(s, 0, spoiler_slide * spoiler_position, 0, false);
  for (int s : {66, 67}) translate_part(s, 0, -spoiler_slide * spoiler_position, 0, false);
  rotate_part_x(58, 0.7f * spoiler_position);
  rotate_part_x(82, 2 * trim);

  const float hook_target = cable_down ? 1.0f : hook_down ? 0.5f : 0.0f;
  hook_position += k * (hook_target - hook_position);
  rotate_part_x(59, hook_position);
  translate_part(84, 0, 0, handle_slide * hook_position - handle_slide, false);

  // Travels per second; a negative travel swaps the sense of its switch.
  door_angle = move_toward(door_angle, doors_angle * tau, doors_open != 0, 0, std::fabs(doors_angle));
  slide_door_offset =
      move_toward(slide_door_offset, -doors_move * tau, slide_door_open != 0, -std::fabs(doors_move), 0);
  sweep_angle = move_toward(sweep_angle, sweeps_angle * tau, sweep_door_open != 0, 0, std::fabs(sweeps_angle));
  fold_angle = move_toward(fold_angle, folds_angle * tau, folded != 0, 0, std::fabs(folds_angle));
  reverser_angle = move_toward(reverser_angle, revs_angle * tau, engine_reverse != 0, 0, revs_angle);
  rotate_part_x(126, door_angle);
  rotate_part_x(127, door_angle);
  translate_part(128, 0, 0, slide_door_offset, false);
  translate_part(129, 0, 0, slide_door_offset, false);
  rotate_part_y(130, -sweep_angle);
  rotate_part_y(131, sweep_angle);
  rotate_part_z(132, -fold_angle);
  rotate_part_z(133, fold_angle);
  rotate_part_x(134, -reverser_angle);
  rotate_part_x(135, reverser_angle);

  const float cr = applied_stick_x, cp = applied_stick_y, cy = applied_rudder;
  if (has_azipods) {
    rotate_part_y(4, azipod_left);
    rotate_part_y(5, azipod_right);
    rotate_part_y(6, -cr * thrust_angle);
    rotate_part_y(7, -cr * thrust_angle);
  } else {
    for (int s = 4; s <= 7; ++s) rotate_part_y(s, attach_props ? -cr * thrust_angle : dr);
  }

  const bool steers_by_roll = type == vehicle_car || type == vehicle_boat;
  // A tail wheel (behind the centre) turns against the rudder.
  const float steer = steers_by_roll ? steer_angle * cr * cr * vehicle_sign(cr)
                                     : steer_angle * cy * cy * vehicle_sign(cy) * vehicle_sign(nose_gear_z);
  for (int s = 89; s <= 92; ++s) rotate_part_y(s, steer);

  if (on_ground)
    wheel_spin_speed = forward_speed;
  else
    wheel_spin_speed -= tau * wheel_spin_speed;
  if (std::fabs(wheel_spin_speed) > wheel_rest_speed) {
    for (int s = 93; s <= 100; ++s) {
      frame_node* f = part_slots[static_cast<size_t>(s)];
      if (!f) continue;
      const float r = std::max(f->local_box_max.y, smallest_wheel_radius);
      float q = 0;
      if (const rigid_body* e = f->linked_element) q = std::min(e->radius, e->altitude - e->radius);
      spin_wheel_part(s, h * wheel_spin_speed / r, q);
    }
  }

  tilt_part(14, -0.5f * de, -0.5f * da);
  tilt_part(15, -0.5f * de, -0.5f * da);
  rotate_elevator_part(20, 0.5f * de);
  rotate_elevator_part(21, 0.5f * de);
  for (int s : {18, 19, 16, 17}) rotate_part_z(s, -da);
  rotate_part_z(22, -two_pi * da);
  rotate_part_z(23, -two_pi * da);
  translate_part(16, 0, 0, 0.25f * de, true);
  translate_part(17, 0, 0, 0.25f * de, true);
  rotate_part_x(54, de + 0.5f * da);
  rotate_part_x(55, de - 0.5f * da);
  rotate_part_x(45, -dr);
  rotate_part_x(44, dr);
  rotate_part_x(47, -dr);
  rotate_part_x(46, dr);
  rotate_part_x(12, de + 0.5f * da);
  rotate_part_x(13, de - 0.5f * da);
  rotate_part_x(71, de + 0.5f * dr);
  rotate_part_x(72, de - 0.5f * dr);
  rotate_part_x(48, -throttle);
  rotate_part_x(49, -throttle_right);
  rotate_part_x(50, -throttle_left);
  rotate_part_x(73, 0.5f * throttle);
  translate_part(51, 0, 0, 0.1f * throttle, false);

  flutter_part(68, -alpha, beta);

  if (engine_on) {
    spin_part_axis(69, {0, 1, 0}, radar_rate * tau, 0);
    spin_part_axis(70, {0, 1, 0}, radar_rate * tau, 0);
  }

  translate_part(85, 0, 0, 0.1f * prop_pitch, false);
  rotate_part_x(86, -prop_pitch);
  translate_part(87, 0, 0, 0.1f * mixture, false);
  rotate_part_x(88, -mixture);

  animate_gear(*this, k);
  turn_parachute(*this);
  run_extra_animations(*this, k);
  run_model_clocks(*this, k);

  animate_propellers(*this, h);
  animate_rotors(*this, h);

  tilt_part(52, -0.5f * cp, 0.5f * cr);
  rotate_part_x(53, -canopy_angle);

  animate_flames(*this);
  if (has_sails) animate_sails(*this);
}

// ---------------------------------------------------------------- level of detail

void vehicle::update_level_of_detail() {
  const float fov = g_world.view_globals.fov ? *g_world.view_globals.fov : 1.0f;
  const bool far = frame && far_factor * frame->camera_distance * fov > model_size;
  const bool broken = crashed && broken_model;
  const auto show = [](frame_node* f, bool on) {
    if (f) f->set_visible(on);
  };
  frame_node* main = model;
  if (broken) {
    show(broken_model, true);
    show(simple_model, false);
    show(main, false);
  } else if (far && simple_model) {
    show(simple_model, true);
    show(broken_model, false);
    show(main, false);
  } else {
    show(main, true);
    show(broken_model, false);
    show(simple_model, false);
  }
  if (far) {
    update_water_effects();
    return;
  }
  animate_parts();
  update_water_effects();
  animate_crew();
}

void update_level_of_detail(vehicle& v) { v.update_level_of_detail(); }
