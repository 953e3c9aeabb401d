// The fleet situation as the generator writes it and the situation reader
// takes it: 23 vehicles, the eight sample vehicles several times each, the
// boats on water with their circuits in open water clear of the bay's marks,
// the land vehicles on land, the airplanes well clear of the hills, and all
// of them within the view range of the camera that starts behind the own
// launch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "situations/situation.h"
#include "tools/datagen/fleet_situation.h"
#include "tools/datagen/sample_bay_objects.h"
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
    // The bay's marks and buildings, which the boats' circuits keep clear of.
    std::filesystem::create_directories(root + "/common");
    ASSERT_TRUE(write_sample_bay_objects(root));
    std::filesystem::create_directories(root + "/situations");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

// m: how far a boat's circuit keeps from a mark, the lighthouse or any
// other object of the bay.
constexpr double object_clearance = 150.0;

struct bay_object {
  std::string name;
  double east = 0, north = 0;
};

// The models and lights of the bay's object file (marks, lighthouse, quay,
// houses), m east and north of the bay's centre.
std::vector<bay_object> bay_objects(const std::string& root) {
  std::vector<bay_object> objects;
  std::ifstream in(root + "/scenery/Sample Bay/objects.txt");
  std::string line;
  while (std::getline(in, line)) {
    char name[128];
    double lon = 0, lat = 0;
    if (std::sscanf(line.c_str(), "%127s %lf %lf", name, &lon, &lat) != 3) continue;
    const std::string n = name;
    if (!n.ends_with(".def") && !n.ends_with(".x")) continue;
    bay_object o{n};
    sample_bay::metres_of(lon, lat, &o.east, &o.north);
    objects.push_back(o);
  }
  return objects;
}

// Distance from (pe, pn) to the segment from a to b, m.
double distance_to_leg(double pe, double pn, const double a[2], const double b[2]) {
  const double de = b[0] - a[0], dn = b[1] - a[1];
  const double length2 = de * de + dn * dn;
  const double t = length2 > 0 ? std::clamp(((pe - a[0]) * de + (pn - a[1]) * dn) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(pe - (a[0] + t * de), pn - (a[1] + t * dn));
}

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

  const std::vector<bay_object> objects = bay_objects(root);
  ASSERT_GE(objects.size(), 4u) << "the cardinal marks at least";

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
      std::vector<std::array<double, 2>> route;
      for (int k = 0; k < s->waypoint_count[i]; ++k) {
        double we = 0, wn = 0;
        sample_bay::metres_of(s->vehicle_waypoint[i][k].x, s->vehicle_waypoint[i][k].y, &we, &wn);
        EXPECT_LT(sample_bay::height_at_metres(we, wn), -2.0) << name << " " << i << " waypoint " << k;
        route.push_back({we, wn});
      }
      // The circuit, closed, and the start on it.
      for (const bay_object& o : objects) {
        double nearest = std::hypot(o.east - e, o.north - n);
        for (size_t k = 0; k < route.size(); ++k)
          nearest = std::min(nearest, distance_to_leg(o.east, o.north, route[k].data(),
                                                      route[(k + 1) % route.size()].data()));
        EXPECT_GT(nearest, object_clearance) << name << " " << i << " passes " << o.name;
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
