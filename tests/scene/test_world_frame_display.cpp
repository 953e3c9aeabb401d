// The default scene's frame (Sample Bay from the start-up camera, at
// 1280 x 720 on a real window under Xvfb) drawn by the faster paths and by
// the paths they replace, with the world held still between the two: the
// read-back pictures agree within 1/255 per channel on at least 99.9 % of
// the pixels.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "ocean_sky/sea_tile_view.h"
#include "scene/render_passes.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "run_together.h"
#include "support_world_frame.h"

namespace {

// The tests share the start-up world: each draws with the world held still
// and puts back the switches it turns.
[[maybe_unused]] const bool world_frame_together = run_suite_together("world_frame_display");

struct world_frame_display : shared_world_test {
  void TearDown() override {
    g_sea_tiles_unculled = false;
    g_sea_blocks_whole = false;
    g_shadow_land_in_colour = false;
  }

  static bool start_world() { return use_world("world_frame_display"); }

  // Draws the frame; `instances` (when given) receives the instances of
  // all its draws, each plain draw counting one.
  static std::vector<uint32_t> frame_now(uint64_t* instances = nullptr) {
    gfx_device* d = g_app.device;
    if (instances) {
      d->clear_recording();
      d->set_recording(true);
    }
    g_scene.render_scene();
    if (instances) {
      d->set_recording(false);
      *instances = 0;
      for (const gfx_recorded_draw& r : d->recorded_draws()) *instances += r.instance_count;
      d->clear_recording();
    }
    return back_buffer_pixels();
  }
};

TEST_F(world_frame_display, sea_tiles_out_of_view_left_out_draw_the_same_frame) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on) << "the default camera sees the tiled sea";
  // Tiles whole, so that each tile in view is one instance.
  g_sea_blocks_whole = true;

  uint64_t all_instances = 0, instances_in_view = 0;
  g_sea_tiles_unculled = true;
  const std::vector<uint32_t> every_tile = frame_now(&all_instances);
  g_sea_tiles_unculled = false;
  const std::vector<uint32_t> tiles_in_view = frame_now(&instances_in_view);
  g_sea_tiles_unculled = true;
  const std::vector<uint32_t> every_tile_again = frame_now();

  ASSERT_EQ(every_tile.size(), static_cast<size_t>(world_view_width) * world_view_height);
  // The world stood still between the frames.
  ASSERT_GE(share_alike(every_tile, every_tile_again), 0.999);
  EXPECT_GE(share_alike(every_tile, tiles_in_view), 0.999);
  // Tiles were left out: the default camera looks over the sea at a shallow
  // angle, with tiles beside and behind it.
  EXPECT_LT(instances_in_view, all_instances);
  // And the frame is the world's, not one colour: the sea below the horizon
  // differs from the sky above it.
  const uint32_t sky = every_tile[static_cast<size_t>(world_view_width) * 40 + world_view_width / 2] & 0xFFFFFFu;
  const uint32_t sea = every_tile[static_cast<size_t>(world_view_width) * (world_view_height - 40) + world_view_width / 2] & 0xFFFFFFu;
  EXPECT_NE(sky, sea);
}


// The land goes into the shadow passes as depth alone: the cascades and
// the shadow map hold the same texels as when the land was drawn in colour
// and cleared after, and the frame that samples them is the same.
TEST_F(world_frame_display, land_as_depth_alone_leaves_the_shadow_maps_and_the_frame_as_they_were) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.shadows_on) << "the default settings draw shadows";

  struct drawn {
    std::vector<std::vector<float>> maps;
    std::vector<uint32_t> frame;
  };
  auto draw_all = [] {
    g_scene.update_shadow_cascades(true);
    g_scene.place_shadow_map_light();
    g_scene.render_shadow_map();
    drawn out;
    for (gfx_texture* map : g_world.shadow_maps) out.maps.push_back(float_target_texels(map));
    g_scene.set_view_transforms(true);
    out.frame = frame_now();
    return out;
  };
  g_shadow_land_in_colour = true;
  const drawn in_colour = draw_all();
  g_shadow_land_in_colour = false;
  const drawn as_depth = draw_all();

  ASSERT_EQ(in_colour.maps.size(), as_depth.maps.size());
  size_t casters = 0;
  for (size_t k = 0; k < in_colour.maps.size(); ++k) {
    ASSERT_FALSE(in_colour.maps[k].empty()) << "shadow map " << k << " read back";
    EXPECT_EQ(in_colour.maps[k], as_depth.maps[k]) << "shadow map " << k;
    for (float t : as_depth.maps[k])
      if (t != 0.0f) ++casters;
  }
  // The maps hold casters, not only the clear colour the land leaves.
  EXPECT_GT(casters, 0u);
  EXPECT_GE(share_alike(in_colour.frame, as_depth.frame), 0.999);
}

}  // namespace
