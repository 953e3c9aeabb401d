/*
 * Checks the brushes that edit the designer's vertex grid and the functions that write the grid
 * back into the height matrix and texture map. open_grid() holds a matrix and fills the vertices
 * from it; a test then changes vertices with a brush or directly, and reads either the vertices or
 * the matrix after a write-back. A vertex height is in grid units of step x cell metres, and its
 * u1 is an index into the texture list. The last tests need no grid: they cover the automatic
 * texture map and the adding of textures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "design/designer_views.h"
#include "design/grid_editing.h"
#include "design/scenery_design.h"
#include "platform/gfx/gfx_device.h"
#include "platform/random.h"
#include "support_scenery_designer.h"
#include "terrain/terrain.h"

namespace {

// A grid of 9 x 9 vertices on a null device over a matrix of the test's
// heights, sampled from cell (0, 0).
class grid_editing_test : public scenery_designer_test {
 protected:
  void SetUp() override {
    scenery_designer_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(320, 240, &device), S_OK);
    g_app.device = device;
  }
  // The base class cleans up while the device still exists, and the global pointer is cleared
  // before the reference is given up. The device can be null here, because TearDown also runs
  // after a failed SetUp.
  void TearDown() override {
    scenery_designer_test::TearDown();
    g_app.device = nullptr;
    if (device) device->release();
  }
  // The matrix under a grid of grid x grid vertices at the given step,
  // with cells of `cell` metres, the window starting at cell (0, 0).
  void open_grid(int32_t rows, int32_t cols, const std::vector<int16_t>& heights, int32_t grid, int32_t step,
                 float cell = 30.0f) {
    // The grid size has to be in place before the buffers are made, and the step, scale and window
    // before the vertices are filled from the matrix.
    g_designer.grid_cols = g_designer.grid_rows = grid;
    ASSERT_TRUE(create_grid_buffers());
    hold_matrix(rows, cols, heights);
    designer_state& d = g_designer;
    d.cell_size = cell;
    d.step = step;
    // Metres to grid units: at step 4 with 30 m cells one unit is 120 m, so 40 m becomes a third
    // of a unit.
    d.vertical_scale = 1.0f / (static_cast<float>(step) * cell);
    d.grid_col = d.grid_row = 0;
    void* bits = nullptr;
    ASSERT_EQ(d.vertices->lock(0, 0, &bits, 0), S_OK);
    fill_grid_vertices(static_cast<grid_vertex*>(bits), 0, 0);
    d.vertices->unlock();
  }
  // Changes row i, column j directly, without a brush's falloff or limits, so that the write-back
  // is tested on its own. dy is in grid units and du in texture indices.
  void change_vertex(int32_t i, int32_t j, float dy, float du) {
    void* bits = nullptr;
    ASSERT_EQ(g_designer.vertices->lock(0, 0, &bits, 0), S_OK);
    grid_vertex& v = static_cast<grid_vertex*>(bits)[i * g_designer.grid_cols + j];
    v.y += dy;
    v.u1 += du;
    g_designer.vertices->unlock();
  }
  static std::vector<grid_vertex> vertices() { return grid_vertices(); }
  gfx_device* device = nullptr;
};

TEST_F(grid_editing_test, a_radius_one_add_lifts_the_centre_and_sides) {
  open_grid(9, 9, std::vector<int16_t>(81, 0), 9, 1);
  brush_heights(4, 4, brush_add, 1, 1.0f);
  const std::vector<grid_vertex> v = vertices();
  EXPECT_NEAR(v[4 * 9 + 4].y, 1.0f, 1e-5f);
  // The weight falls evenly to zero at the corner of the square, sqrt(2) away: one cell out it is
  // 1 - 1 / sqrt(2) = 0.2929.
  for (int k : {3 * 9 + 4, 5 * 9 + 4, 4 * 9 + 3, 4 * 9 + 5}) EXPECT_NEAR(v[static_cast<size_t>(k)].y, 0.2929f, 1e-3f);
  for (int k : {3 * 9 + 3, 3 * 9 + 5, 5 * 9 + 3, 5 * 9 + 5}) EXPECT_NEAR(v[static_cast<size_t>(k)].y, 0.0f, 1e-3f);
  EXPECT_EQ(v[4 * 9 + 4].colour, height_colour(30)) << "recoloured: 1 grid unit is 30 m";
  // This vertex is just west of the peak, so its normal leans west.
  EXPECT_LT(v[4 * 9 + 3].nx, 0.0f) << "renormalled: rising to the east";
}

TEST_F(grid_editing_test, a_border_brush_changes_only_the_interior) {
  open_grid(9, 9, std::vector<int16_t>(81, 0), 9, 1);
  // The brush is centred on the border row itself. That row stays flat, while the vertex one row
  // in still gets its 0.2929 share.
  brush_heights(0, 4, brush_add, 1, 1.0f);
  const std::vector<grid_vertex> v = vertices();
  EXPECT_EQ(v[4].y, 0.0f);
  EXPECT_NEAR(v[9 + 4].y, 0.2929f, 1e-3f);
}

TEST_F(grid_editing_test, set_and_soften) {
  open_grid(30, 30, std::vector<int16_t>(900, 30), 30, 1);
  brush_heights(15, 15, brush_set, 10, 5.0f);
  std::vector<grid_vertex> v = vertices();
  EXPECT_NEAR(v[15 * 30 + 15].y, 5.0f, 1e-5f);
  // 30 m is one grid unit. A set blends towards the target by the same falloff, and the corner of
  // the square has no weight.
  EXPECT_NEAR(v[5 * 30 + 5].y, 1.0f, 1e-3f) << "the corner keeps its height";
  brush_heights(15, 15, brush_soften, 1, 0.0f);
  v = vertices();
  EXPECT_LT(v[15 * 30 + 15].y, 5.0f);
  EXPECT_GT(v[15 * 30 + 15].y, 4.0f);
}

TEST_F(grid_editing_test, texture_brushes_stay_within_the_list) {
  open_grid(9, 9, std::vector<int16_t>(81, 0), 9, 1);
  g_designer.rules.texture_count = 3;
  // Indices run from 0 to 2 here, so 0 - 5 is held at 0 and, below, 0 + 7 at 2.
  brush_textures(4, 4, brush_subtract, 2, 5.0f);
  EXPECT_EQ(vertices()[4 * 9 + 4].u1, 0.0f);
  brush_textures(4, 4, brush_add, 2, 7.0f);
  EXPECT_EQ(vertices()[4 * 9 + 4].u1, 2.0f);
  brush_textures(4, 4, brush_set, 2, 1.0f);
  // One diagonal step from the centre the full value is still expected: an index is not blended as
  // a height is.
  EXPECT_EQ(vertices()[3 * 9 + 3].u1, 1.0f);
}

TEST_F(grid_editing_test, an_untouched_grid_writes_the_matrix_back_unchanged) {
  // A height is divided by the cell size and multiplied back in floats, which may end just under
  // the whole metre. The write-back has to round, since cutting off the fraction would then lose a
  // metre.
  for (float cell : {30.0f, 27.78f, 24.41f}) {
    std::vector<int16_t> h(12 * 12);
    for (size_t k = 0; k < h.size(); ++k) h[k] = static_cast<int16_t>(static_cast<int>(k * 37 % 700) - 100);
    open_grid(12, 12, h, 12, 1, cell);
    ASSERT_TRUE(apply_grid_heights());
    EXPECT_EQ(held_heights(), h) << cell;
    release_grid();
  }
}

TEST_F(grid_editing_test, one_vertex_at_step_four_spreads_over_its_four_blocks) {
  open_grid(40, 40, std::vector<int16_t>(1600, 0), 10, 4);
  change_vertex(2, 2, 40.0f / (4 * 30.0f), 0);  // 40 m at grid vertex (2, 2), matrix cell (8, 8)
  ASSERT_TRUE(apply_grid_heights());
  const std::vector<int16_t> h = held_heights();
  auto at = [&h](int r, int c) { return h[static_cast<size_t>(r * 40 + c)]; };
  // Cells between vertices are interpolated along both axes: (8, 8) is the vertex with 40 m, (6,
  // 6) gets 40 x 0.5 x 0.5 = 10, and the neighbouring vertices four cells away stay 0.
  EXPECT_EQ(at(8, 8), 40);
  EXPECT_EQ(at(8, 10), 20) << "half way along the row";
  EXPECT_EQ(at(6, 6), 10) << "half way along both";
  EXPECT_EQ(at(5, 8), 10) << "a quarter of the way from the far corner";
  EXPECT_EQ(at(4, 8), 0);
  EXPECT_EQ(at(12, 12), 0);
  EXPECT_EQ(at(8, 12), 0);
}

TEST_F(grid_editing_test, texture_write_backs_stay_within_the_list) {
  open_grid(20, 20, std::vector<int16_t>(400, 0), 10, 2);
  g_designer.rules.texture_count = 3;
  g_designer.texture_map.reset(new uint8_t[400]());
  change_vertex(3, 3, 0, 2.0f);
  // An index of -2 stored unchecked in a uint8_t would become 254, which the limit of 2 below
  // would catch.
  change_vertex(5, 5, 0, -2.0f);
  ASSERT_TRUE(apply_grid_textures());
  for (size_t k = 0; k < 400; ++k) ASSERT_LE(g_designer.texture_map[k], 2) << k;
  EXPECT_EQ(g_designer.texture_map[6 * 20 + 6], 2);
}

TEST_F(grid_editing_test, written_heights_are_held_below_the_int16_limit) {
  open_grid(9, 9, std::vector<int16_t>(81, 32000), 9, 1);
  change_vertex(4, 4, 2000.0f / 30.0f, 0);
  // 32000 - 80000 is far below int16. It is held at -9998, one above the -9999 that marks a
  // missing height, so an edit cannot turn a cell into a missing one.
  change_vertex(4, 5, -80000.0f / 30.0f, 0);
  ASSERT_TRUE(apply_grid_heights());
  EXPECT_EQ(held_heights()[4 * 9 + 4], 32767);
  EXPECT_EQ(held_heights()[4 * 9 + 5], -9998);
}

TEST_F(grid_editing_test, auto_texture_map_follows_the_rules_as_the_terrain_does) {
  // Flat 2 x 2 blocks of mean 5, 50 and -3 m.
  std::vector<int16_t> h = {5, 5, 50, 50, -3, -3, 5, 5, 50, 50, -3, -3, 5, 5, 50, 50, -3, -3};
  hold_matrix(3, 6, h);
  scenery_rules& r = g_designer.rules;
  r.texture_count = 2;
  // A mean of 5 m fits both altitude ranges and ends up with texture 0; 50 m fits only this one.
  r.textures[0] = {0, 10, 0, 5, 1};
  r.textures[1] = {0, 1000, 0, 5, 1};
  g_designer.texture_map.reset(new uint8_t[18]);
  // 7 is not a valid index here, so a cell the function skipped would show. The last row and
  // column have no full 2 x 2 block and must still be written as 0.
  std::fill(g_designer.texture_map.get(), g_designer.texture_map.get() + 18, 7);
  auto_texture_map();
  const uint8_t* m = g_designer.texture_map.get();
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[2], 1);
  EXPECT_EQ(m[4], 0) << "no rule matches -3 m";
  EXPECT_EQ(m[5], 0) << "the last column";
  EXPECT_EQ(m[12 + 2], 0) << "the last row";

  terrain land;
  land.rows = 3;
  land.cols = 6;
  land.cell_size = 30.0f;
  land.elevations.reset(new int16_t[18]);
  std::copy(h.begin(), h.end(), land.elevations.get());
  land.texture_count = 2;
  // The same rules in the terrain's form: its fourth number is 150 x 150 where the designer has 5,
  // that is 5 cells of 30 m, squared.
  land.texture_rules[0] = {0, 10, 0, 150.0f * 150.0f, 1};
  land.texture_rules[1] = {0, 1000, 0, 150.0f * 150.0f, 1};
  random_seed(5);
  land.generate_texture_map();
  for (size_t k = 0; k < 18; ++k) EXPECT_EQ(land.texture_map[k], m[k]) << k;
}

TEST_F(grid_editing_test, add_texture_stops_at_eight) {
  g_designer.rules.texture_count = 7;
  EXPECT_TRUE(add_texture("sand.jpg"));
  EXPECT_EQ(g_designer.rules.texture_count, 8);
  EXPECT_STREQ(g_designer.rules.texture_names[7].data(), "sand.jpg");
  EXPECT_EQ(g_designer.rules.textures[7].max_alt, 1000.0f);
  EXPECT_FALSE(add_texture("rock.jpg"));
  EXPECT_EQ(g_designer.rules.texture_count, 8);
  // Leaves room in the list, so the two refusals below are due to the names: one is too long, the
  // other leads out of the folder.
  g_designer.rules.texture_count = 2;
  EXPECT_FALSE(add_texture("a_name_of_forty_characters_and_more_00.jpg"));
  EXPECT_FALSE(add_texture("../x.jpg"));
}

}  // namespace
