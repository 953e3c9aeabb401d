// The per-step update: built-in behaviours over fixed steps, motion tracking
// across an origin shift, night-only frames and deferred removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "platform/math/math.h"
#include "support_scene_graph.h"

namespace {

// Tests drive the behaviours by calling update on the root, which passes the step on to its
// children. Where a test does not set frame_time, the step is the 0.1 s left by the reset, so a
// velocity of 1 moves a frame by 0.1.
class behaviour_test : public ::testing::Test {
 protected:
  frame* root = nullptr;
  void SetUp() override {
    reset_scene_graph_world();
    create_frame(nullptr, &root, "root");
  }
  void TearDown() override { delete_frame(root); }
  frame* child(frame* parent, const char* name = "f") {
    frame* f = nullptr;
    create_frame(parent, &f, name);
    return f;
  }
};

TEST_F(behaviour_test, spin_turns_about_the_own_axis_and_carries_the_children) {
  frame* spinner = child(root);
  frame* arm = child(spinner);
  arm->set_position(0, 0, 10);
  // The axis comes first, then the rate in radians per second. Four steps of 0.25 s turn the
  // spinner by 1 rad, which swings the arm from (0, 0, 10) to (10 sin 1, 0, 10 cos 1).
  spinner->set_spin(0, 1, 0, 1.0f);
  g_world.frame_time = 0.25f;
  for (int i = 0; i < 4; ++i) root->update();
  EXPECT_NEAR(frame_heading(spinner), 1.0f, 1e-4f);
  EXPECT_NEAR(arm->world_x(), 10.0f * std::sin(1.0f), 1e-3f);
  EXPECT_NEAR(arm->world_z(), 10.0f * std::cos(1.0f), 1e-3f);
}

TEST_F(behaviour_test, motion_runs_along_the_frames_own_axes) {
  frame* boat = child(root);
  boat->set_rotation(math_half_pi, 0, 0);
  // The velocity is given in the boat's own axes, and its forward axis points along world +x. Ten
  // steps of 0.1 s at 10 m/s therefore end at x = 10 with z unchanged.
  boat->set_velocity(0, 0, 10);
  g_world.frame_time = 0.1f;
  for (int i = 0; i < 10; ++i) root->update();
  EXPECT_NEAR(boat->world_x(), 10.0f, 1e-3f);
  EXPECT_NEAR(boat->world_z(), 0.0f, 1e-3f);
  // The tracked velocity agrees.
  EXPECT_NEAR(boat->velocity_x(), 10.0f, 1e-2f);
}

TEST_F(behaviour_test, windsock_hangs_in_calm_air_and_streams_out_in_wind) {
  frame* sock = child(root);
  sock->windsock = true;
  root->update();
  float droop = -frame_pitch(sock);  // the rotation's pitch angle
  EXPECT_NEAR(droop, math_half_pi, 1e-3f);
  // Hanging straight down the forward axis says nothing of the heading; the
  // right axis still does.
  float heading = std::atan2(-sock->world.m[0][2], sock->world.m[0][0]);
  // With no wind the jitter alone sets the direction, so the heading comes from its x and z
  // components.
  EXPECT_NEAR(heading, std::atan2(sock->wind_jitter.x, sock->wind_jitter.z), 1e-5f);

  g_world.wind_speed = 20.0f;
  g_world.wind_x = 20.0f;
  g_world.wind_z = 0;
  for (int i = 0; i < 20; ++i) root->update();
  EXPECT_NEAR(frame_heading(sock), math_half_pi, 0.1f);
  // The sock points along the wind plus its jitter, with a constant downward pull of 2. For a
  // jitter between -0.5 and 0.5 the droop lies between atan(1.5 / 20), about 0.07, and atan(2.5 /
  // 20), about 0.12, which stays below the 0.2 limit.
  float strong_droop = -std::atan2(sock->wind_jitter.y - 2.0f, 20.0f);
  EXPECT_NEAR(-frame_pitch(sock), strong_droop, 1e-3f);
  EXPECT_LT(std::fabs(strong_droop), 0.2f);
}

TEST_F(behaviour_test, wind_vane_wanders_around_a_steady_wind) {
  frame* vane = child(root);
  vane->wind_vane = true;
  g_world.wind_speed = 5;
  g_world.wind_x = 0;
  g_world.wind_z = 5;
  std::vector<float> headings;
  for (int i = 0; i < 50; ++i) {
    root->update();
    headings.push_back(frame_heading(vane));
    // Unlike the sock, the vane stays level and only its heading moves. The wind blows along +z,
    // so the heading wanders around 0.
    EXPECT_NEAR(frame_pitch(vane), 0.0f, 1e-6f);
    EXPECT_LT(std::fabs(headings.back()), 0.25f);
  }
  bool changed = false;
  // Exact comparison is meant here: one heading that differs from the first is enough to show that
  // the vane moves.
  for (size_t i = 1; i < headings.size(); ++i) changed |= headings[i] != headings[0];
  EXPECT_TRUE(changed);
}

TEST_F(behaviour_test, a_shared_windsock_turns_each_of_its_holders) {
  frame* cache = child(root, "cache");
  frame* sock = child(cache, "windsock.x");
  sock->windsock = true;
  cache->active = false;  // the cache itself is not updated
  frame* mast_a = child(root, "a");
  frame* mast_b = child(root, "b");
  mast_a->add_child(sock, true);
  mast_b->add_child(sock, true);
  g_world.wind_speed = 10;
  g_world.wind_x = -10;
  g_world.wind_z = 0;
  for (int i = 0; i < 5; ++i) root->update();
  // One model hangs on both masts, so a turn written to its own matrix would be common to both. It
  // goes to the holder instead, and wind along -x gives each mast a heading near -pi/2.
  EXPECT_NEAR(frame_heading(mast_a), -math_half_pi, 0.15f);
  EXPECT_NEAR(frame_heading(mast_b), -math_half_pi, 0.15f);
  // The model itself keeps its own matrix.
  expect_matrix_near(sock->local, mat4_identity(), 0);
}

TEST_F(behaviour_test, a_shared_spinning_model_spins_its_holder) {
  frame* cache = child(root, "cache");
  frame* rotor = child(cache, "rotor.x");
  // With its owner inactive, the rotor is reached only through the holder, so the spin is applied
  // once: 2 rad/s over 0.1 s makes 0.2 rad.
  cache->active = false;
  rotor->set_spin(0, 1, 0, 2.0f);
  frame* holder = child(root, "holder");
  holder->add_child(rotor, true);
  g_world.frame_time = 0.1f;
  root->update();
  EXPECT_NEAR(frame_heading(holder), 0.2f, 1e-5f);
  expect_matrix_near(rotor->local, mat4_identity(), 0);
}

TEST_F(behaviour_test, floating_frames_ride_the_sea_surface) {
  frame* buoy = child(root);
  // The middle of this box is at (-2 + 1) / 2 = -0.5, so the frame has to stand 0.5 above the sea
  // surface to float on it. Its height of 7 is overwritten, while x is kept.
  buoy->box_min = {-1, -2, -1};
  buoy->box_max = {1, 1, 1};
  buoy->set_position(3, 7, 4);
  buoy->floating = true;
  g_world.water_level = 2.0f;
  g_world.origin_offset = {0, 1.5f, 0};
  root->update();
  // Sea at 2 - 1.5 = 0.5 in world terms; the box's middle sits on it.
  EXPECT_NEAR(buoy->local_y(), 0.5f + 0.5f, 1e-5f);
  EXPECT_NEAR(buoy->world_x(), 3.0f, 1e-6f);
}

TEST_F(behaviour_test, remove_pending_goes_in_the_next_update_and_the_next_child_still_updates) {
  int releases = 0;
  bool gone = false;
  frame* first = child(root, "first");
  watched_frame* doomed = add_watched(root, &releases, &gone);
  frame* after = child(root, "after");
  after->set_velocity(1, 0, 0);
  // The doomed child sits between two others on purpose. Removing it during the walk moves the
  // next child down into its slot, and a walk that simply stepped on would miss that child's
  // update.
  doomed->remove_pending = true;

  root->update();
  EXPECT_TRUE(gone);
  EXPECT_EQ(releases, 1);
  ASSERT_EQ(root->child_count, 2);
  EXPECT_EQ(root->children[0], first);
  EXPECT_EQ(root->children[1], after);
  EXPECT_NEAR(after->world_x(), 0.1f, 1e-6f);
}

TEST_F(behaviour_test, several_pending_removals_in_one_step) {
  std::vector<frame*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(child(root));
  // The indices cover the first child, two neighbours and the last one. The survivors 1 and 4 must
  // close up in order and still move by 0.1 in the same step.
  for (int i : {0, 2, 3, 5}) kids[i]->remove_pending = true;
  for (int i : {1, 4}) kids[i]->set_velocity(0, 1, 0);
  root->update();
  ASSERT_EQ(root->child_count, 2);
  EXPECT_EQ(root->children[0], kids[1]);
  EXPECT_EQ(root->children[1], kids[4]);
  EXPECT_NEAR(kids[1]->world_y(), 0.1f, 1e-6f);
  EXPECT_NEAR(kids[4]->world_y(), 0.1f, 1e-6f);
}

TEST_F(behaviour_test, velocity_keeps_its_value_in_the_step_of_an_origin_shift) {
  frame* boat = child(root);
  boat->set_velocity(0, 0, 5);
  g_world.frame_time = 0.1f;
  // Two steps are run so that the second has a previous position to measure from.
  root->update();
  root->update();
  EXPECT_NEAR(boat->velocity_z(), 5.0f, 1e-3f);

  // The world jumps by -1000 m; the step that sees it must not derive a
  // velocity from the jump.
  g_world.no_origin_shift = 0;
  // Taken as movement, the jump would give about -1000 / 0.1 = -10000 m/s. The step with the flag
  // at 0 keeps the old velocity and records the new position, so the following step measures from
  // there and again finds 5.
  root->move_children_by(0, 0, -1000);
  root->update();
  EXPECT_NEAR(boat->velocity_z(), 5.0f, 1e-3f);

  g_world.no_origin_shift = 1;
  root->update();
  EXPECT_NEAR(boat->velocity_z(), 5.0f, 1e-3f);
}

TEST_F(behaviour_test, night_only_frames_follow_the_night_and_design_mode) {
  frame* lamp = child(root);
  frame* bulb = child(lamp);
  lamp->night_only = true;
  bulb->set_velocity(1, 0, 0);
  root->update();
  EXPECT_FALSE(lamp->active);
  EXPECT_NEAR(bulb->world_x(), 0.0f, 1e-6f);  // frozen with its parent

  g_world.night = 1;
  // The lamp is switched on before its children are updated, so the bulb moves 0.1 within this
  // same step and does not wait for the next.
  root->update();
  EXPECT_TRUE(lamp->active);
  EXPECT_NEAR(bulb->world_x(), 0.1f, 1e-6f);

  g_world.night = 0;
  g_world.design_mode = 3;
  // In design mode 3 the lamp is active although night is 0. update_active applies only the
  // switch, without running a whole step.
  EXPECT_TRUE(root->update_active());
  EXPECT_TRUE(lamp->active);
  g_world.design_mode = 0;
  root->update_active();
  EXPECT_FALSE(lamp->active);
}

TEST_F(behaviour_test, inactive_frames_skip_their_behaviours) {
  frame* f = child(root);
  f->set_velocity(1, 0, 0);
  f->active = false;
  root->update();
  EXPECT_EQ(f->local_x(), 0.0f);
  // Motion tracking is skipped along with the behaviour, so no previous position is recorded from
  // which a later step could derive a false velocity.
  EXPECT_FALSE(f->has_previous);
}

}  // namespace
