// The fleet situation as the generator writes it and the situation reader
// takes it: 23 vehicles, the eight sample vehicles several times each, the
// boats on water with their circuit in open water, the land vehicles on
// land, the airplanes well clear of the hills, and all of them within the
// view range of the camera that starts behind the own launch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "situations/situation.h"
#include "tools/datagen/fleet_situation.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_world.h"
#include "vehicle/sample_fleet_folders.h"

namespace {

// The farthest objects the view draws, m.
constexpr double view_range = 7000.0;

struct fleet_situation_test : ::testing::Test {
  std::string root;
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "korrin_fleet_situation_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // The fleet is placed on the loaded bay by its vehicles' own feet.
    ASSERT_TRUE(write_sample_world(root));
    ASSERT_TRUE(write_sample_fleet(root));
    std::filesystem::create_directories(root + "/situations");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

bool floats(const char* name) {
  for (const char* f : {"Harbour Launch", "Day Sloop", "Harbour Tug", "Bay Submarine"})
    if (std::strcmp(name, f) == 0) return true;
  return false;
}

}  // namespace

TEST_F(fleet_situation_test, places_23_sample_vehicles_on_water_land_and_in_the_air_within_view) {
  ASSERT_TRUE(write_fleet_situation(root));
  auto s = std::make_unique<situation>();
  ASSERT_TRUE(s->read((root + "/situations/Sample Bay Fleet.txt").c_str()));
  ASSERT_EQ(s->vehicle_count, 23);
  ASSERT_GE(s->own_index, 0);

  std::map<std::string, int> count;
  double camera_e = 0, camera_n = 0;
  sample_bay::metres_of(s->vehicle_east[s->own_index], s->vehicle_north[s->own_index], &camera_e, &camera_n);
  for (int i = 0; i < s->vehicle_count; ++i) {
    const char* name = s->vehicle_name[i].data();
    ++count[name];
    double e = 0, n = 0;
    sample_bay::metres_of(s->vehicle_east[i], s->vehicle_north[i], &e, &n);
    const double ground = sample_bay::height_at_metres(e, n);
    EXPECT_LT(std::hypot(e - camera_e, n - camera_n), view_range) << name << " " << i;
    if (floats(name)) {
      EXPECT_LT(ground, -2.0) << name << " " << i << " starts in water deep enough";
      EXPECT_GT(s->vehicle_speed[i], 0.0f) << name << " " << i << " is under way";
      ASSERT_GT(s->waypoint_count[i], 0) << name << " " << i;
      for (int k = 0; k < s->waypoint_count[i]; ++k) {
        double we = 0, wn = 0;
        sample_bay::metres_of(s->vehicle_waypoint[i][k].x, s->vehicle_waypoint[i][k].y, &we, &wn);
        EXPECT_LT(sample_bay::height_at_metres(we, wn), -2.0) << name << " " << i << " waypoint " << k;
      }
    } else if (s->vehicle_alt[i] > 100.0f) {
      EXPECT_GT(s->vehicle_alt[i] - ground, 150.0) << name << " " << i << " clears the ground below";
      EXPECT_NE(s->vehicle_auto_flags[i], 0) << name << " " << i << " flies its circuit";
    } else {
      // How it stands on the loaded ground is the sample situations' test.
      EXPECT_GT(ground, 0.5) << name << " " << i << " stands ashore";
    }
  }
  ASSERT_EQ(count.size(), static_cast<size_t>(sample_fleet_size)) << "all eight sample vehicles";
  for (const auto& [name, n] : count) EXPECT_GE(n, 2) << name;
}
