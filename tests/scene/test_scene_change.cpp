#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "support_scene.h"
#include "support_scenery.h"
#include "terrain/array.h"

namespace {

// A scenery of 64 x 64 heights over 0.05 degrees (cells of about 87 m):
// water 8 m deep with an island of 30 m in its north-east quarter.
std::string bay_header() {
  auto line = [](const char* key, const char* value) {
    std::string l = key;
    l.resize(23, ' ');
    return l + "= " + value + "\n";
  };
  return line("file_title", "has_depth") + line("data_format", "int16") + line("map_projection", "Lat/Lon") +
         line("left_map_x", "10.000000") + line("lower_map_y", "50.000000") + line("right_map_x", "10.050000") +
         line("upper_map_y", "50.050000") + line("number_of_rows", "64") + line("number_of_columns", "64") +
         line("elev_m_unit", "meters") + line("elev_m_minimum", "-8") + line("elev_m_maximum", "30") +
         line("elev_m_missing_flag", "-9999");
}

std::string bay_matrix() {
  std::string bytes;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) {
      const int16_t h = i >= 40 && i < 50 && j >= 34 && j < 50 ? 30 : -8;
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) & 0xFF));
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) >> 8));
    }
  return bytes;
}

class scene_change_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_setting_owners();
    folder.write("scenery/Bay/bay.hdr", bay_header());
    folder.write("scenery/Bay/bay.bin", bay_matrix());
    // The maps count as made: this test is about the ground.
    folder.write("scenery/Bay/done.txt", "maps generated sucessfully.\n");
    folder.write("scenery/Bay/map.jpg", "");
    folder.write("scenery/Bay/topo.jpg", "");
    g_world.index_scenery();
    ASSERT_EQ(g_world.scenery_count, 1);
  }
  void TearDown() override {
    g_scene.unload_scenery(true);
    reset_setting_owners();
  }
  temp_work_folder folder;
};

TEST_F(scene_change_test, the_camera_goes_over_the_first_scenery_and_its_ground_answers) {
  g_scene.set_position(0.0f, 10.0f, 0.0f);
  g_scene.place_camera_over_first_scenery();
  terrain& land = g_scene.terrain;
  ASSERT_EQ(land.rows, 64);
  EXPECT_STREQ(g_world.scenery_name, "Bay");
  EXPECT_EQ(g_world.scenery_loaded, 1);
  // The middle of the tile is the middle of the grid.
  const float middle = 32.0f * land.cell_size;
  EXPECT_NEAR(g_scene.world_x() + g_world.origin_offset.x, middle, 0.5f);
  EXPECT_NEAR(g_scene.world_z() + g_world.origin_offset.z, middle, 0.5f);
  EXPECT_NEAR(g_scene.world_y() + g_world.origin_offset.y, 10.0f, 1e-3) << "the altitude is kept";
  float h = 0;
  g_world.ground_altitude(g_scene.world_x(), g_scene.world_z(), &h);
  EXPECT_FLOAT_EQ(h, -8.0f - g_world.origin_offset.y);
  // The island, from the facade in world coordinates.
  const float x = 38.5f * land.cell_size - g_world.origin_offset.x, z = 45.0f * land.cell_size - g_world.origin_offset.z;
  g_world.ground_altitude(x, z, &h);
  EXPECT_FLOAT_EQ(h, 30.0f - g_world.origin_offset.y);
  vec3 n;
  g_world.ground_normal(x, z, &n);
  EXPECT_FLOAT_EQ(n.y, 1.0f);
}

TEST_F(scene_change_test, a_change_rebases_the_origin_on_whole_cells) {
  g_scene.set_position(0.0f, 10.0f, 0.0f);
  g_scene.place_camera_over_first_scenery();
  terrain& land = g_scene.terrain;
  // Put the camera at grid (2345.6, 1500) and 1200 m, then change again.
  land.grid_to_geo(&g_world.camera_east, &g_world.camera_north, 2345.6f, 1500.0f);
  g_world.origin_offset = {};
  g_scene.set_position(0.0f, 1200.0f, 0.0f);
  g_scene.change_scenery(1);
  EXPECT_NEAR(g_world.origin_offset.x, 2000.0f, 1e-3);
  EXPECT_NEAR(g_world.origin_offset.y, 1000.0f, 1e-3);
  EXPECT_NEAR(g_world.origin_offset.z, 1000.0f, 1e-3);
  // Degrees in floats hold about half a metre at this latitude.
  EXPECT_NEAR(g_scene.world_x(), 345.6f, 0.5f);
  EXPECT_NEAR(g_scene.world_y(), 200.0f, 1e-3);
  EXPECT_NEAR(g_scene.world_z(), 500.0f, 0.5f);
}

// Reeds grow on the island's texture. A scenery loaded while the origin
// still stands where the last world left it (the island, 1 km from where
// the new camera stands over the water) scatters them on the ground they
// will stand on once the origin is the camera's: none on the water, each
// on its ground.
TEST_F(scene_change_test, the_arrays_of_a_change_stand_on_the_ground_of_the_new_origin) {
  folder.write("scenery/Bay/scenery.txt",
               "2\t256\n-10000\t0\t0\t100\t1\tsea.jpg\n1\t10000\t0\t100\t1\tland.jpg\n1\n2\t3\t100\t50\t0x2\treeds.dds\n");
  g_scene.set_position(0.0f, 10.0f, 0.0f);
  g_scene.place_camera_over_first_scenery();
  terrain& land = g_scene.terrain;
  struct origin_case {
    const char* why;
    vec3 left;  // m, the origin the last world left
  };
  const origin_case cases[] = {{"left over the island", {3000, 0, 4000}}, {"left where the camera stands", {1000, 0, 1000}}};
  for (const origin_case& c : cases) {
    SCOPED_TRACE(c.why);
    land.grid_to_geo(&g_world.camera_east, &g_world.camera_north, 1500.0f, 1500.0f);
    g_world.origin_offset = c.left;
    g_scene.set_position(0.0f, 2.0f, 0.0f);
    g_scene.change_scenery(1);
    ASSERT_NEAR(g_world.origin_offset.x, 1000.0f, 1e-3);
    ASSERT_NEAR(g_world.origin_offset.z, 1000.0f, 1e-3);
    ASSERT_GE(land.array_count, 1);
    const array* reeds = land.arrays[0];
    ASSERT_NE(reeds, nullptr);
    ASSERT_GT(reeds->count, 0);
    const int32_t off_their_ground = elements_off_their_ground(*reeds);
    EXPECT_EQ(off_their_ground, 0) << "of " << reeds->count << " reeds";
  }
}

TEST_F(scene_change_test, changing_to_no_scenery_leaves_no_ground_and_keeps_the_place) {
  g_scene.set_position(0.0f, 10.0f, 0.0f);
  g_scene.place_camera_over_first_scenery();
  const float east = g_world.camera_east, north = g_world.camera_north;
  g_scene.change_scenery(0);
  EXPECT_EQ(g_scene.terrain.rows, 0);
  EXPECT_FALSE(g_scene.has_ground());
  EXPECT_EQ(g_world.scenery_name[0], 0);
  float lon = 0, lat = 0;
  g_world.world_to_geo(&lon, &lat, g_scene.world_x(), g_scene.world_z());
  EXPECT_NEAR(lon, east, 1e-4);
  EXPECT_NEAR(lat, north, 1e-4);
}

// Out of every scenery (the scan, the chart's move), the ground goes and the
// world positions read on the plain globe: the camera, and a boat riding
// with it, stay on their longitude and latitude.
TEST_F(scene_change_test, unloading_the_scenery_keeps_the_camera_and_what_rides_with_it_in_place) {
  g_scene.set_position(0.0f, 10.0f, 0.0f);
  g_scene.place_camera_over_first_scenery();
  g_scene.set_position(g_scene.world_x() + 300.0f, 12.0f, g_scene.world_z() - 200.0f);
  g_scene.update_world();
  const float boat_x = g_scene.world_x() + 6.0f, boat_z = g_scene.world_z();
  float east = 0, north = 0, boat_east = 0, boat_north = 0;
  g_world.world_to_geo(&east, &north, g_scene.world_x(), g_scene.world_z());
  g_world.world_to_geo(&boat_east, &boat_north, boat_x, boat_z);
  // As the update has it before its scan.
  g_world.camera_east = east;
  g_world.camera_north = north;
  const float x = g_scene.world_x(), z = g_scene.world_z();

  g_scene.reset_scenery_objects();
  EXPECT_FALSE(g_scene.has_ground());
  EXPECT_FLOAT_EQ(g_scene.world_x(), x);
  EXPECT_FLOAT_EQ(g_scene.world_z(), z);
  float lon = 0, lat = 0;
  g_world.world_to_geo(&lon, &lat, g_scene.world_x(), g_scene.world_z());
  // 1e-5 degree is about a metre.
  EXPECT_NEAR(lon, east, 1e-5);
  EXPECT_NEAR(lat, north, 1e-5);
  // The plain globe counts a degree east as 111120 m at every latitude, the
  // grid as its cosine's share: 6 m off the camera, a few metres apart.
  g_world.world_to_geo(&lon, &lat, boat_x, boat_z);
  EXPECT_LT(std::fabs(lon - boat_east) * 111120.0f * std::cos(lat / 57.29578f), 3.0f);
  EXPECT_LT(std::fabs(lat - boat_north) * 111120.0f, 1.0f);
}

}  // namespace
