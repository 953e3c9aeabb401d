// Elements that the air or water pushes, and added weights: the wing (also
// tail surfaces, hydrofoils and sails), the drag body, the balloon envelope
// and the point mass. Each adds a world-axes force at its own position and
// no torque of its own; the sub-step hands the force and its moment to the
// parent.
#include <algorithm>
#include <cmath>

#include "dynamics/rigid_body.h"

namespace {

// Below this airspeed the flow direction means nothing and the angle of
// attack eases toward the rigging angle instead, m/s.
constexpr float least_flow_speed = 0.5f;
// Above this altitude there is no air worth the name, m.
constexpr float wing_ceiling = 100000.0f;
// A stall limit below sin 0.1 would stall a thin surface at once.
constexpr float least_stall_limit = 0.1f;

vec3 axis_row(const mat4& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

}  // namespace

void rigid_body::wing_force(float dt) {
  update_environment();
  const vec3 right = axis_row(world, 0);
  const vec3 up = axis_row(world, 1);
  const vec3 forward = axis_row(world, 2);
  const float lateral = vec3_dot(air_velocity, right);
  const float normal = vec3_dot(air_velocity, up);
  float axial = vec3_dot(air_velocity, forward);
  wing_flow = {lateral, normal, axial};
  // Rudders and elevators sit in the propeller's slipstream.
  if (prop_wash > 0 && (control == control_rudder || control == control_elevator))
    axial += root()->prop_wash_speed * prop_wash;

  // The span-wise flow neither lifts nor counts toward the airspeed.
  airspeed = std::sqrt(normal * normal + axial * axial);
  const float q = 0.5f * density * airspeed * airspeed;
  const float rigging = wing_al0 + deflection;
  if (airspeed < least_flow_speed)
    angle_of_attack += (rigging - angle_of_attack) * dt;
  else
    angle_of_attack = std::atan2(-normal, axial) + rigging;

  if (altitude > wing_ceiling) {
    stalled = false;
    return;
  }

  const vec3 drag_direction = vec3_normalize(-air_velocity);
  const vec3 lift_direction = vec3_cross(right, drag_direction);
  const float a = std::sin(angle_of_attack);
  const float abs_a = std::fabs(a);
  const float b = std::sin(2 * angle_of_attack);
  const float limit = std::max(std::sin(wing_alm + stall_shift), least_stall_limit);
  float cl = 0.5f * wing_cla * b;
  const float cd = (wing_cdi * cl * cl + wing_cd0 + extra_drag) * (1 - abs_a) + a * a;
  // Past the limit the slope law blends toward the flat plate's sin 2a,
  // reached at twice the limit.
  if (abs_a > limit) {
    const float t = std::clamp((abs_a - limit) / limit, 0.0f, 1.0f);
    cl = t * b + (1 - t) * cl;
    stalled = true;
  } else {
    stalled = false;
  }
  if (positive_cl) cl = std::max(cl, 0.0f);
  force = force + (q * wing_sur * lift_factor) * (cd * drag_direction + cl * lift_direction);
}

void rigid_body::drag_force(float) {
  update_environment();
  // The angles follow the motion over the ground; the force, the air.
  body_flow = {vec3_dot(velocity, axis_row(world, 0)), vec3_dot(velocity, axis_row(world, 1)),
               vec3_dot(velocity, axis_row(world, 2))};
  angle_of_attack = std::atan2(-body_flow.y, body_flow.z);
  sideslip = std::atan2(body_flow.x, body_flow.z);
  airspeed = vec3_length(air_velocity);
  const float q = 0.5f * density * airspeed * airspeed;
  force = force + (q * wing_sur * wing_cd0) * vec3_normalize(-air_velocity);
}

void rigid_body::balloon_force(float dt) {
  update_environment();
  // Only a burning burner or an open gas valve uses fuel; venting does not
  // give any back.
  const float burn = throttle >= 0 ? throttle * dt : 0.0f;
  if (is_hot_air) {
    if (fuel_left > 0) {
      temp_gas += (input_rate * throttle - output_rate) * dt;
      fuel_left -= burn;
    } else {
      temp_gas -= output_rate * dt;
    }
    // The envelope's air cools toward the air around it, not below: at
    // -273 degrees the density below would divide by zero.
    temp_gas = std::max(temp_gas, temperature - celsius_zero);
    // Equal pressure inside and out: the density scales with 1 / T.
    rho_gas = density * temperature / (temp_gas + celsius_zero);
  } else {
    if (fuel_left > 0) {
      volume += (input_rate * throttle - output_rate) * dt;
      fuel_left -= burn;
    } else {
      volume -= output_rate * dt;
    }
    // An empty envelope holds no gas rather than a negative amount.
    volume = std::max(volume, 0.0f);
  }
  const float buoyancy = volume * (density - rho_gas) * gravity_acceleration;
  airspeed = vec3_length(air_velocity);
  const float q = 0.5f * density * airspeed * airspeed;
  force = force + (q * wing_sur * wing_cd0) * vec3_normalize(-air_velocity);
  force.y += buoyancy;
}

void rigid_body::mass_force(float) {
  // The integrator moves the tree with the root's mass only: a carried mass
  // pushes back against the acceleration and weighs.
  force = force - mass * acceleration;
  force.y -= mass * gravity_acceleration;
}
