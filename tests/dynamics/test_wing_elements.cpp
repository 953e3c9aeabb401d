// Wings and drag bodies against their formulas, evaluated here in double:
// lift and drag equal q S (CD d + CL l), with the stall blend, the rigging,
// the slipstream of rudders and elevators, the slow angle of attack at rest
// and the ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "support_forces.h"

namespace {

using wing_elements = forces_test;

constexpr double pi_d = 3.14159265358979323846;

struct dvec {
  double x, y, z;
};
dvec to_d(vec3 v) { return {v.x, v.y, v.z}; }
dvec scale(dvec v, double s) { return {v.x * s, v.y * s, v.z * s}; }
dvec add(dvec a, dvec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dvec cross(dvec a, dvec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(dvec a, dvec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(dvec v) { return std::sqrt(dot(v, v)); }

void expect_vec_near(vec3 got, dvec want, double tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// A flat plate: 2 m2, lift slope 2 pi, stall at 0.25 rad.
constexpr float plate_area = 2.0f;
constexpr float plate_altitude = 500.0f;
constexpr float plate_speed = 20.0f;

element_tree make_plate() {
  element_tree t = make_element_tree(element_wing, {0, plate_altitude, 0}, {}, 0.7f);
  rigid_body& w = *t.element;
  w.wing_sur = plate_area;
  w.wing_cla = static_cast<float>(2 * pi_d);
  w.wing_alm = 0.25f;
  w.wing_cd0 = 0.05f;
  w.wing_cdi = 0.05f;
  return t;
}

// The air meets the plate at `flow_angle` from below its forward axis.
vec3 flow_at(const rigid_body& w, double flow_angle, float speed) {
  return static_cast<float>(-std::sin(flow_angle) * speed) * up_axis(w) +
         static_cast<float>(std::cos(flow_angle) * speed) * forward_axis(w);
}

struct plate_expectation {
  dvec force;
  double cl;
  bool stalled;
};

plate_expectation plate_formula(const rigid_body& w, vec3 air, double alpha, bool positive_cl, double lift_factor) {
  const double rho = standard_atmosphere(plate_altitude).density;
  const dvec v = to_d(air);
  const double speed = length(v);
  const double q = 0.5 * rho * speed * speed;
  const dvec d = scale(v, -1 / speed);
  const dvec l = cross(to_d(right_axis(w)), d);
  const double a = std::sin(alpha), b = std::sin(2 * alpha);
  const double limit = std::max(std::sin(0.25), 0.1);
  double cl = 0.5 * 2 * pi_d * b;
  const double cd = (0.05 * cl * cl + 0.05) * (1 - std::fabs(a)) + a * a;
  bool stalled = false;
  if (std::fabs(a) > limit) {
    const double t = std::clamp((std::fabs(a) - limit) / limit, 0.0, 1.0);
    cl = t * b + (1 - t) * cl;
    stalled = true;
  }
  if (positive_cl) cl = std::max(cl, 0.0);
  return {scale(add(scale(d, cd), scale(l, cl)), q * plate_area * lift_factor), cl, stalled};
}

struct plate_case {
  const char* name;
  double flow_angle;
  float rigging;
  bool positive_cl;
};

TEST_F(wing_elements, flat_plate_gives_q_s_times_drag_and_lift_directions) {
  const plate_case cases[] = {
      {"level", 0, 0, false},
      {"small angle", 0.1, 0, false},
      {"at the stall limit by rigging", 0, 0.25f, false},
      {"just past the limit", 0.3, 0, false},
      {"0.5 rad", 0.5, 0, false},
      {"beyond twice the limit", 0.6, 0, false},
      {"pi / 4", pi_d / 4, 0, false},
      {"falling flat", pi_d / 2, 0, false},
      {"flying backwards", pi_d - 0.3, 0, false},
      {"flying backwards, positive lift only", pi_d - 0.3, 0, true},
      {"negative angle, positive lift only", -0.1, 0, true},
  };
  for (const plate_case& c : cases) {
    element_tree t = make_plate();
    rigid_body& w = *t.element;
    w.wing_al0 = c.rigging;
    w.positive_cl = c.positive_cl;
    const vec3 air = flow_at(w, c.flow_angle, plate_speed);
    set_moving(t, air);
    w.wing_force(0.01f);
    const double alpha = c.flow_angle + c.rigging;
    const plate_expectation want = plate_formula(w, air, alpha, c.positive_cl, 1);
    const double q = 0.5 * standard_atmosphere(plate_altitude).density * plate_speed * plate_speed;
    expect_vec_near(w.force, want.force, 2e-5 * q * plate_area + 1e-4, c.name);
    EXPECT_NEAR(w.angle_of_attack, alpha, 1e-5) << c.name;
    EXPECT_EQ(w.stalled, want.stalled) << c.name;
    EXPECT_NEAR(w.airspeed, plate_speed, 1e-4) << c.name;
  }
}

// Past twice the limit the lift coefficient is the flat plate's sin 2a;
// exactly at the limit (sin a equal to the limit) the wing is not stalled.
TEST_F(wing_elements, stall_blend_reaches_the_flat_plate_at_twice_the_limit) {
  for (double alpha : {0.6, pi_d / 4, 1.2}) {
    element_tree t = make_plate();
    rigid_body& w = *t.element;
    const vec3 air = flow_at(w, alpha, plate_speed);
    set_moving(t, air);
    w.wing_force(0.01f);
    const double q = 0.5 * standard_atmosphere(plate_altitude).density * plate_speed * plate_speed;
    const dvec d = scale(to_d(air), -1 / length(to_d(air)));
    const dvec l = cross(to_d(right_axis(w)), d);
    EXPECT_NEAR(dot(to_d(w.force), l) / (q * plate_area), std::sin(2 * alpha), 1e-4) << alpha;
    EXPECT_TRUE(w.stalled);
  }
  element_tree t = make_plate();
  t.element->deflection = 0.25f;
  set_moving(t, flow_at(*t.element, 0, plate_speed));
  t.element->wing_force(0.01f);
  EXPECT_FALSE(t.element->stalled);
}

TEST_F(wing_elements, stall_limit_is_at_least_0_1) {
  element_tree t = make_plate();
  rigid_body& w = *t.element;
  w.wing_alm = 0.02f;
  w.stall_shift = 0.03f;  // sin 0.05 < 0.1
  const double alpha = std::asin(0.15);
  const vec3 air = flow_at(w, alpha, plate_speed);
  set_moving(t, air);
  w.wing_force(0.01f);
  const double b = std::sin(2 * alpha), t_blend = (0.15 - 0.1) / 0.1;
  const double cl = t_blend * b + (1 - t_blend) * pi_d * b;
  const double q = 0.5 * standard_atmosphere(plate_altitude).density * plate_speed * plate_speed;
  const dvec l = cross(to_d(right_axis(w)), scale(to_d(air), -1.0 / plate_speed));
  EXPECT_NEAR(dot(to_d(w.force), l) / (q * plate_area), cl, 1e-4);
  EXPECT_TRUE(w.stalled);
}

TEST_F(wing_elements, lift_factor_scales_the_whole_force_and_extra_drag_adds_to_cd0) {
  element_tree t = make_plate();
  rigid_body& w = *t.element;
  w.lift_factor = 0.4f;
  w.extra_drag = 0.2f;
  w.wing_cd0 = -0.15f;  // with the extra drag: the plate's 0.05
  const vec3 air = flow_at(w, 0.1, plate_speed);
  set_moving(t, air);
  w.wing_force(0.01f);
  const plate_expectation want = plate_formula(w, air, 0.1, false, 0.4);
  expect_vec_near(w.force, want.force, 1e-3, "lift factor");
}

// A rudder or elevator in the slipstream sees the root's slipstream speed
// times its share, even standing still; other surfaces do not.
TEST_F(wing_elements, slipstream_reaches_rudder_and_elevator_only) {
  struct wash_case {
    int32_t control;
    float airspeed;
  };
  for (const wash_case& c : {wash_case{control_rudder, 5}, wash_case{control_elevator, 5},
                             wash_case{control_aileronl, 0}, wash_case{control_none, 0}}) {
    element_tree t = make_plate();
    rigid_body& w = *t.element;
    w.control = c.control;
    w.prop_wash = 0.5f;
    t.root->prop_wash_speed = 10;
    set_moving(t, {});
    w.wing_force(0.01f);
    EXPECT_FLOAT_EQ(w.airspeed, c.airspeed) << c.control;
    EXPECT_FLOAT_EQ(w.wing_flow.z, 0) << c.control;
  }
  // Flying at 20 m/s the rudder's axial flow is 25 m/s.
  element_tree t = make_plate();
  t.element->control = control_rudder;
  t.element->prop_wash = 0.5f;
  t.root->prop_wash_speed = 10;
  set_moving(t, flow_at(*t.element, 0, plate_speed));
  t.element->wing_force(0.01f);
  EXPECT_NEAR(t.element->airspeed, 25, 1e-4);
}

// Below 0.5 m/s the angle of attack eases toward the rigging angle by dt a
// sub-step, and a wing at rest in still air gets no force.
TEST_F(wing_elements, slow_angle_of_attack_eases_toward_the_rigging) {
  element_tree t = make_plate();
  rigid_body& w = *t.element;
  w.wing_al0 = 0.1f;
  w.deflection = 0.05f;
  w.angle_of_attack = 0.45f;
  set_moving(t, {0, 0, 0.3f});
  double alpha = 0.45;
  for (int i = 0; i < 50; ++i) {
    w.force = {};
    w.wing_force(0.02f);
    alpha += (0.15 - alpha) * 0.02;
    EXPECT_NEAR(w.angle_of_attack, alpha, 1e-5) << i;
  }
  set_moving(t, {});
  w.wing_force(0.02f);
  EXPECT_FLOAT_EQ(vec3_length(w.force), 0);
}

TEST_F(wing_elements, above_100_km_a_wing_does_nothing) {
  element_tree t = make_element_tree(element_wing, {0, 100500, 0});
  rigid_body& w = *t.element;
  w.stalled = true;
  set_moving(t, {0, -30, 300});
  w.wing_force(0.01f);
  EXPECT_FLOAT_EQ(vec3_length(w.force), 0);
  EXPECT_FALSE(w.stalled);
  EXPECT_GT(w.airspeed, 300);
}

// A hydrofoil under water works in water of 1000 kg/m3 against the current;
// once out of the water it works in air and the wind.
TEST_F(wing_elements, hydrofoil_uses_water_below_the_surface_and_air_above) {
  set_sea(0);
  g_world.current_x = 1;
  for (float y : {-1.0f, 1.0f}) {
    element_tree t = make_element_tree(element_wing, {0, y, 0});
    rigid_body& w = *t.element;
    w.is_hydro = true;
    w.wing_sur = 0.5f;
    set_moving(t, {0, 0, 5});
    w.wing_force(0.01f);
    const bool under = y < 0;
    const double rho = under ? 1000.0 : standard_atmosphere(y).density;
    const dvec air = under ? dvec{-1, 0, 5} : dvec{0, 0, 5};
    // The span-wise current leaves the airspeed alone; level in the flow the
    // foil has no lift, and its drag cd0 lies along the whole flow.
    const double q = 0.5 * rho * 25;
    expect_vec_near(w.force, scale(air, -q * 0.5 * 0.05 / length(air)), 1e-5 * q, under ? "under water" : "in air");
    EXPECT_FLOAT_EQ(w.density, static_cast<float>(rho));
  }
}

// A drag body takes its angles from the motion over the ground and its
// force from the air.
TEST_F(wing_elements, drag_body_angles_from_ground_velocity_force_from_air) {
  g_surface.wind = {3, 0, 0};
  element_tree t = make_element_tree(element_drag, {0, 200, 0});
  rigid_body& b = *t.element;
  b.wing_sur = 4;
  b.wing_cd0 = 1.2f;
  set_moving(t, {0, -2, 10});
  b.drag_force(0.01f);
  EXPECT_NEAR(b.angle_of_attack, std::atan2(2.0, 10.0), 1e-6);
  EXPECT_NEAR(b.sideslip, 0, 1e-6);
  const dvec air{-3, -2, 10};
  const double q = 0.5 * standard_atmosphere(200).density * dot(air, air);
  expect_vec_near(b.force, scale(air, -q * 4 * 1.2 / length(air)), 1e-3, "drag");
  EXPECT_NEAR(b.airspeed, length(air), 1e-4);
  EXPECT_FLOAT_EQ(vec3_length(b.torque), 0);
}

// A state that was not a number reaches the wings, motors and rotors in
// the frame it appears; what they carry from step to step is finite again
// once the body is calmed.
TEST_F(wing_elements, carried_element_state_is_finite_again_after_a_state_that_was_not_a_number) {
  std::unique_ptr<rigid_body> root(make_root(0, 500, 0));
  rigid_body* wing = root->add_point(0, 0, 1, element_wing, "wing");
  rigid_body* rotor = root->add_point(0, 2, 0, element_mrotor, "rotor");
  rotor->rotor_speed = 30;
  rotor->rotor_powered = rotor->running = true;
  rigid_body* motor = root->add_point(0, 0, -1, element_motor, "motor");
  motor->running = true;
  motor->throttle = 1;
  run_frames(*root, 5);
  root->velocity.x = std::numeric_limits<float>::quiet_NaN();
  run_frames(*root, 1);
  run_frames(*root, 5);
  EXPECT_TRUE(std::isfinite(wing->angle_of_attack));
  EXPECT_TRUE(std::isfinite(rotor->rotor_speed));
  EXPECT_TRUE(std::isfinite(rotor->rotor_azimuth));
  EXPECT_TRUE(std::isfinite(rotor->rotor_thrust));
  EXPECT_TRUE(std::isfinite(motor->rpm));
  EXPECT_TRUE(std::isfinite(motor->fuel_left));
  EXPECT_TRUE(std::isfinite(root->position.y));
}

}  // namespace
