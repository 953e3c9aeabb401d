// The record: clearing, defaults, the scenery it lies in, vehicle removal,
// the summary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "situations/situation.h"
#include "tests/situations/support_situations.h"

TEST(situation_record, a_cleared_record_gives_nothing) {
  situation s;
  s.camera_upright = 1;
  s.camera_pos = vec3{1, 2, 3};
  s.clear();
  EXPECT_EQ(s.own_index, -1);
  for (int32_t v : {s.rain_level, s.hail_level, s.snow_level, s.thunder, s.sea_r, s.sea_g, s.sea_b})
    EXPECT_EQ(v, -1);
  for (float v : {s.camera_east, s.time_offset, s.fog_alt, s.sea_level, s.chase_dist})
    EXPECT_FALSE(situation::has_float_value(v));
  EXPECT_EQ(s.daylight_saving, 1000000);
  // The upright camera holds until a file gives another.
  EXPECT_EQ(s.camera_upright, 1);
  EXPECT_EQ(s.camera_pos.y, 2.0f);
  EXPECT_FALSE(situation::has_int_value(-1));
  EXPECT_TRUE(situation::has_float_value(-899999.0f));
  EXPECT_FALSE(situation::has_float_value(1000000.0f));
}

TEST(situation_record, defaults_give_a_blue_sea_at_ten_in_the_morning) {
  situation s;
  default_situation(s);
  EXPECT_EQ(s.sea_r, 0);
  EXPECT_EQ(s.sea_g, 104);
  EXPECT_EQ(s.sea_b, 165);
  EXPECT_EQ(s.time_of_day, 10.0f);
  EXPECT_EQ(s.time_offset, 400.0f);
  EXPECT_EQ(s.wind_speed, 5.0f);
  EXPECT_FLOAT_EQ(s.wind_beta, 3.1415927f);
  EXPECT_EQ(s.vehicle_count, 0);
  EXPECT_EQ(s.own_index, -1);
}

TEST(situation_record, removing_the_first_vehicle_moves_the_others_down) {
  situation s;
  s.vehicle_count = 3;
  s.own_index = 0;
  for (int i = 0; i < 3; ++i) {
    std::snprintf(s.vehicle_name[i].data(), situation_name_size, "V%d", i);
    s.vehicle_speed[i] = 1.0f + i;
    s.vehicle_light_flags[i] = 10 + i;
    s.vehicle_docks_pos[i][3] = vec3{float(i), 0, 0};
    s.vehicle_traffic[i] = vec3{100.0f + i, 0, 0};
  }
  remove_situation_vehicle(s, 0);
  EXPECT_EQ(s.vehicle_count, 2);
  EXPECT_EQ(s.own_index, -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::string(s.vehicle_name[i].data()), "V" + std::to_string(i + 1));
    EXPECT_EQ(s.vehicle_speed[i], 2.0f + i);
    EXPECT_EQ(s.vehicle_light_flags[i], 11 + i);
    EXPECT_EQ(s.vehicle_docks_pos[i][3].x, float(i + 1));
    EXPECT_EQ(s.vehicle_traffic[i].x, 101.0f + i);
  }
  remove_situation_vehicle(s, 2);
  remove_situation_vehicle(s, -1);
  EXPECT_EQ(s.vehicle_count, 2);
}

TEST(situation_record, the_narrowest_scenery_holding_the_camera_wins) {
  set_test_indexes();
  struct {
    float east, north;
    int32_t scenery;
  } cases[] = {{10.5f, 50.5f, 1}, {9.5f, 50.5f, 2}, {10.0f, 50.5f, 2}, {12.0f, 50.5f, 0}, {0.0f, 0.0f, 0}};
  for (const auto& c : cases) {
    situation s;
    s.camera_east = c.east;
    s.camera_north = c.north;
    std::snprintf(s.file_path, sizeof s.file_path, "%s", "situations\\Harbour Trip.2b.txt");
    s.find_scenery();
    EXPECT_EQ(s.scenery_index, c.scenery) << c.east;
    EXPECT_STREQ(s.situation_name, "Harbour Trip.2b");
  }
}

// The names follow the vehicle index's own type codes.
TEST(situation_record, each_index_type_code_shows_its_kind) {
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {{0, "Undefined"}, {1, "HangGlider"}, {5, "Plane"},   {9, "Helicopter"}, {10, "Car"},
               {11, "Boat"},     {12, "Sub"},        {13, "Balloon"}, {14, "QuadRotor"},  {15, "Undefined"},
               {-1, "Undefined"}};
  for (const auto& c : cases) EXPECT_STREQ(vehicle_type_display_name(c.code), c.name) << c.code;
}

TEST(situation_record, the_summary_names_found_and_missing_vehicles) {
  set_test_indexes();
  situation s;
  std::snprintf(s.situation_name, sizeof s.situation_name, "%s", "Trip");
  s.scenery_index = 1;
  s.vehicle_count = 3;
  s.own_index = 2;
  std::snprintf(s.vehicle_name[0].data(), situation_name_size, "%s", "sloop");
  std::snprintf(s.vehicle_name[1].data(), situation_name_size, "%s", "Ghost");
  std::snprintf(s.vehicle_name[2].data(), situation_name_size, "%s", "Lost");
  char text[512];
  situation_summary(s, text, sizeof text);
  EXPECT_STREQ(text,
               "Trip\n\nYou are in Bay scenery.\nThere are 3 vehicles:\n\n1) Boat - sloop\n"
               "2) [vehicle not found] is Ghost \n3) My [vehicle not found] is Lost \n");
  char small[8];
  situation_summary(s, small, sizeof small);
  EXPECT_STREQ(small, "Trip\n\nY");
}

// The camera goes to the user's vehicle when a situation is applied: a
// camera place the file gives far from that vehicle gives way to the
// vehicle's for the scenery the situation lies in and the point its map
// opens at. One within the chase camera's reach (a chase camera saved
// behind its vehicle) stays, and so does the camera of a situation without
// a user's vehicle, or whose vehicle lies outside the world.
TEST(situation_record, the_scenery_and_the_map_follow_the_camera_to_the_users_vehicle) {
  set_test_indexes();
  constexpr float none = 1000000.0f;
  struct camera_case {
    const char* what;
    float camera_east, camera_north;
    int32_t own;
    float vehicle_east;
    int32_t scenery;
    float cursor_east, cursor_north;
  };
  const camera_case cases[] = {
      {"far from its vehicle", -120.5f, 50.5f, 0, 10.5f, 1, 10.5f, 50.5f},
      {"not given", none, none, 0, 10.5f, 1, 10.5f, 50.5f},
      {"a chase camera 500 m behind", 10.5f, 50.5045f, 0, 10.5f, 1, 10.5f, 50.5045f},
      {"no user's vehicle", -120.5f, 50.5f, -1, 10.5f, 0, -120.5f, 50.5f},
      {"a user's vehicle outside the world", 9.5f, 50.5f, 0, 400.0f, 2, 9.5f, 50.5f},
  };
  for (const camera_case& c : cases) {
    SCOPED_TRACE(c.what);
    situation s;
    s.camera_east = c.camera_east;
    s.camera_north = c.camera_north;
    s.vehicle_count = 1;
    std::snprintf(s.vehicle_name[0].data(), situation_name_size, "%s", "Sloop");
    s.vehicle_east[0] = c.vehicle_east;
    s.vehicle_north[0] = 50.5f;
    s.own_index = c.own;
    s.find_scenery();
    EXPECT_EQ(s.scenery_index, c.scenery);
    EXPECT_EQ(s.cursor_east, c.cursor_east);
    EXPECT_EQ(s.cursor_north, c.cursor_north);
  }
}
