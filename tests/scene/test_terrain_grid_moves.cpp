// The land's patch grid follows the floating origin: a world move shifts
// it, a scenery change re-derives it from the new origin.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "support_scene.h"

namespace {

TEST(terrain_grid_moves, a_world_move_shifts_the_grid_and_a_scenery_change_rebases_it) {
  reset_setting_owners();
  temp_work_folder folder;
  terrain& land = g_scene.terrain;
  land.grid_offset = {10.0f, 20.0f, 30.0f};
  land.recentre_pending = false;
  g_scene.move_world(-1000.0f, 0.0f, 2000.0f);
  EXPECT_FLOAT_EQ(land.grid_offset.x, -990.0f);
  EXPECT_FLOAT_EQ(land.grid_offset.y, 20.0f);
  EXPECT_FLOAT_EQ(land.grid_offset.z, 2030.0f);
  EXPECT_FALSE(land.recentre_pending);

  // Without a scenery a degree is 111120 m: the camera 5556 m east and
  // 3333.6 m north of 0, 250 m up.
  g_world.camera_east = 0.05f;
  g_world.camera_north = 0.03f;
  g_scene.set_position(0.0f, 250.0f, 0.0f);
  g_world.origin_offset = {};
  g_scene.change_scenery(0);
  const vec3 o = g_world.origin_offset;
  ASSERT_GT(o.x, 0.0f);
  EXPECT_FLOAT_EQ(land.grid_offset.x, -std::fmod(o.x, land.patch_span));
  EXPECT_FLOAT_EQ(land.grid_offset.y, -std::fmod(o.y, land.patch_span));
  EXPECT_FLOAT_EQ(land.grid_offset.z, -std::fmod(o.z, land.patch_span));
  EXPECT_TRUE(land.recentre_pending);

  land.grid_offset = {};
  g_scene.set_position(0.0f, 0.0f, 0.0f);
  g_scene.unload_scenery(true);
  reset_setting_owners();
}

}  // namespace
