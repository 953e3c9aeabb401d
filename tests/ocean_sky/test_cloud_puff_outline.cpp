// Outlines of the puff pictures: every texel a linear sample with alpha can
// reach lies inside, the empty corners outside, for each mip level reach.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ocean_sky/cloud_puff_outline.h"

namespace {

// Inside the convex outline (corners in either turning order), with a
// little slack for points on its edges.
bool inside(const puff_outline& o, float u, float v) {
  int sign = 0;
  for (int k = 0; k < o.corner_count; ++k) {
    const int n = (k + 1) % o.corner_count;
    const float ax = o.u[k], ay = o.v[k], bx = o.u[n], by = o.v[n];
    const float cross = (bx - ax) * (v - ay) - (by - ay) * (u - ax);
    if (std::fabs(cross) < 1.0e-6f) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return o.corner_count >= 3;
}

// A disc of alpha of the given radius (in texels) around the middle of a
// square picture, and its box-filtered levels down to one texel.
std::vector<puff_alpha_level> disc(uint32_t size, float radius) {
  std::vector<puff_alpha_level> levels;
  puff_alpha_level top{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size, 0)};
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(size);
      const float dy = static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(size);
      if (std::hypot(dx, dy) < radius) top.alpha[static_cast<size_t>(y) * size + x] = 200;
    }
  levels.push_back(top);
  while (levels.back().width > 1) {
    const puff_alpha_level& a = levels.back();
    puff_alpha_level b{a.width / 2, a.height / 2, std::vector<uint8_t>(static_cast<size_t>(a.width / 2) * (a.height / 2))};
    for (uint32_t y = 0; y < b.height; ++y)
      for (uint32_t x = 0; x < b.width; ++x) {
        int sum = 0;
        for (uint32_t k = 0; k < 4; ++k) sum += a.alpha[static_cast<size_t>(2 * y + k / 2) * a.width + 2 * x + k % 2];
        b.alpha[static_cast<size_t>(y) * b.width + x] = static_cast<uint8_t>((sum + 3) / 4);
      }
    levels.push_back(b);
  }
  return levels;
}

// Every point a linear sample of a texel with alpha reaches, on a grid.
void expect_reach_inside(const puff_alpha_level& level, const puff_outline& o) {
  const auto w = static_cast<float>(level.width), h = static_cast<float>(level.height);
  for (uint32_t y = 0; y < level.height; ++y)
    for (uint32_t x = 0; x < level.width; ++x) {
      if (!level.alpha[static_cast<size_t>(y) * level.width + x]) continue;
      for (float a : {-0.49f, 0.5f, 1.49f})
        for (float b : {-0.49f, 0.5f, 1.49f}) {
          const float u = (static_cast<float>(x) + a) / w, v = (static_cast<float>(y) + b) / h;
          if (u < 0 || u > 1 || v < 0 || v > 1) continue;
          ASSERT_TRUE(inside(o, u, v)) << x << ", " << y << " of " << level.width;
        }
    }
}

}  // namespace

TEST(cloud_puff_outline, a_disc_keeps_its_reach_and_leaves_out_the_corners) {
  const auto levels = disc(64, 24.0f);
  const puff_outline_set set = puff_outlines_of(levels);
  ASSERT_EQ(set.level_count, 7);
  EXPECT_EQ(set.width, 64u);
  const puff_outline& top = set.outline[0];
  EXPECT_GE(top.corner_count, 4);
  EXPECT_LE(top.corner_count, puff_outline_corner_limit);
  expect_reach_inside(levels[0], top);
  for (float u : {0.02f, 0.98f})
    for (float v : {0.02f, 0.98f}) EXPECT_FALSE(inside(top, u, v)) << u << ", " << v;
  EXPECT_FALSE(inside(top, 0.5f, 0.05f)) << "beyond the disc's top";
  // Each level reach holds the levels before it; the 1-texel level spreads
  // over the whole square.
  for (int l = 1; l < set.level_count; ++l) {
    for (int k = 0; k <= l; ++k) expect_reach_inside(levels[static_cast<size_t>(k)], set.outline[static_cast<size_t>(l)]);
  }
  EXPECT_TRUE(inside(set.outline[6], 0.01f, 0.01f));
}

TEST(cloud_puff_outline, alpha_on_an_edge_reaches_round_to_the_far_edge) {
  puff_alpha_level level{16, 16, std::vector<uint8_t>(256, 0)};
  level.alpha[8 * 16 + 15] = 1;  // row 8, last column
  const puff_outline_set set = puff_outlines_of({level});
  const puff_outline& o = set.outline[0];
  expect_reach_inside(level, o);
  // Wrapping addresses: a sample by the left edge blends in the last column.
  EXPECT_TRUE(inside(o, 0.01f, 0.53f));
  EXPECT_FALSE(inside(o, 0.5f, 0.1f));
  EXPECT_FALSE(inside(o, 0.01f, 0.9f));
  EXPECT_FALSE(inside(o, 0.99f, 0.05f));
}

TEST(cloud_puff_outline, a_picture_without_alpha_shows_nothing_and_bad_levels_are_skipped) {
  const puff_alpha_level empty{8, 8, std::vector<uint8_t>(64, 0)};
  EXPECT_EQ(puff_outlines_of({empty}).outline[0].corner_count, 0);
  // A level whose alpha is shorter than its size is not read.
  const puff_alpha_level short_level{8, 8, std::vector<uint8_t>(10, 255)};
  EXPECT_EQ(puff_outlines_of({short_level}).outline[0].corner_count, 0);
  EXPECT_EQ(puff_outlines_of({}).level_count, 0);
  puff_outline_set none;
  EXPECT_FALSE(puff_outlines_of_texture(nullptr, &none));
}
