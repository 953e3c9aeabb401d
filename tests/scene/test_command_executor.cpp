/*
 * Gives scene commands to execute_command by number and reads the outcome from the globals: status
 * text, field of view, switches, open pages, the height of the own vehicle. That state is shared,
 * so a table test either resets the world for each case or first sets the values the command
 * depends on. Some commands choose their effect by the own vehicle, which own() supplies. The sim
 * rate test calls the step functions directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "support_scene.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"

namespace {

class command_executor_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
  }
  // Adds a stub vehicle of that folder name and makes it the own vehicle,
  // the camera chasing it.
  static vehicle* own(const char* folder) {
    EXPECT_TRUE(g_scene.add_vehicle(folder));
    // The vehicle just added stands last in the list, hence the index.
    g_scene.select_vehicle(g_scene.vehicle_count - 1, 1);
    return g_scene.own_vehicle;
  }
};

TEST(sim_rate, steps_by_tenths_whole_numbers_and_ten_percent) {
  struct rate_case {
    float from, slower, faster;
  };
  // Up to 1 the rate moves by 0.1, from there to 10 by whole numbers, beyond by ten percent: 11
  // gives 9.9 or 12.1. A rate between whole numbers lands on one, 2.5 going to 1 or 3. The ends
  // hold at 0.1 and 1024, so 1000 rises to 1024 and not 1100.
  const rate_case cases[] = {
      {1.0f, 0.9f, 2.0f},   {0.1f, 0.1f, 0.2f},     {0.9f, 0.8f, 1.0f},   {2.5f, 1.0f, 3.0f},
      {10.0f, 9.0f, 11.0f}, {11.0f, 9.9f, 12.1f},   {1000.0f, 900.0f, 1024.0f}, {1024.0f, 921.6f, 1024.0f},
  };
  for (const rate_case& c : cases) {
    EXPECT_NEAR(slower_sim_rate(c.from), c.slower, 1e-4) << c.from;
    EXPECT_NEAR(faster_sim_rate(c.from), c.faster, 1e-4) << c.from;
  }
}

TEST_F(command_executor_test, switches_answer_with_their_status_lines) {
  struct switch_case {
    int32_t command;
    const char* first;
    const char* second;
  };
  const switch_case cases[] = {
      {87, "Sound Disabled", "Sound Enabled"},
      {88, "Joystick Control Enabled", "Mouse Control Enabled"},
      {80, "Normal FOV", "Wide FOV"},
      {85, "Sim rate x 0.9", "Sim rate x 0.8"},
      {86, "Sim rate x 2.0", "Sim rate x 3.0"},
  };
  for (const switch_case& c : cases) {
    // Each pair starts from a fresh world; otherwise command 86 would go on from the 0.8 that 85
    // left and answer 0.9 instead of 2.0.
    reset_world_for_update();
    execute_command(c.command);
    EXPECT_STREQ(g_world.status_text, c.first) << c.command;
    execute_command(c.command);
    EXPECT_STREQ(g_world.status_text, c.second) << c.command;
  }
  EXPECT_EQ(g_sound.sound_on, 1);
}

TEST_F(command_executor_test, zoom_stops_at_its_limits) {
  struct zoom_case {
    int32_t command;
    float fov_before, fov_after;
    const char* status;
  };
  // A step is 0.01 of field of view, held within 0.01 and 2: 0.015 stops at 0.01 instead of
  // reaching 0.005. The zoom shown is the reciprocal, 1 / 0.49 = 2.04.
  const zoom_case cases[] = {
      {90, 0.015f, 0.01f, "Zoom = 100.00"},
      {90, 0.5f, 0.49f, "Zoom = 2.04"},
      {91, 1.995f, 2.0f, "Zoom = 0.50"},
      {91, 1.0f, 1.01f, "Zoom = 0.99"},
  };
  for (const zoom_case& c : cases) {
    g_scene.fov = c.fov_before;
    execute_command(c.command);
    EXPECT_NEAR(g_scene.fov, c.fov_after, 1e-6) << c.status;
    EXPECT_STREQ(g_world.status_text, c.status);
  }
}

TEST_F(command_executor_test, the_status_mode_cycles_and_switches_flip) {
  // The mode wraps after 2, so four commands pass through all three modes and come round to the
  // first result.
  const int expected_modes[] = {2, 0, 1, 2};
  for (int mode : expected_modes) {
    execute_command(79);
    EXPECT_EQ(g_world.info_mode, mode);
  }
  execute_command(67);
  EXPECT_EQ(g_app.wireframe, 1);
  execute_command(70);
  EXPECT_TRUE(g_scene.heading_only);
  EXPECT_EQ(g_app.camera_upright, 1);
  execute_command(70);
  EXPECT_EQ(g_app.camera_upright, 0);
  execute_command(57);
  EXPECT_EQ(g_app.flight_data_page_shown, 1);
  execute_command(57);
  EXPECT_EQ(g_app.flight_data_page_shown, 0);
  // Numbers without a scene command do nothing.
  for (int32_t n : {93, 119, 121, 0, -1, 5000}) execute_command(n);
  // Still empty after everything above, so the switches of this test must leave no status text
  // either.
  EXPECT_STREQ(g_world.status_text, "");
}

TEST_F(command_executor_test, pages_follow_the_kind_of_the_own_vehicle) {
  struct page_case {
    const char* vehicle;  // null: no own vehicle
    int32_t command;
    page_handler opened;  // null: nothing opens
  };
  // Without an own vehicle the marine autopilot and the plain radar open, as the fallback; the
  // sails and dock pages refuse a plane.
  const page_case cases[] = {
      {nullptr, 55, marine_autopilot_page},   {"tug", 55, marine_autopilot_page},
      {"plane", 55, aviation_autopilot_page}, {nullptr, 63, radar_window_proc},
      {"plane", 63, aviation_radar_page},     {"tug", 64, sails_page},
      {"plane", 64, nullptr},                 {"tug", 76, dock_anchor_page},
      {"plane", 76, nullptr},                 {nullptr, 61, water_settings_page},
      {nullptr, 81, keys_page},          {nullptr, 58, map_window_proc},
  };
  for (const page_case& c : cases) {
    reset_world_for_update();
    record_neighbours();
    if (c.vehicle) own(c.vehicle);
    execute_command(c.command);
    if (c.opened) {
      EXPECT_TRUE(g_gui.page_open(c.opened)) << c.command;
      execute_command(c.command);
      EXPECT_FALSE(g_gui.page_open(c.opened)) << c.command << " again closes it";
    } else {
      // No page at all may be open, which holds only because the reset left none from the case
      // before.
      EXPECT_EQ(g_gui.child_count, 0) << c.command;
    }
  }
}

TEST_F(command_executor_test, raise_and_lower_move_the_own_vehicle_or_push_the_camera) {
  // No own vehicle yet, so the commands act on the scene's motion.
  execute_command(51);
  EXPECT_FLOAT_EQ(g_scene.motion[1], 2.0f);
  execute_command(52);
  execute_command(52);
  EXPECT_FLOAT_EQ(g_scene.motion[1], -2.0f);

  struct lower_case {
    float height_above_sea;
    int32_t command;
    float expected;
  };
  const lower_case cases[] = {
      {10.0f, 52, 0.0f},     // set down on the sea
      {100.0f, 52, 69.52f},  // 100 ft down
      {30.48f, 52, 0.0f},    // exactly 100 ft over the sea also comes down by a step
      {5.0f, 51, 35.48f},
  };
  vehicle* v = own("tug");
  ASSERT_NE(v, nullptr);
  for (const lower_case& c : cases) {
    v->frame->set_position(0, c.height_above_sea, 0);
    // The sea lies above the ground and must be what stops the boat: a step is 30.48 m, so from 10
    // m it would otherwise sink to -20.48, still clear of the ground at -40.
    v->sea_altitude = 0;
    v->ground_altitude = -40;
    execute_command(c.command);
    EXPECT_NEAR(v->frame->world_y(), c.expected, 1e-3) << c.height_above_sea;
  }
}

// Raised from its berth, a boat leaves its lines behind: held by them it
// would hang from the quay and capsize; lowered, it stays made fast.
TEST_F(command_executor_test, raising_a_docked_boat_casts_off_its_lines_and_lowering_keeps_them) {
  vehicle* v = own("tug");
  ASSERT_NE(v, nullptr);
  v->sea_altitude = 0;
  v->ground_altitude = -40;
  v->frame->set_position(0, 0, 0);
  v->apply_dock_flags(3);
  ASSERT_EQ(v->docked, 1);
  // Lowering is tried first, since raising drops the lines. The boat is already on the sea and
  // stays at 0, which is why one raise then ends at exactly 30.48.
  execute_command(52);
  EXPECT_EQ(v->docked, 1);
  execute_command(51);
  EXPECT_EQ(v->docked, 0);
  EXPECT_EQ(v->dock_flags & 3, 0);
  EXPECT_NEAR(v->frame->world_y(), 30.48f, 1e-3);
  EXPECT_EQ(v->crashed, 0);
}

TEST_F(command_executor_test, the_panel_switch_loads_the_default_panel_when_it_comes_on) {
  // A compass board of no instruments, in a folder of the test's own.
  temp_work_folder folder;
  // Both files must exist before command 62 looks for them: the first names the panel, the second
  // lies in the folder of that name.
  folder.write("panels/compass.cfg", "compass [panel_name]\n1 [panel_scale]\n");
  folder.write("panels/compass/panel.cfg", "0\t[instruments]\n");
  execute_command(62);
  EXPECT_EQ(g_app.panel_shown, 1);
  EXPECT_NE(g_scene.panel.frame, nullptr);
  execute_command(62);
  EXPECT_EQ(g_app.panel_shown, 0);
}

}  // namespace
