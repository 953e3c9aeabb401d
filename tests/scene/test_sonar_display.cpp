// The sonar picture over the harbour basin, drawn and read back: the water
// column's texels carry the echo ramp's colour for their depth, land above
// the source stays the clear grey, and the own launch is not in its own
// picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "navigation/naval_sonar.h"
#include "navigation/navigation.h"
#include "navigation/own_source.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "support_world_frame.h"

namespace {

struct sonar_display : world_window_test {
  sonar_display() : world_window_test("sonar_display", true) {}
};

// The echo ramp's green over red at depth fraction f.
float ramp_ratio(float f) {
  const float j = f * 1023.0f;
  return (255.0f - j / 2) / (255.0f - j / 4);
}

float ratio_of(uint32_t texel) {
  const float red = static_cast<float>((texel >> 16) & 0xFF), green = static_cast<float>((texel >> 8) & 0xFF);
  return red > 0 ? green / red : -1;
}

TEST_F(sonar_display, the_2d_picture_over_the_basin) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  ASSERT_TRUE(g_gui.toggle_page(sonar_window_proc));
  for (int i = 0; i < 2; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  naval_sonar& sonar = g_sonars[1];
  ASSERT_EQ(sonar.instance_index, 1);
  const vec3 p = own_source_position();
  const float heading = own_source_heading();
  constexpr float depth = 50, range = 100;
  sonar.render_picture(p.x, p.y, p.z, range, depth, -heading, 1);
  gfx_texture* target = g_world.pass_textures[picture_sonar_1];
  ASSERT_NE(target, nullptr);
  const uint32_t size = target->level_width(0);
  const std::vector<uint32_t> texels = target_texels(target);
  ASSERT_EQ(texels.size(), static_cast<size_t>(size) * size);
  mat4 to_world;
  ASSERT_TRUE(mat4_inverse(to_world, g_world.sonar_view));
  int water = 0, water_right = 0, land = 0, land_grey = 0;
  constexpr int step = 16;
  for (uint32_t row = step / 2; row < size; row += step) {
    for (uint32_t column = step / 2; column < size; column += step) {
      const float vx = (static_cast<float>(column) + 0.5f) / (size / 2.0f) - 1;
      const float vy = 1 - (static_cast<float>(row) + 0.5f) / (size / 2.0f);
      const vec3 at = vec3_transform_coord({vx * range, vy * range, 0}, to_world);
      float ground = 0;
      g_world.ground_altitude(at.x, at.z, &ground);
      const float f = (p.y - ground) / depth;
      const uint32_t texel = texels[static_cast<size_t>(row) * size + column] & 0xFFFFFFu;
      if (f > 0.1f && f < 0.9f) {
        ++water;
        if (std::fabs(ratio_of(texel) - ramp_ratio(f)) < 0.05f) ++water_right;
      } else if (f < -0.1f) {
        ++land;
        if (texel == 0x808080u) ++land_grey;
      }
    }
  }
  ASSERT_GT(water, 20) << "the basin lies under the launch";
  EXPECT_GT(water_right, water * 8 / 10) << "the bottom coloured by its depth";
  if (land > 0) {
    EXPECT_GT(land_grey, land * 8 / 10) << "land above the source is not drawn";
  }
  // Straight below the source: the basin's floor, not the launch's own hull.
  float ground = 0;
  g_world.ground_altitude(p.x, p.z, &ground);
  const uint32_t centre = texels[static_cast<size_t>(size / 2) * size + size / 2] & 0xFFFFFFu;
  EXPECT_NEAR(ratio_of(centre), ramp_ratio((p.y - ground) / depth), 0.05f);
  g_gui.toggle_page(sonar_window_proc);
}

}  // namespace
