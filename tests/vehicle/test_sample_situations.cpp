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
#include <utility>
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
#include "vehicle/autopilot.h"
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

// The departure's text: start the engine, cast off and follow the tug out
// past the lighthouse. The tug sails its route under its autopilot with its
// engine running, and the way from the launch's berth along that route out
// to sea is deeper than the tug's draught, and so than the launch's.
TEST_F(sample_situations_test, harbour_departure_sends_the_tug_out_past_the_lighthouse_through_deep_water) {
  ASSERT_TRUE(fs_set_working_folder(tree));
  ASSERT_TRUE(land.load("Sample Bay"));
  auto r = std::make_unique<situation>();
  ASSERT_TRUE(r->read("situations/Harbour Departure.txt"));
  int tug = -1;
  for (int i = 0; i < r->vehicle_count; ++i)
    if (std::string(r->vehicle_name[static_cast<size_t>(i)].data()) == sample_fleet_folders[2]) tug = i;
  ASSERT_GE(tug, 0);
  const int launch = r->own_index;
  ASSERT_GE(launch, 0);
  EXPECT_NE(r->vehicle_auto_flags[tug] & ap_nav, 0) << "the autopilot follows the waypoints";
  EXPECT_NE(r->vehicle_auto_flags[tug] & ap_alt, 0) << "and holds the speed";
  EXPECT_GT(r->vehicle_apspeed[tug], 1.0f);
  EXPECT_NE(r->vehicle_other_flags[tug] & 1, 0) << "the engine runs";
  ASSERT_GE(r->waypoint_count[tug], 2);
  EXPECT_EQ(r->vehicle_next_waypoint[tug], 1);

  // m: the tug's draught and a margin for the waves and the grid.
  constexpr float least_depth = 3.0f;
  std::vector<std::pair<float, float>> way;
  float x = 0, z = 0;
  land.geo_to_world(r->vehicle_east[launch], r->vehicle_north[launch], &x, &z);
  way.emplace_back(x, z);
  land.geo_to_world(r->vehicle_east[tug], r->vehicle_north[tug], &x, &z);
  way.emplace_back(x, z);
  for (int k = 0; k < r->waypoint_count[tug]; ++k) {
    const vec3& w = r->vehicle_waypoint[tug][static_cast<size_t>(k)];
    land.geo_to_world(w.x, w.y, &x, &z);
    way.emplace_back(x, z);
  }
  for (size_t leg = 1; leg < way.size(); ++leg) {
    const auto [x0, z0] = way[leg - 1];
    const auto [x1, z1] = way[leg];
    const int steps = static_cast<int>(std::hypot(x1 - x0, z1 - z0) / 5.0f) + 1;
    for (int k = 0; k <= steps; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(steps);
      const float px = x0 + t * (x1 - x0), pz = z0 + t * (z1 - z0);
      const float ground = land.ground_altitude(px, pz);
      if (ground > -least_depth) {
        ADD_FAILURE() << "leg " << leg << " runs over " << ground << " m at " << px << ", " << pz;
        break;
      }
    }
  }
  // The route ends out at sea, over 500 m south of the lighthouse on the
  // breakwater (318 m south of the bay's centre at 43.05 N).
  const vec3& last = r->vehicle_waypoint[tug][static_cast<size_t>(r->waypoint_count[tug] - 1)];
  EXPECT_LT(last.y, 43.05f - (318.0f + 500.0f) / 111120.0f);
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
