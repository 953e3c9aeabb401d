/*
 * Checks the edit grid's geometry on a null device, without looking at pixels. Heights go from the
 * matrix through update_grid, which places the window over it and refills the vertices, to the
 * draw or the pick. This state lives in g_designer, so the order counts: the grid's size,
 * create_grid_buffers, a matrix, update_grid, and place_grid_camera before a pick. Where a test
 * holds its matrix again after making the buffers, the refill has heights whatever the creation
 * did to the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "app/globals.h"
#include "design/designer_views.h"
#include "design/scenery_design.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/win/win.h"
#include "support_scenery_designer.h"

namespace {

// The edit grid on a null device of 400 x 300 pixels, drawing recorded.
class designer_views_test : public scenery_designer_test {
 protected:
  void SetUp() override {
    scenery_designer_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(400, 300, &device), S_OK);
    device->set_recording(true);
    g_app.device = device;
    g_app.present_parameters.back_buffer_width = 400;
    g_app.present_parameters.back_buffer_height = 300;
  }
  // The clock is freed first, so a pinned tick cannot leak into the next test. The device outlives
  // the base class's teardown, and g_app lets go of it before it is released. It may be null when
  // SetUp failed to create it, since gtest runs TearDown even then.
  void TearDown() override {
    unpin_tick_count();
    scenery_designer_test::TearDown();
    g_app.device = nullptr;
    if (device) device->release();
    g_app.present_parameters = zeroed_present_parameters();
  }
  // A 20 x 20 matrix, 30 m cells, a 100 m plateau on rows and columns
  // 8..11 and sea at -20 m elsewhere, under a 20 x 20 grid.
  void hold_island() {
    std::vector<int16_t> h(400, -20);
    for (int i = 8; i < 12; ++i)
      for (int j = 8; j < 12; ++j) h[static_cast<size_t>(i * 20 + j)] = 100;
    hold_matrix(20, 20, h);
    g_designer.grid_cols = g_designer.grid_rows = 20;
  }
  static std::vector<grid_vertex> vertices() { return grid_vertices(); }
  gfx_device* device = nullptr;
};

TEST_F(designer_views_test, window_origins_follow_the_camera) {
  struct origin_case {
    float target_col, target_row;
    int32_t step;
    float pitch, heading;
    float col, row;
  };
  const float half_pi = std::numbers::pi_v<float> / 2;
  // A window of 400 x 400 grid units fits these numbers, its centre 200 units ahead of the target
  // for a level view and on it for a view straight down. Second case: the centre is at column 1000
  // - 200 = 800, less half a window gives 600, and the row is 500 - 200 = 300. At step 2 the
  // distances double: 1000 - 400 - 400 = 200 and 500 - 400 = 100.
  const origin_case cases[] = {
      {200, 0, 1, 0, 0, 0, 0},                   // the camera at the middle of the southern edge
      {1000, 500, 1, 0, half_pi, 600, 300},      // looking west: the window lies west
      {1000, 500, 2, 0, half_pi, 200, 100},      // twice the cells a grid unit
      {200, 0, 1, -half_pi, 0, 0, -200},         // looking straight down: centred
  };
  for (const origin_case& c : cases) {
    update_grid(c.target_col, c.target_row, c.step, c.pitch, c.heading, true);
    EXPECT_NEAR(g_designer.window_col, c.col, 1e-3f) << c.target_col << " " << c.heading;
    EXPECT_NEAR(g_designer.window_row, c.row, 1e-3f) << c.target_col << " " << c.heading;
  }
}

TEST_F(designer_views_test, buffers_hold_the_flat_grid_and_its_cells) {
  g_designer.grid_cols = 3;
  g_designer.grid_rows = 2;
  ASSERT_TRUE(create_grid_buffers());
  EXPECT_EQ(g_designer.vertex_count, 6);
  EXPECT_EQ(g_designer.index_count, 12);
  const std::vector<grid_vertex> v = vertices();
  EXPECT_EQ(v[4].x, 1.0f);
  EXPECT_EQ(v[4].z, 1.0f);
  EXPECT_EQ(v[4].u0, 1.0f);
  EXPECT_EQ(v[4].colour, 0xFF808080u);
  void* bits = nullptr;
  ASSERT_EQ(g_designer.indices->lock(0, 0, &bits, 0), S_OK);
  const auto* index = static_cast<const uint32_t*>(bits);
  // Cells run along the row, two triangles each, split along the diagonal from the vertex at the
  // low row and column to the opposite one: cell 0 has the corners 0, 1, 3 and 4 and splits along
  // 0-4.
  EXPECT_EQ(std::vector<uint32_t>(index, index + 12), (std::vector<uint32_t>{0, 4, 3, 0, 1, 4, 1, 5, 4, 1, 2, 5}));
  g_designer.indices->unlock();

  const int64_t buffers = gfx_live().vertex_buffers;
  ASSERT_TRUE(create_grid_buffers());
  EXPECT_EQ(gfx_live().vertex_buffers, buffers) << "the old buffers go first";
  release_grid();
  EXPECT_EQ(gfx_live().vertex_buffers, buffers - 1);
  EXPECT_EQ(g_designer.vertices, nullptr);
}

TEST_F(designer_views_test, refills_come_at_most_every_200_ms_unless_forced) {
  hold_island();
  ASSERT_TRUE(create_grid_buffers());
  hold_island();
  // A refill needs more than 200 ms since the last one, a new step, or force. The forced fill at
  // 10000 blocks the one at 10150, where the window drifts two columns off the vertices; the new
  // step then refills and restarts the interval at 10150. So 10350, exactly 200 ms later, is too
  // early and 10351 is not.
  pin_tick_count(10000);
  update_grid(10, 0, 1, -0.5f, 0, true);
  const float sampled = g_designer.grid_col;
  pin_tick_count(10150);
  update_grid(12, 0, 1, -0.5f, 0, false);
  EXPECT_EQ(g_designer.grid_col, sampled) << "within 200 ms: the window moves, the vertices stay";
  EXPECT_NEAR(g_designer.window_col - g_designer.grid_col, 2.0f, 1e-4f);
  update_grid(12, 0, 2, -0.5f, 0, false);
  EXPECT_EQ(g_designer.step, 2) << "a new step refills at once";
  pin_tick_count(10350);
  update_grid(14, 0, 2, -0.5f, 0, false);
  EXPECT_NE(g_designer.window_col, g_designer.grid_col) << "200 ms after the refill is not past it";
  pin_tick_count(10351);
  update_grid(14, 0, 2, -0.5f, 0, false);
  EXPECT_EQ(g_designer.window_col, g_designer.grid_col);
  update_grid(16, 0, 2, -0.5f, 0, true);
  EXPECT_EQ(g_designer.window_col, g_designer.grid_col) << "forced";
}

TEST_F(designer_views_test, vertices_take_heights_colours_and_textures) {
  hold_island();
  g_designer.heights[0] = missing_height;
  g_designer.rules.texture_count = 3;
  g_designer.texture_map.reset(new uint8_t[400]());
  g_designer.texture_map[8 * 20 + 8] = 9;
  g_designer.texture_map[8 * 20 + 9] = 1;
  g_designer.grid_cols = g_designer.grid_rows = 20;
  g_designer.vertical_scale = 1.0f / 30.0f;
  std::vector<grid_vertex> v(400);
  // The window starts 4 columns west of the matrix.
  const float highest = fill_grid_vertices(v.data(), 0, -4);
  EXPECT_NEAR(highest, 100.0f / 30.0f, 1e-5f);
  EXPECT_EQ(v[0].colour, outside_vertex_colour);
  EXPECT_EQ(v[0].y, 0.0f);
  EXPECT_EQ(v[4].y, 0.0f) << "a missing height lies at 0";
  EXPECT_EQ(v[4].colour, height_colour(0));
  EXPECT_EQ(v[5].colour, height_colour(-20));
  const grid_vertex& land = v[8 * 20 + 12];
  EXPECT_NEAR(land.y, 100.0f / 30.0f, 1e-5f);
  EXPECT_EQ(land.colour, height_colour(100));
  EXPECT_EQ(land.u1, 2.0f) << "index 9 lowered to the last texture";
  EXPECT_EQ(v[8 * 20 + 13].u1, 1.0f);

  release_grid();
  std::fill(v.begin(), v.end(), grid_vertex{});
  fill_grid_vertices(v.data(), 0, 0);
  for (const grid_vertex& p : v) ASSERT_EQ(p.colour, outside_vertex_colour) << "no matrix: all outside";
}

TEST_F(designer_views_test, normals_lean_away_from_rising_ground) {
  hold_matrix(3, 3, {0, 30, 60, 0, 30, 60, 0, 30, 60});
  g_designer.grid_cols = g_designer.grid_rows = 3;
  ASSERT_TRUE(create_grid_buffers());
  hold_matrix(3, 3, {0, 30, 60, 0, 30, 60, 0, 30, 60});
  // The grid of 3 puts the window at column 1 - 1.5 = -0.5 and row 1.5 * cos 1.5 - 1.5 = -1.39,
  // rounded up to 0 and -1. The vertex checked is thus the matrix corner, with no matrix cell to
  // its west or south, and still has to show the full slope.
  update_grid(1, 0, 1, -1.5f, 0, true);
  const std::vector<grid_vertex> v = vertices();
  // The window starts at matrix row -1: grid row 1 is matrix row 0. Rising
  // one grid unit a unit east: the normal is (-1, 1, 0) / sqrt 2.
  const grid_vertex& p = v[3];
  EXPECT_NEAR(p.nx, -std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(p.ny, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(p.nz, 0.0f, 1e-4f);
}

TEST_F(designer_views_test, the_shaded_draw_restores_the_device) {
  hold_island();
  ASSERT_TRUE(create_grid_buffers());
  hold_island();
  update_grid(10, 0, 1, -0.6f, 0, true);
  const mat4 world = mat4_translation(1, 2, 3);
  device->set_transform(TS_WORLD, &world);
  draw_grid_shaded(-0.6f, 0, 10);
  ASSERT_EQ(device->recorded_draws().size(), 1u);
  const gfx_recorded_draw& d = device->recorded_draws()[0];
  EXPECT_EQ(d.fvf, grid_vertex_format);
  EXPECT_EQ(d.primitive_count, 2u * 19u * 19u);
  EXPECT_EQ(d.render_states[RS_LIGHTING], 1u);
  EXPECT_EQ(d.render_states[RS_DIFFUSEMATERIALSOURCE], MCS_COLOR1);
  EXPECT_EQ(d.enabled_lights & 1u, 1u);
  mat4 after;
  device->get_transform(TS_WORLD, &after);
  EXPECT_EQ(after.m[3][1], 2.0f);
  uint32_t lighting = 1, source = 1;
  device->get_render_state(RS_LIGHTING, &lighting);
  device->get_render_state(RS_DIFFUSEMATERIALSOURCE, &source);
  EXPECT_EQ(lighting, 0u);
  EXPECT_EQ(source, MCS_MATERIAL);
}

TEST_F(designer_views_test, picks_hit_miss_and_look_level) {
  hold_island();
  ASSERT_TRUE(create_grid_buffers());
  hold_island();
  const float pitch = -1.2f, altitude = 6.0f;
  update_grid(10, 4, 1, pitch, 0, true);
  place_grid_camera(pitch, 0, altitude);
  // The screen point of grid vertex (row 11, column 10): the window starts
  // at matrix row -2, so this is matrix row 9 on the plateau.
  const mat4 to_clip = g_designer.world * g_designer.view * g_designer.projection;
  const grid_vertex target = vertices()[11 * 20 + 10];
  const vec3 clip = vec3_transform_coord({target.x, target.y, target.z}, to_clip);
  const float px = (clip.x + 1) * 200, py = (1 - clip.y) * 150;
  int32_t row = -1, col = -1;
  ASSERT_TRUE(pick_grid_point(px, py, row, col)) << px << " " << py << " " << clip.z;
  // One vertex either way is allowed; rows 10 to 12 are matrix rows 8 to 10, still on the plateau,
  // so the height must be 100 all the same.
  EXPECT_NEAR(row, 11, 1);
  EXPECT_NEAR(col, 10, 1);
  EXPECT_NEAR(g_designer.picked_height, 100.0f, 0.01f);

  place_grid_camera(-0.7f, 0, altitude);
  EXPECT_FALSE(pick_grid_point(200, 0, row, col)) << "the ray meets the ground beyond the grid";
  EXPECT_EQ(row, 0);
  EXPECT_EQ(g_designer.picked_height, 0.0f);
  place_grid_camera(-0.3f, 0, altitude);
  EXPECT_FALSE(pick_grid_point(200, 0, row, col)) << "above the horizon";
  place_grid_camera(pitch, 0, altitude);
  // This value changes and the vertices do not, so the pixel from before has to give the same row.
  g_designer.highest = 32767;
  ASSERT_TRUE(pick_grid_point(px, py, row, col)) << "the reach stays within the grid";
  EXPECT_NEAR(row, 11, 1);

  // The centre pixel's ray runs parallel to the ground here, so there is no distance at which they
  // meet.
  update_grid(10, 4, 1, 0, 0, true);
  place_grid_camera(0, 0, altitude);
  EXPECT_FALSE(pick_grid_point(200, 150, row, col)) << "a level ray never reaches the ground";
}

}  // namespace
