// Balloon envelopes (hot air and gas) and point masses: buoyancy from the
// gas law, the burner and the valve, the fuel, the floors of a cooling or
// emptying envelope, and the weight and inertia of a carried mass.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "support_forces.h"

namespace {

using balloon_elements = forces_test;

// A hot-air envelope of 2000 m3 at sea level, neither heated nor cooling.
element_tree make_hot_air(float gas_celsius) {
  element_tree t = make_element_tree(element_balloon, {0, 0.5f, 0}, {0, 10, 0});
  rigid_body& b = *t.element;
  b.is_hot_air = true;
  b.volume = 2000;
  b.temp_gas = gas_celsius;
  b.output_rate = 0;
  b.throttle = 0;
  return t;
}

double hot_air_buoyancy(double volume, double altitude, double gas_celsius) {
  const atmosphere air = standard_atmosphere(static_cast<float>(altitude));
  const double rho_gas = air.density * air.temperature / (gas_celsius + 273);
  return volume * (air.density - rho_gas) * 9.81;
}

TEST_F(balloon_elements, hot_air_buoyancy_follows_the_gas_law) {
  for (float celsius : {60.0f, 100.0f}) {
    element_tree t = make_hot_air(celsius);
    rigid_body& b = *t.element;
    set_moving(t, {});
    b.balloon_force(0.01f);
    const atmosphere air = standard_atmosphere(b.position.y);
    EXPECT_NEAR(b.rho_gas, air.density * air.temperature / (celsius + 273), 1e-5) << celsius;
    EXPECT_NEAR(b.force.y, hot_air_buoyancy(2000, b.position.y, celsius), 0.05) << celsius;
    EXPECT_FLOAT_EQ(b.force.x, 0);
    EXPECT_FLOAT_EQ(b.force.z, 0);
  }
}

// 450 kg hang under the envelope: at 60 degrees it lifts about 3250 N and the
// load sinks; at 100 degrees about 5470 N and the load rises.
TEST_F(balloon_elements, the_hotter_envelope_lifts_a_load_the_cooler_cannot) {
  const float load = 450;
  ASSERT_LT(hot_air_buoyancy(2000, 10, 60), load * 9.81);
  ASSERT_GT(hot_air_buoyancy(2000, 10, 100), load * 9.81);
  for (float celsius : {60.0f, 100.0f}) {
    element_tree t = make_hot_air(celsius);
    t.root->kind = element_body;
    t.root->mass = load;
    t.root->set_position(0, 200, 0);
    run_frames(*t.root, 300);
    if (celsius < 80)
      EXPECT_LT(t.root->velocity.y, -0.1f);
    else
      EXPECT_GT(t.root->velocity.y, 0.1f);
  }
}

TEST_F(balloon_elements, burner_heats_and_burns_venting_cools_and_burns_nothing) {
  element_tree t = make_hot_air(60);
  rigid_body& b = *t.element;
  b.input_rate = 2;
  b.output_rate = 0.1f;
  b.fuel_left = 100;
  set_moving(t, {});
  b.throttle = 1;
  for (int i = 0; i < 100; ++i) b.balloon_force(0.01f);
  EXPECT_NEAR(b.temp_gas, 60 + 1.9f, 1e-3);
  EXPECT_NEAR(b.fuel_left, 99, 1e-3);
  b.throttle = -1;
  for (int i = 0; i < 100; ++i) b.balloon_force(0.01f);
  EXPECT_NEAR(b.temp_gas, 61.9f - 2.1f, 1e-3);
  EXPECT_NEAR(b.fuel_left, 99, 1e-3);
  // Out of fuel the burner does nothing and the gas cools at the output
  // rate.
  b.fuel_left = 0;
  b.throttle = 1;
  for (int i = 0; i < 100; ++i) b.balloon_force(0.01f);
  EXPECT_NEAR(b.temp_gas, 59.8f - 0.1f, 1e-3);
}

TEST_F(balloon_elements, gas_envelope_loses_its_output_rate) {
  element_tree t = make_element_tree(element_balloon, {0, 50, 0});
  rigid_body& b = *t.element;
  b.volume = 500;
  b.output_rate = 0.5f;
  set_moving(t, {});
  for (int i = 0; i < 1000; ++i) {
    b.force = {};
    b.balloon_force(0.01f);
  }
  EXPECT_NEAR(b.volume, 495, 1e-2);
  EXPECT_FLOAT_EQ(b.rho_gas, 0.1786f);
  const double rho = standard_atmosphere(b.position.y).density;
  EXPECT_NEAR(b.force.y, b.volume * (rho - 0.1786) * 9.81, 0.05);
}

// Left cooling for an hour without fuel the hot air reaches the air's
// temperature and stays there, with no lift; an emptying gas envelope stops
// at no volume.
TEST_F(balloon_elements, an_hour_of_cooling_stays_finite_at_the_air_temperature) {
  element_tree t = make_hot_air(60);
  rigid_body& b = *t.element;
  b.output_rate = 0.1f;
  b.fuel_left = 0;
  set_moving(t, {});
  for (int i = 0; i < 360000; ++i) {
    b.force = {};
    b.balloon_force(0.01f);
  }
  const atmosphere air = standard_atmosphere(b.position.y);
  EXPECT_NEAR(b.temp_gas, air.temperature - 273, 1e-4);
  EXPECT_TRUE(std::isfinite(b.rho_gas));
  EXPECT_NEAR(b.rho_gas, air.density, 1e-5);
  EXPECT_NEAR(b.force.y, 0, 1e-2);

  element_tree g = make_element_tree(element_balloon, {0, 50, 0});
  rigid_body& gas = *g.element;
  gas.volume = 10;
  gas.output_rate = 1;
  gas.fuel_left = 0;
  set_moving(g, {});
  for (int i = 0; i < 2000; ++i) {
    gas.force = {};
    gas.balloon_force(0.01f);
  }
  EXPECT_FLOAT_EQ(gas.volume, 0);
  EXPECT_FLOAT_EQ(gas.force.y, 0);
}

TEST_F(balloon_elements, envelope_drag_acts_against_the_air) {
  g_surface.wind = {4, 0, 0};
  element_tree t = make_element_tree(element_balloon, {0, 300, 0});
  rigid_body& b = *t.element;
  b.volume = 0;
  b.wing_sur = 100;
  b.wing_cd0 = 0.5f;
  set_moving(t, {});
  b.balloon_force(0.01f);
  const double q = 0.5 * standard_atmosphere(300).density * 16;
  EXPECT_NEAR(b.force.x, q * 100 * 0.5, 1e-2);
  EXPECT_NEAR(b.force.y, 0, 1e-3);
}

// 100 kg carried by a tree at rest add 981 N downward at the mass's
// position, and push back against the node's acceleration.
TEST_F(balloon_elements, point_mass_weighs_at_its_position) {
  element_tree t = make_element_tree(element_mass, {0, 500, 0}, {2, 0, 0});
  t.element->mass = 100;
  run_frames(*t.root, 1);
  EXPECT_NEAR(t.root->force.y, -981, 1e-3);
  EXPECT_NEAR(t.root->torque.z, -1962, 1e-2);
  EXPECT_NEAR(t.root->torque.x, 0, 1e-3);

  set_moving(t, {});
  t.element->acceleration = {1, -2, 0};
  t.element->mass_force(0.01f);
  EXPECT_NEAR(t.element->force.x, -100, 1e-3);
  EXPECT_NEAR(t.element->force.y, 200 - 981, 1e-3);
}

}  // namespace
