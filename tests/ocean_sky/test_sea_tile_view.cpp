// The view test of the sea's tiles: a tile is left out only when it lies
// wholly beyond one side of the view volume, never when any of it may show.
#include <gtest/gtest.h>

#include <cmath>

#include "ocean_sky/sea_tile_view.h"
#include "platform/math/math.h"

namespace {

// A camera 10 m above the water at the origin looking north (+z), 1 rad
// high at 16:9, near 1 m and far 10 km.
mat4 camera_view_projection() {
  const mat4 view = mat4_look_at_lh({0, 10, 0}, {0, 10, 1}, {0, 1, 0});
  const mat4 projection = mat4_perspective_fov_lh(1.0f, 16.0f / 9.0f, 1.0f, 10000.0f);
  return mat4_multiply(view, projection);
}

struct box_case {
  const char* what;
  vec3 lo, hi;
  bool may_show;
};

TEST(sea_tile_view, only_tiles_wholly_beyond_a_side_are_left_out) {
  const mat4 m = camera_view_projection();
  const box_case cases[] = {
      {"ahead under the camera", {-50, -2, 20}, {50, 2, 120}, true},
      {"wholly behind", {-50, -2, -200}, {50, 2, -5}, false},
      {"around the camera", {-50, -2, -50}, {50, 2, 50}, true},
      {"far ahead beyond the far plane is kept", {-50, -2, 20000}, {50, 2, 20100}, true},
      {"far to the east, beside the view", {5000, -2, 100}, {5100, 2, 200}, false},
      {"far to the west, beside the view", {-5100, -2, 100}, {-5000, 2, 200}, false},
      {"low ahead, seen at the bottom edge", {-50, -2, 15}, {50, 2, 30}, true},
      {"deep under the view", {-50, -900, 10}, {50, -800, 12}, false},
      {"straddling the east edge", {100, -2, 100}, {400, 2, 200}, true},
  };
  for (const box_case& c : cases) EXPECT_EQ(sea_box_may_show(m, c.lo, c.hi), c.may_show) << c.what;
}

TEST(sea_tile_view, a_box_one_centimetre_inside_a_side_is_kept) {
  const mat4 m = camera_view_projection();
  // The east side at 100 m ahead lies at x = 100 tan(half the width angle).
  const float half_width = std::atan(std::tan(0.5f) * 16.0f / 9.0f);
  const float edge = 100.0f * std::tan(half_width);
  EXPECT_TRUE(sea_box_may_show(m, {edge - 0.01f, 9, 100}, {edge + 50, 11, 101}));
  EXPECT_FALSE(sea_box_may_show(m, {edge + 5.0f, 9, 100}, {edge + 50, 11, 101}));
}

TEST(sea_tile_view, a_box_or_matrix_that_is_not_a_number_is_kept) {
  const mat4 m = camera_view_projection();
  EXPECT_TRUE(sea_box_may_show(m, {NAN, 0, 0}, {1, 1, 1}));
  mat4 broken = m;
  broken.m[3][3] = INFINITY;
  EXPECT_TRUE(sea_box_may_show(broken, {-50, -2, -200}, {50, 2, -5}));
}

}  // namespace
