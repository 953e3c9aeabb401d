/*
 * Checks which action a joystick button reaches and when it may fire again. Button codes are
 * stored per action slot, so a code is looked up among the slots. press_button also holds presses
 * back by an interval against one shared timestamp, while run_joystick_button_actions runs here
 * twice at the same time without being refused. Effects are read from global state, so cases that
 * change it start from a reset.
 */
#include <gtest/gtest.h>

#include "app/globals.h"
#include "support_update.h"

namespace {

// Button 11 of joystick 1.
constexpr int32_t button = 1 * 256 + 11 + 1;

class joystick_action_test : public update_test {};

TEST(joystick_action_table, repeat_intervals_by_kind_of_action) {
  struct interval_case {
    int slot;
    int32_t ms;
  };
  const interval_case cases[] = {
      {0, 16},  {6, 16},   {26, 16},  {43, 16},  {50, 16}, {51, 16}, {46, 40},  {49, 40}, {3, 100},
      {19, 100}, {24, 100}, {28, 100}, {45, 100}, {52, 100}, {1, 300}, {2, 300}, {25, 300}, {53, 300},
      {54, 0},  {63, 0},
  };
  const controls c;
  for (const interval_case& k : cases) EXPECT_EQ(c.action_repeat_ms[static_cast<size_t>(k.slot)], k.ms) << k.slot;
  // Buttons 1 to 8 of the first joystick start on actions 0 to 7.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(c.action_button[static_cast<size_t>(k)], k + 1);
  // 0 marks a slot without a button.
  EXPECT_EQ(c.action_button[8], 0);
}

TEST_F(joystick_action_test, a_held_zoom_button_repeats_only_after_its_interval) {
  g_controls.action_button[50] = button;
  // Four presses 17 ms apart from a field of view of 1: 1 / 0.96.
  for (int32_t t : {17, 34, 51, 68}) EXPECT_TRUE(g_controls.press_button(button, t)) << t;
  // Each press takes 0.01 off the field of view; four leave 0.96, and 1 / 0.96 = 1.0417 is shown
  // rounded.
  EXPECT_STREQ(g_world.status_text, "Zoom = 1.04");
  EXPECT_EQ(g_controls.last_button_action_ms, 68);
  // Exactly 16 ms later it does not repeat.
  EXPECT_FALSE(g_controls.press_button(button, 84));
  // The refused press must change nothing. The next one comes 17 ms after 68, since the elapsed
  // time has to exceed 16.
  EXPECT_NEAR(g_scene.fov, 0.96f, 1e-6);
  EXPECT_TRUE(g_controls.press_button(button, 85));
}

TEST_F(joystick_action_test, zoom_buttons_stop_at_their_limits) {
  g_controls.action_button[50] = button;
  g_controls.action_button[51] = button + 1;
  // A full step of 0.01 would reach 0.005, so the result is held at 0.01; below, 1.995 would
  // become 2.005 and is held at 2.0.
  g_scene.fov = 0.015f;
  EXPECT_TRUE(g_world.run_joystick_button_actions(button, 1000));
  EXPECT_NEAR(g_scene.fov, 0.01f, 1e-6);
  g_scene.fov = 1.995f;
  EXPECT_TRUE(g_world.run_joystick_button_actions(button + 1, 1000));
  EXPECT_NEAR(g_scene.fov, 2.0f, 1e-6);
  EXPECT_STREQ(g_world.status_text, "Zoom = 0.50");
}

TEST_F(joystick_action_test, one_button_on_two_actions_runs_the_lower_one) {
  // Slot 47 is bound first, so slot order must decide, not the order of binding.
  g_controls.action_button[47] = button;
  g_controls.action_button[46] = button;
  EXPECT_TRUE(g_world.run_joystick_button_actions(button, 1000));
  EXPECT_NEAR(g_scene.pointer.look_heading, 0.1f, 1e-6);
}

TEST_F(joystick_action_test, the_last_action_delays_every_button) {
  g_controls.action_button[52] = button;      // 100 ms
  g_controls.action_button[2] = button + 1;   // 300 ms
  EXPECT_TRUE(g_controls.press_button(button, 1000));
  // Action 2 has not run yet, but its 300 ms count from the other action at 1000: 250 is too
  // short, 301 is enough.
  EXPECT_FALSE(g_controls.press_button(button + 1, 1250));
  EXPECT_TRUE(g_controls.press_button(button + 1, 1301));
  EXPECT_EQ(g_app.flight_data_page_shown, 1);
}

TEST_F(joystick_action_test, when_actions_run_at_all) {
  struct run_case {
    const char* what;
    int32_t code;
    void (*prepare)();
    bool runs;
  };
  // Code 4 is the starting button of action 3, so the last two cases fail only through what
  // prepare sets. Unbound slots hold 0, so code 0 must be refused explicitly.
  const run_case cases[] = {
      {"an action without a scene part still counts", 4, nullptr, true},
      {"code 0 never matches an unbound slot", 0, nullptr, false},
      {"a button on no action", button, nullptr, false},
      {"not on the start screen", 4, [] { g_app.at_start_screen = 1; }, false},
      {"not while a designer runs", 4, [] { g_world.design_mode = 1; }, false},
  };
  for (const run_case& c : cases) {
    reset_world_for_update();
    if (c.prepare) c.prepare();
    EXPECT_EQ(g_world.run_joystick_button_actions(c.code, 1000), c.runs) << c.what;
  }
}

TEST_F(joystick_action_test, scene_parts_of_the_actions) {
  struct part_case {
    int slot;
    bool (*check)();
  };
  const part_case cases[] = {
      {34, [] { return g_app.panel_shown == 1; }},
      // The compass panel is asked for: loaded where the data tree has it,
      // else its failure logged.
      {35,
       [] {
         return g_app.panel_shown == 1 && (std::string(g_scene.current_panel_file) == "panels\\compass.cfg" ||
                                           std::string(g_app.log_text).find("compass") != std::string::npos);
       }},
      {53, [] { return g_app.night_vision == 1; }},
      {48, [] { return g_scene.pointer.look_pitch > 0.09f; }},
      {52, [] { return g_scene.fov == g_scene.default_fov && g_scene.pointer.look_pitch == 0.0f; }},
      {5, [] { return g_gui.child_count > 0 && g_gui.child_at(0)->open == 1; }},
  };
  for (const part_case& c : cases) {
    reset_world_for_update();
    g_scene.fov = 0.5f;
    // Slot 52 needs a view away from its defaults to put back; the others start level, so slot 48
    // must raise the pitch itself.
    g_scene.pointer.look_pitch = c.slot == 52 ? 0.3f : 0.0f;
    g_controls.action_button[static_cast<size_t>(c.slot)] = button;
    EXPECT_TRUE(g_world.run_joystick_button_actions(button, 1000)) << c.slot;
    EXPECT_TRUE(c.check()) << c.slot;
  }
}

}  // namespace
