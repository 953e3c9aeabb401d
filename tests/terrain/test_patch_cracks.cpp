// No cracks between patches: after an update every edge shared by two land
// patches, and by a border patch and the outer tile beside it, has the same
// height on both sides at every vertex of the finer side.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "support_patches.h"

namespace {

// One side of a shared edge: the heights of its vertices from the edge's
// first end to its last.
std::vector<float> edge_heights(const terrain_patch& p, const std::vector<terrain_vertex>& v, bool along_rows,
                                int fixed, int first, int count) {
  std::vector<float> h;
  const int w = p.quads + 1;
  for (int k = first; k <= first + count; ++k) h.push_back(along_rows ? v[static_cast<size_t>(k * w + fixed)].y
                                                                      : v[static_cast<size_t>(fixed * w + k)].y);
  return h;
}

class crack_test : public patch_test {
 protected:
  // Every vertex of the finer side lies on the coarser side's edge. Ends
  // that lie where the grid holds no data for one of the sides (the last
  // rows and columns of the grid, at the out-of-grid altitude) are left out.
  void expect_joined(const std::vector<float>& a, const std::vector<float>& b, const std::string& where) {
    const std::vector<float>& fine = a.size() >= b.size() ? a : b;
    const std::vector<float>& coarse = a.size() >= b.size() ? b : a;
    const auto nf = static_cast<int>(fine.size()) - 1, nc = static_cast<int>(coarse.size()) - 1;
    ASSERT_EQ(nf % nc, 0) << where;
    const int ratio = nf / nc;
    const float outside = g_world.default_ground_height;
    for (int k = 0; k <= nf; ++k) {
      const int s = std::min(k / ratio, nc - 1);
      const float f = static_cast<float>(k - s * ratio) / static_cast<float>(ratio);
      const float lo = coarse[static_cast<size_t>(s)], hi = coarse[static_cast<size_t>(s + 1)];
      if (lo == outside || hi == outside || fine[static_cast<size_t>(k)] == outside) continue;
      ++compared;
      const float expected = lo + (hi - lo) * f;
      if (std::fabs(fine[static_cast<size_t>(k)] - expected) > 1e-3f) {
        ADD_FAILURE() << where << " vertex " << k << ": " << fine[static_cast<size_t>(k)] << " against " << expected;
        return;
      }
    }
  }

  void check_grid(const std::string& where) {
    const int n = land->patches_per_side;
    std::vector<std::vector<terrain_vertex>> v(static_cast<size_t>(n * n));
    for (int k = 0; k < n * n; ++k) v[static_cast<size_t>(k)] = vertices_of(land->land_patches[static_cast<size_t>(k)]);
    auto patch = [&](int i, int j) -> const terrain_patch& { return land->land_patches[static_cast<size_t>(i * n + j)]; };
    auto verts = [&](int i, int j) -> const std::vector<terrain_vertex>& { return v[static_cast<size_t>(i * n + j)]; };
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const terrain_patch& p = patch(i, j);
        const std::string at = where + " patch " + std::to_string(i) + "," + std::to_string(j);
        if (j + 1 < n) {
          const terrain_patch& e = patch(i, j + 1);
          EXPECT_LE(std::max(p.step, e.step) / std::min(p.step, e.step), 2) << at << " east";
          expect_joined(edge_heights(p, verts(i, j), true, p.quads, 0, p.quads),
                        edge_heights(e, verts(i, j + 1), true, 0, 0, e.quads), at + " east");
        }
        if (i + 1 < n) {
          const terrain_patch& q = patch(i + 1, j);
          EXPECT_LE(std::max(p.step, q.step) / std::min(p.step, q.step), 2) << at << " north";
          expect_joined(edge_heights(p, verts(i, j), false, p.quads, 0, p.quads),
                        edge_heights(q, verts(i + 1, j), false, 0, 0, q.quads), at + " north");
        }
      }
    }
    // The border patches against the tiles beside them (row 2, column 2 is
    // the centre); a tile has one quad a patch.
    const int t = land->tiles_per_side;
    auto tile = [&](int i, int j) -> const terrain_patch& { return land->outer_tiles[static_cast<size_t>(i * t + j)]; };
    const std::vector<terrain_vertex> south = vertices_of(tile(1, 2)), north = vertices_of(tile(3, 2)),
                                      west = vertices_of(tile(2, 1)), east = vertices_of(tile(2, 3));
    for (int k = 0; k < n; ++k) {
      const std::string at = where + " border " + std::to_string(k);
      const terrain_patch& s = patch(0, k);
      expect_joined(edge_heights(s, verts(0, k), false, 0, 0, s.quads),
                    edge_heights(tile(1, 2), south, false, 16, k, 1), at + " south");
      const terrain_patch& no = patch(n - 1, k);
      expect_joined(edge_heights(no, verts(n - 1, k), false, no.quads, 0, no.quads),
                    edge_heights(tile(3, 2), north, false, 0, k, 1), at + " north");
      const terrain_patch& w = patch(k, 0);
      expect_joined(edge_heights(w, verts(k, 0), true, 0, 0, w.quads),
                    edge_heights(tile(2, 1), west, true, 16, k, 1), at + " west");
      const terrain_patch& e = patch(k, n - 1);
      expect_joined(edge_heights(e, verts(k, n - 1), true, e.quads, 0, e.quads),
                    edge_heights(tile(2, 3), east, true, 0, k, 1), at + " east");
    }
  }

  int compared = 0;
};

TEST_F(crack_test, sample_island_from_cameras_across_it) {
  set_sample_bay_grid(*land);
  land->update_patch_span();
  land->create_patch_grids();
  g_world.default_ground_height = -3.0f * land->cell_size;
  const float centre = 0.5f * static_cast<float>(land->cols) * land->cell_size;
  const float span = land->patch_span;
  const float places[][2] = {{0, 0}, {3 * span, -2 * span}, {-5 * span, 4 * span}, {7 * span, 7 * span}, {0.5f * span, 0}};
  for (const auto& p : places) {
    land->grid_offset = {centre + p[0], 0.0f, centre + p[1]};
    land->update_patches();
    check_grid("sample at " + std::to_string(p[0]) + "," + std::to_string(p[1]));
  }
  EXPECT_GT(compared, 10000) << "the edges were compared";
}

TEST_F(crack_test, steep_fixture_at_every_level_of_detail) {
  set_sawtooth_grid(*land);
  int steps_seen = 0;
  for (float x : {0.0f, 9000.0f, 18000.0f}) {
    land->grid_offset = {x, 0.0f, 9000.0f};
    land->update_patches();
    check_grid("steep at " + std::to_string(x));
    for (int k = 0; k < 256; ++k) steps_seen |= land->land_patches[static_cast<size_t>(k)].step;
  }
  EXPECT_EQ(steps_seen & 0x7, 0x7) << "steps 1, 2 and 4 met one another";
}

}  // namespace
