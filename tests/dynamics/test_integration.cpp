#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/math/math.h"
#include "support_dynamics.h"

namespace {

using integration = dynamics_test;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool tree_finite(const rigid_body* first) {
  for (const rigid_body* n = first; n; n = n->next_sibling) {
    if (!finite(n->position) || !finite(n->velocity) || !finite(n->force) || !finite(n->acceleration)) return false;
    if (!std::isfinite(n->water_level) || !finite(n->offset)) return false;
    if (n->first_child && !tree_finite(n->first_child)) return false;
  }
  return true;
}

// The weight computed in a sub-step moves the body in the next one: after n
// sub-steps v = -g dt (n - 1) and the fall is g dt^2 n (n - 1) / 2.
TEST_F(integration, free_fall_lags_the_weight_by_one_sub_step) {
  const float dt = 0.01f;
  set_sub_steps(5, dt);
  g_surface.ground = 0;
  std::unique_ptr<rigid_body> root(make_root(0, 100, 0));
  for (int frames = 1; frames <= 10; ++frames) {
    run_frames(*root, 1);
    const double n = 5.0 * frames;
    EXPECT_NEAR(root->velocity.y, -9.81 * dt * (n - 1), 1e-4) << n;
    EXPECT_NEAR(root->position.y, 100 - 9.81 * dt * dt * n * (n - 1) / 2, 2e-4) << n;
  }
  EXPECT_FLOAT_EQ(root->velocity.x, 0);
  EXPECT_FLOAT_EQ(root->position.x, 0);
}

TEST_F(integration, a_lone_root_coasts_and_its_spin_decays_by_the_damping) {
  const float dt = 0.01f;
  set_sub_steps(4, dt);
  std::unique_ptr<rigid_body> root(make_root(0, 1000, 0));
  root->kind = element_frame;  // no weight
  root->velocity = {3, 0, 0};
  root->angular_velocity = {0, 1, 0.5f};
  run_frames(*root, 25);
  EXPECT_NEAR(root->position.x, 3 * dt * 100, 1e-3);
  const double decay = std::pow(1 - 0.1 * dt, 100);
  EXPECT_NEAR(root->angular_velocity.y, decay, 1e-5);
  EXPECT_NEAR(root->angular_velocity.z, 0.5 * decay, 1e-5);
}

// An element's torque about y reaches the root's angular acceleration one
// sub-step after the element first adds it.
TEST_F(integration, a_torque_acts_in_the_following_sub_step) {
  std::unique_ptr<rigid_body> root(make_root(0, 1000, 0, 100, 1000));
  root->kind = element_frame;
  rigid_body* e = root->add_point(2, 0, 0, element_frame, "twister");
  e->external_torque = {0, 400, 0};
  e->external_left = 100;
  root->sub_step(0.01f, true, false, false, 0);
  EXPECT_FLOAT_EQ(root->angular_acceleration.y, 0);
  EXPECT_FLOAT_EQ(root->torque.y, 400);
  root->sub_step(0.01f, false, false, false, 0);
  EXPECT_NEAR(root->angular_acceleration.y, 0.4f, 1e-6);
  EXPECT_NEAR(root->angular_acceleration.x, 0, 1e-6);
  // A force at a lever adds its moment about the root.
  e->external_torque = {};
  e->external_force = {0, 0, -100};
  root->sub_step(0.01f, false, false, false, 0);
  EXPECT_NEAR(root->torque.y, 2 * 100, 1e-3);
  EXPECT_NEAR(root->force.z, -100, 1e-4);
}

// The torque is turned into body axes: rolled a quarter turn, the body's x
// axis points up; pitched a quarter turn, its z axis points down.
TEST_F(integration, torque_is_divided_axis_by_axis_in_body_axes) {
  std::unique_ptr<rigid_body> root(make_root(0, 1000, 0, 100, 1000));
  root->kind = element_frame;
  root->i_zz = 2000;
  root->set_orientation(0, 0, 0.5f * math_pi);
  root->torque = {0, 1000, 0};
  root->sub_step(0.01f, true, false, false, 0);
  EXPECT_NEAR(root->angular_acceleration.x, 1.0f, 1e-4);
  EXPECT_NEAR(root->angular_acceleration.y, 0, 1e-4);
  EXPECT_NEAR(root->angular_acceleration.z, 0, 1e-4);
  root->set_orientation(0, 0.5f * math_pi, 0);
  root->torque = {0, 1000, 0};
  root->sub_step(0.01f, true, false, false, 0);
  EXPECT_NEAR(root->angular_acceleration.z, -0.5f, 1e-4);
}

// Two bumpers A then B under the root: B's routine (its ray query) runs first.
TEST_F(integration, the_later_sibling_computes_its_force_first) {
  std::unique_ptr<rigid_body> root(make_root(0, 10, 0));
  root->add_point(-1, 0, 0, element_bumper, "a");
  root->add_point(1, 0, 0, element_bumper, "b");
  run_frames(*root, 1);
  ASSERT_EQ(g_surface.ray_starts.size(), 2u);
  EXPECT_FLOAT_EQ(g_surface.ray_starts[0].x, 1);
  EXPECT_FLOAT_EQ(g_surface.ray_starts[1].x, -1);
}

TEST_F(integration, children_keep_their_velocity_while_the_origin_shifts) {
  std::unique_ptr<rigid_body> root(make_root(0, 1000, 0));
  root->kind = element_frame;
  rigid_body* e = root->add_point(1, 0, 0, element_frame, "e");
  root->velocity = {10, 0, 0};
  e->velocity = {7, 0, 0};
  g_world.no_origin_shift = 0;
  root->sub_step(0.01f, true, false, false, 0);
  EXPECT_FLOAT_EQ(e->velocity.x, 7);
  EXPECT_FLOAT_EQ(e->position.x, 1.1f);
  g_world.no_origin_shift = 1;
  root->sub_step(0.01f, false, false, false, 0);
  // Half the displacement rate (10 m/s) and half the old estimate.
  EXPECT_NEAR(e->velocity.x, 0.5f * (10 + 7), 1e-3);
  EXPECT_NEAR(e->acceleration.x, 0.2f * (8.5f - 7) / 0.01f, 0.05f);
}

TEST_F(integration, contact_flags_and_touchdown_reach_the_root) {
  g_surface.ground = 0;
  std::unique_ptr<rigid_body> root(make_root(0, 0.5f, 0));
  root->add_point(0, -0.45f, 0, element_point, "keel");
  run_frames(*root, 1);
  EXPECT_FALSE(root->point_contact);
  for (int i = 0; i < 30 && !root->point_contact; ++i) run_frames(*root, 1);
  EXPECT_TRUE(root->point_contact);
  EXPECT_TRUE(root->point_touchdown);
  run_frames(*root, 1);
  EXPECT_TRUE(root->point_contact);
  EXPECT_FALSE(root->point_touchdown);  // events last the frame they happen in
}

TEST_F(integration, a_blown_up_body_is_set_level_and_still_above_the_surface) {
  g_surface.ground = 0;
  set_sea(-3);
  std::unique_ptr<rigid_body> root(make_root(0, -20, 0));
  root->set_orientation(0.3f, 0.2f, 0.1f);
  root->velocity = {16000, 0, 0};
  root->angular_velocity = {1, 0, 0};
  run_frames(*root, 1);
  EXPECT_STREQ(g_world.status_text, "Refresh in body calculation - hull");
  EXPECT_FLOAT_EQ(vec3_length(root->velocity), 0);
  EXPECT_FLOAT_EQ(vec3_length(root->angular_velocity), 0);
  EXPECT_FLOAT_EQ(root->position.y, 5);
  EXPECT_NEAR(root->position.x, 160, 0.01f);
  EXPECT_FLOAT_EQ(root->world.m[1][1], 1);
  EXPECT_FLOAT_EQ(root->world.m[0][0], 1);

  // High in the air the body keeps its height.
  std::unique_ptr<rigid_body> high(make_root(0, 3000, 0));
  high->angular_velocity = {200, 0, 0};
  run_frames(*high, 1);
  EXPECT_NEAR(high->position.y, 3000, 0.01f);
  EXPECT_FLOAT_EQ(vec3_length(high->angular_velocity), 0);
}

// NaN fails every comparison of the blow-up test: it is taken as a blow-up
// and the body starts again, still, from where it last was finite.
TEST_F(integration, a_state_that_is_not_a_number_starts_again_from_the_last_finite_place) {
  g_surface.ground = 0;
  std::unique_ptr<rigid_body> root(make_root(40, 2, -7));
  rigid_body* keel = root->add_point(0, -1.5f, 0, element_point, "keel");
  run_frames(*root, 3);
  root->velocity.x = std::numeric_limits<float>::quiet_NaN();
  run_frames(*root, 1);
  EXPECT_STREQ(g_world.status_text, "Refresh in body calculation - hull");
  EXPECT_NE(std::string(g_app.log_text).find("hull"), std::string::npos);
  EXPECT_NEAR(root->position.x, 40, 0.01f);
  EXPECT_NEAR(root->position.z, -7, 0.01f);
  EXPECT_GE(root->position.y, 5);
  EXPECT_TRUE(tree_finite(root.get()));
  // And stays sound: it falls back to the ground and rests on its keel.
  g_world.status_text[0] = 0;
  run_frames(*root, 300);
  EXPECT_TRUE(tree_finite(root.get()));
  EXPECT_STREQ(g_world.status_text, "");
  EXPECT_TRUE(keel->point_contact);
  EXPECT_NEAR(root->velocity.y, 0, 0.05f);
}

TEST_F(integration, a_root_without_mass_or_inertia_never_divides_by_it) {
  std::unique_ptr<rigid_body> root(make_root(0, 1000, 0));
  root->mass = 0;
  root->i_yy = -5;
  root->torque = {0, 10, 0};
  run_frames(*root, 3);
  EXPECT_TRUE(tree_finite(root.get()));
  EXPECT_FLOAT_EQ(root->angular_velocity.y, 0);
  EXPECT_STREQ(g_world.status_text, "");
}

// Four corner points on flat ground hold a body.
rigid_body* make_box_on_ground(float y) {
  rigid_body* root = make_root(0, y, 0, 1000, 1000);
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) root->add_point(x, 0, z, element_point, "corner");
  root->first_child->set_hull_springs(1000, 0.2f, 1, 4);
  return root;
}

TEST_F(integration, a_wreck_at_rest_freezes_and_an_intact_body_does_not) {
  g_surface.ground = 0;
  std::unique_ptr<rigid_body> intact(make_box_on_ground(0.1f));
  run_frames(*intact, 600);
  EXPECT_FALSE(intact->frozen);
  EXPECT_TRUE(intact->point_contact);

  std::unique_ptr<rigid_body> wreck(make_box_on_ground(0.1f));
  wreck->set_broken(true, 1);
  int frames = 0;
  while (!wreck->frozen && frames < 1000) {
    run_frames(*wreck, 1);
    ++frames;
  }
  ASSERT_TRUE(wreck->frozen);
  // motion_level starts at 1 and falls by about 1 % a frame of 10 ms.
  EXPECT_GT(frames, 100);
  EXPECT_LT(wreck->motion_level, 0.25f);
  EXPECT_STREQ(g_world.status_text, "Body is frozen - hull");
  EXPECT_FALSE(wreck->point_touchdown);
  // Frozen, it is not integrated.
  const float y = wreck->position.y;
  wreck->velocity = {0, 5, 0};
  run_frames(*wreck, 5);
  EXPECT_FLOAT_EQ(wreck->position.y, y);
}

}  // namespace
