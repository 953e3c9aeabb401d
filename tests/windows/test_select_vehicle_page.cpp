// Select Vehicle, the situation editor's choice: 250 m steps south from the
// marked point, a place where the vehicle floats or stands, a full
// situation, and a fresh entry after a removal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "situations/situation.h"
#include "support_land_grid.h"
#include "support_vehicle_pages.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

constexpr float step = 0.00224982f;  // 250 m of latitude
constexpr float metres_per_degree = 111120.0f;
constexpr float basin_east = 5.05f, basin_north = 43.05f;

// Metres east and north of the basin's middle.
void metres_from_basin(float east, float north, float* x, float* y) {
  *x = (east - basin_east) * metres_per_degree * std::cos(basin_north * 0.017453292f);
  *y = (north - basin_north) * metres_per_degree;
}

// A harbour as Sample Bay's: a round basin 300 m across its middle and 8 m
// deep, land 1 m high north of it, a breakwater 3 m high round its southern
// half out to 345 m, and the sea 10 m deep beyond; known within 5 km.
float harbour_ground(float east, float north) {
  float x = 0, y = 0;
  metres_from_basin(east, north, &x, &y);
  const float r = std::hypot(x, y);
  if (r > 5000) return NAN;
  if (r < 300) return -8;
  if (y > 0) return 1;
  if (r < 345) return 3;
  return -10;
}

float unknown_ground(float, float) { return NAN; }

float metres_between(float east_a, float north_a, float east_b, float north_b) {
  float xa = 0, ya = 0, xb = 0, yb = 0;
  metres_from_basin(east_a, north_a, &xa, &ya);
  metres_from_basin(east_b, north_b, &xb, &yb);
  return std::hypot(xa - xb, ya - yb);
}

// The scene's land for the page's Add: a grid 8.1 km square, 30 m cells,
// round the basin's middle (the search's 3 km stay off its edges), of one
// height, or land 2 m high round a basin 8 m deep. Taken away again when
// the case ends.
struct scene_land {
  scene_land(int16_t height, float basin_radius) {
    load_land_grid(270, 30.0f, basin_east, basin_north,
                   [&](float x, float y) { return std::hypot(x, y) < basin_radius ? -8.0f : height; });
  }
  ~scene_land() { unload_land_grid(); }
};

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

// A vehicle added where the steps south leave it on land it cannot stand on
// or in water it cannot float in goes to the nearest place it can, keeping
// clear of the others where the harbour has room.
TEST_F(select_vehicle_page_test, an_added_vehicle_floats_or_stands_near_the_marked_point) {
  const float west_edge = basin_east - 250.0f / (metres_per_degree * std::cos(basin_north * 0.017453292f));
  struct place_case {
    const char* what;
    float mark_east, mark_north;
    int32_t type;
    float size;
    bool floats;
    float within_m;  // of the marked point
  };
  const place_case cases[] = {
      {"a tug marked by the launch in the basin's west, not on the breakwater", west_edge,
       basin_north + 60 / metres_per_degree, vehicle_boat, 25, true, 400},
      {"a boat marked on the land goes to the water", basin_east, basin_north + 600 / metres_per_degree,
       vehicle_boat, 8, true, 400},
      {"a car marked in the basin goes ashore", basin_east, basin_north, vehicle_car, 4, false, 400},
      {"a submarine marked on the breakwater goes to the water", basin_east, basin_north - 320 / metres_per_degree,
       vehicle_submarine, 20, true, 400},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_situation.clear();
    put(0, "Launch", c.mark_east, c.mark_north);
    float east = 0, north = 0;
    added_vehicle_point(g_situation, c.mark_east, c.mark_north, c.type, c.size, harbour_ground, &east, &north);
    const float h = harbour_ground(east, north);
    if (c.floats) {
      EXPECT_LE(h, -3.0f) << "afloat";
    } else {
      EXPECT_GE(h, 0.5f) << "ashore";
    }
    // The clearance counts a degree as 111120 m both ways.
    EXPECT_GE(std::hypot(east - c.mark_east, north - c.mark_north) * metres_per_degree, 249.0f) << "clear of the launch";
    EXPECT_LE(metres_between(east, north, c.mark_east, c.mark_north), c.within_m);
  }
  // Where the land is not known, the steps south stand.
  g_situation.clear();
  put(0, "Launch", 5, 50);
  float east = 0, north = 0;
  added_vehicle_point(g_situation, 5, 50, vehicle_boat, 25, unknown_ground, &east, &north);
  EXPECT_FLOAT_EQ(east, 5);
  EXPECT_NEAR(north, 50 - step, 1e-6);
  // A place that fits keeps the steps south.
  g_situation.clear();
  put(0, "Launch", basin_east, basin_north + 100 / metres_per_degree);
  added_vehicle_point(g_situation, basin_east, basin_north + 100 / metres_per_degree, vehicle_boat, 25,
                      harbour_ground, &east, &north);
  EXPECT_FLOAT_EQ(east, basin_east);
  EXPECT_NEAR(north, basin_north + 100 / metres_per_degree - step, 1e-6);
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

// Where the marked point has no room 250 m clear of the others, or no
// place at all where the vehicle floats or stands, the user is told what
// the editor did; with room, nothing is said. The land is the scene's, as
// the running program has it loaded.
TEST_F(select_vehicle_page_test, add_tells_where_the_vehicle_found_too_little_room_or_no_place) {
  struct add_case {
    const char* what;
    int16_t ground;      // m over the water everywhere, or a basin in land 2 m high
    float basin_radius;  // m, 0 for none
    const char* vehicle;
    const char* told;    // the start of the notice, empty for none
  };
  const add_case cases[] = {
      {"a sloop at sea", -20, 0, "Sloop", ""},
      {"a sloop in a basin 150 m across beside the tug", 2, 75, "Sloop", "There is no room 250 m clear"},
      {"a sloop on all land", 2, 0, "Sloop", "No water deep enough for Sloop"},
      {"a tug, a boat, at sea", -20, 0, "Tug", ""},
  };
  for (const add_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_situation.clear();
    const scene_land land(c.ground, c.basin_radius);
    const float mark_east = basin_east, mark_north = basin_north;
    put(0, "Tug", mark_east, mark_north - 20 / metres_per_degree);
    g_situation.cursor_east = mark_east;
    g_situation.cursor_north = mark_north;
    g_overlay.message_caption[0] = g_overlay.message_text[0] = 0;
    open(select_vehicle_page);
    list()->select_list_item(std::string(c.vehicle) == "Sloop" ? 0 : 1);
    click(button("Add Vehicle"));
    ASSERT_EQ(g_situation.vehicle_count, 2);
    EXPECT_FALSE(page->open);
    const std::string text = g_overlay.message_text;
    if (*c.told) {
      EXPECT_EQ(box_caption(), "Add Vehicle");
      EXPECT_EQ(text.rfind(c.told, 0), 0u) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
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
