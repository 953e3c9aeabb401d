// Select Vehicles on fixture vehicles: the vessel type filter, opening with
// and without an own vehicle, adding at the camera by type and height,
// removing with its announcement first, towing and its errors, the tabs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "network/netplay.h"
#include "scene_graph/frame.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// One index entry and the complete list of filter rows that should show it, in rising order.
struct filter_case {
  int32_t type;
  float length;
  std::vector<int32_t> rows;  // the filter rows that list it
};

// The aircraft row takes the index's codes 0 to 9; balloons (13) and quad
// rotors (14) are listed under "All types" only.
TEST(vessel_type_filter, lists_each_entry_under_its_rows_bounds_included) {
  // Rows 1 to 4 split type 11 by length, and a length on a shared bound belongs to both
  // neighbours: 10.9728 passes rows 1 and 2, while 30 passes row 2 alone. A length of 700 or -1
  // fits none of the four and is left to row 0, which takes every case here.
  const filter_case cases[] = {
      {11, 0, {0, 1}},           {11, 10.9728f, {0, 1, 2}},  {11, 30, {0, 2}},
      {11, 60.96f, {0, 2, 3}},   {11, 121.92f, {0, 3, 4}},   {11, 609.6f, {0, 4}},
      {11, 700, {0}},            {12, 80, {0, 5}},           {10, 4, {0, 7}},
      {5, 12, {0, 6}},           {0, 5, {0, 6}},             {9, 12, {0, 6}},
      {13, 20, {0}},             {14, 1, {0}},               {11, -1, {0}},
  };
  // All eight rows are asked in rising order, so the collected list compares directly with the
  // expected one, and a row too many fails as surely as a missing one.
  for (const filter_case& c : cases) {
    std::vector<int32_t> rows;
    for (int32_t f = 0; f < 8; ++f)
      if (vessel_type_passes(f, c.type, c.length)) rows.push_back(f);
    EXPECT_EQ(rows, c.rows) << "type " << c.type << " length " << c.length;
  }
}

// The index is set out of order on purpose, while the page sorts it without regard to case. In the
// unfiltered list row 0 is the day sloop, 1 the Sub, 2 the Trainer Plane and 3 the Tug, and the
// tests choose by these numbers. A vehicle added to the index here shifts them.
class select_vehicles_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    set_index({{"Tug", 11, 25}, {"day sloop", 11, 8}, {"Trainer Plane", 5, 10}, {"Sub", 12, 50}});
    folder.write("vehicles/Tug/readme.txt", "A harbour tug.\n");
    folder.write("vehicles/day sloop/readme.txt", "A small sloop.\n");
  }
  gui_window* available() { return page->child_slot(0, 0); }
  gui_window* types() { return page->child_slot(0, 1); }
  gui_window* in_scene() { return page->child_slot(0, 2); }
  std::string description() { return page->child_slot(0, 3)->find_rect_by_kind(rk_text)->get_text(); }
  std::string picture_text() { return page->rect_slot(1, 0)->get_text(); }
};

TEST_F(select_vehicles_page_test, without_an_own_vehicle_the_first_sorted_vehicle_and_its_readme_show) {
  open(select_vehicles_page);
  EXPECT_EQ(list_rows(*available()), (std::vector<std::string>{"day sloop", "Sub", "Trainer Plane", "Tug"}));
  EXPECT_EQ(available()->selected_list_index(), 0);
  EXPECT_EQ(picture_text(), "day sloop");
  EXPECT_EQ(description(), "A small sloop.\n");
  EXPECT_NE(page->rect_slot(1, 0)->texture, nullptr) << "the default picture";
  frame();
  EXPECT_GT(g_world.status_line_hold_until, g_world.now_ms) << "the status line stays aside";
}

// The scene list keeps the order of adding, so index 1 is the Tug there, while the sorted list on
// the other side has it in row 3. That is why one side is checked by index and the other by its
// text.
TEST_F(select_vehicles_page_test, with_an_own_vehicle_the_first_frame_selects_it_in_both_lists) {
  add("Sub");
  add("Tug");
  g_scene.select_vehicle(1, 0);
  open(select_vehicles_page);
  frame();
  EXPECT_EQ(list_rows(*in_scene()), (std::vector<std::string>{"Sub", "Tug"}));
  EXPECT_EQ(in_scene()->selected_list_index(), 1);
  EXPECT_STREQ(available()->selected_item_text(), "Tug");
  // Only the start of the description is compared; what follows the fuel line is free to change.
  EXPECT_EQ(description().rfind("My vehicle = Tug\nFuel left = 100%\n", 0), 0u) << description();
}

// Row 6 takes types 0 to 9, which leaves the type 5 Trainer Plane. Row 1 ends at 10.9728, so it
// keeps the sloop of 8 and drops the Tug of 25, though both are type 11.
TEST_F(select_vehicles_page_test, a_filter_row_lists_only_its_vehicles_and_shows_the_first) {
  open(select_vehicles_page);
  choose(types(), 6);
  EXPECT_EQ(list_rows(*available()), (std::vector<std::string>{"Trainer Plane"}));
  EXPECT_EQ(picture_text(), "Trainer Plane");
  choose(types(), 1);
  EXPECT_EQ(list_rows(*available()), (std::vector<std::string>{"day sloop"}));
}

// The camera's place gives the boat its x and z, 10 and 20, but not its height of 30.
TEST_F(select_vehicles_page_test, add_puts_the_vehicle_at_the_camera_as_the_own_one_and_announces_it) {
  g_scene.local = mat4_translation(10, 30, 20);
  g_scene.update_world();
  g_scene.heading = 0.5f;
  open(select_vehicles_page);
  choose(available(), 3);  // Tug
  click(button("Add Vehicle"));
  ASSERT_EQ(count(), 1);
  vehicle* tug = at(0);
  EXPECT_EQ(g_scene.own_vehicle, tug);
  EXPECT_STREQ(g_world.status_text, "Tug added to scene");
  EXPECT_NEAR(tug->frame->local.m[3][0], 10, 1e-3);
  EXPECT_NEAR(tug->frame->local.m[3][2], 20, 1e-3);
  EXPECT_LT(tug->frame->local.m[3][1], 5) << "a boat rests on the water";
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{15, 99}}));
}

// The camera's frame stays at 200 in each pass and only camera_height changes, so it is
// camera_height that decides between flying and resting. A height above 100 then tells a plane
// left in the air from one set down. The bound itself flies: 10 does, 9.9 does not.
TEST_F(select_vehicles_page_test, an_aircraft_flies_from_10_m_up_and_rests_below) {
  struct height_case {
    float camera_height;
    bool flying;
  };
  for (const height_case c : {height_case{50, true}, height_case{9.9f, false}, height_case{10, true}}) {
    g_world.camera_height = c.camera_height;
    g_scene.local = mat4_translation(0, 200, 0);
    g_scene.update_world();
    open(select_vehicles_page);
    choose(available(), 2);  // Trainer Plane
    click(button("Add Vehicle"));
    // Planes of earlier passes stay in the scene, so the newest is the last one.
    vehicle* plane = at(count() - 1);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->frame->local.m[3][1] > 100, c.flying) << c.camera_height;
    EXPECT_EQ(plane->speed > 0, c.flying) << c.camera_height;
    root.clear();
  }
}

// No row is chosen, as opening the page already selects the first, here the vehicle that fails to
// load.
TEST_F(select_vehicles_page_test, a_failed_add_changes_nothing) {
  set_index({{failing_vehicle, 11, 10}});
  open(select_vehicles_page);
  click(button("Add Vehicle"));
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(g_scene_messages.empty());
  EXPECT_EQ(g_world.status_text[0], 0);
}

// The scene holds Sub, Tug and day sloop at 0, 1 and 2. Removing 0 moves the last into the gap,
// giving day sloop, Tug. The announced index is the one from before this move, since afterwards 0
// names the sloop.
TEST_F(select_vehicles_page_test, remove_announces_the_index_first_then_the_last_vehicle_takes_it) {
  add("Sub");
  add("Tug");
  add("day sloop");
  open(select_vehicles_page);
  frame();
  choose(in_scene(), 0);
  // The messages of the setup go first, so that the comparison sees the removal's alone.
  g_scene_messages.clear();
  click(button("Remove Vehicle"));
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{16, 99}}));
  EXPECT_EQ(g_netplay.vehicle_removed.index, 0);
  EXPECT_STREQ(g_world.status_text, "Sub deleted from scene");
  ASSERT_EQ(count(), 2);
  EXPECT_STREQ(at(0)->vehicle_name, "day sloop");
  frame();
  EXPECT_EQ(list_rows(*in_scene()), (std::vector<std::string>{"day sloop", "Tug"}));
}

// A selected row comes first, then the own vehicle; with neither, the click does nothing. Removing
// the own vehicle must also clear the scene's pointer to it.
TEST_F(select_vehicles_page_test, remove_without_a_row_takes_the_own_vehicle_or_nothing) {
  add("Sub");
  open(select_vehicles_page);
  click(button("Remove Vehicle"));
  EXPECT_EQ(count(), 1) << "no row, no own vehicle";
  g_scene.select_vehicle(0, 0);
  click(button("Remove Vehicle"));
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
}

// The line belongs to the towed sloop and ends at the hook of the own vehicle, the tug.
TEST_F(select_vehicles_page_test, tow_selected_ties_the_selected_vehicle_to_the_own_hook) {
  vehicle* tug = add("Heavy Tug");
  vehicle* sloop = add("day sloop");
  g_scene.select_vehicle(0, 0);
  open(select_vehicles_page);
  frame();
  choose(in_scene(), 1);
  forget_sounds();
  click(button("Tow Selected"));
  // A reference to the sloop's own cable, so the last check reads the same body again after the
  // release.
  const rigid_body& line = *sloop->tow_cable;
  EXPECT_EQ(line.attached_body, tug->hook_cable);
  EXPECT_FALSE(line.pays_out);
  EXPECT_FALSE(line.rigid_line);
  EXPECT_FLOAT_EQ(line.line_max_force, 9.81f * 1000);
  EXPECT_FLOAT_EQ(line.line_stiffness, 9.81f * 1000);
  EXPECT_FLOAT_EQ(line.line_damping, 981);
  EXPECT_NEAR(line.rest_length, 6, 1e-3) << "cable aft of the sloop to the hook forward of the tug";
  EXPECT_TRUE(tug->hook_down && sloop->hook_down);
  EXPECT_STREQ(g_world.status_text, "Cable attached, press C to release");
  EXPECT_TRUE(played(5));
  click(button("Release Tows"));
  EXPECT_EQ(line.attached_body, nullptr);
}

// The last step selects the own vehicle's own row, which cannot tow itself, so the page asks for
// another one.
TEST_F(select_vehicles_page_test, towing_errors_name_what_to_select) {
  add("Tug");
  open(select_vehicles_page);
  click(button("Tow Me"));
  EXPECT_EQ(box_caption(), "Selection Error");
  EXPECT_STREQ(g_overlay.message_text, "Select your vehicle first");
  // Emptied so that the next check sees what Tow Selected writes, not the earlier notice.
  g_overlay.message_text[0] = 0;
  click(button("Tow Selected"));
  EXPECT_STREQ(g_overlay.message_text, "") << "Tow Selected says nothing without an own vehicle";
  g_scene.select_vehicle(0, 0);
  frame();
  choose(in_scene(), 0);
  click(button("Tow Me"));
  EXPECT_STREQ(g_overlay.message_text, "Select the other vehicle from the right side");
}

// Design takes the selected row as own vehicle and hands over with 39, but without a vehicle it
// sets no command. Create lets the own vehicle go before it hands over with 40.
TEST_F(select_vehicles_page_test, tabs_hand_over_by_command_and_design_needs_a_vehicle) {
  open(select_vehicles_page);
  click(tab("Traffic"));
  EXPECT_EQ(g_overlay.gui_command, 42);
  EXPECT_FALSE(page->open);
  g_overlay.gui_command = 0;
  open(select_vehicles_page);
  click(tab("Design"));
  EXPECT_EQ(g_overlay.gui_command, 0);
  EXPECT_STREQ(g_overlay.message_text, "Select your vehicle from the right side");
  add("Tug");
  frame();
  choose(in_scene(), 0);
  click(tab("Design"));
  EXPECT_EQ(g_scene.own_vehicle, at(0)) << "the selected row becomes the own vehicle";
  EXPECT_EQ(g_overlay.gui_command, 39);
  open(select_vehicles_page);
  click(tab("Create"));
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(g_overlay.gui_command, 40);
}

}  // namespace
