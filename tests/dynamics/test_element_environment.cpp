/*
 * Places a wing under a root, calls update_environment on it directly and reads back the medium it
 * works in. Altitude and the hydro flag decide between air with wind and water with current.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "support_dynamics.h"

namespace {

using element_environment = dynamics_test;

TEST_F(element_environment, air_by_absolute_altitude_and_velocity_through_the_wind) {
  g_world.origin_offset = {0, 500, 0};
  g_surface.wind = {3, 0, 4};
  std::unique_ptr<rigid_body> root(make_root(0, 1000, 0));
  rigid_body* wing = root->add_point(0, 1, 0, element_wing, "wing");
  wing->velocity = {10, 0, 0};
  wing->update_environment();
  // Root 1000, wing 1 above it and origin offset 500 make 1501, the height at which the air is
  // sampled.
  EXPECT_FLOAT_EQ(wing->altitude, 1501);
  EXPECT_FLOAT_EQ(wing->density, standard_atmosphere(1501).density);
  EXPECT_FLOAT_EQ(wing->temperature, standard_atmosphere(1501).temperature);
  EXPECT_FALSE(wing->in_water);
  // The wind is subtracted from the wing's own velocity: 10 - 3 = 7 and 0 - 4 = -4.
  EXPECT_FLOAT_EQ(wing->air_velocity.x, 7);
  EXPECT_FLOAT_EQ(wing->air_velocity.z, -4);
}

TEST_F(element_environment, a_hydro_element_under_water_works_in_the_current) {
  set_sea(0);
  g_world.current_x = 1;
  g_surface.wind = {30, 0, 0};
  std::unique_ptr<rigid_body> root(make_root(0, -2, 0));
  rigid_body* foil = root->add_point(0, 0, 0, element_wing, "foil");
  foil->is_hydro = true;
  foil->velocity = {5, 0, 0};
  foil->update_environment();
  EXPECT_TRUE(foil->in_water);
  EXPECT_FLOAT_EQ(foil->density, 1000);
  EXPECT_FLOAT_EQ(foil->temperature, 288);
  // 5 - 1 = 4: only the current counts, as the wind of 30 would give -25.
  EXPECT_FLOAT_EQ(foil->air_velocity.x, 4);
  // A wing that is not hydro stays in air terms under water.
  foil->is_hydro = false;
  foil->update_environment();
  EXPECT_TRUE(foil->in_water);
  EXPECT_FLOAT_EQ(foil->air_velocity.x, -25);
  EXPECT_NEAR(foil->density, 1.225f, 1e-3);
}

}  // namespace
