// The step runs for every vehicle every frame: it must not allocate. This
// program's allocations are counted by a replacement of the global operator
// new that forwards to malloc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_allocation_count.h"
#include "support_dynamics.h"

namespace {

using step_allocations = dynamics_test;

TEST_F(step_allocations, none_in_a_frame_of_every_element_kind) {
  set_sea(0);
  g_surface.ground = -2;
  g_surface.has_detail = true;
  g_surface.detail_height = -0.5f;
  g_surface.has_wall = true;
  g_surface.wall_distance = 5.5f;
  set_sub_steps(4, 0.01f);
  std::unique_ptr<rigid_body> root(make_root(0, -0.3f, 0, 1000));
  for (int32_t kind = 0; kind < element_kind_count; ++kind) root->add_point(0.1f * kind, -0.2f, 1, kind, "e");
  root->first_child->add_element(element_wheel, "nested");
  root->first_child->set_hull_springs(1000, 0.2f, 1, 4);
  run_frames(*root, 5);  // the fixture's own record of ray starts grows
  g_surface.ray_starts.reserve(10000);

  const long before = allocations_made();
  run_frames(*root, 200);
  root->set_broken(true, 0);
  run_frames(*root, 50);
  root->velocity.x = std::numeric_limits<float>::quiet_NaN();
  run_frames(*root, 2);
  root->velocity.x = 20000;
  run_frames(*root, 2);
  EXPECT_EQ(allocations_made(), before);
  EXPECT_GT(g_surface.ray_starts.size(), 10u);
}

// The first sub-step of a motor builds its tables and may log; the rotors
// sweep their stations; none of it allocates.
TEST_F(step_allocations, none_for_running_motors_rotors_and_balloons) {
  set_sea(0);
  g_app.real_effects = 1;
  set_sub_steps(4, 0.01f);
  std::unique_ptr<rigid_body> root(make_root(0, 0.5f, 0, 2000));
  for (int32_t type = 0; type < 10; ++type) {
    rigid_body* m = root->add_point(0.2f * type, -0.2f, -2, element_motor, "motor");
    if (!m) FAIL();
    m->motor_type = type;
    m->running = true;
    m->throttle = 0.9f;
    m->prop_wash = 0.5f;
    m->num_props = 2;
    if (type == 1) m->motor_hp = 0;  // logged once, no thrust
    if (type == 2) m->rpm_max = 0;   // logged once, put right
  }
  rigid_body* rotor = root->add_point(0, 2, 0, element_mrotor, "rotor");
  rotor->rotor_powered = rotor->running = true;
  rotor->deflection = 0.05f;
  rigid_body* tail = root->add_point(0, 1, -6, element_trotor, "tail");
  tail->rotor_speed = 200;
  rigid_body* envelope = root->add_point(0, 10, 0, element_balloon, "envelope");
  envelope->is_hot_air = true;
  envelope->throttle = 0.5f;
  rigid_body* rudder = root->add_point(0, 1, -5, element_wing, "rudder");
  rudder->control = control_rudder;
  rudder->prop_wash = 0.5f;

  const long before = allocations_made();
  run_frames(*root, 200);
  EXPECT_EQ(allocations_made(), before);
  EXPECT_TRUE(std::isfinite(rotor->rotor_speed));
  g_app.real_effects = 0;
}

}  // namespace
