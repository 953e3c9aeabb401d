// The integration of a rigid-body tree: once a frame the root runs the
// scene's sub-steps; each sub-step moves the root with the force gathered in
// the sub-step before, lets every element add its force and hands each
// node's force and moment up to its parent.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"

namespace {

// Points and wheels stay out of the step while the body is this far above
// the ground and still water, m.
constexpr float near_surface_height = 50.0f;
// Beyond these the state is taken as a numerical blow-up, rad/s and m/s.
constexpr float blow_up_spin = 150.0f;
constexpr float blow_up_speed = rigid_body_blow_up_speed;
// The clock's sub-step length when the application gives none, ms; a
// sub-step is cut into at most this many pieces: the clock's longest frame
// (100 ms) at the top simulation rate (1024) in pieces of 10 ms. The pieces
// stay no longer than the clock's length at every rate: a longer one takes
// the contact springs past what an explicit step holds, and the body blows
// up. The work of a frame grows with the rate instead.
constexpr int32_t default_sub_step_ms = 10;
constexpr float max_pieces = 1024.0f * 100.0f / 10.0f;
// A refreshed body starts this far above the ground or water, m.
constexpr float refresh_clearance = 5.0f;
// A wreck in contact freezes once its smoothed speed plus spin falls below
// this.
constexpr float freeze_motion = 0.25f;
// Children's velocity estimates: half the new displacement rate, half the
// old velocity; accelerations smoothed 0.8 old, 0.2 new.
constexpr float velocity_blend = 0.5f;
constexpr float acceleration_keep = 0.8f;

struct step_args {
  float dt;
  bool first;
  bool near_surface;
  bool over_deck;
  float surface_height;
};

void body_kind(rigid_body& n, const step_args& a) { n.body_force(a.dt); }

void point_kind(rigid_body& n, const step_args& a) {
  if (!a.near_surface) return;
  n.contact_surface(a.first, a.over_deck, a.surface_height);
  n.point_force(a.dt, a.over_deck);
}

void wheel_kind(rigid_body& n, const step_args& a) {
  if (!a.near_surface) return;
  n.contact_surface(a.first, a.over_deck, a.surface_height);
  n.wheel_force(a.dt, a.over_deck);
}

void bumper_kind(rigid_body& n, const step_args& a) {
  n.bumper_ray_query(a.dt, a.first, a.near_surface);
  n.bumper_force(a.dt);
}

void wing_kind(rigid_body& n, const step_args& a) { n.wing_force(a.dt); }
void drag_kind(rigid_body& n, const step_args& a) { n.drag_force(a.dt); }
void balloon_kind(rigid_body& n, const step_args& a) { n.balloon_force(a.dt); }
void mass_kind(rigid_body& n, const step_args& a) { n.mass_force(a.dt); }
void motor_kind(rigid_body& n, const step_args& a) { n.motor_force(a.dt); }
void tail_rotor_kind(rigid_body& n, const step_args& a) { n.tail_rotor_force(a.dt); }
void main_rotor_kind(rigid_body& n, const step_args& a) { n.main_rotor_force(a.dt); }
void line_kind(rigid_body& n, const step_args& a) { n.line_force(a.dt); }
void no_force(rigid_body&, const step_args&) {}

using force_routine = void (*)(rigid_body&, const step_args&);
// By element kind.
constexpr force_routine force_routines[element_kind_count] = {
    body_kind, point_kind, wheel_kind, bumper_kind,     wing_kind,    drag_kind, motor_kind, tail_rotor_kind,
    no_force,  line_kind,  line_kind,  main_rotor_kind, balloon_kind, mass_kind, no_force,
};

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

vec3 translation(const mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

void clear_events(rigid_body& n) {
  n.point_touchdown = n.wheel_touchdown = n.water_entry = false;
  n.light_bump = n.bump = n.hard_bump = false;
  n.afterburner_lit = false;
  n.skid = false;
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }
vec3 finite_or_zero(vec3 v) { return finite(v) ? v : vec3{}; }

// After a state that was not a number: every node at rest, and whatever
// state a node carries from sub-step to sub-step made finite again, since
// NaN fails the comparisons that would otherwise reset it.
void calm_tree(rigid_body* first) {
  for (rigid_body* n = first; n; n = n->next_sibling) {
    n->velocity = n->acceleration = n->angular_velocity = n->angular_acceleration = {};
    n->force = n->torque = n->air_velocity = {};
    n->offset = finite_or_zero(n->offset);
    n->contact_normal = finite_or_zero(n->contact_normal);
    n->surface_velocity = finite_or_zero(n->surface_velocity);
    n->external_force = finite_or_zero(n->external_force);
    n->external_torque = finite_or_zero(n->external_torque);
    n->water_level = finite_or_zero(n->water_level);
    n->contact_height = finite_or_zero(n->contact_height);
    n->altitude = finite_or_zero(n->altitude);
    n->sink_time = finite_or_zero(n->sink_time);
    n->bumper_query_wait = finite_or_zero(n->bumper_query_wait);
    n->external_left = finite_or_zero(n->external_left);
    // What wings, motors, rotors and balloons carry over.
    n->angle_of_attack = finite_or_zero(n->angle_of_attack);
    n->airspeed = finite_or_zero(n->airspeed);
    n->prop_wash_speed = finite_or_zero(n->prop_wash_speed);
    n->rpm = finite_or_zero(n->rpm);
    n->thrust = finite_or_zero(n->thrust);
    n->shaft_torque = finite_or_zero(n->shaft_torque);
    n->rotor_speed = finite_or_zero(n->rotor_speed);
    n->rotor_azimuth = finite_or_zero(n->rotor_azimuth);
    n->rotor_thrust = finite_or_zero(n->rotor_thrust);
    n->fuel_left = finite_or_zero(n->fuel_left);
    n->temp_gas = finite_or_zero(n->temp_gas);
    n->volume = finite_or_zero(n->volume);
    n->rho_gas = finite_or_zero(n->rho_gas);
    if (n->first_child) calm_tree(n->first_child);
  }
}

// The status line cuts the text to fit.
void put_status(const char* format, const char* name) {
  char text[status_text_size + body_name_size];
  std::snprintf(text, sizeof text, format, name);
  g_world.set_status_text(text);
}

}  // namespace

void rigid_body::update(const char* owner) {
  if (frozen) return;
  const char* shown = owner && owner[0] ? owner : name;
  const surface_services& s = g_surface_services;
  const vec3 at = translation(world);
  if (finite(translation(local))) last_finite_position = translation(local);

  altitude = s.ground_altitude(at.x, at.z);
  vec3 detail_normal;
  s.detail_height_at(at.x, at.z, &altitude, at.y, &detail_normal);
  const float level = std::max(altitude, g_world.water_level - g_world.origin_offset.y);
  const bool near_surface = at.y - level < near_surface_height;
  const bool over_deck = near_surface && s.deck_under_point(at.x, at.z, &altitude, true);

  // The clock cuts a slow frame, or one at a high simulation rate, into
  // fewer sub-steps than it wants (at most the frame rate plus one): at 10
  // frames a second and the top rate each is 9.3 s long. The contact springs
  // and the ground friction are stiff for an explicit step: a helicopter at
  // rest on its skids bounces onto its rotor tips at 100 ms. A longer
  // sub-step is therefore cut again here into equal pieces no longer than
  // the clock's own length. A thousandth of the length over it (the
  // smoothing's float noise) still counts as one piece.
  const float step_s = 0.001f * static_cast<float>(g_app.sub_step_ms > 0 ? g_app.sub_step_ms : default_sub_step_ms);
  const float wanted = std::ceil(g_world.sub_step / step_s - 1e-3f);
  const int32_t pieces = std::isfinite(wanted) ? static_cast<int32_t>(std::clamp(wanted, 1.0f, max_pieces)) : 1;
  const float dt = g_world.sub_step / static_cast<float>(pieces);
  const int32_t steps = g_world.sub_steps * pieces;
  for (int32_t i = 0; i < steps; ++i) sub_step(dt, i == 0, near_surface, over_deck, altitude);

  const float speed = vec3_length(velocity);
  const float spin = vec3_length(angular_velocity);
  const bool state_finite = std::isfinite(speed) && std::isfinite(spin) && finite(translation(local));
  if (!state_finite || spin > blow_up_spin || speed > blow_up_speed) {
    put_status("Refresh in body calculation - %s", shown);
    const vec3 p = finite(translation(local)) ? translation(local) : last_finite_position;
    velocity = {};
    angular_velocity = {};
    float ground = s.ground_altitude(p.x, p.z);
    s.detail_height_at(p.x, p.z, &ground, no_reference_height, &detail_normal);
    const float water = s.sea_surface_height(p.x, p.z);
    local = mat4_identity();
    local.m[3][0] = p.x;
    local.m[3][1] = std::max(p.y, std::max(ground, water) + refresh_clearance);
    local.m[3][2] = p.z;
    if (!state_finite) {
      g_app.log_message("Refresh in body calculation - %s: speed, spin or position was not a number", shown);
      calm_tree(this);
      const vec3 still{};
      update_world(&still);
    } else {
      update_world(nullptr);
    }
  }

  if (state_finite && broken && (point_contact || wheel_contact)) {
    motion_level += g_world.real_frame_time * (speed + spin - motion_level);
    if (motion_level < freeze_motion) {
      frozen = true;
      clear_events(*this);
      put_status("Body is frozen - %s", shown);
    }
  }
}

void rigid_body::sub_step(float dt, bool first, bool near_surface, bool over_deck, float surface_height) {
  if (parent) {
    world = mat4_multiply(local, parent->world);
    const vec3 now = translation(world);
    const vec3 moved = now - position;
    position = now;
    // A shift of the floating origin would read as a jump of the whole
    // world; the estimates wait for a step without one.
    if (g_world.no_origin_shift) {
      const vec3 before = velocity;
      velocity = velocity_blend * (moved * (1.0f / dt) + before);
      acceleration = acceleration_keep * acceleration + (1.0f - acceleration_keep) * ((velocity - before) * (1.0f / dt));
    }
  } else {
    // Semi-implicit Euler with the force and torque of the previous sub-step.
    angular_velocity = angular_velocity - (g_world.damping * dt) * angular_velocity;
    mat4 inverse;
    if (!mat4_inverse(inverse, world)) inverse = mat4_transpose(world);
    const vec3 body_torque = vec3_transform_normal(torque, inverse);
    // Each axis by itself: the principal axes are the body axes, and there
    // is no gyroscopic coupling between them.
    angular_acceleration = {i_xx > 0 ? body_torque.x / i_xx : 0.0f, i_yy > 0 ? body_torque.y / i_yy : 0.0f,
                            i_zz > 0 ? body_torque.z / i_zz : 0.0f};
    angular_velocity = angular_velocity + dt * angular_acceleration;
    acceleration = mass > 0 ? force * (1.0f / mass) : vec3{};
    velocity = velocity + dt * acceleration;
    local.m[3][0] += dt * velocity.x;
    local.m[3][1] += dt * velocity.y;
    local.m[3][2] += dt * velocity.z;
    // On the left: the increment turns the body about its own axes.
    local = mat4_multiply(
        mat4_rotation_yaw_pitch_roll(dt * angular_velocity.y, dt * angular_velocity.x, dt * angular_velocity.z), local);
    world = local;
    position = translation(world);
  }

  force = {};
  torque = {};
  if (external_left > 0) {
    force = external_force;
    torque = external_torque;
    external_left -= dt;
  }
  if (first) clear_events(*this);
  point_contact_before = point_contact;
  wheel_contact_before = wheel_contact;
  water_contact_before = in_water;
  point_contact = wheel_contact = in_water = false;

  // Everything below this node and every later sibling goes first, so that
  // along a chain the last sibling's force is computed first.
  if (first_child) first_child->sub_step(dt, first, near_surface, over_deck, surface_height);
  if (next_sibling) next_sibling->sub_step(dt, first, near_surface, over_deck, surface_height);

  if (active && kind >= 0 && kind < element_kind_count)
    force_routines[kind](*this, step_args{dt, first, near_surface, over_deck, surface_height});

  if (!parent) return;
  rigid_body& p = *parent;
  const vec3 lever = position - p.position;
  p.force = p.force + force;
  p.torque = p.torque + torque + vec3_cross(lever, force);
  if (point_contact) {
    p.point_contact = true;
    if (!point_contact_before) p.point_touchdown = true;
  }
  if (wheel_contact) {
    p.wheel_contact = true;
    if (!wheel_contact_before) p.wheel_touchdown = true;
  }
  if (in_water) {
    p.in_water = true;
    if (!water_contact_before) p.water_entry = true;
  }
}
