// A situation saved in the running world and loaded back as the program
// loads a saved situation, on a real window under Xvfb: the harbour's
// departure saved with the camera in the launch's cabin and the view turned
// aside comes back without a failed call of the graphics device in the log
// (the new object arrays' first draw used to redraw their impostor inside
// the frame).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "platform/win/win.h"
#include "scene/notices.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "tests/gui/support_gui.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"

namespace {

// ms: the frame step of the clock, a program drawing 10 frames a second.
constexpr uint32_t clock_step_ms = 100;
constexpr int steps_per_second = 1000 / clock_step_ms;

struct situation_reload_display : world_window_test {
  situation_reload_display() : world_window_test("situation_reload_display", true) {}
};

void run_updates(int n) {
  for (int f = 0; f < n; ++f) g_scene.update();
}

// The vehicle moved `dy` metres up (down when negative), at rest.
void lift_by(vehicle& v, float dy) {
  v.frame->set_position(v.frame->local_x(), v.frame->local_y() + dy, v.frame->local_z());
  v.frame->update_world();
  v.velocity = {};
  v.sync_body_from_frame();
}

// A click of the left button on the middle of the page's rect of that kind
// and text, as the main window hands the mouse's messages to the scene.
bool click(gui_window& page, int32_t kind, const char* text) {
  gui_window* owner = nullptr;
  const gui_rect* r = gui_driver::find(page, kind, text, &owner);
  int x = 0, y = 0;
  if (!r || !owner || !rect_middle_pixel(*owner, *r, &x, &y)) return false;
  g_scene.handle_window_message(nullptr, WM_MOUSEMOVE, 0, make_lparam(x, y));
  g_scene.handle_window_message(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(x, y));
  g_scene.handle_window_message(nullptr, WM_LBUTTONUP, 0, make_lparam(x, y));
  return true;
}

TEST_F(situation_reload_display, a_save_made_in_the_launchs_cabin_loads_without_a_failed_device_call) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  // F1, the key that puts the camera aboard, as the main window passes it on.
  g_scene.handle_window_message(nullptr, WM_KEYDOWN, VK_F1, 0);
  run_world_frames(3);
  ASSERT_NE(g_scene.parent, nullptr) << "the camera is in the cabin";
  // The view turned aside with the keypad's pan key, as it is saved.
  for (int i = 0; i < 8; ++i) g_scene.handle_window_message(nullptr, WM_KEYDOWN, VK_NUMPAD0 + 4, 0);
  run_world_frames(3);
  // Saved in the test's own folder: the situations folder is the shared
  // data tree's.
  ASSERT_TRUE(g_scene.save_situation("cabin.txt", "In the cabin", true));
  g_app.log_text[0] = 0;
  ASSERT_TRUE(g_scene.load_situation("cabin.txt"));
  run_world_frames(6);
  EXPECT_NE(g_scene.parent, nullptr) << "back in the cabin";
  EXPECT_EQ(log_count("D3DERR"), 0) << g_app.log_text;
}


// A balloon aloft over the harbour with its envelope hot, and the submarine
// dived in the basin on part-filled tanks, saved and loaded as the program
// loads a saved situation: the balloon holds its height (it used to come
// back with the envelope at the air's heat and fall to the ground) and the
// submarine stays under (it came back with its tanks blown).
TEST_F(situation_reload_display, a_balloon_aloft_and_a_dived_submarine_go_on_as_saved) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  use_fixed_frame_clock(clock_step_ms);
  vehicle* balloon = scene_vehicle_named("Sky Balloon");
  vehicle* sub = scene_vehicle_named("Bay Submarine");
  ASSERT_TRUE(balloon && balloon->horiz_body && sub);
  const float water = g_world.water_level - g_world.origin_offset.y;
  lift_by(*balloon, 300.0f);
  // As warm as a balloon just holding its height there, then the burner
  // held open for five seconds, as a drag of its handle holds it.
  balloon->horiz_body->temp_gas = 55.0f;
  balloon->ballast_flow = -1.0f;
  balloon->control_held[held_ballast] = 1;
  lift_by(*sub, water - 6.0f - sub->frame->world_y());
  sub->buoyancy_level = 0.3f;
  run_updates(5 * steps_per_second);
  balloon->control_held[held_ballast] = 0;
  run_updates(steps_per_second);
  const float heat = balloon->horiz_body->temp_gas;
  const float aloft = balloon->frame->world_y();
  ASSERT_GT(balloon->vertical_speed, 0.0f) << "climbing under the heat it was given";

  ASSERT_TRUE(g_scene.save_situation("aloft.txt", "Aloft and dived", false));
  ASSERT_TRUE(g_scene.load_situation("aloft.txt"));
  balloon = scene_vehicle_named("Sky Balloon");
  sub = scene_vehicle_named("Bay Submarine");
  ASSERT_TRUE(balloon && balloon->horiz_body && sub);
  EXPECT_NEAR(balloon->horiz_body->temp_gas, heat, 0.01f);
  EXPECT_NEAR(sub->buoyancy_level, 0.3f, 0.001f);
  run_updates(10 * steps_per_second);
  EXPECT_GT(balloon->frame->world_y(), aloft - 10.0f) << "m: the balloon holds its height";
  EXPECT_FALSE(balloon->crashed);
  EXPECT_LT(sub->frame->world_y(), water - 3.0f) << "m: the submarine stays under";
  std::string caption, text;
  EXPECT_FALSE(take_notice(&caption, &text)) << text;
}

// The helicopter hovering 300 m over its pad with its engine running,
// saved and loaded: it flies on (it came back with its rotor stopped, fell
// and broke).
TEST_F(situation_reload_display, a_helicopter_saved_aloft_flies_on_after_the_load) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  use_fixed_frame_clock(clock_step_ms);
  vehicle* helicopter = scene_vehicle_named("Harbour Helicopter");
  ASSERT_TRUE(helicopter && helicopter->rotor_element);
  lift_by(*helicopter, 300.0f);
  // Turning as in flight, at a tip speed of 200 m/s.
  helicopter->rotor_element->rotor_speed = 200.0f / helicopter->rotor_radius;
  helicopter->engine_on = 1;
  run_updates(steps_per_second);
  const float aloft = helicopter->frame->world_y();

  ASSERT_TRUE(g_scene.save_situation("hover.txt", "Hovering", false));
  ASSERT_TRUE(g_scene.load_situation("hover.txt"));
  helicopter = scene_vehicle_named("Harbour Helicopter");
  ASSERT_TRUE(helicopter && helicopter->rotor_element);
  run_updates(10 * steps_per_second);
  EXPECT_FALSE(helicopter->crashed);
  EXPECT_GT(helicopter->frame->world_y(), aloft - 100.0f) << "m: it flies on";
}

// Harbour Patrol with the tug's traffic switched on and off again on the
// Select Traffic page, saved and loaded: the file the program wrote loads
// without a notice (it told the tug's next waypoint as held to 0).
TEST_F(situation_reload_display, harbour_patrol_saved_after_toggling_the_tugs_traffic_loads_without_a_notice) {
  if (!start_world("situations\\Harbour Patrol.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  use_fixed_frame_clock(clock_step_ms);
  int32_t row = -1;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i)
    if (std::strcmp(g_scene.vehicles[static_cast<size_t>(i)]->vehicle_name, "Harbour Tug") == 0) row = i;
  ASSERT_GE(row, 0);
  g_gui.open_page(select_traffic_page, 0);
  run_world_frames(1);
  gui_window* page = g_gui.find_page(select_traffic_page);
  ASSERT_NE(page, nullptr);
  gui_window* in_scene = page->child_slot(0, 2);
  ASSERT_NE(in_scene, nullptr);
  for (int k = 0; k < 2; ++k) {
    in_scene->select_list_item(row);
    page->set_active_child(in_scene);
    page->handler(page, event_child_pressed);
    ASSERT_TRUE(click(*page, rk_picture_button_white, "Toggle Traffic"));
    run_world_frames(1);
  }
  EXPECT_EQ(g_scene.vehicles[static_cast<size_t>(row)]->traffic_on, 0);
  g_gui.clear();
  ASSERT_TRUE(g_scene.save_situation("patrol.txt", "Traffic toggled", false));
  take_notice(nullptr, nullptr);
  ASSERT_TRUE(g_scene.load_situation("patrol.txt"));
  std::string caption, text;
  EXPECT_FALSE(take_notice(&caption, &text)) << text;
}

}  // namespace
