/*
 * Drives a virtual pad through the joystick step and follows its input to smoothed axis positions,
 * then to roles with a dead zone, and in the last stage to the own vehicle's controls. Buttons and
 * the hat take effect in the same step, but only once some axis has moved, so tests of these two
 * wake the pad first. Time comes from the global frame clock, which each test sets by hand to make
 * repeat intervals exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../devices/support_virtual_joysticks.h"
#include "app/globals.h"
#include "scene/scene_services.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

// Buttons are counted from 0 here; button codes from 1.
constexpr int throttle_up_button = 10;
constexpr int night_vision_button = 8;

// The pad is attached before init_devices so that it is found, and the devices are released before
// the pad goes away. Pitch and heading persist between steps because the hat adds to them.
class joystick_update_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    ASSERT_TRUE(pads.attach("Pad One"));
    ASSERT_EQ(g_controls.init_devices(false), S_OK);
    g_world.real_frame_time = 0.1f;
  }
  void TearDown() override {
    g_controls.release_devices();
    pads.detach_all();
    update_test::TearDown();
  }
  // One joystick step at frame-clock time `ms`.
  void step(int32_t ms) {
    // update takes no time argument; button repeats are timed by this clock.
    g_world.now_ms = ms;
    g_controls.update(&pitch, &heading, false);
  }
  // Moves the X axis a little so that the joysticks count as used.
  void wake() {
    // No button is down here, so the repeat timestamp stays as it was.
    pads.set_axis(0, 0, 3000);
    step(10);
  }

  virtual_joysticks pads;
  float pitch = 0.0f, heading = 0.0f;
};

TEST_F(joystick_update_test, axes_close_a_quarter_of_the_gap_each_frame) {
  struct axis_case {
    const char* what;
    int axis;
    float scale;
    float toward;
  };
  const axis_case cases[] = {
      {"X axis", 0, 1.0f, 1.0f},
      {"X axis reversed by its scale", 0, -1.0f, -1.0f},
      {"Y axis: a positive raw value is a stick pulled back", 1, 1.0f, -1.0f},
      {"X rotation", 3, 1.0f, 1.0f},
      {"slider 1", 6, 1.0f, -1.0f},
  };
  for (const axis_case& k : cases) {
    // Smoothing starts from the stored position, so a value left by the previous case would spoil
    // the expected gap of 1.
    for (auto& a : g_controls.axis_value) a.fill(0.0f);
    g_controls.axis_scale[static_cast<size_t>(k.axis)][0] = k.scale;
    pads.set_axis(0, k.axis, 32767);
    float gap = 1.0f;
    for (int frame = 0; frame < 40; ++frame) {
      step(1000 + frame * 20);
      const float p = g_controls.axis_value[static_cast<size_t>(k.axis)][0];
      gap *= 0.75f;
      EXPECT_NEAR(p, k.toward * (1.0f - gap), 1e-5f) << k.what << " frame " << frame;
      EXPECT_LE(std::fabs(p), 1.0f) << k.what;
    }
    pads.set_axis(0, k.axis, 0);
    g_controls.axis_scale[static_cast<size_t>(k.axis)][0] = 1.0f;
  }
  EXPECT_TRUE(g_controls.any_input);
}

// A role source is joystick * 256 + axis number, with axes counted from 1, and axis n needs bit n
// - 1 of the inputs in use: slider 2 is axis 8 and needs 0x80, which 0x7F lacks. Travel outside
// the dead zone is stretched back to the full range: (0.55 - 0.1) / (1 - 0.1) = 0.5. A dead zone
// of 1 would make that divisor 0, so it has its own case.
TEST_F(joystick_update_test, axis_roles_with_the_dead_zone_and_the_inputs_in_use) {
  struct role_case {
    const char* what;
    float dead_zone;
    int16_t source;
    uint16_t used;
    float position;
    bool active;
    float value;
  };
  const role_case cases[] = {
      {"plain", 0.0f, 1, 0x1, 0.55f, true, 0.55f},
      {"dead zone 0.1", 0.1f, 1, 0x1, 0.55f, true, 0.5f},
      {"dead zone 0.1, negative", 0.1f, 1, 0x1, -0.55f, true, -0.5f},
      {"inside the dead zone", 0.1f, 1, 0x1, 0.1f, true, 0.0f},
      {"a dead zone of 0.01 is not applied", 0.01f, 1, 0x1, 0.55f, true, 0.55f},
      {"a whole-travel dead zone gives 0", 1.0f, 1, 0x1, 1.0f, true, 0.0f},
      {"slider 2 not in use", 0.0f, 8, 0x7F, 0.5f, false, 0.0f},
      {"slider 2 in use", 0.0f, 8, 0xFF, 0.5f, true, 0.5f},
      {"a joystick above 7", 0.0f, 8 * 256 + 1, 0x1, 0.5f, false, 0.0f},
      {"an axis beyond 8", 0.0f, 9, 0x1FF, 0.5f, false, 0.0f},
      {"axis 0", 0.0f, 256, 0x1FF, 0.5f, false, 0.0f},
  };
  for (const role_case& k : cases) {
    // The roles are updated directly, without a moving axis, so the flag that lets them count is
    // set by hand.
    g_controls.any_input = true;
    g_controls.dead_zone = k.dead_zone;
    g_controls.role_source[4] = k.source;
    g_controls.inputs_used[0] = k.used;
    // Every axis holds the position, so a value of 0 comes from the rule under test and not from
    // an idle axis.
    for (auto& a : g_controls.axis_value) a.fill(k.position);
    g_controls.update_axis_roles();
    EXPECT_EQ(g_controls.role_active[4], k.active) << k.what;
    EXPECT_NEAR(g_controls.role_value[4], k.value, 1e-6f) << k.what;
  }
}

TEST_F(joystick_update_test, nothing_counts_before_an_axis_moves) {
  // Button 1 starts on action 0, so it would fire here if the pad already counted.
  pads.set_button(0, 0, true);
  pads.set_hat(0, 0, SDL_HAT_UP);
  for (int frame = 0; frame < 5; ++frame) step(1000 + frame * 50);
  EXPECT_FALSE(g_controls.any_input);
  EXPECT_EQ(g_controls.last_button_action_ms, 0);
  EXPECT_EQ(pitch, 0.0f);
  for (bool active : g_controls.role_active) EXPECT_FALSE(active);
  // From the first move on, the button and the hat work.
  pads.set_axis(0, 2, -200);
  step(2000);
  EXPECT_TRUE(g_controls.any_input);
  EXPECT_EQ(g_controls.last_button_action_ms, 2000);
  EXPECT_NEAR(pitch, 0.1f, 1e-6f);
  EXPECT_TRUE(g_controls.role_active[2]);
}

TEST_F(joystick_update_test, a_held_button_repeats_its_action_and_shares_one_timestamp) {
  wake();
  g_controls.action_button[19] = throttle_up_button + 1;
  ASSERT_STREQ(g_controls.action_names[19].data(), "THROTTLE UP   ");
  pads.set_button(0, throttle_up_button, true);
  std::vector<int32_t> fired;
  // Steps of 30 ms miss the 100 ms mark: 90 is too early, so the next firing comes at 120.
  for (int32_t t = 1000; t < 1400; t += 30) {
    step(t);
    if (g_controls.last_button_action_ms == t) fired.push_back(t);
  }
  EXPECT_EQ(fired, (std::vector<int32_t>{1000, 1120, 1240, 1360}));

  // "NIGHT VISION  " (300 ms) on a lower button, held together with the
  // throttle: each firing restarts the time for both, so the 100 ms action
  // keeps the 300 ms one from firing until it is let go.
  g_controls.action_button[53] = night_vision_button + 1;
  g_controls.last_button_action_ms = 0;
  g_app.night_vision = 0;
  pads.set_button(0, night_vision_button, true);
  fired.clear();
  std::vector<int32_t> night_vision_changes;
  // Night vision wins at 5000 because the lower button is tried first. The throttle then fires
  // every 120 ms up to 5600 and is let go at 5630. At 5900 exactly 300 ms have passed, which is
  // not enough, so night vision follows at 5930.
  for (int32_t t = 5000; t < 6000; t += 30) {
    if (t == 5630) pads.set_button(0, throttle_up_button, false);
    const uint8_t night_vision = g_app.night_vision;
    step(t);
    if (g_controls.last_button_action_ms == t) fired.push_back(t);
    if (g_app.night_vision != night_vision) night_vision_changes.push_back(t);
  }
  EXPECT_EQ(night_vision_changes, (std::vector<int32_t>{5000, 5930}));
  EXPECT_EQ(fired, (std::vector<int32_t>{5000, 5120, 5240, 5360, 5480, 5600, 5930}));
}

TEST_F(joystick_update_test, the_hat_pans_the_view_and_a_centred_hat_does_not) {
  wake();
  struct hat_case {
    const char* what;
    uint8_t hat;
    float heading, pitch;
  };
  // A positive heading turns left. A diagonal keeps the total pan at 0.1, so each part is 0.1 *
  // 0.7071.
  const hat_case cases[] = {
      {"centred", SDL_HAT_CENTERED, 0.0f, 0.0f},
      {"forward raises the view", SDL_HAT_UP, 0.0f, 0.1f},
      {"right turns the view right", SDL_HAT_RIGHT, -0.1f, 0.0f},
      {"back and left", SDL_HAT_LEFTDOWN, 0.0707107f, -0.0707107f},
  };
  for (const hat_case& k : cases) {
    heading = pitch = 0.0f;
    pads.set_hat(0, 0, k.hat);
    // Every case uses the same time, so the hat is not held back by a repeat interval.
    step(20000);
    EXPECT_NEAR(heading, k.heading, 1e-5f) << k.what;
    EXPECT_NEAR(pitch, k.pitch, 1e-5f) << k.what;
  }
  // Without the hat bit in use the hat does nothing.
  g_controls.inputs_used[0] &= static_cast<uint16_t>(~hat_input_bit);
  heading = pitch = 0.0f;
  pads.set_hat(0, 0, SDL_HAT_UP);
  step(21000);
  EXPECT_EQ(pitch, 0.0f);
}

TEST_F(joystick_update_test, default_roles_reach_the_own_vehicle_through_the_scene_update) {
  record_neighbours();
  // The scene update calls the joystick step through this entry; the real one is needed for pad
  // values to reach the vehicle.
  g_scene_services.controls_update = real_scene_services().controls_update;
  ASSERT_TRUE(g_scene.add_vehicle("plane"));
  g_scene.own_vehicle = g_scene.vehicles[0];
  g_app.use_joystick = 1;
  // Stick right and pushed forward, throttle lever (Z) at its middle.
  pads.set_axis(0, 0, 32767);
  pads.set_axis(0, 1, -32768);
  for (int frame = 0; frame < 10; ++frame) {
    g_world.now_ms = 1000 + frame * 20;
    g_scene.update();
  }
  const vehicle& v = *g_scene.own_vehicle;
  // Ten frames leave a gap of 0.75^10 = 0.056, so a full deflection stands at about 0.944. Forward
  // is positive as a role but negative as stick_y, and a centred lever gives half throttle.
  EXPECT_GT(g_controls.role_value[0], 0.9f);
  EXPECT_FLOAT_EQ(v.stick_x, g_controls.role_value[0]);
  EXPECT_GT(g_controls.role_value[1], 0.9f);
  EXPECT_FLOAT_EQ(v.stick_y, -g_controls.role_value[1]);
  EXPECT_FLOAT_EQ(v.throttle, 0.5f);
  EXPECT_FLOAT_EQ(v.rudder, 0.0f);

  // Joystick control off: the inputs stay where they are.
  g_app.use_joystick = 0;
  pads.set_axis(0, 0, -32768);
  // If the input still got through, these frames would pull stick_x well below 0.
  for (int frame = 0; frame < 10; ++frame) g_scene.update();
  EXPECT_GT(v.stick_x, 0.9f);
}

TEST_F(joystick_update_test, an_inactive_window_stops_the_joysticks_unless_background_input_is_on) {
  pads.set_axis(0, 0, 32767);
  // Refused while background input is on, which is the starting state; the same call takes effect
  // once it is off.
  g_controls.set_acquired(false);
  EXPECT_TRUE(g_controls.acquired);
  step(1000);
  EXPECT_NEAR(g_controls.axis_value[0][0], 0.25f, 1e-6f);

  g_controls.set_background_input(false);
  EXPECT_EQ(g_controls.background_input, 0);
  g_controls.set_acquired(false);
  EXPECT_FALSE(g_controls.acquired);
  step(1020);
  EXPECT_NEAR(g_controls.axis_value[0][0], 0.25f, 1e-6f);
  // The roles still come from the last positions.
  EXPECT_NEAR(g_controls.role_value[0], 0.25f, 1e-6f);

  g_controls.set_acquired(true);
  step(1040);
  // Smoothing resumes from the kept position: 0.25 + 0.75 / 4.
  EXPECT_NEAR(g_controls.axis_value[0][0], 0.4375f, 1e-6f);
}

TEST(joystick_devices, without_a_joystick_joystick_control_goes_off_with_one_log_line) {
  reset_world_for_update();
  g_app.use_joystick = 1;
  g_app.log_text[0] = 0;
  controls c;
  EXPECT_EQ(c.init_devices(false), E_FAIL);
  EXPECT_EQ(g_app.use_joystick, 0);
  EXPECT_STREQ(g_app.log_text, "No joystick found: joystick control is off\n");
  EXPECT_EQ(c.joystick_count, 0);
  // With no joysticks, update must cope with null view pointers and release with nothing opened.
  c.update(nullptr, nullptr, false);
  c.release_devices();
  reset_world_for_update();
}

}  // namespace
