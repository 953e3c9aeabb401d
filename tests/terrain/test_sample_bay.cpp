#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/xfile/xfile.h"
#include "run_together.h"
#include "terrain/terrain.h"
#include "tools/datagen/sample_bay_arrays.h"
#include "tools/datagen/sample_bay_objects.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/sample_world.h"

namespace {

namespace stdfs = std::filesystem;

// The sample data tree is made once for these tests by the generator's own
// code, in a private folder that is the working folder while a test runs.
// Making it is most of their cost, so they run together even when each test
// runs alone (each also passes by itself).
[[maybe_unused]] const bool together = run_suite_together("sample_bay_test");

class sample_bay_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (stdfs::temp_directory_path() / "korrin_sample_bay_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tree = pattern;
    ASSERT_TRUE(write_sample_world(tree));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    stdfs::remove_all(tree, ignored);
  }
  void SetUp() override {
    previous = fs_working_folder();
    ASSERT_TRUE(fs_set_working_folder(tree));
    g_world.origin_offset = {};
    g_world.scenery_name[0] = 0;
    g_app.log_text[0] = 0;
  }
  void TearDown() override {
    land.unload();
    g_world.origin_offset = {};
    g_world.default_ground_height = -100.0f;
    fs_set_working_folder(previous);
  }
  static std::string read(const std::string& relative) {
    std::ifstream in(stdfs::path(tree) / relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  static std::string tree;
  std::string previous;
  terrain land;
};
std::string sample_bay_test::tree;

TEST_F(sample_bay_test, the_first_load_reads_what_the_generator_made) {
  const std::string bay = "scenery/Sample Bay/";
  const std::string map = read(bay + "txt.bmp"), picture = read(bay + "map.jpg"), done = read(bay + "done.txt");
  ASSERT_TRUE(land.load("Sample Bay"));
  EXPECT_EQ(land.rows, 512);
  EXPECT_EQ(land.cols, 512);
  EXPECT_EQ(land.has_depth, 1);
  EXPECT_NEAR(land.cell_size, 21.7f, 0.05f);
  EXPECT_EQ(land.texture_count, 6);
  EXPECT_EQ(land.max_texture_width, 256);
  EXPECT_EQ(land.array_count, 2);
  EXPECT_EQ(read(bay + "txt.bmp"), map) << "nothing rebuilt";
  EXPECT_EQ(read(bay + "map.jpg"), picture);
  EXPECT_EQ(read(bay + "done.txt"), done);
  EXPECT_EQ(std::string(g_app.log_text).find("refused"), std::string::npos) << g_app.log_text;
}

TEST_F(sample_bay_test, the_ground_follows_the_island_shape) {
  ASSERT_TRUE(land.load("Sample Bay"));
  using namespace sample_bay;
  // Heights are read in whole metres and truncated toward zero; between the
  // samples the grid is flat per triangle. The tolerance grows with the
  // cell: half a cell of the steepest slope here (about 0.3).
  const float tolerance = 1.5f + 0.15f * land.cell_size;
  struct place {
    const char* what;
    double east, north;  // m from the tile's centre
    double expected;     // NaN: the shape's height
  };
  const double shape = std::nan("");
  const place places[] = {
      {"west summit", west_hill.east, west_hill.north, shape},
      {"east summit", east_hill.east, east_hill.north, shape},
      {"hillside", west_hill.east + 250.0, west_hill.north - 120.0, shape},
      {"beach", 0.0, island_north + island_half_height * 0.96, shape},
      {"plain", -1500.0, 1500.0, shape},
      {"harbour floor", harbour_east + 60.0, harbour_north - 90.0, basin_depth},
      {"open sea", 1000.0, -4000.0, open_sea_depth},
  };
  for (const place& p : places) {
    const double lon = centre_lon + p.east / (metres_per_degree * std::cos(centre_lat / 57.29578));
    const double lat = centre_lat + p.north / metres_per_degree;
    double e = 0, n = 0;
    metres_of(lon, lat, &e, &n);
    const double want = std::isnan(p.expected) ? height_at(lon, lat) : p.expected;
    float x = 0, z = 0;
    land.geo_to_world(static_cast<float>(lon), static_cast<float>(lat), &x, &z);
    EXPECT_NEAR(land.ground_altitude(x, z), want, tolerance) << p.what;
    vec3 normal;
    EXPECT_NEAR(land.ground_altitude_and_normal(x, z, &normal), want, tolerance) << p.what;
    EXPECT_GT(normal.y, 0.9f) << p.what;
  }
  // Summits: about 120 m and 80 m.
  float x = 0, z = 0;
  land.geo_to_world(static_cast<float>(centre_lon + west_hill.east / (metres_per_degree * std::cos(centre_lat / 57.29578))),
                    static_cast<float>(centre_lat + west_hill.north / metres_per_degree), &x, &z);
  EXPECT_NEAR(land.ground_altitude(x, z), 120.0f, 3.0f);
  // The hillside leans away from the summit: its normal points east and south.
  vec3 n;
  land.ground_altitude_and_normal(x + 250.0f, z - 120.0f, &n);
  EXPECT_GT(n.x, 0.05f);
  EXPECT_LT(n.z, -0.01f);
  land.ground_normal(x + 250.0f, z - 120.0f, &n);
  EXPECT_GT(n.x, 0.05f);
}

TEST_F(sample_bay_test, margins_and_off_the_grid) {
  ASSERT_TRUE(land.load("Sample Bay"));
  const float outside = -3.0f * land.cell_size;
  EXPECT_FLOAT_EQ(g_world.default_ground_height, outside);
  // At 43 degrees the rows are stretched by 1 / cos: the western and
  // eastern margins of the grid lie off the matrix, at the out-of-grid depth.
  EXPECT_NEAR(land.ground_altitude(20.0f * land.cell_size, 256.0f * land.cell_size), std::trunc(outside), 1e-3);
  EXPECT_FLOAT_EQ(land.ground_altitude(-5.0f, 100.0f), outside) << "west of the grid";
  EXPECT_FLOAT_EQ(land.ground_altitude(100.0f, 512.0f * land.cell_size), outside) << "north of it";
  // The floating origin moves positions and heights alike.
  const float h = land.ground_altitude(5000.0f, 5000.0f);
  g_world.origin_offset = {1000.0f, 50.0f, 2000.0f};
  EXPECT_FLOAT_EQ(land.ground_altitude(4000.0f, 3000.0f), h - 50.0f);
}

TEST_F(sample_bay_test, the_texture_map_dresses_sea_beach_grass_rock_scrub_and_forest) {
  ASSERT_TRUE(land.load("Sample Bay"));
  int counts[16] = {};
  for (int i = 0; i < 511; ++i)
    for (int j = 0; j < 511; ++j) ++counts[land.texture_map[static_cast<size_t>(i * 512 + j)] & 15];
  for (int k = 0; k < 6; ++k) EXPECT_GT(counts[k], 20) << "rule " << k;
  EXPECT_GT(counts[0], counts[2]) << "mostly sea";
}

TEST_F(sample_bay_test, grass_and_pines_grow_on_their_textures_within_reach_of_the_harbour) {
  ASSERT_TRUE(land.load("Sample Bay"));
  ASSERT_EQ(land.array_count, 2);
  EXPECT_EQ(land.array_texture_bits[0], 1u << sample_bay::grass_texture);
  EXPECT_STREQ(land.array_names[0].data(), "grass.dds");
  EXPECT_EQ(land.array_texture_bits[1], 1u << sample_bay::forest_texture);
  EXPECT_STREQ(land.array_names[1].data(), "pine.x");
  EXPECT_STREQ(land.texture_names[static_cast<size_t>(sample_bay::forest_texture)].data(), "bay_forest.jpg");
  // Each field reaches cells of its texture from the harbour (the grid's
  // centre): the plants are seen from where the program starts.
  for (int k = 0; k < 2; ++k) {
    const float reach = land.array_rules[static_cast<size_t>(k)].array_size;
    const int cells = static_cast<int>(reach / land.cell_size);
    int on_texture = 0;
    for (int i = 256 - cells; i < 256 + cells; ++i)
      for (int j = 256 - cells; j < 256 + cells; ++j)
        if (land.array_texture_bits[static_cast<size_t>(k)] >> land.texture_map[static_cast<size_t>(i * 512 + j)] & 1u)
          ++on_texture;
    EXPECT_GT(on_texture, 50) << "rule " << k;
  }
}

TEST_F(sample_bay_test, the_quay_stands_a_step_above_the_water_with_the_low_waterfront_behind_it) {
  using namespace sample_bay;
  ASSERT_TRUE(fs_create_directories(tree + "/common"));
  ASSERT_TRUE(write_sample_bay_objects(tree));
  // The user object file names it as a fixed group on its line: a group's
  // height counts from the water, not from the basin's bank below it.
  std::istringstream objects(read("scenery/Sample Bay/objects.txt"));
  std::string line;
  bool listed = false;
  while (std::getline(objects, line)) {
    std::istringstream fields(line);
    std::string name;
    double lon = 0, lat = 0, p0 = 1;
    if (!(fields >> name >> lon >> lat >> p0) || name != "common\\quay_group_fixed.x") continue;
    double e = 0, n = 0;
    metres_of(lon, lat, &e, &n);
    EXPECT_NEAR(e, 0.0, 0.5);
    EXPECT_NEAR(n, quay_north, 0.5);
    EXPECT_EQ(p0, 0.0);
    listed = true;
  }
  EXPECT_TRUE(listed);

  x_scene quay;
  ASSERT_TRUE(x_scene_load((stdfs::path(tree) / "common" / "quay_group_fixed.x").string().c_str(), quay));
  const uint32_t wall = quay.find_mesh("wall"), bollards = quay.find_mesh("bollards");
  ASSERT_NE(wall, x_none);
  ASSERT_NE(bollards, x_none);
  float lowest = 1e9f, highest = -1e9f, face = 1e9f;
  for (const vec3& p : quay.meshes[wall].positions) {
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
    if (p.y > 0.0f && p.y < 1.0f) face = std::min(face, p.z);
  }
  EXPECT_NEAR(highest, quay_top, 0.1) << "the coping, a step above the water";
  EXPECT_LE(lowest, basin_depth) << "down to the basin's floor";
  EXPECT_NEAR(face, -quay_face, 0.2) << "the face toward the berth";
  // Nothing on it stands much higher than a person's hand on a rail.
  for (const x_mesh& m : quay.meshes)
    for (const vec3& p : m.positions) EXPECT_LT(p.y, quay_top + 1.0) << m.name;
  // A bollard either side of the berth's middle, where the launch's lines go.
  for (float side : {-1.0f, 1.0f}) {
    const vec3 at{side * static_cast<float>(0.5 * bollard_spacing), 0,
                  static_cast<float>(bollard_setback - quay_face)};
    int near = 0;
    for (const vec3& p : quay.meshes[bollards].positions)
      near += std::hypot(p.x - at.x, p.z - at.z) < 0.3f && p.y > quay_top;
    EXPECT_GT(near, 0) << side;
  }
  // Its stone and paving are pictures of the data tree.
  for (const x_mesh& m : quay.meshes)
    for (const x_material& mat : m.materials)
      if (!mat.texture_file.empty()) {
        EXPECT_TRUE(stdfs::exists(stdfs::path(tree) / "common" / mat.texture_file)) << mat.texture_file;
      }

  // Behind it, up to the road, the ground lies below its top and above the
  // water: no bank rises over the quay.
  ASSERT_TRUE(land.load("Sample Bay"));
  for (double n = quay_north + 14.0; n <= 326.0; n += 3.0)
    for (double e = -quay_half_length; e <= quay_half_length; e += 10.0) {
      const double lon = centre_lon + e / (metres_per_degree * std::cos(centre_lat / 57.29578));
      const double lat = centre_lat + n / metres_per_degree;
      float x = 0, z = 0;
      land.geo_to_world(static_cast<float>(lon), static_cast<float>(lat), &x, &z);
      const float ground = land.ground_altitude(x, z);
      EXPECT_LE(ground, quay_top) << e << " " << n;
      EXPECT_GE(ground, 0.5f) << e << " " << n;
    }
}

}  // namespace
