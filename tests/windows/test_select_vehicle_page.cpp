// Select Vehicle, the situation editor's choice: 250 m steps south from the
// marked point, a full situation, and a fresh entry after a removal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "situations/situation.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

constexpr float step = 0.00224982f;  // 250 m of latitude

class select_vehicle_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    set_index({{"Tug", 11, 25}, {"Sloop", 11, 8}});
    g_situation.clear();
  }
  void TearDown() override {
    g_situation.clear();
    vehicle_pages_test::TearDown();
  }
  static void put(int32_t i, const char* name, float east, float north) {
    std::snprintf(g_situation.vehicle_name[static_cast<size_t>(i)].data(), situation_name_size, "%s", name);
    g_situation.vehicle_east[static_cast<size_t>(i)] = east;
    g_situation.vehicle_north[static_cast<size_t>(i)] = north;
    g_situation.vehicle_count = std::max(g_situation.vehicle_count, i + 1);
  }
  gui_window* list() { return page->child_slot(0, 0); }
};

TEST_F(select_vehicle_page_test, a_point_100_m_north_of_a_vehicle_ends_two_steps_south) {
  put(0, "Tug", 5, 50);
  float east = 0, north = 0;
  select_vehicle_point(g_situation, 5, 50 + 100.0f / 111120.0f, &east, &north);
  EXPECT_FLOAT_EQ(east, 5);
  EXPECT_NEAR(north, 50 + 100.0f / 111120.0f - 2 * step, 1e-6);
}

TEST_F(select_vehicle_page_test, every_step_restarts_the_check_so_the_point_passes_both_vehicles) {
  put(0, "Tug", 5, 50 - step);
  put(1, "Sloop", 5, 50);
  float east = 0, north = 0;
  select_vehicle_point(g_situation, 5, 50, &east, &north);
  EXPECT_LT(north, 50 - step - 0.9f * step) << "south of both";
}

TEST_F(select_vehicle_page_test, add_appends_the_chosen_vehicle_as_the_own_one_and_closes) {
  put(0, "Tug", 5, 50);
  g_situation.cursor_east = 5;
  g_situation.cursor_north = 50;
  open(select_vehicle_page);
  list()->select_list_item(0);  // Sloop
  click(button("Add Vehicle"));
  ASSERT_EQ(g_situation.vehicle_count, 2);
  EXPECT_STREQ(g_situation.vehicle_name[1].data(), "Sloop");
  EXPECT_FLOAT_EQ(g_situation.vehicle_north[1], 50 - step);
  EXPECT_FLOAT_EQ(g_situation.camera_north, 50 - step);
  EXPECT_EQ(g_situation.own_index, 1);
  EXPECT_EQ(g_situation.selected_vehicle, 2);
  EXPECT_TRUE(g_situation.refresh_lists);
  EXPECT_FALSE(page->open);
  EXPECT_EQ(count(), 0) << "nothing enters the scene";
}

TEST_F(select_vehicle_page_test, a_full_situation_takes_no_more_and_the_page_stays) {
  for (int32_t i = 0; i < situation_max_vehicles; ++i) put(i, "Tug", static_cast<float>(i), 0);
  open(select_vehicle_page);
  list()->select_list_item(0);
  click(button("Add Vehicle"));
  EXPECT_EQ(g_situation.vehicle_count, situation_max_vehicles);
  EXPECT_TRUE(page->open);
}

TEST_F(select_vehicle_page_test, the_entry_freed_by_a_removal_is_fresh_for_the_new_vehicle) {
  put(0, "Tug", 5, 50);
  put(1, "Sloop", 6, 50);
  g_situation.waypoint_count[1] = 3;
  std::snprintf(g_situation.script_name[1].data(), situation_name_size, "%s", "patrol.txt");
  g_situation.vehicle_dock_flags[1] = 5;
  remove_situation_vehicle(g_situation, 1);
  open(select_vehicle_page);
  list()->select_list_item(1);  // Tug
  click(button("Add Vehicle"));
  ASSERT_EQ(g_situation.vehicle_count, 2);
  EXPECT_EQ(g_situation.waypoint_count[1], 0);
  EXPECT_STREQ(g_situation.script_name[1].data(), "");
  EXPECT_EQ(g_situation.vehicle_dock_flags[1], 0);
}

TEST_F(select_vehicle_page_test, cancel_closes_without_a_change) {
  open(select_vehicle_page);
  click(button("Cancel"));
  EXPECT_FALSE(page->open);
  EXPECT_EQ(g_situation.vehicle_count, 0);
}

}  // namespace
