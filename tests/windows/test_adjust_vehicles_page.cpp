// Adjust Vehicles on fixture vehicles: the sliders as a table, the labels,
// `wrapped_degrees`, buttons without a row, replays saved and loaded by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// A quarter turn to the left, -90 degrees, comes back as 270, and 0.01 rad past a full turn as
// 0.573. 3 rad is already in range and is only converted.
TEST(wrapped_degrees, turns_negative_and_past_full_angles_into_0_to_360) {
  EXPECT_FLOAT_EQ(wrapped_degrees(-1.5707964f), 270);
  EXPECT_FLOAT_EQ(wrapped_degrees(0), 0);
  EXPECT_NEAR(wrapped_degrees(6.2831853f + 0.01f), 0.573f, 1e-3);
  EXPECT_NEAR(wrapped_degrees(3.0f), 171.887f, 1e-3);
}

// Reaches the page's parts by slot: the vehicle list is child (0, 0), the sliders are children (1,
// i) and their labels rects (2, i), with the same i for a slider and its label.
class adjust_vehicles_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    set_index({{"Launch", 11, 8}});
  }
  gui_window* list() { return page->child_slot(0, 0); }
  std::string label(int32_t i) { return page->rect_slot(2, i)->get_text(); }
  // Setting the value alone does not reach the vehicle. The page acts on the drag event and is
  // told by the active child which slider moved, so both are set before the event is sent.
  void drag(int32_t i, float value) {
    gui_window* s = page->child_slot(1, i);
    s->set_slider_value(value);
    page->set_active_child(s);
    page->handler(page, event_child_dragged);
  }
  // The page open on the own vehicle, its row chosen by the first frame.
  vehicle& open_on(const char* name) {
    // The name must be one the loader can build, as the result is used unchecked. The vehicle is
    // selected before the page opens because the first frame looks for the own vehicle to choose
    // its row.
    vehicle* v = add(name);
    g_scene.attach_camera(false);
    g_scene.select_vehicle(v->vehicle_index, 0);
    open(adjust_vehicles_page);
    frame();
    return *v;
  }
};

TEST_F(adjust_vehicles_page_test, the_list_numbers_the_vehicles_and_marks_the_own_one) {
  add("Tug");
  open_on("Launch");
  // Labels count from 1 and rows from 0, so the own vehicle reads "2 >" but is row 1.
  EXPECT_EQ(list_rows(*list()), (std::vector<std::string>{"1. Tug", "2 > Launch"}));
  EXPECT_EQ(list()->selected_list_index(), 1);
}

TEST_F(adjust_vehicles_page_test, each_slider_sets_its_value_as_its_table_says) {
  vehicle& v = open_on("Launch");
  // With the origin 200 m up, a height of 1000 m above the datum is 800 in local coordinates.
  // Frame and main element take the local value, while the autopilot holds the datum one.
  g_world.origin_offset = {0, 200, 0};
  drag(0, 100);
  EXPECT_FLOAT_EQ(v.frame->local.m[3][1], 800) << "1000 m above the datum";
  EXPECT_FLOAT_EQ(v.main_element->local.m[3][1], 800);
  EXPECT_FLOAT_EQ(v.ap_altitude, 1000);
  g_world.origin_offset = {};
  v.speed = 10;
  // The slider's centre, 127.5, lies between these two values, so they give yaws of -0.0125 and
  // 0.0125 rad. The speed of 10 is kept and only turned, which makes x about -0.125 and then
  // 0.125.
  for (const float s : {127.0f, 128.0f}) {
    drag(1, s);
    const float yaw = 0.025f * (s - 127.5f);
    EXPECT_FLOAT_EQ(v.ap_heading, yaw);
    EXPECT_NEAR(v.velocity.x, 10 * std::sin(yaw), 1e-4);
    EXPECT_NEAR(v.velocity.z, 10 * std::cos(yaw), 1e-4);
    EXPECT_NEAR(v.main_element->velocity.x, v.velocity.x, 1e-5);
  }
  drag(2, 20);
  EXPECT_FLOAT_EQ(v.speed, 40);
  // 51 of 255 is a fifth, and the common throttle and both single ones must take it together.
  drag(3, 51);
  EXPECT_FLOAT_EQ(v.throttle, 0.2f);
  EXPECT_FLOAT_EQ(v.throttle_left, 0.2f);
  EXPECT_FLOAT_EQ(v.throttle_right, 0.2f);
  drag(4, 255);
  EXPECT_FLOAT_EQ(v.rudder, 1);
  EXPECT_EQ(v.selected_control, 1);
  drag(5, 255);
  EXPECT_FLOAT_EQ(v.main_element->mass, 2500) << "250 % of 1000 kg";
  // The weight has to follow the changed mass, or the vehicle would float and fall as if it still
  // had 1000 kg.
  EXPECT_FLOAT_EQ(v.total_weight, 2500 * 9.81f);
  drag(6, 51);
  EXPECT_FLOAT_EQ(v.fuel_left, 720);
}

TEST_F(adjust_vehicles_page_test, labels_follow_the_vehicle_and_the_throttle_reads_by_type) {
  struct label_case {
    const char* vehicle;
    float throttle;
    const char* text;
  };
  // A boat's throttle has reverse, so 0 to 1 reads as -100 to 100 % and 0.5 is neutral; for the
  // plane 0.5 is simply 50 %.
  const label_case cases[] = {{"Launch", 0.5f, "Throttle = 0.0 %"},
                              {"Launch", 0.0f, "Throttle = -100.0 %"},
                              {"Trainer Plane", 0.5f, "Throttle = 50.0 %"}};
  for (const label_case& c : cases) {
    vehicle& v = open_on(c.vehicle);
    v.throttle = c.throttle;
    v.altitude = 100;
    v.heading = -1.5f;
    frame();
    EXPECT_EQ(label(3), c.text) << c.vehicle;
    EXPECT_EQ(label(0), "Altitude = 328.1 ft");
    // -1.5 rad is -85.9 degrees, shown as 274 after adding a full turn.
    EXPECT_EQ(label(1), "Heading = 274 ~");
    EXPECT_STREQ(page->rect_slot(1, 0)->get_text(), "Engine is OFF\nVehicle is Ok");
    // Closes the page before the next case opens its own; the vehicles of earlier cases stay in
    // the scene.
    root.clear();
  }
}

TEST_F(adjust_vehicles_page_test, a_heading_beyond_any_whole_number_labels_the_nearest_one) {
  struct heading_case {
    float heading;
    const char* text;
  };
  // Converting a float that an integer cannot hold is undefined in C++, so the label has to pin
  // such values to the ends of the 32-bit range and read NaN as 0.
  const heading_case cases[] = {{std::nanf(""), "Heading = 0 ~"},
                                {INFINITY, "Heading = 2147483647 ~"},
                                {-INFINITY, "Heading = -2147483648 ~"},
                                {1e30f, "Heading = 2147483647 ~"},
                                {-1e30f, "Heading = -2147483648 ~"}};
  vehicle& v = open_on("Launch");
  for (const heading_case& c : cases) {
    SCOPED_TRACE(c.heading);
    v.heading = c.heading;
    frame();
    EXPECT_EQ(label(1), c.text);
  }
}

TEST_F(adjust_vehicles_page_test, without_a_row_nothing_follows_and_buttons_do_nothing_but_save_says_so) {
  vehicle* v = add("Launch");
  open(adjust_vehicles_page);
  frame();
  // The vehicle is in the scene but was never selected, so the frame finds no row to choose; the
  // rest of the test depends on that.
  ASSERT_LT(list()->selected_list_index(), 0);
  const float mass = v->main_element->mass;
  drag(5, 255);
  EXPECT_FLOAT_EQ(v->main_element->mass, mass);
  click(button("Engine"));
  EXPECT_EQ(v->engine_on, 0);
  v->crashed = 1;
  click(button("Repair"));
  EXPECT_EQ(v->crashed, 1);
  click(button("Save Replay"));
  EXPECT_EQ(box_caption(), "Selection Error");
  EXPECT_STREQ(g_overlay.message_text, "Select your vehicle from the left side");
}

TEST_F(adjust_vehicles_page_test, switches_repair_and_refuel_act_on_the_chosen_vehicle) {
  vehicle& v = open_on("Launch");
  click(button("Engine"));
  EXPECT_EQ(v.engine_on, 1);
  click(button("Auto Pilot"));
  EXPECT_EQ(v.auto_pilot_on, 1);
  // Emptied first, so that a full tank afterwards can only come from the button.
  v.set_fuel(0);
  click(button("Refuel & Reload"));
  EXPECT_FLOAT_EQ(v.fuel_left, v.fuel_time);
  click(button("Show Lights"));
  // The button leaves a command number on the overlay and closes the page, so both are checked.
  EXPECT_EQ(g_overlay.gui_command, 51);
  EXPECT_FALSE(page->open);
}

// A wreck's autopilot stays off: the toggle goes back to off.
TEST_F(adjust_vehicles_page_test, the_autopilot_toggle_leaves_a_wreck_off) {
  vehicle& v = open_on("Launch");
  click(button("Break & Sink"));
  ASSERT_EQ(v.crashed, 1);
  click(button("Auto Pilot"));
  EXPECT_EQ(v.auto_pilot_on, 0);
  // The click itself flips the toggle to checked, so the page has to set it back; the vehicle's
  // flag alone would not show a button left lit.
  EXPECT_FALSE(button("Auto Pilot")->checked);
  click(button("Repair"));
  click(button("Auto Pilot"));
  EXPECT_EQ(v.auto_pilot_on, 1) << "repaired";
}

TEST_F(adjust_vehicles_page_test, replay_names_are_saved_under_replays_with_rep_once) {
  vehicle& v = open_on("Launch");
  give_records(v, 5);
  click(button("Save Replay"));
  EXPECT_STREQ(g_overlay.message_input, "Launch_replay_000");
  struct name_case {
    const char* typed;
    const char* file;  // null: refused
  };
  // The ending is added unless the name already ends in ".rep"; "my.replay" merely contains it and
  // still gets one. Names that lead out of the replays folder are refused.
  const name_case cases[] = {{"lap1", "replays/lap1.rep"},
                             {"lap2.rep", "replays/lap2.rep"},
                             {"my.replay", "replays/my.replay.rep"},
                             {"..", nullptr},
                             {"../lap3", nullptr}};
  for (const name_case& c : cases) {
    // Only a refusal writes this text, so it is cleared or an earlier one would be read again.
    g_overlay.message_text[0] = 0;
    g_overlay.message_tag = 2;
    answer(1, c.typed);
    if (c.file) {
      EXPECT_TRUE(folder.exists(c.file)) << c.typed;
      EXPECT_STREQ(g_overlay.message_text, "") << c.typed;
    } else {
      EXPECT_STREQ(g_overlay.message_text, "Replay could not be saved") << c.typed;
    }
  }
}

TEST_F(adjust_vehicles_page_test, a_loaded_replay_adds_its_vehicle_and_a_foreign_one_adds_none) {
  write_fixture_replay("Launch", "replays/lap.rep", 12);
  // The index holds just "Launch", so this replay is well formed but names a vehicle that cannot
  // be added.
  write_fixture_replay("Ferry", "replays/ferry.rep", 12);
  open(adjust_vehicles_page);
  // The tag tells the page which question is being answered, 3 for a load and 2 for a save; it is
  // set by hand as no button was pressed to ask.
  g_overlay.message_tag = 3;
  answer(1, "lap.rep");
  ASSERT_EQ(count(), 1);
  EXPECT_TRUE(at(0)->replay_loop);
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{15, 99}}));
  g_overlay.message_tag = 3;
  answer(1, "ferry.rep");
  EXPECT_EQ(count(), 1);
  EXPECT_STREQ(g_overlay.message_text, "Replay could not be loaded");
}

}  // namespace
