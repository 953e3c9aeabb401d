// The sample situations as the generator writes them into a data tree of
// its own making: every land vehicle and aircraft that starts at rest
// stands with its lowest feet on the ground the program loads (the bay's
// terrain of whole-metre samples, not the smooth shape they came from),
// through the degrees and the rounded altitude the file holds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "situations/vehicle_script.h"
#include "terrain/terrain.h"
#include "tools/datagen/fleet_situation.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_placement.h"
#include "tools/datagen/sample_situations.h"
#include "tools/datagen/sample_world.h"
#include "vehicle/sample_fleet_folders.h"
#include "vehicle/vehicle.h"

namespace {

namespace stdfs = std::filesystem;

// m: a situation starts a vehicle flying above this height over the ground.
constexpr float flying_clearance = 10.0f;

class sample_situations_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (stdfs::temp_directory_path() / "korrin_sample_situations_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tree = pattern;
    ASSERT_TRUE(write_sample_world(tree));
    ASSERT_TRUE(write_sample_fleet(tree));
    // The data sources' folder that the generator writes into.
    ASSERT_TRUE(fs_create_directories(tree + "/situations"));
    ASSERT_TRUE(write_sample_situations(tree));
    ASSERT_TRUE(write_fleet_situation(tree));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    stdfs::remove_all(tree, ignored);
  }
  void SetUp() override {
    previous = fs_working_folder();
    kept_default_ground = g_world.default_ground_height;
    g_world.origin_offset = {};
  }
  void TearDown() override {
    land.unload();
    g_world.default_ground_height = kept_default_ground;
    fs_set_working_folder(previous);
  }

  static std::string tree;
  std::string previous;
  float kept_default_ground = 0;
  terrain land;
};
std::string sample_situations_test::tree;

}  // namespace

TEST_F(sample_situations_test, vehicles_at_rest_stand_on_the_loaded_ground_and_no_foot_starts_inside_it) {
  struct expected {
    const char* name;
    int at_rest;
  };
  const expected files[] = {{"Harbour Departure", 3}, {"Sailing Race Start", 0}, {"Island Flight", 0},
                              {"Sample Bay Fleet", 9}, {"Harbour Patrol", 0}};
  ASSERT_TRUE(fs_set_working_folder(tree));
  ASSERT_TRUE(land.load("Sample Bay"));
  for (const expected& f : files) {
    SCOPED_TRACE(f.name);
    auto r = std::make_unique<situation>();
    ASSERT_TRUE(r->read(("situations/" + std::string(f.name) + ".txt").c_str()));
    int at_rest = 0;
    for (int i = 0; i < r->vehicle_count; ++i) {
      const char* name = r->vehicle_name[static_cast<size_t>(i)].data();
      const auto* entry = std::find_if(std::begin(sample_fleet_folders), std::end(sample_fleet_folders),
                                       [&](const char* folder) { return std::string(folder) == name; });
      ASSERT_NE(entry, std::end(sample_fleet_folders)) << name;
      // Boats and the submarine float at the sea level the file gives.
      if (entry - std::begin(sample_fleet_folders) < 4) continue;
      float x = 0, z = 0;
      land.geo_to_world(r->vehicle_east[i], r->vehicle_north[i], &x, &z);
      const float alt = r->vehicle_alt[i];
      if (alt > land.ground_altitude(x, z) + flying_clearance) continue;
      ++at_rest;
      std::vector<contact_foot> feet;
      ASSERT_TRUE(load_contact_feet(tree, name, &feet)) << name;
      const float c = std::cos(r->vehicle_beta[i]), s = std::sin(r->vehicle_beta[i]);
      float lowest = 1e30f;
      for (const contact_foot& foot : feet) {
        const float fx = x + foot.x * c + foot.z * s, fz = z - foot.x * s + foot.z * c;
        lowest = std::min(lowest, alt + foot.y - land.ground_altitude(fx, fz));
      }
      // The file holds the altitude to the centimetre.
      EXPECT_GE(lowest, -0.005f) << name << ": a foot starts inside the ground";
      EXPECT_LT(lowest, 0.065f) << name << ": it starts in the air and falls";
    }
    EXPECT_EQ(at_rest, f.at_rest);
  }
}

TEST_F(sample_situations_test, the_patrol_runs_its_scripts_in_open_water) {
  ASSERT_TRUE(fs_set_working_folder(tree));
  ASSERT_TRUE(land.load("Sample Bay"));
  auto r = std::make_unique<situation>();
  ASSERT_TRUE(r->read("situations/Harbour Patrol.txt"));
  ASSERT_EQ(r->vehicle_count, 3);
  EXPECT_STREQ(r->script_name[1].data(), "harbour_patrol.txt");
  EXPECT_STREQ(r->script_name[2].data(), "island_circuit.txt");
  auto tug = std::make_unique<vehicle>();
  tug->script.load(r->script_name[1].data());
  EXPECT_EQ(tug->script.length, 8);
  EXPECT_EQ(tug->script.opcodes[3], op_fly);
  tug->script.load(r->script_name[2].data());
  EXPECT_EQ(tug->script.length, 6);
  // The tug's start, the end of its 3 minutes east at 6 knots and its two
  // waypoints lie over water deeper than its draught.
  float x = 0, z = 0;
  land.geo_to_world(r->vehicle_east[1], r->vehicle_north[1], &x, &z);
  EXPECT_LT(land.ground_altitude(x, z), -3);
  EXPECT_LT(land.ground_altitude(x + 180 * 6 / 1.945f, z), -3);
  ASSERT_EQ(r->waypoint_count[1], 2);
  for (int k = 0; k < 2; ++k) {
    const vec3& w = r->vehicle_waypoint[1][static_cast<size_t>(k)];
    land.geo_to_world(w.x, w.y, &x, &z);
    EXPECT_LT(land.ground_altitude(x, z), -3) << "waypoint " << k;
  }
}

TEST_F(sample_situations_test, the_bays_first_two_samples_are_protected_and_the_boat_yard_leaves_the_user_without_a_vehicle) {
  ASSERT_TRUE(fs_set_working_folder(tree));
  const struct {
    const char* name;
    bool locked;
    bool own_vehicle;
  } files[] = {{"Harbour Departure", true, true}, {"Sailing Race Start", true, true}, {"Island Flight", false, true},
               {"Harbour Patrol", false, true},   {"Boat Yard", false, false},        {"Sample Bay Fleet", false, true}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::string text;
    ASSERT_TRUE(fs_read_whole_file("situations/" + std::string(f.name) + ".txt", text));
    // The line stands right before the notes' "@" line, where the pages and
    // the reader look for it.
    EXPECT_EQ(text.find("\r\n[protected]\r\n@\r\n") != std::string::npos, f.locked);
    EXPECT_EQ(situation_file_protected(f.name), f.locked);
    auto r = std::make_unique<situation>();
    ASSERT_TRUE(r->read(("situations/" + std::string(f.name) + ".txt").c_str()));
    EXPECT_EQ(r->is_protected, f.locked);
    EXPECT_EQ(r->own_index >= 0, f.own_vehicle);
  }
}
