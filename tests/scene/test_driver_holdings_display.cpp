// What the GL driver holds for the world, made smaller, keeps the picture:
// the harbour departure's frame (1280 x 720 on a real window under Xvfb,
// the world held still) drawn by the slimmer objects and by the ones they
// replace agrees within 1/255 per channel on at least 99.9 % of the pixels.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "support_world_frame.h"
#include "terrain/terrain_textures.h"

namespace {

struct driver_holdings_display : world_window_test {
  driver_holdings_display() : world_window_test("driver_holdings_display", true) {}
  void TearDown() override {
    g_terrain_volumes_every_slice = false;
    world_window_test::TearDown();
  }

  static std::vector<uint32_t> frame_now() {
    g_scene.render_scene();
    return back_buffer_pixels();
  }

  // The land's volumes made again at the depth the switch gives, and the
  // patches refilled with slice coordinates for that depth.
  static void volumes_again(bool every_slice) {
    terrain& land = g_scene.terrain;
    g_terrain_volumes_every_slice = every_slice;
    land.release_textures();
    land.texture_slices = land.slices_in_use();
    land.load_land_textures();
    land.load_dense_textures();
    land.update_patches();
  }
};

uint32_t depth_of(gfx_volume_texture* t) {
  gfx_volume_desc d{};
  return t && t->get_level_desc(0, &d) == S_OK ? d.depth : 0;
}

TEST_F(driver_holdings_display, volumes_of_the_used_slices_draw_the_frame_of_sixteen_slice_ones) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  terrain& land = g_scene.terrain;
  // The scenery's load made the volumes only as deep as its rules need.
  ASSERT_GT(land.texture_count, 0);
  EXPECT_EQ(land.texture_slices, land.texture_count + 1);
  for (gfx_volume_texture* t : land.textures) EXPECT_EQ(depth_of(t), static_cast<uint32_t>(land.texture_slices));
  const std::vector<uint32_t> used = frame_now();

  volumes_again(true);
  ASSERT_EQ(depth_of(land.textures[0]), 16u);
  ASSERT_EQ(depth_of(land.textures[7]), 16u);
  const std::vector<uint32_t> every = frame_now();
  volumes_again(false);
  ASSERT_EQ(depth_of(land.textures[0]), static_cast<uint32_t>(land.texture_count + 1));
  const std::vector<uint32_t> used_again = frame_now();

  ASSERT_EQ(used.size(), static_cast<size_t>(world_view_width) * world_view_height);
  ASSERT_GE(share_alike(used, used_again), 0.999) << "the world stood still";
  EXPECT_GE(share_alike(every, used), 0.999);
}

}  // namespace
