// Rotor elements: a powered main rotor holding a body in hover at its
// governed speed, the spin-up limit, the gyroscopic moment, the induced
// flow with its ground effect and the torque reaction under the real
// effects, the tail rotor's thrust law, and the settings that would divide
// by zero.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "support_forces.h"

namespace {

using rotors = forces_test;

constexpr double pi = 3.14159265358979323846;
constexpr float blade_radius = 3;
constexpr float governed_speed = 200 / blade_radius;
constexpr float hover_altitude = 100;
constexpr float body_mass = 500;

// A powered two-blade main rotor 2 m above the root, already at its
// governed speed.
element_tree make_helicopter(float mass, bool weighs) {
  element_tree t = make_element_tree(element_mrotor, {0, hover_altitude, 0}, {0, 2, 0});
  t.root->kind = weighs ? element_body : element_frame;
  t.root->mass = mass;
  rigid_body& r = *t.element;
  r.rotor_powered = true;
  r.running = true;
  r.fuel_left = 1e6f;
  r.motor_hp = 400;
  r.r_blade = blade_radius;
  r.rotor_speed = governed_speed;
  return t;
}

// The thrust at a collective once the rotor has settled, on a body too
// heavy to move.
float settled_thrust(float collective) {
  element_tree t = make_helicopter(1e9f, false);
  t.element->deflection = collective;
  run_frames(*t.root, 300);
  return t.element->rotor_thrust;
}

// The body hangs still under its rotor: the collective that balances its
// weight is found by bisection, and the rotor then holds the free body for
// 20 s at the governed speed.
TEST_F(rotors, powered_main_rotor_hovers_a_body_at_its_governed_speed) {
  const float weight = body_mass * gravity_acceleration;
  float low = 0, high = 0.3f;
  ASSERT_LT(settled_thrust(low), weight);
  ASSERT_GT(settled_thrust(high), weight);
  for (int i = 0; i < 24; ++i) {
    const float middle = 0.5f * (low + high);
    (settled_thrust(middle) < weight ? low : high) = middle;
  }
  element_tree t = make_helicopter(body_mass, true);
  rigid_body& r = *t.element;
  r.deflection = 0.5f * (low + high);
  // The rotor settles while the body is held.
  for (int i = 0; i < 300; ++i) {
    run_frames(*t.root, 1);
    t.root->velocity = {};
  }
  const float start = t.root->position.y;
  for (int i = 0; i < 2000; ++i) {
    run_frames(*t.root, 1);
    ASSERT_LT(std::fabs(t.root->velocity.y), 0.03f) << "at " << i * 0.01f << " s";
  }
  EXPECT_NEAR(r.rotor_thrust, weight, 0.01f * weight);
  EXPECT_NEAR(r.rotor_speed, governed_speed, 0.01f * governed_speed);
  EXPECT_NEAR(t.root->position.y, start, 0.3f);
  EXPECT_NEAR(t.root->position.x, 0, 0.05f);
  EXPECT_NEAR(t.root->position.z, 0, 0.05f);
}

// From rest the shaft may exceed the air's torque by 5 rad/s2 times the
// inertia: the rotor spins up along 5 t and settles at 200 / R.
TEST_F(rotors, spin_up_is_limited_to_5_rad_per_s2) {
  element_tree t = make_helicopter(1e9f, false);
  rigid_body& r = *t.element;
  r.motor_hp = 1000;
  r.rotor_speed = 0;
  r.deflection = 0.05f;
  for (int i = 1; i <= 500; ++i) {
    run_frames(*t.root, 1);
    ASSERT_LE(r.rotor_speed, 5 * 0.01f * static_cast<float>(i) + 1e-3f) << i;
  }
  EXPECT_NEAR(r.rotor_speed, 25, 0.5f);
  run_frames(*t.root, 5000);
  EXPECT_NEAR(r.rotor_speed, governed_speed, 0.01f * governed_speed);
  EXPECT_GE(r.rotor_azimuth, 0);
  EXPECT_LE(r.rotor_azimuth, 2 * pi);
}

// An unpowered rotor's pre-rotator torque decays within the step, and the
// rotor winds down under the air's torque.
TEST_F(rotors, unpowered_rotor_winds_down) {
  element_tree t = make_helicopter(1e9f, false);
  rigid_body& r = *t.element;
  r.rotor_powered = false;
  r.shaft_torque = 100;
  run_frames(*t.root, 100);
  EXPECT_FALSE(r.running);
  EXPECT_LT(r.rotor_speed, governed_speed);
  EXPECT_LT(r.shaft_torque, 100 * std::pow(0.99, 99));
}

struct tail_case {
  float omega;
  float axial;
  float pitch;
};

TEST_F(rotors, tail_rotor_thrust_law_and_none_when_the_main_rotor_stops) {
  for (const tail_case& c : {tail_case{100, 0, 0.1f}, tail_case{100, 5, 0.1f}, tail_case{120, -4, -0.05f},
                             tail_case{0, 3, 0.2f}, tail_case{0, 0, 0.2f}}) {
    element_tree t = make_element_tree(element_trotor, {0, 200, 0}, {}, static_cast<float>(pi / 2));
    rigid_body& r = *t.element;
    r.num_blades = 4;
    r.r_blade = 1;
    r.c_blade = 0.15f;
    r.wing_al0 = 0.02f;
    r.deflection = c.pitch - 0.02f;
    r.rotor_speed = c.omega;
    set_moving(t, c.axial * forward_axis(r));
    r.tail_rotor_force(0.01f);
    const double rho = standard_atmosphere(200).density;
    const double omega = c.omega;
    const double thrust =
        4 * (3 * omega * -c.axial * 1 + 2 * c.pitch * omega * omega * 1) * 1 * rho * 0.15 * 5.5 / 12;
    EXPECT_NEAR(vec3_dot(r.force, forward_axis(r)), thrust, 1e-4 * std::fabs(thrust) + 1e-4) << c.omega;
    EXPECT_NEAR(vec3_length(r.force), std::fabs(thrust), 1e-4 * std::fabs(thrust) + 1e-4) << c.omega;
    EXPECT_FLOAT_EQ(vec3_length(r.torque), 0);
  }
}

// The induced flow is none on the ground, grows with the height and is full
// from two radii up; the blades see it through the element's air velocity.
TEST_F(rotors, induced_flow_fades_out_toward_the_ground) {
  g_app.real_effects = 1;
  struct height_case {
    float height;
    float share;
  };
  const float thrust = 6000;
  for (const height_case& c : {height_case{-0.5f, 0}, height_case{0, 0}, height_case{1.5f, 0.25f},
                               height_case{3, 0.5f}, height_case{6, 1}, height_case{12, 1}}) {
    element_tree t = make_element_tree(element_mrotor, {0, c.height, 0});
    rigid_body& r = *t.element;
    r.r_blade = blade_radius;
    r.rotor_thrust = thrust;
    set_moving(t, {});
    r.main_rotor_force(0.01f);
    const double rho = standard_atmosphere(c.height).density;
    const double induced = 0.5 * std::sqrt(2 * thrust / (rho * pi * blade_radius * blade_radius));
    EXPECT_NEAR(r.air_velocity.y, c.share * induced, 1e-4) << c.height;
    EXPECT_NEAR(r.air_velocity.x, 0, 1e-6);
  }
  // Off, nothing is induced.
  g_app.real_effects = 0;
  element_tree t = make_element_tree(element_mrotor, {0, 20, 0});
  t.element->rotor_thrust = thrust;
  set_moving(t, {});
  t.element->main_rotor_force(0.01f);
  EXPECT_FLOAT_EQ(vec3_length(t.element->air_velocity), 0);
}

// The gyroscopic moment (a x da/dt) Omega I is taken off the node's torque
// whatever the settings; the shaft's reaction is added only with the real
// effects, against the sense of rotation.
TEST_F(rotors, gyroscopic_moment_and_torque_reaction) {
  for (int real = 0; real < 2; ++real) {
    for (bool ccw : {false, true}) {
      g_app.real_effects = static_cast<uint8_t>(real);
      element_tree t = make_helicopter(1e9f, false);
      rigid_body& r = *t.element;
      r.rotor_ccw = ccw;
      r.rotor_speed = 10;
      r.i_yy = 100;
      r.motor_hp = 10;
      set_moving(t, {});
      const vec3 before = vec3_normalize({0.01f, 1, -0.02f});
      r.rotor_axis_before = before;
      r.main_rotor_force(0.01f);
      const vec3 axis{0, 1, 0};
      const vec3 rate = (axis - before) * 100.0f;
      const vec3 gyro = (10.0f * 100.0f) * vec3_cross(axis, rate);
      const float shaft = 10 * 745.7f / governed_speed;
      EXPECT_NEAR(r.shaft_torque, shaft, 1e-3f);
      const float reaction = real ? (ccw ? -shaft : shaft) : 0;
      EXPECT_NEAR(r.torque.x, -gyro.x, 1e-2f) << real << ccw;
      EXPECT_NEAR(r.torque.y, reaction - gyro.y, 1e-2f) << real << ccw;
      EXPECT_NEAR(r.torque.z, -gyro.z, 1e-2f) << real << ccw;
      EXPECT_GT(vec3_length(gyro), 10);
    }
  }
}

// A rotor of no inertia or no blade radius takes the defaults, with a log
// line, and stays finite.
TEST_F(rotors, zero_inertia_or_radius_keeps_the_defaults) {
  struct setting_case {
    float i_yy;
    float r_blade;
    const char* logged;
  };
  for (const setting_case& c : {setting_case{0, 3, "i_yy"}, setting_case{-5, 3, "i_yy"},
                                setting_case{1000, 0, "r_blade"}}) {
    g_app.log_text[0] = 0;
    element_tree t = make_helicopter(1e9f, false);
    rigid_body& r = *t.element;
    r.i_yy = c.i_yy;
    r.r_blade = c.r_blade;
    r.rotor_speed = 0;
    run_frames(*t.root, 100);
    EXPECT_FLOAT_EQ(r.i_yy, 1000);
    EXPECT_FLOAT_EQ(r.r_blade, 3);
    EXPECT_TRUE(std::isfinite(r.rotor_speed) && r.rotor_speed > 0);
    EXPECT_TRUE(std::isfinite(r.force.y));
    EXPECT_EQ(log_count(c.logged), 1) << c.logged;
  }
}

}  // namespace
