// The patch grids, their levels of detail, re-centring, refills, triangle
// lists, edge fitting and grid offsets, on a null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "support_patches.h"

namespace {

using grid_test = patch_test;

// Patches and tiles are stored row by row, with the row running along z and the column along x, so
// patch k sits at row k / 16, column k % 16. Creating the grids only sets up the buffers and
// positions; the index lists stay empty until a refill.
TEST_F(grid_test, fresh_grids_have_buffers_everywhere_but_the_centre_tile_and_no_triangles) {
  land->create_patch_grids();
  ASSERT_TRUE(land->land_patches);
  ASSERT_TRUE(land->outer_tiles);
  // A patch has 32 cells of 30 m, which gives 960 m. The half extent is 7.5 patches, half a patch
  // less than the 7680 m from the centre to the grid's edge.
  EXPECT_FLOAT_EQ(land->patch_span, 960.0f);
  EXPECT_FLOAT_EQ(land->grid_half_extent, 7200.0f);
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const terrain_patch& p = land->land_patches[static_cast<size_t>(i * 16 + j)];
      ASSERT_NE(p.vertex_buffer, nullptr);
      EXPECT_EQ(p.cells, 32);
      EXPECT_EQ(p.step, 1);
      EXPECT_EQ(p.vertex_count, 33u * 33u);
      EXPECT_FLOAT_EQ(p.x, static_cast<float>(j) * 960.0f - 7680.0f);
      EXPECT_FLOAT_EQ(p.z, static_cast<float>(i) * 960.0f - 7680.0f);
    }
  }
  int with_buffers = 0;
  for (int k = 0; k < 25; ++k) {
    const terrain_patch& t = land->outer_tiles[static_cast<size_t>(k)];
    // Tile 12 is row 2, column 2 of the 5 by 5 tiles. The 16 by 16 patches cover that square, so
    // it must hold no buffers of its own.
    if (k == 12) {
      EXPECT_EQ(t.vertex_buffer, nullptr);
      EXPECT_EQ(t.land_indices, nullptr);
      EXPECT_EQ(t.vertex_count, 0u);
      continue;
    }
    ASSERT_NE(t.vertex_buffer, nullptr) << k;
    ++with_buffers;
    // 512 cells is 16 patches of 32 cells, so one tile is as wide as the whole patch grid. At step
    // 32 each of its 16 quads spans exactly one patch.
    EXPECT_EQ(t.cells, 512);
    EXPECT_EQ(t.base_step, 32);
    EXPECT_EQ(t.quads, 16);
    EXPECT_EQ(t.vertex_count, 17u * 17u);
  }
  EXPECT_EQ(with_buffers, 24);
  EXPECT_FLOAT_EQ(land->outer_tiles[0].x, -2.5f * 15360.0f);
  // Tile 13 is row 2, column 3: -38400 + 3 * 15360 = 7680, which is where the patch grid ends in
  // the east.
  EXPECT_FLOAT_EQ(land->outer_tiles[13].x, 7680.0f);
  EXPECT_EQ(land->triangle_count(), 0);
}

TEST_F(grid_test, set_step_gives_the_quads_texture_level_and_flat_vertex_grid) {
  land->create_patch_grids();
  terrain_patch& p = land->land_patches[0];
  struct step_case {
    int32_t step, quads, level;
    uint32_t vertices;
  };
  // Quads are 32 / step, and vertices are (quads + 1) squared. The texture level rises by one with
  // each doubling of the step but stops at 4, so steps 16 and 32 share it.
  const step_case cases[] = {{32, 1, 4, 4}, {16, 2, 4, 9}, {8, 4, 3, 25}, {4, 8, 2, 81}, {2, 16, 1, 289},
                             {1, 32, 0, 1089}};
  for (const step_case& c : cases) {
    p.set_step(c.step);
    EXPECT_EQ(p.quads, c.quads) << c.step;
    EXPECT_EQ(p.texture_level, c.level) << c.step;
    ASSERT_EQ(p.vertex_count, c.vertices) << c.step;
    EXPECT_FLOAT_EQ(p.quad_size, 30.0f * static_cast<float>(c.step));
    // The last vertex is the north-east corner. It has to stay at 960 m whatever the step, or
    // neighbouring patches would no longer meet.
    const std::vector<terrain_vertex> v = vertices_of(p);
    const terrain_vertex& last = v.back();
    EXPECT_FLOAT_EQ(last.x, 960.0f) << c.step;
    EXPECT_FLOAT_EQ(last.z, 960.0f) << c.step;
    EXPECT_FLOAT_EQ(last.u, 1.0f) << "the land texture spans the patch once";
    EXPECT_FLOAT_EQ(v[1].ny, 1.0f);
  }
  // A step finer than the buffers hold stays at the base step.
  terrain_patch& tile = land->outer_tiles[0];
  tile.set_step(1);
  EXPECT_EQ(tile.step, 32);
  EXPECT_EQ(tile.vertex_count, 17u * 17u);
}

TEST_F(grid_test, grid_scale_two_doubles_the_patches_and_repeats_the_texture_twice) {
  land->grid_scale = 2;
  land->create_patch_grids();
  EXPECT_FLOAT_EQ(land->patch_span, 1920.0f);
  const terrain_patch& p = land->land_patches[0];
  EXPECT_FLOAT_EQ(p.x, -8.0f * 1920.0f);
  // The scale widens the cells from 30 m to 60 m and keeps 32 of them a patch. The texture still
  // covers 960 m a repeat, hence u = 2 at the far edge.
  EXPECT_FLOAT_EQ(p.quad_size, 60.0f);
  EXPECT_FLOAT_EQ(vertices_of(p).back().u, 2.0f);
  // An outer tile repeats it twice across each of its quads.
  const std::vector<terrain_vertex> tile = vertices_of(land->outer_tiles[0]);
  EXPECT_FLOAT_EQ(tile[1].u, 2.0f);
  EXPECT_FLOAT_EQ(tile[1].x, 1920.0f);
}

TEST_F(grid_test, releasing_twice_frees_nothing_twice) {
  land->create_patch_grids();
  // One patch is released by hand before the whole terrain is, so land->release() also has to cope
  // with a patch whose buffers are already gone.
  land->land_patches[0].release();
  land->land_patches[0].release();
  EXPECT_EQ(land->land_patches[0].vertex_buffer, nullptr);
  land->release();
  land->release();
  EXPECT_FALSE(land->land_patches);
  EXPECT_FALSE(land->outer_tiles);
}

TEST_F(grid_test, the_step_follows_the_distance_of_the_patch_corner) {
  land->create_patch_grids();
  struct distance_case {
    float distance;
    int32_t step;
  };
  // 30 m cells: the unit is 4.8 x 960 = 4608 m.
  const distance_case cases[] = {{4000, 1}, {5000, 2}, {10000, 4}, {20000, 16}, {23040, 32}, {60000, 32}};
  for (const distance_case& c : cases) {
    const terrain_patch& p = land->land_patches[0];
    // Cancels the patch's own position, so that its corner lands at exactly (distance, 0). The
    // expected steps are 2 to the power of the whole units in the distance, up to 32: 10000 / 4608
    // = 2.17 gives 4, 20000 / 4608 = 4.34 gives 16, and 23040 is exactly 5 units and gives 32.
    land->grid_offset = {c.distance - p.x, 0.0f, -p.z};
    land->update_patches();
    EXPECT_EQ(land->land_patches[0].step, c.step) << c.distance;
  }
}

// The camera moves build on each other: each update measures from the grid offset that the
// previous one left, so the steps can't be reordered without new expected values.
TEST_F(grid_test, the_grid_recentres_by_whole_patches_and_coarsens_with_altitude) {
  land->create_patch_grids();
  land->update();
  EXPECT_FALSE(land->recentre_pending);
  EXPECT_FLOAT_EQ(land->grid_offset.x, 0.0f);
  camera.m[3][0] = 900.0f;
  land->update();
  EXPECT_FLOAT_EQ(land->grid_offset.x, 0.0f) << "900 m is less than a patch";
  camera.m[3][0] = 960.0f;
  land->update();
  EXPECT_FLOAT_EQ(land->grid_offset.x, 960.0f);
  // The camera is now 1960 m west of the offset of 960 m. Dropping the remainder of 40 m leaves
  // two whole patches, and 960 - 1920 = -960.
  camera.m[3][0] = -1000.0f;
  land->update();
  EXPECT_FLOAT_EQ(land->grid_offset.x, -960.0f) << "fmod cuts toward zero: 1920 m back, not 2880 m";

  g_world.camera_altitude = 900.0f;
  land->update();
  EXPECT_EQ(land->grid_scale, 1);
  g_world.camera_altitude = 1000.0f;
  land->update();
  EXPECT_EQ(land->grid_scale, 2);
  // A change of scale must resize everything together: span, patch corners (-8 * 1920), quads and
  // outer tiles. If one of them kept the old scale, the patches and tiles would overlap or leave
  // gaps.
  EXPECT_FLOAT_EQ(land->patch_span, 1920.0f);
  EXPECT_FLOAT_EQ(land->land_patches[0].x, -15360.0f);
  EXPECT_FLOAT_EQ(land->land_patches[0].quad_size, 60.0f * static_cast<float>(land->land_patches[0].step));
  EXPECT_FLOAT_EQ(land->outer_tiles[0].quad_size, 1920.0f);
}

TEST_F(grid_test, forward_offset_pushes_the_grid_ahead_of_the_camera) {
  land->create_patch_grids();
  land->update();
  g_app.use_offset = 1;
  // Looking east: the grid centre moves 7200 m ahead, cut to 7 patches.
  camera.m[2][0] = 1.0f;
  // Row 2 of the camera matrix is the viewing direction. Both x and z are set so that it points
  // due east, with no northward part left to shift the grid in z.
  camera.m[2][2] = 0.0f;
  land->update();
  // 7200 / 960 is 7.5, and the half patch is dropped because the grid moves by whole patches only.
  EXPECT_FLOAT_EQ(land->grid_offset.x, 7.0f * 960.0f);
  EXPECT_FLOAT_EQ(land->grid_offset.z, 0.0f);
}

TEST_F(grid_test, land_and_shore_lists_split_at_five_metres_around_the_sea) {
  land->create_patch_grids();
  struct list_case {
    int16_t height;
    float sea_level;
    bool land_full, shore_full;
  };
  // The land list is filled when the ground is higher than 5 m below the sea, the shore list when
  // it is lower than 5 m above it. Both limits are exclusive, so 5 fills land alone and -5 shore
  // alone, while 3 and -3 fill both. The last case shows that height counts from the water level:
  // 12 against a sea at 10 is only 2 m up.
  const list_case cases[] = {{10, 0, true, false}, {-10, 0, false, true}, {3, 0, true, true}, {-3, 0, true, true},
                             {5, 0, true, false},  {-5, 0, false, true},  {12, 10, true, true}};
  // 32 by 32 quads, each of two triangles with three indices: 6144.
  const uint32_t full = 32u * 32u * 6u;
  for (const list_case& c : cases) {
    // The ground is the same height everywhere, so a list is either full or empty and no quad can
    // straddle a limit.
    set_grid(*land, 40, 40, 30.0f, std::vector<int16_t>(1600, c.height));
    g_world.water_level = c.sea_level;
    terrain_patch& p = land->land_patches[0];
    p.refill(land->elevations.get(), land->texture_map.get(), 16, 40, 40, 0, 0);
    EXPECT_EQ(p.land_index_count, c.land_full ? full : 0u) << c.height;
    EXPECT_EQ(p.shore_index_count, c.shore_full ? full : 0u) << c.height;
    // The maximum starts from zero, so a patch wholly under zero reports 0 and not its negative
    // height.
    EXPECT_FLOAT_EQ(p.max_height, std::max(0.0f, static_cast<float>(c.height)));
  }
  // Both triangles of a quad share the south-west to north-east diagonal.
  const std::vector<uint16_t> list = land_list_of(land->land_patches[0]);
  ASSERT_GE(list.size(), 6u);
  // With 33 vertices a row, 0 is the south-west corner of the first quad, 33 the north-west, 34
  // the north-east and 1 the south-east.
  EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + 6), (std::vector<uint16_t>{0, 33, 34, 34, 1, 0}));
  // This relies on the last case having filled both lists of patch 0. No other patch has been
  // refilled, so the total is (6144 + 6144) / 3 = 4096 triangles.
  EXPECT_EQ(land->triangle_count(), static_cast<int32_t>(2 * full / 3));
}

TEST_F(grid_test, refill_reads_heights_normals_and_slices_and_leaves_the_rest_out_of_grid) {
  land->create_patch_grids();
  // Heights rise 3 m a column east and 1 m a row north.
  std::vector<int16_t> h(40 * 40);
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) h[static_cast<size_t>(i * 40 + j)] = static_cast<int16_t>(3 * j + i);
  set_grid(*land, 40, 40, 30.0f, h);
  land->texture_map[0] = 3;
  g_world.default_ground_height = -90.0f;
  terrain_patch& p = land->land_patches[0];
  // The last two arguments are the grid cell under the patch's first vertex. From cell 10, 10 the
  // first height is 3 * 10 + 10 = 40, and the patch runs past the 40 columns of the grid.
  p.refill(land->elevations.get(), land->texture_map.get(), 16, 40, 40, 10, 10);
  const std::vector<terrain_vertex> v = vertices_of(p);
  EXPECT_FLOAT_EQ(v[0].y, 40.0f);
  // The normal comes from the rise over one 30 m cell, 3 m east and 1 m north, and leans away from
  // the rising ground.
  const vec3 n = vec3_normalize({-3.0f, 30.0f, -1.0f});
  EXPECT_NEAR(v[0].nx, n.x, 1e-6);
  EXPECT_NEAR(v[0].ny, n.y, 1e-6);
  // Column 29 of the grid: its quad (to column 30) still fits; column 39's
  // does not.
  EXPECT_FLOAT_EQ(v[28].y, 3.0f * 38.0f + 10.0f);
  // v[28] is grid column 38, whose quad ends at the last column, 39. v[29] is column 39 itself and
  // has no quad to its east, so it gets the out-of-grid altitude, an upright normal and w = 0.
  EXPECT_FLOAT_EQ(v[29].y, -90.0f);
  EXPECT_FLOAT_EQ(v[29].ny, 1.0f);
  EXPECT_FLOAT_EQ(v[29].w, 0.0f);
  p.refill(land->elevations.get(), land->texture_map.get(), 16, 40, 40, 0, 0);
  // Refilling from cell 0, 0 puts the cell given texture 3 under the first vertex. The half
  // addresses the middle of slice 3 of 16, since w = 3 / 16 would lie on the border between two
  // slices.
  EXPECT_FLOAT_EQ(vertices_of(p)[0].w, 3.5f / 16.0f);
  // Without a scenery every vertex is at the out-of-grid altitude.
  p.refill(nullptr, nullptr, 16, 0, 0, 0, 0);
  for (const terrain_vertex& u : vertices_of(p)) ASSERT_FLOAT_EQ(u.y, -90.0f);
  EXPECT_FLOAT_EQ(p.max_height, 0.0f);
}

TEST_F(grid_test, curvature_drops_the_ground_by_the_earths_radius) {
  land->create_patch_grids();
  g_app.use_curvature = 1;
  terrain_patch& p = land->land_patches[0];
  land->grid_offset = {10000.0f - p.x, 0.0f, -p.z};
  // The drop has its own vertex field and depends on distance alone, so it is filled even without
  // elevations. At 10000 m it is 1e8 / (2 * 6366707) = 7.85 m.
  p.refill(nullptr, nullptr, 16, 0, 0, 0, 0);
  const std::vector<terrain_vertex> v = vertices_of(p);
  EXPECT_NEAR(v[0].drop, 7.85f, 0.2f);
  // 960 m further the drop grows by about 1.6 m.
  EXPECT_NEAR(v[32].drop - v[0].drop, (10960.0f * 10960.0f - 1e8f) / (2.0f * 6366707.0f), 0.05f);
  g_app.use_curvature = 0;
  p.refill(nullptr, nullptr, 16, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(vertices_of(p)[0].drop, 0.0f);
}

// Heights of a 4-quad patch, all different and not on one line.
void fill_heights(terrain_patch& p) {
  void* bits = nullptr;
  ASSERT_EQ(p.vertex_buffer->lock(0, 0, &bits, 0), S_OK);
  auto* v = static_cast<terrain_vertex*>(bits);
  // The uneven heights make a fitted vertex differ from its old value. The first row starts 0,
  // 1.25, 4.5, so a midpoint of 2.25 can't be mistaken for an untouched 1.25.
  for (uint32_t k = 0; k < p.vertex_count; ++k) v[k].y = static_cast<float>(k * k % 17) + 0.25f * static_cast<float>(k);
  p.vertex_buffer->unlock();
}

TEST_F(grid_test, stitch_edge_fits_one_edge_to_a_coarser_neighbour) {
  terrain_patch p;
  ASSERT_TRUE(p.create(4, 30.0f, 1, land.get()));
  ASSERT_EQ(p.quads, 4);
  auto y = [](const std::vector<terrain_vertex>& v, int row, int column) { return v[static_cast<size_t>(row * 5 + column)].y; };
  struct stitch_case {
    int32_t code;
    // The edge's vertices (row, column) from its first corner to its last.
    int edge_row0, edge_col0, row_step, col_step;
    bool linear;
  };
  // Codes 0 to 3 halve the detail of an edge: every odd vertex moves to the middle of its two
  // neighbours. Codes 4 to 7 lay the whole edge on one straight line between its corners. The
  // sides come in a different order in the two groups: west, east, north, south for 0 to 3, and
  // north, south, west, east for 4 to 7.
  const stitch_case cases[] = {{0, 0, 0, 1, 0, false}, {1, 0, 4, 1, 0, false}, {2, 4, 0, 0, 1, false},
                               {3, 0, 0, 0, 1, false}, {4, 4, 0, 0, 1, true},  {5, 0, 0, 0, 1, true},
                               {6, 0, 0, 1, 0, true},  {7, 0, 4, 1, 0, true}};
  for (const stitch_case& c : cases) {
    // Stitching overwrites heights in place, so each code needs a fresh fill; otherwise the edges
    // fitted earlier would feed into its corners.
    fill_heights(p);
    const std::vector<terrain_vertex> before = vertices_of(p);
    p.stitch_edge(c.code);
    const std::vector<terrain_vertex> after = vertices_of(p);
    std::vector<bool> on_edge(25, false);
    auto at = [&](int k, int& row, int& column) {
      row = c.edge_row0 + k * c.row_step;
      column = c.edge_col0 + k * c.col_step;
    };
    int r0, c0, r4, c4;
    at(0, r0, c0);
    at(4, r4, c4);
    for (int k = 0; k <= 4; ++k) {
      int row, column;
      at(k, row, column);
      on_edge[static_cast<size_t>(row * 5 + column)] = true;
      float expected = y(before, row, column);
      // For the south edge, with corners at 0 and 17, the straight line puts vertex 1 at 17 / 4 =
      // 4.25, while the midpoint rule puts it at 2.25. Corners keep their height under both rules,
      // because two edges share them.
      if (c.linear && k > 0 && k < 4) {
        expected = y(before, r0, c0) + (y(before, r4, c4) - y(before, r0, c0)) * static_cast<float>(k) / 4.0f;
      } else if (!c.linear && k % 2 == 1) {
        int rb, cb, ra, ca;
        at(k - 1, rb, cb);
        at(k + 1, ra, ca);
        expected = 0.5f * (y(before, rb, cb) + y(before, ra, ca));
      }
      EXPECT_FLOAT_EQ(y(after, row, column), expected) << "code " << c.code << " vertex " << k;
    }
    for (int k = 0; k < 25; ++k) {
      if (on_edge[static_cast<size_t>(k)]) continue;
      EXPECT_FLOAT_EQ(after[static_cast<size_t>(k)].y, before[static_cast<size_t>(k)].y) << c.code;
    }
  }
}

TEST_F(grid_test, stitch_edge_leaves_the_patch_alone_for_a_bad_code_or_a_failed_lock) {
  terrain_patch p;
  ASSERT_TRUE(p.create(4, 30.0f, 1, land.get()));
  fill_heights(p);
  const std::vector<terrain_vertex> before = vertices_of(p);
  for (int32_t code : {8, -1, 1000}) {
    p.stitch_edge(code);
    const std::vector<terrain_vertex> after = vertices_of(p);
    // Reading the vertices takes a lock of its own, so a lock left behind by stitch_edge would
    // show up here as a missing copy. The equal size also keeps the byte comparison within both
    // buffers.
    ASSERT_EQ(after.size(), before.size()) << "the buffer was unlocked again";
    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(terrain_vertex)), 0) << code;
  }
  void* held = nullptr;
  // Holding the lock makes the one inside stitch_edge fail. Code 0 is valid, so the failed lock is
  // the only reason for the patch to stay as it was.
  ASSERT_EQ(p.vertex_buffer->lock(0, 0, &held, 0), S_OK);
  p.stitch_edge(0);
  p.vertex_buffer->unlock();
  const std::vector<terrain_vertex> after = vertices_of(p);
  EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(terrain_vertex)), 0);
}

TEST_F(grid_test, grid_offsets_follow_the_floating_origin) {
  land->create_patch_grids();
  // Cleared by hand so that the check further down proves that reset_grid_offset sets it again.
  land->recentre_pending = false;
  g_world.origin_offset = {3000.0f, 0.0f, -1000.0f};
  land->reset_grid_offset();
  // The offset is the negated remainder of the origin over a patch: 3000 - 3 * 960 = 120 gives
  // -120, and -1000 leaves -40, which gives 40. This keeps the patches on the same 960 m raster
  // when the origin moves.
  EXPECT_FLOAT_EQ(land->grid_offset.x, -120.0f);
  EXPECT_FLOAT_EQ(land->grid_offset.y, 0.0f);
  EXPECT_FLOAT_EQ(land->grid_offset.z, 40.0f);
  EXPECT_TRUE(land->recentre_pending);
  // A shift is added as it is, y included, without cutting it to whole patches: -120 - 1000 =
  // -1120.
  land->shift_grid(-1000.0f, 5.0f, 2000.0f);
  EXPECT_FLOAT_EQ(land->grid_offset.x, -1120.0f);
  EXPECT_FLOAT_EQ(land->grid_offset.y, 5.0f);
  EXPECT_FLOAT_EQ(land->grid_offset.z, 2040.0f);
}

}  // namespace
