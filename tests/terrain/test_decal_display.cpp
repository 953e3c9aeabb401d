// A decal drawn on a real window (Xvfb) and read back: it stands on the
// ground at its place, its base on the ground's line and its top its height
// above, and turns to face the camera from any side.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "support_frames_display.h"
#include "terrain/decal.h"

namespace {

class decal_display : public frames_display_test {
 protected:
  void SetUp() override {
    frames_display_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    write_texture("graphics/sign.dds", 16, 16, [](uint32_t, uint32_t) { return 0xFF30C060u; });
  }
  // The screen row and column of a world point.
  vec3 on_screen(vec3 w) const {
    const vec3 s = vec3_transform_coord(w, camera.view * camera.projection);
    return {(s.x * 0.5f + 0.5f) * view_side, (0.5f - s.y * 0.5f) * view_side, s.z};
  }
  // First and last rows, and first and last columns, of the decal's colour.
  static void extent(const std::vector<uint32_t>& p, int* top, int* bottom, int* left, int* right) {
    *top = *left = 100000;
    *bottom = *right = -1;
    for (int y = 0; y < static_cast<int>(view_side); ++y)
      for (int x = 0; x < static_cast<int>(view_side); ++x)
        if (colour_distance(p[static_cast<size_t>(y) * view_side + static_cast<size_t>(x)], 0x30C060u) < 40) {
          *top = std::min(*top, y), *bottom = std::max(*bottom, y);
          *left = std::min(*left, x), *right = std::max(*right, x);
        }
  }
};

TEST_F(decal_display, a_decal_stands_on_the_ground_facing_the_camera) {
  decal* d = nullptr;
  ASSERT_EQ(create_decal(nullptr, &d), S_OK);
  made.push_back(d);
  d->width = 4;
  d->height = 3;
  d->sways = false;
  d->load("graphics\\sign.dds");
  const vec3 place{300, ground_height, 320};
  d->set_position(place.x, place.y, place.z);
  d->update_world();

  struct view {
    vec3 eye;
    float heading;
  };
  // From the south and from the west, a metre above the ground.
  const view views[] = {{{300, ground_height + 1, 300}, 0}, {{280, ground_height + 1, 320}, 1.5707964f}};
  for (const view& v : views) {
    camera.place(v.eye, v.heading);
    const std::vector<uint32_t> p = picture([&] { d->render(); });
    int top = 0, bottom = 0, left = 0, right = 0;
    extent(p, &top, &bottom, &left, &right);
    ASSERT_GE(bottom, 0) << "the decal shows from heading " << v.heading;
    const vec3 base = on_screen(place), peak = on_screen(place + vec3{0, 3, 0});
    EXPECT_NEAR(bottom, base.y, 1.5f) << "its foot on the ground's line";
    EXPECT_NEAR(top, peak.y, 1.5f) << "its top 3 m above";
    // Its full width faces the camera: 4 m seen from 20 m.
    const float width_pixels = 4.0f / 20.0f / std::tan(0.5f * camera.fov) * 0.5f * view_side;
    EXPECT_NEAR(static_cast<float>(right - left + 1), width_pixels, 2.0f);
  }
}

}  // namespace
