// The heights the land patches are drawn at, as the sea's cover reads them:
// after every refill and edge fitting each patch keeps the height each
// vertex is drawn at, and the range over a rectangle holds every point of
// the drawn surface over it, at every level of detail and with the earth's
// curvature; outside the land patches there is no range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "support_patches.h"

namespace {

class land_cover_test : public patch_test {
 protected:
  // A 600 x 600 grid of saw-tooth ridges up to 900 m high every few cells,
  // so that the levels of detail and the edge fitting change heights.
  void steep_grid() { set_sawtooth_grid(*land); }

  // The drawn surface at (x, z) of a patch from its vertex buffer: the two
  // triangles of each quad share the south-west to north-east diagonal.
  static float surface(const terrain_patch& p, const std::vector<terrain_vertex>& v, float x, float z) {
    const float fx = x / p.quad_size, fz = z / p.quad_size;
    const int c = std::min(static_cast<int>(fx), p.quads - 1), r = std::min(static_cast<int>(fz), p.quads - 1);
    const float u = fx - static_cast<float>(c), t = fz - static_cast<float>(r);
    const int w = p.quads + 1;
    auto h = [&](int rr, int cc) {
      const terrain_vertex& k = v[static_cast<size_t>(rr * w + cc)];
      return k.y - k.drop;
    };
    const float a = h(r, c), b = h(r, c + 1), n = h(r + 1, c), d = h(r + 1, c + 1);
    // Above the diagonal (t > u): triangle a, n, d; below it: d, b, a.
    return t > u ? a + (d - n) * u + (n - a) * t : a + (b - a) * u + (d - b) * t;
  }
};

TEST_F(land_cover_test, drawn_heights_are_the_vertices_as_drawn_at_every_level_and_with_curvature) {
  steep_grid();
  for (const uint8_t curvature : {0, 1}) {
    g_app.use_curvature = curvature;
    for (float x : {0.0f, 9000.0f, 18000.0f}) {
      land->grid_offset = {x, 0.0f, 9000.0f};
      land->update_patches();
      int steps_seen = 0;
      for (int k = 0; k < land->patches_per_side * land->patches_per_side; ++k) {
        const terrain_patch& p = land->land_patches[static_cast<size_t>(k)];
        const std::vector<terrain_vertex> v = vertices_of(p);
        ASSERT_EQ(p.drawn_heights.size(), v.size()) << "patch " << k;
        for (size_t i = 0; i < v.size(); ++i)
          ASSERT_EQ(p.drawn_heights[i], v[i].y - v[i].drop) << "patch " << k << " vertex " << i;
        steps_seen |= p.step;
      }
      EXPECT_GT(steps_seen & ~1, 0) << "coarser levels met finer ones at " << x;
    }
  }
}

TEST_F(land_cover_test, the_range_over_a_rectangle_holds_the_drawn_surface_over_it) {
  steep_grid();
  g_app.use_curvature = 1;
  land->grid_offset = {9000.0f, 0.0f, 9000.0f};
  land->update_patches();
  const int n = land->patches_per_side;
  const terrain_patch& first = land->land_patches[0];
  const float x0 = land->grid_offset.x + first.x, z0 = land->grid_offset.z + first.z;
  const float span = land->patch_span;
  // Rectangles inside one quad, across quads, across patches of different
  // steps and over the whole grid, in world metres from the grid's corner.
  const struct {
    float x0, z0, x1, z1;
  } cases[] = {{40, 40, 45, 50},
               {0, 0, 0, 0},
               {100, 700, 1900, 800},
               {span - 20, span - 20, span + 20, span + 20},
               {3 * span + 5, 7 * span - 50, 9 * span - 5, 7 * span + 50},
               {0.5f, 0.5f, 16 * span - 0.5f, 16 * span - 0.5f}};
  for (const auto& c : cases) {
    const std::string at = std::to_string(c.x0) + "," + std::to_string(c.z0);
    float lowest = 0, highest = 0;
    ASSERT_TRUE(land->drawn_land_range(x0 + c.x0, z0 + c.z0, x0 + c.x1, z0 + c.z1, &lowest, &highest)) << at;
    EXPECT_LE(lowest, highest) << at;
    // Points over the rectangle, each on the patch under it.
    for (int a = 0; a <= 12; ++a) {
      for (int b = 0; b <= 12; ++b) {
        const float x = c.x0 + (c.x1 - c.x0) * static_cast<float>(a) / 12.0f;
        const float z = c.z0 + (c.z1 - c.z0) * static_cast<float>(b) / 12.0f;
        const int j = std::min(static_cast<int>(x / span), n - 1), i = std::min(static_cast<int>(z / span), n - 1);
        const terrain_patch& p = land->land_patches[static_cast<size_t>(i * n + j)];
        const float h = surface(p, vertices_of(p), x - static_cast<float>(j) * span, z - static_cast<float>(i) * span);
        EXPECT_GE(h, lowest - 1e-3f) << at << " point " << a << "," << b;
        EXPECT_LE(h, highest + 1e-3f) << at << " point " << a << "," << b;
      }
    }
  }
  // Heights are world heights: the floating origin's height comes off.
  float lowest = 0, highest = 0, low_lifted = 0, high_lifted = 0;
  ASSERT_TRUE(land->drawn_land_range(x0 + 100, z0 + 100, x0 + 200, z0 + 200, &lowest, &highest));
  g_world.origin_offset.y = 25.0f;
  ASSERT_TRUE(land->drawn_land_range(x0 + 100, z0 + 100, x0 + 200, z0 + 200, &low_lifted, &high_lifted));
  g_world.origin_offset.y = 0.0f;
  EXPECT_EQ(low_lifted, lowest - 25.0f);
  EXPECT_EQ(high_lifted, highest - 25.0f);
}

TEST_F(land_cover_test, no_range_beyond_the_land_patches_or_without_refilled_heights) {
  steep_grid();
  land->grid_offset = {9000.0f, 0.0f, 9000.0f};
  land->update_patches();
  const terrain_patch& first = land->land_patches[0];
  const float x0 = land->grid_offset.x + first.x, z0 = land->grid_offset.z + first.z;
  const float width = 16.0f * land->patch_span;
  float lowest = 0, highest = 0;
  const struct {
    float x0, z0, x1, z1;
  } outside[] = {{-10, 10, 10, 20},                  // reaches west of the grid
                 {10, width - 5, 20, width + 5},     // reaches north of it
                 {width + 1, 0, width + 2, 1},       // wholly east of it
                 {50, 50, 40, 60},                   // no rectangle
                 {NAN, 0, 10, 10}};                  // not a number
  for (const auto& c : outside)
    EXPECT_FALSE(land->drawn_land_range(x0 + c.x0, z0 + c.z0, x0 + c.x1, z0 + c.z1, &lowest, &highest))
        << c.x0 << "," << c.z0;
  // A patch set to a new step holds a flat grid until its refill.
  land->land_patches[17].set_step(2);
  const float px = x0 + land->land_patches[17].x - first.x, pz = z0 + land->land_patches[17].z - first.z;
  EXPECT_FALSE(land->drawn_land_range(px + 10, pz + 10, px + 20, pz + 20, &lowest, &highest));
  EXPECT_TRUE(land->drawn_land_range(x0 + 10, z0 + 10, x0 + 20, z0 + 20, &lowest, &highest));
}

}  // namespace
