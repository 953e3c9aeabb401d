// Rotor elements. The tail rotor is a closed-form thrust law along its
// forward axis, driven at the speed the vehicle gives it. The main rotor is
// a blade-element model about its up axis: twelve azimuth stations a
// sub-step, its own rotor speed from the shaft and aerodynamic torques, a
// gyroscopic moment, and with the world's real effects the induced flow,
// the ground effect and the torque reaction on the airframe.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/number_text.h"
#include "scene/scene_services.h"

namespace {

constexpr int rotor_stations = 12;
constexpr float station_step = 2 * math_pi / rotor_stations;
// Each station stands for the disc at 0.65 of the blade radius, with the
// blades coned up by 0.1 rad.
constexpr float station_radius_share = 0.65f;
constexpr float coning_angle = 0.1f;
// Below this station speed the flow direction means nothing, m/s.
constexpr float least_flow_speed = 0.5f;
// The governor holds a tip speed of 200 m/s, opening fully 1 % below it.
constexpr float governed_tip_speed = 200.0f;
constexpr float governor_gain = 100.0f;
constexpr float watts_per_hp = 745.7f;
// Induced flow: the disc term is at least 0.1 kg/m; the ground effect fades
// it out from two radii (of at least 1 m) down to the ground; forward flight
// fades it over twice the induced speed (of at least 1 m/s).
constexpr float least_disc_mass = 0.1f;
constexpr float least_ground_radius = 1.0f;
constexpr float least_induced_speed = 1.0f;
// Settings that are not positive fall back to the element defaults.
constexpr float default_rotor_inertia = 1000.0f;  // kg m2
constexpr float default_blade_radius = 3.0f;      // m

vec3 axis_row(const mat4& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

}  // namespace

void rigid_body::tail_rotor_force(float) {
  update_environment();
  const vec3 forward = axis_row(world, 2);
  const float w = vec3_dot(air_velocity, forward);
  const float pitch_angle = wing_al0 + deflection;
  const float omega = rotor_speed;
  const float r = r_blade;
  // Blade-element thrust of a rotor with uniform inflow.
  const float thrust = static_cast<float>(num_blades) * (3 * omega * -w * r + 2 * pitch_angle * omega * omega * r * r) *
                       r * density * c_blade * wing_cla / 12;
  force = force + thrust * forward;
}

void rigid_body::main_rotor_force(float dt) {
  if (!(i_yy > 0 && r_blade > 0 && std::isfinite(i_yy) && std::isfinite(r_blade))) check_rotor_settings();
  update_environment();
  const float radius = r_blade;
  const float station_area = static_cast<float>(num_blades) * radius * c_blade / rotor_stations;
  const float station_radius = station_radius_share * radius;
  const bool real_effects = g_app.real_effects != 0;

  const vec3 axis = axis_row(world, 1);
  const vec3 axis_rate = (axis - rotor_axis_before) * (1.0f / dt);
  rotor_axis_before = axis;
  const vec3 gyroscopic = (rotor_speed * i_yy) * vec3_cross(axis, axis_rate);

  if (real_effects) {
    const float w = vec3_dot(axis, air_velocity);
    const float edgewise = vec3_length(air_velocity) - std::fabs(w);
    const float disc = std::max(density * math_pi * radius * radius, least_disc_mass);
    // From the thrust of the sub-step before.
    const float induced = 0.5f * (std::sqrt(std::fabs(w * w + 2 * rotor_thrust / disc)) - std::fabs(w));
    const surface_services& s = g_surface_services;
    const float surface = std::max(s.ground_altitude(position.x, position.z), s.sea_surface_height(position.x, position.z));
    const float height = position.y - surface;
    const float ground = std::clamp(0.5f * height / std::max(radius, least_ground_radius), 0.0f, 1.0f);
    const float translational = std::max(1 - 0.5f * edgewise / std::max(induced, least_induced_speed), 0.0f);
    air_velocity = air_velocity + (ground * translational * induced) * axis;
  }

  const float pitch_angle = wing_al0 + deflection;
  const float omega = rotor_speed;
  float azimuth = rotor_azimuth;
  vec3 total_force, moment;
  for (int i = 0; i < rotor_stations; ++i) {
    // Coning about z, then the azimuth about y, then the element's axes.
    const mat4 station = mat4_rotation_yaw_pitch_roll(azimuth, 0, coning_angle);
    vec3 motion = vec3_transform_normal(axis_row(station, 2), world);
    vec3 span = vec3_transform_normal(axis_row(station, 0), world);
    const vec3 station_up = vec3_transform_normal(axis_row(station, 1), world);
    if (rotor_ccw) {
      motion = -motion;
      span = -span;
    }
    const vec3 flow = air_velocity + (omega * station_radius) * motion;
    const vec3 lever = station_radius * span;
    const float flow_up = vec3_dot(station_up, flow);
    const float flow_along = vec3_dot(motion, flow);
    const float speed_sq = flow_up * flow_up + flow_along * flow_along;
    const float q = 0.5f * density * speed_sq;
    if (std::sqrt(speed_sq) < least_flow_speed)
      angle_of_attack += (pitch_angle - angle_of_attack) * dt;
    else
      angle_of_attack = std::atan2(-flow_up, flow_along) + pitch_angle;
    const vec3 drag_direction = vec3_normalize(-flow);
    const vec3 lift_direction = vec3_cross(span, drag_direction);
    const float a = std::sin(angle_of_attack);
    const float cl = 0.5f * wing_cla * std::sin(2 * angle_of_attack);
    const float cd = (wing_cdi * cl * cl + wing_cd0) * (1 - std::fabs(a)) + a * a;
    const vec3 f = (q * station_area) * (cd * drag_direction + cl * lift_direction);
    total_force = total_force + f;
    moment = moment + vec3_cross(lever, f);
    azimuth += station_step;
  }
  force = force + total_force;
  // Only the part about the shaft turns the rotor; the rest is not handed
  // to the airframe.
  const float aero_torque = vec3_dot(axis, moment);
  rotor_thrust = vec3_dot(axis, total_force);

  if (rotor_powered && running && fuel_left > 0 && !broken) {
    const float governed = governed_tip_speed / radius;
    const float opening = std::clamp(governor_gain * (governed - rotor_speed) / governed, 0.0f, 1.0f);
    shaft_torque = opening * motor_hp * watts_per_hp / governed;
    fuel_left -= opening * dt;
    if (altitude > max_altitude || in_water) running = false;
  } else {
    // An unpowered rotor keeps the pre-rotator's torque, decaying.
    rpm -= rpm * dt;
    shaft_torque -= shaft_torque * dt;
    running = false;
  }
  // The shaft cannot spin the rotor up faster than 5 rad/s2 beyond what the
  // air holds back.
  shaft_torque = std::min(shaft_torque, rotor_inertia_factor * i_yy + aero_torque);
  rotor_speed += dt * (shaft_torque - aero_torque) / i_yy;
  rotor_azimuth += rotor_speed * dt;
  if (rotor_azimuth > 2 * math_pi) rotor_azimuth -= 2 * math_pi;
  if (rotor_azimuth < 0) rotor_azimuth += 2 * math_pi;

  torque = torque - gyroscopic;
  if (real_effects) torque = torque + (rotor_ccw ? -shaft_torque : shaft_torque) * axis;
}

void rigid_body::check_rotor_settings() {
  float* fields[] = {&i_yy, &r_blade};
  const float defaults[] = {default_rotor_inertia, default_blade_radius};
  static const char* const labels[] = {"i_yy", "r_blade"};
  for (int i = 0; i < 2; ++i) {
    if (*fields[i] > 0 && std::isfinite(*fields[i])) continue;
    // The rotor speed divides by the inertia, the governed speed by the
    // radius.
    char given[32], kept[32];
    format_number(given, sizeof given, *fields[i]);
    format_number(kept, sizeof kept, defaults[i]);
    g_app.log_message("Rotor %s: %s %s is not positive, using %s", name, labels[i], given, kept);
    *fields[i] = defaults[i];
  }
}
