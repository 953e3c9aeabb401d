/*
 * Checks what terrain answers about a point on its height grid: ground height with and without
 * levelling, surface normals, where array elements may stand, water and textures around the
 * camera, and conversion between longitude and latitude and metres. A test builds its own terrain,
 * usually fills it through set_grid, edits single entries of its maps and compares the answers
 * with values worked out by hand. The answers also depend on shared g_world state, such as the
 * floating origin, the out-of-grid height, the water level and the camera matrix, so that state
 * has to be set before the query it affects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/globals.h"
#include "support_terrain.h"

namespace {

// What array_element_altitude returns where no element may stand, which differs from the
// out-of-grid height the ground queries return.
constexpr float no_place = -1000000.0f;
const float nan_value = std::numeric_limits<float>::quiet_NaN();

class ground_queries_test : public terrain_test {};

// Cell (0, 0) of a 4 x 4 grid of 30 m cells has corners 0 (south-west),
// 10 (south-east), 20 (north-west) and 30 (north-east).
void example_grid(terrain& land) {
  // Heights run west to east within a row and rows run south to north, so vertex (row, column) is
  // at row * 4 + column: the 20 at index 4 is row 1, column 0.
  set_grid(land, 4, 4, 30.0f, {0, 10, 0, 0, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

TEST_F(ground_queries_test, the_example_cell_splits_along_its_south_west_to_north_east_diagonal) {
  terrain land;
  example_grid(land);
  EXPECT_FLOAT_EQ(land.ground_altitude(15.0f, 15.0f), 15.0f) << "on the diagonal";
  EXPECT_NEAR(land.ground_altitude(10.0f, 20.0f), 0.0f + 10.0f / 3.0f + 20.0f * 2.0f / 3.0f, 1e-4) << "north-west";
  EXPECT_NEAR(land.ground_altitude(20.0f, 10.0f), 10.0f * 2.0f / 3.0f + 20.0f / 3.0f, 1e-4) << "south-east";
  EXPECT_FLOAT_EQ(land.ground_altitude(0.0f, 0.0f), 0.0f);
  // Heights are world heights and positions world positions: the floating
  // origin moves both.
  g_world.origin_offset = {10.0f, 100.0f, 5.0f};
  // The offset turns (5, 10) into grid position (15, 15), where the height is 15; taking off the
  // origin's height of 100 gives -85.
  EXPECT_FLOAT_EQ(land.ground_altitude(5.0f, 10.0f), 15.0f - 100.0f);
}

// With 6 columns of 10 m, x = 40 gives fx = 4, the last value the ground accepts, while elements
// are still placed at fx = 4.5. Elements need fx strictly between 0 and 5.
TEST_F(ground_queries_test, the_last_cells_count_for_elements_but_not_for_the_ground) {
  terrain land;
  set_grid(land, 6, 6, 10.0f, std::vector<int16_t>(36, 7));
  g_world.default_ground_height = -30.0f;
  EXPECT_FLOAT_EQ(land.ground_altitude(40.0f, 20.0f), 7.0f) << "fx = cols - 2 is on the grid";
  EXPECT_FLOAT_EQ(land.ground_altitude(45.0f, 20.0f), -30.0f) << "fx = cols - 1.5 is off it";
  EXPECT_FLOAT_EQ(land.array_element_altitude(45.0f, 20.0f, 1u, 2.0f), 7.0f);
  EXPECT_FLOAT_EQ(land.array_element_altitude(50.0f, 20.0f, 1u, 2.0f), no_place) << "fx = cols - 1";
  EXPECT_FLOAT_EQ(land.array_element_altitude(0.0f, 20.0f, 1u, 2.0f), no_place) << "fx = 0";
}

TEST_F(ground_queries_test, positions_that_are_not_numbers_are_off_the_grid) {
  terrain land;
  set_grid(land, 8, 8, 10.0f, std::vector<int16_t>(64, 12));
  g_world.default_ground_height = -30.0f;
  // Starts with y = 2, so the first check of n.y passes only if the query writes an upright normal
  // even off the grid.
  vec3 n{1, 2, 3};
  for (const auto& p : {std::pair{nan_value, 30.0f}, std::pair{30.0f, nan_value}, std::pair{nan_value, nan_value}}) {
    EXPECT_FLOAT_EQ(land.ground_altitude(p.first, p.second), -30.0f);
    EXPECT_FLOAT_EQ(land.ground_altitude_levelled(p.first, p.second, 5.0f), -30.0f);
    EXPECT_FLOAT_EQ(land.ground_altitude_and_normal(p.first, p.second, &n), -30.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    land.ground_normal(p.first, p.second, &n);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // The mask allows every texture, which leaves the position as the only reason for refusal.
    EXPECT_FLOAT_EQ(land.array_element_altitude(p.first, p.second, ~0u, 1.0f), no_place);
  }
  // The range has to be tested on the float: 1e30 / 10 does not fit an int, and a slightly
  // negative position would truncate to column 0 and pass as on the grid.
  EXPECT_FLOAT_EQ(land.ground_altitude(1e30f, 30.0f), -30.0f);
  EXPECT_FLOAT_EQ(land.ground_altitude(-1e-3f, 30.0f), -30.0f);
}

TEST_F(ground_queries_test, levelled_corners_drop_by_the_given_depth) {
  terrain land;
  set_grid(land, 4, 4, 10.0f, std::vector<int16_t>(16, 20));
  land.levelled_map[0] = 1;  // south-west corner of cell (0, 0)
  EXPECT_FLOAT_EQ(land.ground_altitude_levelled(0.0f, 0.0f, 4.0f), 16.0f);
  EXPECT_FLOAT_EQ(land.ground_altitude_levelled(10.0f, 10.0f, 4.0f), 20.0f) << "the corner's weight is 0 here";
  // Here u = 0.5 and v = 0.25, in the south-east triangle, where the south-west corner weighs 1 -
  // u = 0.5. Half of the 4 m drop applies: 20 - 2 = 18.
  EXPECT_FLOAT_EQ(land.ground_altitude_levelled(5.0f, 2.5f, 4.0f), 18.0f);
  EXPECT_FLOAT_EQ(land.ground_altitude(0.0f, 0.0f), 20.0f) << "the plain ground ignores levelling";
}

TEST_F(ground_queries_test, array_elements_stand_only_near_their_textures) {
  terrain land;
  set_grid(land, 4, 4, 10.0f, std::vector<int16_t>(16, 10));
  // Cell (1, 1): corners 5 (sw), 6 (se), 9 (nw), 10 (ne); texture 3 at the
  // south-west corner only.
  for (int i = 0; i < 16; ++i) land.texture_map[static_cast<size_t>(i)] = 1;
  // Index 5 is row 1, column 1 of the 4-wide grid, the south-west corner of the cell under test.
  land.texture_map[5] = 3;
  const float x = 12.0f, z = 11.0f;  // u = 0.2, v = 0.1: the south-east triangle
  EXPECT_FLOAT_EQ(land.array_element_altitude(x, z, 1u << 2, 4.0f), no_place) << "no corner carries texture 2";
  const float one_corner = land.array_element_altitude(x, z, 1u << 3, 4.0f);
  // The south-east, north-west and north-east corners sink by 4 m.
  const float expected = 10.0f + (6.0f - 10.0f) * 0.2f + (6.0f - 6.0f) * 0.1f;
  // The three corners without texture 3 count as 6 instead of 10, so the height is 10 - 4 * 0.2 =
  // 9.2.
  EXPECT_FLOAT_EQ(one_corner, expected);
  EXPECT_LT(one_corner, 10.0f);
  EXPECT_FLOAT_EQ(land.array_element_altitude(x, z, 1u << 1 | 1u << 3, 4.0f), 10.0f) << "every corner allowed";
  EXPECT_FLOAT_EQ(land.array_element_altitude(x, z, 1u << 2, 0.0f), 10.0f) << "a sink of 0 allows every corner";
  land.levelled_map[5] = 1;
  EXPECT_FLOAT_EQ(land.array_element_altitude(x, z, 1u << 3, 4.0f), no_place) << "its one corner was levelled";
  // Texture indices count modulo 32 in the mask.
  land.levelled_map[5] = 0;
  // 35 modulo 32 is 3, so bit 3 admits it. Shifting a 32-bit mask by 35 without the reduction
  // would be undefined.
  land.texture_map[5] = 35;
  EXPECT_NE(land.array_element_altitude(x, z, 1u << 3, 4.0f), no_place);
}

TEST_F(ground_queries_test, normals_of_a_slope) {
  terrain land;
  // A plane rising 5 m a cell eastward and 2 m a cell northward, 10 m cells.
  std::vector<int16_t> h;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) h.push_back(static_cast<int16_t>(5 * j + 2 * i));
  set_grid(land, 8, 8, 10.0f, h);
  // The slopes are 0.5 east and 0.2 north, so the upward normal is (-0.5, 1, -0.2), or (-5, 10,
  // -2) scaled by the cell size, with length sqrt(129).
  const float length = std::sqrt(25.0f + 100.0f + 4.0f);
  // The points lie on either side of a cell diagonal: (25, 33) has u = 0.5 and v = 0.3, (41, 22)
  // has u = 0.1 and v = 0.2. On a plane both triangles, and the smoothed normal, must agree.
  for (const auto& p : {std::pair{25.0f, 33.0f}, std::pair{41.0f, 22.0f}}) {
    vec3 n;
    land.ground_normal(p.first, p.second, &n);
    EXPECT_NEAR(n.x, -5.0f / length, 1e-5);
    EXPECT_NEAR(n.y, 10.0f / length, 1e-5);
    EXPECT_NEAR(n.z, -2.0f / length, 1e-5);
    vec3 smooth;
    const float height = land.ground_altitude_and_normal(p.first, p.second, &smooth);
    EXPECT_NEAR(height, 0.5f * p.first + 0.2f * p.second, 1e-4);
    EXPECT_NEAR(smooth.x, n.x, 1e-5);
    EXPECT_NEAR(smooth.y, n.y, 1e-5);
    EXPECT_NEAR(smooth.z, n.z, 1e-5);
  }
  // Off the margins of the normal queries: straight up.
  vec3 n;
  EXPECT_FLOAT_EQ(land.ground_altitude_and_normal(5.0f, 30.0f, &n), -100.0f) << "fx < 1: the out-of-grid height";
  EXPECT_FLOAT_EQ(n.y, 1.0f);
  // fx = 6.5 is past cols - 2 = 6.
  land.ground_normal(65.0f, 30.0f, &n);
  EXPECT_FLOAT_EQ(n.y, 1.0f) << "fx > cols - 2";
}

TEST_F(ground_queries_test, water_in_view_looks_ahead_of_the_camera) {
  terrain land;
  mat4 camera = {};
  for (int i = 0; i < 4; ++i) camera.m[i][i] = 1.0f;  // looking north (+z)
  // The global holds a pointer, so moving the camera matrix below takes effect without assigning
  // it again, and the matrix must outlive the queries.
  g_world.view_globals.world = &camera;
  EXPECT_TRUE(land.water_in_view(100.0f)) << "no scenery";
  std::vector<int16_t> h(40 * 40, 50);
  set_grid(land, 40, 40, 10.0f, h);
  camera.m[3][0] = 200.0f;
  camera.m[3][2] = 100.0f;
  EXPECT_FALSE(land.water_in_view(50.0f)) << "land all round the probe at (200, 150)";
  EXPECT_TRUE(land.water_in_view(250.0f)) << "the probe square reaches the northern border";
  // The probe 50 m ahead is at column 20, row 15; this vertex is one step away diagonally, so the
  // search must cover the probe's surroundings and not just its own vertex.
  land.elevations[static_cast<size_t>(16 * 40 + 21)] = -2;  // row 16, column 21
  EXPECT_TRUE(land.water_in_view(50.0f));
  // The vertex at -2 now stands above the water and no longer counts.
  g_world.water_level = -5.0f;
  EXPECT_FALSE(land.water_in_view(50.0f)) << "below a sea level lowered by the tide only";
}

TEST_F(ground_queries_test, textures_near_the_camera) {
  terrain land;
  mat4 camera = {};
  for (int i = 0; i < 4; ++i) camera.m[i][i] = 1.0f;
  camera.m[3][0] = 200.0f;
  camera.m[3][2] = 200.0f;
  g_world.view_globals.world = &camera;
  set_grid(land, 40, 40, 10.0f, {});
  land.texture_map[static_cast<size_t>(22 * 40 + 20)] = 4;  // 20 m north of the camera
  // The camera is at row 20 and the texture at row 22. A radius of 15 m is 1.5 cells and must
  // still reach two cells away, so it may not be cut down to one.
  EXPECT_TRUE(land.texture_near_camera(1u << 4, 15.0f));
  EXPECT_FALSE(land.texture_near_camera(1u << 5, 15.0f));
  EXPECT_FALSE(land.texture_near_camera(1u << 4, 5.0f)) << "two cells away, radius of one";
}

TEST_F(ground_queries_test, geographic_round_trips) {
  struct geo_case {
    bool grid;
    vec3 origin;
    float lon, lat;
  };
  const geo_case cases[] = {
      {false, {0, 0, 0}, 1.0f, 1.0f},       {false, {1000, 0, -2000}, -3.5f, 2.25f},
      {true, {0, 0, 0}, 10.5f, 50.5f},      {true, {0, 0, 0}, 10.1f, 50.9f},
      {true, {5000, 20, 3000}, 10.8f, 50.2f},
  };
  for (const geo_case& c : cases) {
    terrain land;
    if (c.grid) {
      set_grid(land, 100, 100, 30.0f, {});
      land.west = 10;
      land.east = 11;
      land.south = 50;
      land.north = 51;
    }
    // World positions are relative to the floating origin, so the two world conversions must apply
    // the offset in opposite senses for the round trip to close.
    g_world.origin_offset = c.origin;
    float x = 0, z = 0, lon = 0, lat = 0;
    land.geo_to_world(c.lon, c.lat, &x, &z);
    land.world_to_geo(&lon, &lat, x, z);
    EXPECT_NEAR(lon, c.lon, 2e-4) << c.lon << " " << c.lat;
    EXPECT_NEAR(lat, c.lat, 2e-4);
    land.geo_to_grid_flat(c.lon, c.lat, &x, &z);
    land.grid_to_geo_flat(&lon, &lat, x, z);
    EXPECT_NEAR(lon, c.lon, 2e-4);
    EXPECT_NEAR(lat, c.lat, 2e-4);
    if (!c.grid) {
      // Without a grid a degree is 111120 m on both axes. The second case has a shifted origin and
      // still expects -3.5 * 111120 = -388920, so the flat grid forms leave the origin out. Floats
      // of that size are about 0.03 m apart, hence the tolerance.
      EXPECT_NEAR(x, c.lon * 111120.0f, 0.05f);
      EXPECT_NEAR(z, c.lat * 111120.0f, 0.05f);
    }
  }
  // The middle meridian keeps its column at any latitude; the flat form
  // puts a longitude at the same column on every row.
  terrain land;
  set_grid(land, 100, 100, 30.0f, {});
  land.west = 10;
  land.east = 11;
  land.south = 50;
  land.north = 51;
  float x = 0, z = 0;
  land.geo_to_grid(10.5f, 50.9f, &x, &z);
  // The degree from west to east spans 100 columns of 30 m, 3000 m in all, so its middle is at
  // 1500 and 10.75 is at 2250 in the flat form. Dividing into 99 intervals would give 1485
  // instead.
  EXPECT_NEAR(x, 1500.0f, 0.01f);
  land.geo_to_grid_flat(10.75f, 50.1f, &x, &z);
  EXPECT_NEAR(x, 2250.0f, 0.01f);
  land.geo_to_grid_flat(10.75f, 50.9f, &x, &z);
  EXPECT_NEAR(x, 2250.0f, 0.01f);
  land.geo_to_grid(10.75f, 50.9f, &x, &z);
  // Off the middle meridian, latitude matters: at 50.9 the point lies less than the flat form's
  // 750 m east of the middle column.
  EXPECT_LT(x, 2250.0f) << "the stretch about the middle column";
}

}  // namespace
