// The strip of the generator's Gull Rock as the program reads it: the
// stored point is the end the strip runs from, along the heading turned a
// quarter clockwise from north (heading 0 runs east); the strip lies east
// and west on the islet, its ends and middle on land; the object line and
// runways.txt carry the same strip; and the script pilot's landing pattern
// touches down at the stored end and rolls out along the islet, its
// downwind leg beside the strip and its final toward it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "situations/vehicle_script.h"
#include "run_together.h"
#include "support_world.h"
#include "tools/datagen/gull_rock.h"

namespace {

constexpr float degree = 0.0174532925f;

// Gull Rock written once into a data tree of its own, which the tests only
// read, with the scene's runway table emptied around each test.
struct gull_rock_strip_test : world_test {
  static std::string tree;
  std::string previous;
  std::unique_ptr<vehicle> plane;
  char scenery[sizeof g_world.scenery_name] = {};

  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korrin_gull_rock_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tree = pattern;
    ASSERT_TRUE(fs_create_directories(tree + "/common"));
    ASSERT_TRUE(write_gull_rock(tree));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(tree, ignored);
  }
  void SetUp() override {
    world_test::SetUp();
    previous = fs_working_folder();
    ASSERT_TRUE(fs_set_working_folder(tree));
    std::memcpy(scenery, g_world.scenery_name, sizeof scenery);
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Gull Rock");
    g_scene.runway_count = 0;
  }
  void TearDown() override {
    plane.reset();
    g_scene.runway_count = 0;
    std::memcpy(g_world.scenery_name, scenery, sizeof scenery);
    fs_set_working_folder(previous);
    world_test::TearDown();
  }
};

std::string gull_rock_strip_test::tree;
[[maybe_unused]] const bool gull_rock_together = run_suite_together("gull_rock_strip_test");

// World (x, z) of the point m east and north of the scenery's middle.
void world_at(double east_m, double north_m, float* x, float* z) {
  double lon = 0, lat = 0;
  gull_rock_degrees(east_m, north_m, &lon, &lat);
  g_world.geo_to_world(static_cast<float>(lon), static_cast<float>(lat), x, z);
}

// The ground of Gull Rock at world (x, z); the degrees are linear in the
// metres the generator lays its islet in.
double ground_at(float x, float z) {
  float lon = 0, lat = 0;
  g_world.world_to_geo(&lon, &lat, x, z);
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  gull_rock_degrees(0, 0, &lon0, &lat0);
  gull_rock_degrees(1, 1, &lon1, &lat1);
  return gull_rock_ground((lon - lon0) / (lon1 - lon0), (lat - lat0) / (lat1 - lat0));
}

// The heading of the direction (dx, dz), clockwise from north.
float bearing(float dx, float dz) { return std::atan2(dx, dz); }

float off(float a, float b) { return std::fabs(wrap_angle(a - b)); }

}  // namespace

TEST_F(gull_rock_strip_test, the_strip_lies_east_west_on_the_islet_from_its_stored_end) {
  for (const sample_runway& r : gull_rock_runways) {
    // The drawn strip runs from the stored point along (cos p1, -sin p1)
    // east and north.
    const double ux = std::cos(r.heading), uz = -std::sin(r.heading);
    EXPECT_LT(std::fabs(uz), 1e-3) << "not east-west: heading " << r.heading;
    for (const double along : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(along);
      const double e = r.east_m + along * r.length * ux, n = r.north_m + along * r.length * uz;
      EXPECT_GT(gull_rock_ground(e, n), 0) << "over the sea at " << e << " m east, " << n << " m north";
    }
  }
}

TEST_F(gull_rock_strip_test, the_object_line_and_runways_file_carry_the_strip_as_the_program_reads_it) {
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  ASSERT_EQ(g_scene.runway_count, 1);
  const sample_runway& r = gull_rock_runways[0];
  double lon = 0, lat = 0;
  gull_rock_degrees(r.east_m, r.north_m, &lon, &lat);
  const auto& read = g_scene.runway_list[0];
  EXPECT_NEAR(read[0], lon, 1e-5);
  EXPECT_NEAR(read[1], lat, 1e-5);
  EXPECT_NEAR(read[2], r.heading, 1e-5);
  EXPECT_NEAR(read[3], r.length, 1e-3);

  std::string text;
  ASSERT_TRUE(fs_read_whole_file("scenery/Gull Rock/runways.txt", text));
  float f[4] = {};
  ASSERT_EQ(std::sscanf(text.c_str(), "%f %f %f %f", &f[0], &f[1], &f[2], &f[3]), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(f[i], read[static_cast<size_t>(i)], 1e-5f * std::fabs(read[i]) + 1e-5f) << i;
}

// The trainer 3 km north of the islet at 90 kt asks for a landing: the
// pattern touches down at the strip's stored end and rolls out along the
// islet's east-west spine, over land for the strip's length; its downwind
// leg runs beside the strip the other way, and its final toward the
// stored end, within the base leg's offset.
TEST_F(gull_rock_strip_test, the_landing_pattern_lines_up_on_the_strip) {
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  ASSERT_EQ(g_scene.runway_count, 1);
  const sample_runway& r = gull_rock_runways[0];
  float x = 0, z = 0;
  world_at(0, 3000, &x, &z);
  plane = make_vehicle(vehicle_airplane, x, 300, z);
  plane->reference_speed = 30;
  plane->speed = 46;
  plane->script.reset();
  plane->script.opcodes[0] = op_land;
  plane->script.length = 1;
  plane->script.step(*plane);
  ASSERT_EQ(plane->script.step_state, 2);

  float cx[6] = {}, cz[6] = {};
  for (int c = 1; c <= 5; ++c) {
    const auto i = static_cast<size_t>(c);
    g_world.geo_to_world(plane->script.pattern_east[i], plane->script.pattern_north[i], &cx[c], &cz[c]);
  }
  float sx = 0, sz = 0;
  world_at(r.east_m, r.north_m, &sx, &sz);
  EXPECT_NEAR(cx[4], sx, 1) << "touching down at the strip's stored end";
  EXPECT_NEAR(cz[4], sz, 1);
  const float strip = bearing(cx[5] - cx[4], cz[5] - cz[4]);
  EXPECT_LT(std::fabs(std::fabs(strip) - 0.5f * 3.1415927f), degree) << "not east-west: rolls out at " << strip / degree;
  const float roll = std::hypot(cx[5] - cx[4], cz[5] - cz[4]);
  for (const float along : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(along);
    const float k = along * r.length / roll;
    EXPECT_GT(ground_at(cx[4] + k * (cx[5] - cx[4]), cz[4] + k * (cz[5] - cz[4])), 0) << "rolls out over the sea";
  }
  EXPECT_LT(off(bearing(cx[2] - cx[1], cz[2] - cz[1]), strip + 3.1415927f), degree) << "downwind beside it";
  const float leg = std::hypot(cx[4] - cx[3], cz[4] - cz[3]);
  const float base_offset = 2 * 30 * 30 / 9.81f;
  EXPECT_LT(off(bearing(cx[4] - cx[3], cz[4] - cz[3]), strip), std::asin(base_offset / leg) + degree)
      << "the final toward the strip";
}
