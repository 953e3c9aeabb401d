// The surface-height query on a hand-set height table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "support_sea.h"

namespace {

constexpr float cell = 0.5f;
constexpr float origin_x = 3.0f;
constexpr float origin_z = -7.0f;
constexpr float level = 1.25f;  // water level above the floating origin

// Heights that differ at every grid point: h(x, z).
float table_height(int x, int z) { return 0.01f * static_cast<float>(x) - 0.023f * static_cast<float>(z) + 0.5f * ((x * 7 + z * 3) % 5); }

class sea_surface_test : public sea_world_test {
 protected:
  void SetUp() override {
    sea_world_test::SetUp();
    g_world.water_level = level;
    s = std::make_unique<sea>();
    s->sea_origin_x = origin_x;
    s->sea_origin_z = origin_z;
    sea_height_table& t = s->wave_heights[s->published_heights.load()];
    t.wave_cell = cell;
    for (int z = 0; z < sea_size; ++z)
      for (int x = 0; x < sea_size; ++x) t.heights[z][x] = table_height(x, z);
  }
  // The world position of grid point (ix, iz) plus fractions (u, v) of a
  // cell: the query reads one cell further on.
  static float world_x(int ix, float u) { return origin_x + (static_cast<float>(ix - 1) + u) * cell; }
  static float world_z(int iz, float v) { return origin_z + (static_cast<float>(iz - 1) + v) * cell; }
  float query(float x, float z) const {
    float h = -99;
    s->surface_height(x, z, &h);
    return h;
  }
  std::unique_ptr<sea> s;
};

TEST_F(sea_surface_test, grid_points_return_their_stored_height) {
  for (int iz : {1, 2, 40, 127})
    for (int ix : {1, 5, 64, 127})
      EXPECT_FLOAT_EQ(query(world_x(ix, 0), world_z(iz, 0)), table_height(ix, iz) + level) << ix << " " << iz;
}

TEST_F(sea_surface_test, each_triangle_of_a_cell_is_a_plane_through_its_corners) {
  const int ix = 10, iz = 20;
  const float h00 = table_height(ix, iz), h10 = table_height(ix + 1, iz);
  const float h01 = table_height(ix, iz + 1), h11 = table_height(ix + 1, iz + 1);
  struct point {
    float u, v;
  };
  // Below the diagonal from (ix + 1, iz) to (ix, iz + 1): corners 00, 10, 01.
  for (point p : {point{0.2f, 0.3f}, point{0.6f, 0.1f}, point{0.05f, 0.9f}}) {
    const float plane = h00 + p.u * (h10 - h00) + p.v * (h01 - h00);
    EXPECT_NEAR(query(world_x(ix, p.u), world_z(iz, p.v)), plane + level, 1e-4f) << p.u << " " << p.v;
  }
  // Above it: corners 10, 01, 11.
  for (point p : {point{0.8f, 0.7f}, point{0.4f, 0.9f}, point{0.95f, 0.2f}}) {
    const float plane = h11 + (1 - p.u) * (h01 - h11) + (1 - p.v) * (h10 - h11);
    EXPECT_NEAR(query(world_x(ix, p.u), world_z(iz, p.v)), plane + level, 1e-4f) << p.u << " " << p.v;
  }
}

TEST_F(sea_surface_test, edge_bands_interpolate_along_x_only) {
  const int ix = 30, iz = 50;
  const float u = 0.3f;
  const float south = table_height(ix, iz) + (table_height(ix + 1, iz) - table_height(ix, iz)) * u;
  const float north = table_height(ix, iz + 1) + (table_height(ix + 1, iz + 1) - table_height(ix, iz + 1)) * u;
  EXPECT_NEAR(query(world_x(ix, u), world_z(iz, 0.005f)), south + level, 1e-4f);
  EXPECT_NEAR(query(world_x(ix, u), world_z(iz, 0.995f)), north + level, 1e-4f);
}

TEST_F(sea_surface_test, queries_repeat_one_patch_apart_and_work_west_and_south_of_the_origin) {
  const float patch = cell * sea_size;
  for (float x : {4.1f, 20.7f, 50.0f})
    for (float z : {-6.6f, 10.3f}) {
      const float h = query(x, z);
      EXPECT_NEAR(query(x + patch, z), h, 1e-4f);
      EXPECT_NEAR(query(x - 3 * patch, z - patch), h, 1e-4f);
    }
  // 3.3 cells west and south of the origin: two cells and 0.7 before the
  // point the query counts from, so the cell starting at index 125.
  const float x = origin_x - 3.3f * cell;
  const float z = origin_z - 3.3f * cell;
  const float u = 0.7f, v = 0.7f;
  const float h10 = table_height(126, 125), h01 = table_height(125, 126), h11 = table_height(126, 126);
  const float plane = h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
  EXPECT_NEAR(query(x, z), plane + level, 1e-3f);
}

TEST_F(sea_surface_test, without_waves_the_sea_is_flat_at_the_level_below_the_origin_offset) {
  g_world.waves_on = 0;
  g_world.origin_offset.y = 0.5f;
  EXPECT_EQ(query(world_x(5, 0.3f), world_z(6, 0.2f)), level - 0.5f);
}

TEST_F(sea_surface_test, non_finite_positions_give_the_flat_sea_and_huge_ones_a_table_height) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    EXPECT_EQ(query(bad, 0), level) << bad;
    EXPECT_EQ(query(0, bad), level) << bad;
  }
  // So far out that a cell is below the float's step: still one of the
  // table's heights.
  for (float huge : {3.0e30f, -3.0e30f, 1.0e9f}) {
    const float h = query(huge, huge) - level;
    EXPECT_TRUE(std::isfinite(h));
    EXPECT_GE(h, -3.0f);
    EXPECT_LE(h, 4.0f);
  }
}

TEST_F(sea_surface_test, the_scene_query_forwards_to_the_set_up_sea) {
  float before = -99;
  g_world.sea_surface_height(world_x(7, 0), world_z(9, 0), &before);
  EXPECT_EQ(before, level);  // no sea set up: flat
  ASSERT_TRUE(s->init_device_objects());
  // A height of the test's own where the query lands.
  sea_height_table& t = s->wave_heights[s->published_heights.load()];
  t.wave_cell = cell;
  t.heights[9][7] = 0.75f;
  float h = -99;
  g_world.sea_surface_height(world_x(7, 0), world_z(9, 0), &h);
  EXPECT_FLOAT_EQ(h, 0.75f + level);
  s->release();
  g_world.sea_surface_height(world_x(7, 0), world_z(9, 0), &h);
  EXPECT_EQ(h, level);
}

}  // namespace
