/*
 * Drives the scene's per-frame update and checks which steps run, in what order and with what
 * effect on the global world and program state. Neighbouring parts are reached through
 * g_scene_services, and the steps taken appear as names in g_calls, so most tests clear that list,
 * run an update and compare it. Some tests swap a single service for a lambda to fix the clock,
 * the scenery found or the land upwind. The time zone and the joystick axes are checked by calling
 * their functions directly. State carries from one update to the next, so the order of calls
 * within a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

using calls = std::vector<std::string>;

class scene_update_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
    ASSERT_TRUE(g_scene.add_vehicle("tug"));
    ASSERT_TRUE(g_scene.add_vehicle("plane"));
    // Adding vehicles may leave entries in the list, and the tests compare it whole, so it starts
    // empty at the first update.
    g_calls.clear();
  }
};

TEST_F(scene_update_test, runs_the_steps_in_order) {
  // These three flags add the optional steps: panel, nmea and cursor. The other steps in the list
  // run without them.
  g_app.panel_shown = 1;
  g_app.use_nmea_out = 1;
  g_app.hide_mouse = 1;
  g_scene.update();
  const calls expected = {"cursor",       "controls",     "frame_timer", "vehicle tug", "vehicle plane",
                          "camera",       "load_objects_in_range clear", "terrain",     "sky",
                          "object_roots", "sort_effects", "panel",       "nmea",        "gps",
                          "gui",          "ambient_sounds", "netplay"};
  EXPECT_EQ(g_calls, expected);
  // The index follows the vehicle being updated and must be back at -1, meaning none, once the
  // loop is over.
  EXPECT_EQ(g_world.current_vehicle_index, -1);
}

TEST_F(scene_update_test, the_first_update_loads_the_objects_in_range_once) {
  // Clears the list before the update, so the count belongs to that one frame. The first call
  // gives 1 and sets objects_in_range, which keeps the second at 0.
  auto loads = [] {
    g_calls.clear();
    g_scene.update();
    return std::count(g_calls.begin(), g_calls.end(), "load_objects_in_range clear");
  };
  EXPECT_EQ(loads(), 1);
  EXPECT_EQ(g_app.objects_in_range, 1);
  EXPECT_EQ(loads(), 0);
  // The world was near from the start: no device reset before the first frame.
  EXPECT_EQ(g_app.near_world, 1);
  EXPECT_EQ(g_app.device_reset_request, 0);
}

TEST_F(scene_update_test, the_world_steps_by_the_state_of_the_program) {
  struct form_case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and write to globals.
    void (*set)();
    calls expected;
  };
  const form_case cases[] = {
      {"paused: bow waves only, the objects stand still",
       [] { g_app.paused = 1; },
       {"controls", "frame_timer", "bow_wave tug", "bow_wave plane", "camera", "load_objects_in_range clear",
        "terrain", "sky", "gps", "gui", "ambient_sounds", "netplay"}},
      {"start screen: clock, GUI and controls only",
       [] {
         g_app.at_start_screen = 1;
         g_app.hide_mouse = 1;
       },
       {"cursor", "frame_timer", "gui", "controls"}},
      {"above the globe altitude: the sky's light and the globe",
       [] { g_app.near_world = 0; g_world.camera_altitude = 20000; g_app.objects_in_range = 0; },
       {"controls", "frame_timer", "vehicle tug", "vehicle plane", "camera", "sky_lighting", "globe", "gps", "gui",
        "ambient_sounds", "netplay"}},
  };
  for (const form_case& c : cases) {
    // A full reset for each case, since a flag such as paused would otherwise carry into the next
    // one. It has to come before c.set(), which it would undo.
    reset_world_for_update();
    record_neighbours();
    g_scene.add_vehicle("tug");
    g_scene.add_vehicle("plane");
    g_calls.clear();
    c.set();
    g_scene.update();
    EXPECT_EQ(g_calls, c.expected) << c.what;
  }
}

// Climbs and descends through both gates. 3500 is over the object ceiling and clears the lists
// once, while 5000 adds nothing. 16000 passes the globe altitude and asks for a device reset. The
// drop to 2000 crosses both gates in one frame, so it reloads the objects and asks for a reset
// again.
TEST_F(scene_update_test, the_altitude_gates_switch_once_each_way) {
  struct climb_step {
    float altitude;
    uint8_t near_world, objects_in_range, reset_request;
    calls expected_gate_calls;
  };
  // [max_objects_alt] 3000 m, the globe from 15240 m.
  const climb_step steps[] = {
      {100, 1, 1, 0, {"load_objects_in_range clear"}},
      {3500, 1, 0, 0, {"clear_design_lists"}},
      {5000, 1, 0, 0, {}},
      {16000, 0, 0, 1, {}},
      {2000, 1, 1, 1, {"load_objects_in_range clear"}},
      {2500, 1, 1, 0, {}},
  };
  g_scene_services.camera_update = [](float, float) {};
  for (const climb_step& s : steps) {
    // Cleared before each step so that the flag tells what this step asked for. near_world and
    // objects_in_range are left alone, because the gates compare against their previous values.
    g_app.device_reset_request = 0;
    g_world.camera_altitude = s.altitude;
    g_calls.clear();
    g_scene.update();
    calls gate_calls;
    // Keeps the two calls made by the gates and drops the ordinary steps of the frame. rfind with
    // position 0 is a starts-with test.
    for (const std::string& c : g_calls)
      if (c == "clear_design_lists" || c.rfind("load_objects_in_range", 0) == 0) gate_calls.push_back(c);
    EXPECT_EQ(g_app.near_world, s.near_world) << s.altitude;
    EXPECT_EQ(g_app.objects_in_range, s.objects_in_range) << s.altitude;
    EXPECT_EQ(g_app.device_reset_request, s.reset_request) << s.altitude;
    EXPECT_EQ(gate_calls, s.expected_gate_calls) << s.altitude;
  }
}

TEST_F(scene_update_test, leaving_the_object_ceiling_drops_the_tiles_and_their_objects) {
  g_scene.create_object_arrays(false);
  ASSERT_TRUE(g_scene.allocate_object_tables());
  frame* tile = nullptr;
  ASSERT_TRUE(create_frame(g_scene.anchors, &tile, "anchor"));
  frame* object = nullptr;
  ASSERT_TRUE(create_frame(tile, &object, "house"));
  // A second pointer to the house, beside the one in the frame tree. When the tile goes, this
  // entry must be cleared too, or it would point at a frame that no longer exists.
  g_scene.object_frames[7] = object;
  g_world.camera_altitude = 100;
  // The update at 100 m brings the objects into range first. Without it the one at 4000 m would
  // not cross the ceiling, and nothing would be dropped.
  g_scene.update();
  g_world.camera_altitude = 4000;
  g_scene.update();
  EXPECT_EQ(g_scene.anchors->child_count, 0);
  EXPECT_EQ(g_scene.object_frames[7], nullptr);
}

TEST_F(scene_update_test, the_time_zone_follows_the_camera_east) {
  struct zone_case {
    const char* what;
    float east;
    int32_t zone_before;
    float time_before, offset_before;
    int32_t zone_after;
    float time_after, offset_after;
  };
  // One calendar day in the units of time_offset, where a whole year is 24: about 0.0658.
  const float day = 24.0f / 365.0f;
  // The zone is the camera's east degrees over 15, rounded, plus one for daylight saving. 7.6 / 15
  // is 0.507, which rounds to 1 and gives zone 2; -7.5 / 15 is -0.5, which rounds to -1 and gives
  // zone 0. The clock moves by the difference in zones and wraps at 24, taking the date with it:
  // 23.5 + 1 becomes 0.5 a day later.
  const zone_case cases[] = {
      {"west of 7.5 degrees: zone 0 plus daylight saving", 7.4f, 1, 12.0f, 100.0f, 1, 12.0f, 100.0f},
      {"across 7.5 degrees east: one hour on", 7.6f, 1, 12.0f, 100.0f, 2, 13.0f, 100.0f},
      {"half past eleven at night into the next day", 7.6f, 1, 23.5f, 100.0f, 2, 0.5f, 100.0f + day},
      {"west across midnight into the day before", -8.0f, 1, 0.5f, 100.0f, 0, 23.5f, 100.0f - day},
      {"half a zone west rounds away from zero", -7.5f, 1, 10.0f, 100.0f, 0, 9.0f, 100.0f},
      {"a camera nowhere keeps the zone and the clock", std::numeric_limits<float>::quiet_NaN(), 2, 12.0f, 100.0f,
       2, 12.0f, 100.0f},
      {"nor east of every zone", std::numeric_limits<float>::infinity(), 2, 12.0f, 100.0f, 2, 12.0f, 100.0f},
  };
  for (const zone_case& c : cases) {
    g_world.time_zone = c.zone_before;
    g_world.time_of_day = c.time_before;
    g_world.time_offset = c.offset_before;
    g_world.camera_east = c.east;
    follow_time_zone(g_world);
    EXPECT_EQ(g_world.time_zone, c.zone_after) << c.what;
    EXPECT_NEAR(g_world.time_of_day, c.time_after, 1e-4) << c.what;
    EXPECT_NEAR(g_world.time_offset, c.offset_after, 1e-4) << c.what;
  }
}

TEST_F(scene_update_test, the_camera_position_becomes_degrees_each_frame) {
  // One degree is 111120 m in both directions. East is the position plus the origin offset,
  // (111120 + 111120) / 111120 = 2, and north is -55560 / 111120 = -0.5.
  g_scene.set_position(111120.0f, 0, -55560.0f);
  g_world.origin_offset = {111120.0f, 0, 0};
  g_scene.update();
  EXPECT_NEAR(g_world.camera_east, 2.0f, 1e-5);
  EXPECT_NEAR(g_world.camera_north, -0.5f, 1e-5);
}

TEST_F(scene_update_test, the_scan_waits_for_a_move_and_saves_before_a_change) {
  g_app.use_scenery_scan = 1;
  g_world.scenery_count = 1;
  std::snprintf(g_world.scenery_names[0].data(), index_name_size, "%s", "Bay");
  g_scene_services.find_scenery_at = [](float, float) {
    g_calls.emplace_back("find_scenery_at");
    return 1;
  };
  // Moves the camera north, runs one frame and returns just the scan's own calls, in order, so
  // that a save made after the change would fail the comparison.
  auto move_and_update = [](float metres_north) {
    g_scene.set_position(0, 0, metres_north);
    g_calls.clear();
    g_scene.update();
    calls scan;
    for (const std::string& c : g_calls)
      if (c == "find_scenery_at" || c.rfind("save", 0) == 0 || c.rfind("change", 0) == 0 || c.rfind("reset", 0) == 0)
        scan.push_back(c);
    return scan;
  };
  // The first scan takes the camera's own place: nothing to compare yet.
  EXPECT_EQ(move_and_update(0), calls{});
  // 0.01 degree is 1111.2 m.
  EXPECT_EQ(move_and_update(1000), calls{});
  // Only 200 m from the previous frame but 1200 m from the last scan. The distance is measured
  // from the place of that scan, otherwise a slow camera would never trigger one.
  EXPECT_EQ(move_and_update(1200),
            (calls{"find_scenery_at", "save situations\\# Last Position.txt", "change_scenery 1"}));
  // Already in that scenery: found, nothing changed.
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  EXPECT_EQ(move_and_update(2400), calls{"find_scenery_at"});
  // Out of every scenery with ground loaded: saved and reset.
  g_scene_services.find_scenery_at = [](float, float) {
    g_calls.emplace_back("find_scenery_at");
    return 0;
  };
  // A grid of eight cells of a degree each, 4 degrees either way.
  terrain& land = g_scene.terrain;
  // Gives the terrain a ground that covers the camera: 3600 m is about 0.03 degree, well inside
  // the grid. The reset expected below is for a camera over loaded ground.
  land.cols = land.rows = 8;
  land.cell_size = 111120.0f;
  land.west = land.south = -4.0f;
  land.east = land.north = 4.0f;
  EXPECT_EQ(move_and_update(3600),
            (calls{"find_scenery_at", "save situations\\# Last Position.txt", "reset_scenery_objects"}));
}

TEST_F(scene_update_test, other_vehicles_keep_their_degrees_across_a_scenery_change) {
  g_app.use_scenery_scan = 1;
  g_world.scenery_count = 1;
  std::snprintf(g_world.scenery_names[0].data(), index_name_size, "%s", "Bay");
  g_scene_services.find_scenery_at = [](float, float) { return 1; };
  // The change moves the floating origin, as a new scenery's grid would.
  g_scene_services.change_scenery = [](int) { g_world.origin_offset = {500.0f, 0, 0}; };
  vehicle* tug = g_scene.vehicles[0];
  vehicle* own = g_scene.vehicles[1];
  tug->frame->set_position(100.0f, 3.0f, 200.0f);
  own->frame->set_position(100.0f, 3.0f, 200.0f);
  own->is_user_vehicle = 1;
  // The first frame just takes the camera's place for the scan. The second, 2000 m on, is past the
  // 1111.2 m limit and triggers the change.
  g_scene.update();
  g_scene.set_position(0, 0, 2000);
  g_scene.update();
  // The origin moved 500 m east, so keeping the same degrees means 100 - 500 = -400 in local
  // metres. North is unchanged because the origin did not move that way.
  EXPECT_NEAR(tug->frame->world_x(), -400.0f, 1e-3);
  EXPECT_NEAR(tug->frame->world_z(), 200.0f, 1e-3);
  EXPECT_NEAR(own->frame->world_x(), 100.0f, 1e-3) << "the user's own vehicle is left alone";
}

TEST_F(scene_update_test, auto_save_comes_at_most_every_ten_seconds) {
  g_app.auto_save = 1;
  int saves = 0;
  // A timer step that does nothing leaves now_ms to the test, which needs exact milliseconds.
  g_scene_services.update_frame_timer = [] {};
  // The first frame starts the interval and saves nothing. A gap of exactly 10000 ms is not
  // enough: 11000 waits and 11001 saves. The next interval counts from that save, so 21001 waits
  // and 21002 saves.
  const int32_t clock[] = {1000, 5000, 11000, 11001, 15000, 21001, 21002};
  const int expected[] = {0, 0, 0, 1, 1, 1, 2};
  for (size_t i = 0; i < std::size(clock); ++i) {
    g_world.now_ms = clock[i];
    g_calls.clear();
    g_scene.update();
    for (const std::string& c : g_calls)
      if (c.rfind("save", 0) == 0) ++saves;
    EXPECT_EQ(saves, expected[i]) << clock[i];
  }
  EXPECT_EQ(std::string(g_world.status_text).rfind("Auto Save ", 0), 0u);
}

TEST_F(scene_update_test, auto_save_is_shown_only_when_the_file_was_written) {
  g_app.auto_save = 1;
  g_scene_services.update_frame_timer = [] {};
  g_world.set_status_text("Simulation is restored");
  g_world.now_ms = 1000;
  // Starts the ten-second interval, so that the frame at 11001 is the first one due to save.
  g_scene.update();

  g_save_writes = false;
  g_world.now_ms = 11001;
  g_calls.clear();
  g_scene.update();
  // Proves that the save was attempted. Without this check, the unchanged status text could just
  // mean that no save was due.
  ASSERT_EQ(std::count(g_calls.begin(), g_calls.end(), "save situations\\# Last Position.txt"), 1);
  EXPECT_STREQ(g_world.status_text, "Simulation is restored");

  g_save_writes = true;
  g_world.now_ms = 21002;
  g_scene.update();
  const std::string text = g_world.status_text;
  ASSERT_EQ(text.size(), std::string("Auto Save hh:mm:ss").size()) << text;
  EXPECT_EQ(text.rfind("Auto Save ", 0), 0u) << text;
  // The prefix takes ten characters, so the digits stand at 10, 11, 13, 14, 16 and 17 with colons
  // at 12 and 15. The time itself varies, so just its shape is compared.
  for (size_t i : {10u, 11u, 13u, 14u, 16u, 17u}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i]))) << text;
  EXPECT_EQ(text[12], ':');
  EXPECT_EQ(text[15], ':');
}

TEST_F(scene_update_test, waves_calm_down_with_land_upwind_and_come_back) {
  g_world.below_dense_altitude = 1;
  g_world.real_frame_time = 0.25f;
  // Static because a lambda stored as a plain function pointer cannot capture a local. The
  // assignment below sets it again, since the initializer runs once even if the test is repeated.
  static bool land = true;
  land = true;
  g_scene_services.land_along_ray = [](vec3, vec3) { return land; };
  // The factor falls from 1 by the real frame time, 0.25 a frame, and stops at 0.25 instead of
  // reaching zero.
  const float expected_with_land[] = {0.75f, 0.5f, 0.25f, 0.25f};
  for (float e : expected_with_land) {
    g_scene.update();
    EXPECT_FLOAT_EQ(g_scene.terrain.wave_factor, e);
  }
  land = false;
  g_scene.update();
  EXPECT_FLOAT_EQ(g_scene.terrain.wave_factor, 0.5f);
  g_world.below_dense_altitude = 0;
  g_scene.update();
  // Another step up would give 0.75. Leaving the low altitude puts the factor straight back to 1.
  EXPECT_FLOAT_EQ(g_scene.terrain.wave_factor, 1.0f);
}

TEST_F(scene_update_test, the_left_button_drives_the_free_camera_unless_shift_is_held) {
  // With no vehicles left the drag has just the free camera to move.
  g_scene.remove_all_vehicles();
  g_scene.pointer.buttons = MK_LBUTTON;
  g_scene.pointer.move_y = -40.0f;  // dragged up
  g_world.sim_rate = 2.0f;
  g_scene.update();
  // The product is 2.0: an upward drag is negative, and the negative factor turns it into positive
  // motion.
  EXPECT_FLOAT_EQ(g_scene.motion[2], 10.0f * 2.0f * -40.0f * -0.0025f);
  g_scene.motion[2] = 0;
  set_key_state(VK_SHIFT, true);
  g_scene.update();
  EXPECT_FLOAT_EQ(g_scene.motion[2], 0.0f);
  // Shift is released again, so that in the next update the GUI flag alone can be what stops the
  // motion.
  set_key_state(VK_SHIFT, false);
  g_world.gui_has_mouse = 1;
  g_scene.update();
  EXPECT_FLOAT_EQ(g_scene.motion[2], 0.0f) << "a press the GUI took";
}

TEST_F(scene_update_test, a_design_tool_on_a_selection_holds_the_free_camera) {
  g_scene.remove_all_vehicles();
  g_scene.pointer.buttons = MK_LBUTTON;
  g_scene.pointer.move_y = -40.0f;
  g_world.sim_rate = 1.0f;
  // The camera is held when something is selected and the mode has a bit set besides the pick bit.
  // Either condition alone leaves it free, so the table varies them separately.
  const struct {
    int32_t selected, mode;
    bool moves;
  } cases[] = {
      {0, 0, true},
      {0, 0x02, true},                    // a tool with nothing selected
      {3, 0, true},                       // a selection left from design mode
      {3, design_pick_bit, true},         // picking drags nothing
      {3, design_pick_bit | 0x02, false},  // the tool drags the selection
      {1, 0x10, false},
  };
  for (const auto& c : cases) {
    g_world.selection_count = c.selected;
    g_world.design_mode = c.mode;
    // Cleared before each case, because motion left from the case before would look like a new
    // drag.
    g_scene.motion[2] = 0;
    g_scene.update();
    EXPECT_EQ(g_scene.motion[2] != 0.0f, c.moves) << c.selected << " selected, mode " << c.mode;
  }
  g_world.selection_count = 0;
  g_world.design_mode = 0;
}

TEST_F(scene_update_test, a_second_update_from_inside_the_first_does_nothing) {
  // The camera rides a vehicle whose frame update reaches its children.
  static int inner_updates = 0;
  inner_updates = 0;
  g_scene_services.vehicle_update = [](vehicle* v) {
    ++inner_updates;
    v->frame->update();
  };
  // Mode 0 puts the camera aboard vehicle 0, below its view frame. A frame update on that vehicle
  // therefore reaches the scene again while its own update is still running.
  g_scene.select_vehicle(0, 0);
  ASSERT_EQ(g_scene.parent, g_scene.vehicles[0]->view_frame);
  g_scene.update();
  // One call for each of the two vehicles. A nested update that ran would visit them again and
  // raise the count.
  EXPECT_EQ(inner_updates, 2);
}

TEST(joystick_axes, roles_set_the_vehicle_controls_unless_held) {
  struct axis_case {
    const char* what;
    std::vector<std::pair<int, float>> roles;
    void (*prepare)(vehicle&);
    // A pointer to member, so that one loop can check a different control field in each case.
    float vehicle::*control;
    float expected;
  };
  // For a boat, role 2 covers half of the throttle: 0.5 to 1 ahead and 0.5 down to 0 astern, so
  // the lever pulled back rests at 0.5 either way. Roles 6 and 7 map -1..1 onto 0..1, so 1 and 0
  // give 1 and 0.5, with a mean of 0.75. The azipod turns by pi for a full axis, so -0.5 becomes
  // -1.5708.
  const axis_case cases[] = {
      {"aileron", {{0, 0.5f}}, nullptr, &vehicle::stick_x, 0.5f},
      {"aileron of a control bar", {{0, 0.5f}}, [](vehicle& v) { v.has_control_bar = 1; }, &vehicle::stick_x,
       -0.5f},
      {"elevator runs the other way", {{1, 0.5f}}, nullptr, &vehicle::stick_y, -0.5f},
      {"boat engine full ahead", {{2, 1.0f}}, nullptr, &vehicle::throttle, 1.0f},
      {"boat engine lever back", {{2, -1.0f}}, nullptr, &vehicle::throttle, 0.5f},
      {"boat astern, lever forward", {{2, 1.0f}}, [](vehicle& v) { v.engine_reverse = 1; }, &vehicle::throttle, 0.0f},
      {"boat astern, lever back", {{2, -1.0f}}, [](vehicle& v) { v.engine_reverse = 1; }, &vehicle::throttle, 0.5f},
      {"airplane engine", {{2, 0.0f}}, [](vehicle& v) { v.type = vehicle_airplane; }, &vehicle::throttle, 0.5f},
      {"two engine axes give the mean", {{6, 1.0f}, {7, 0.0f}}, nullptr, &vehicle::throttle, 0.75f},
      {"the engine axis sets all three, then the sides their own",
       {{2, 1.0f}, {6, -1.0f}},
       nullptr,
       &vehicle::throttle_right,
       0.0f},
      {"a held heading leaves the rudder", {{3, 0.7f}}, [](vehicle& v) { v.control_held[held_rudder] = 1; },
       &vehicle::rudder, 0.0f},
      {"the rudder otherwise", {{3, 0.7f}}, nullptr, &vehicle::rudder, 0.7f},
      {"both para brakes", {{8, 1.0f}, {9, 0.0f}}, nullptr, &vehicle::stick_y, -0.5f},
      {"flaps", {{16, 1.0f}}, nullptr, &vehicle::flaps_lever, 1.0f},
      {"right azipod half round", {{20, -0.5f}}, nullptr, &vehicle::azipod_right, -1.5707964f},
  };
  for (const axis_case& c : cases) {
    // A vehicle is too large for the stack.
    auto owned = std::make_unique<vehicle>();
    vehicle& v = *owned;
    // Set before prepare runs, so that a case can replace the type, as the airplane one does.
    v.type = vehicle_boat;
    if (c.prepare) c.prepare(v);
    controls joystick;
    for (auto [role, value] : c.roles) {
      // A role counts once it is marked active; setting its value alone would not tell a centred
      // axis from one that is missing.
      joystick.role_active[static_cast<size_t>(role)] = 1;
      joystick.role_value[static_cast<size_t>(role)] = value;
    }
    apply_joystick_axes(v, joystick, 0.02f);
    EXPECT_NEAR(v.*c.control, c.expected, 1e-6) << c.what;
  }
}

}  // namespace
