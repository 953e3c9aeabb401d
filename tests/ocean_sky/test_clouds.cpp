// Clouds: the cover picks the puffs and the layer picture, the puff set
// follows the camera without jumps, the puffs fade above the clouds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/globals.h"
#include "ocean_sky/clouds.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "support_sky_device.h"

namespace {

struct clouds_test : sky_device_test {
  void SetUp() override {
    sky_device_test::SetUp();
    random_seed(1);
    c.set_thickness(1000.0f);
    c.set_extent(25000.0f);
    g_world.view_globals.world = &camera;
    g_world.view_globals.rotation = &rotation;
    g_world.cloud_base = 1000.0f;
    g_world.wind_x = g_world.wind_z = 0.0f;
  }
  // The device looks through the camera, as in the program: puffs out of
  // its sight are not drawn.
  void place_camera(float x, float y, float z) {
    camera.m[3][0] = x;
    camera.m[3][1] = y;
    camera.m[3][2] = z;
    g_world.camera_altitude = y;
    mat4 view = mat4_identity();
    mat4_inverse(view, camera);
    const mat4 projection = mat4_perspective_fov_lh(1.0f, 1.0f, 1.0f, 150000.0f);
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &projection);
  }
  clouds c;
  mat4 camera = mat4_identity();
  mat4 rotation = mat4_identity();
};

}  // namespace

TEST_F(clouds_test, the_cover_sets_the_puff_count_and_the_layer_picture) {
  struct cover_case {
    float cover;
    int32_t puffs;
    int32_t layer;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const cover_case cases[] = {
      {0.0f, 0, 0},    {0.05f, 125, 0}, {0.1f, 250, 1},  {0.5f, 1250, 4},
      {1.0f, 2500, 8}, {1.2f, 2500, 8}, {-0.3f, 0, 0},   {nan, 0, 0},
  };
  for (const cover_case& k : cases) {
    c.set_cover(k.cover);
    EXPECT_EQ(c.puff_count, k.puffs) << k.cover;
    EXPECT_EQ(c.layer.texture_number, k.layer) << k.cover << ": only clouds1 to clouds8 exist";
  }
  // A thin layer asks for more puffs, up to the capacity.
  c.set_thickness(500.0f);
  c.set_cover(0.5f);
  EXPECT_EQ(c.puff_count, 4096);
  c.set_thickness(0.0f);
  EXPECT_EQ(c.thickness, 1.0f) << "a layer without thickness would want endless puffs";
  c.set_cover(0.2f);
  EXPECT_EQ(c.puff_count, 4096);
}

TEST_F(clouds_test, the_puffs_in_use_are_those_of_the_largest_keys) {
  c.set_cover(0.5f);
  for (int i = 1; i < c.puff_count; ++i)
    EXPECT_GE(c.puffs[static_cast<size_t>(i - 1)].sort_key, c.puffs[static_cast<size_t>(i)].sort_key);
  for (const cloud_puff& p : c.puffs) {
    EXPECT_LE(std::fabs(p.x), 25000.0f);
    EXPECT_LE(std::fabs(p.z), 25000.0f);
  }
}

TEST_F(clouds_test, a_long_jump_re_anchors_once_and_the_puffs_keep_their_world_places) {
  c.set_cover(0.2f);
  place_camera(0, 10, 0);
  g_world.now_ms = 1000;
  c.update();
  const float ax = c.world.m[3][0];
  const cloud_puff first = c.puffs[0];
  place_camera(30000.0f, 10, 0);
  g_world.now_ms = 1010;  // within the sort interval: the order stays
  c.update();
  EXPECT_FLOAT_EQ(c.world.m[3][0], ax + 30000.0f) << "the anchor moved with the camera";
  // The puff that was first is still first; in the world it stayed put or
  // wrapped by a whole square edge into the window round the camera.
  const float world_before = first.x + ax;
  const float world_after = c.puffs[0].x + c.world.m[3][0];
  const float moved = world_after - world_before;
  EXPECT_TRUE(std::fabs(moved) < 1.0f || std::fabs(std::fabs(moved) - 50000.0f) < 1.0f) << moved;
  for (int i = 0; i < c.puff_count; ++i) {
    const cloud_puff& p = c.puffs[static_cast<size_t>(i)];
    EXPECT_LE(std::fabs(p.x), 25000.0f + 1.0f) << "wrapped into the window round the camera";
    EXPECT_LE(std::fabs(p.z), 25000.0f + 1.0f);
  }
  // A second frame at the same place does not re-anchor again.
  c.update();
  EXPECT_FLOAT_EQ(c.world.m[3][0], ax + 30000.0f);
}

TEST_F(clouds_test, the_puffs_are_sorted_farthest_first_at_most_every_200_ms) {
  c.set_cover(0.3f);
  place_camera(0, 10, 0);
  g_world.now_ms = 5000;
  c.update();
  for (int i = 1; i < c.puff_count; ++i)
    EXPECT_GE(c.puffs[static_cast<size_t>(i - 1)].distance, c.puffs[static_cast<size_t>(i)].distance);
  EXPECT_EQ(c.next_sort_ms, 5200);
}

TEST_F(clouds_test, puffs_fade_above_the_clouds_and_only_the_layer_stays_high_up) {
  struct height_case {
    float above_base;
    bool puffs;
    float alpha;
  };
  // Faded below half a step of 1/255 (6999 m: alpha 0.0002) they change no
  // pixel and are left out; at 6990 m (alpha 0.002) they still show.
  const height_case cases[] = {{-500.0f, true, 1.0f},
                               {6000.0f, true, 0.2f},
                               {6990.0f, true, 0.002f},
                               {6999.0f, false, 0.0f},
                               {8000.0f, false, 0.0f}};
  c.set_cover(0.05f);
  // A layer picture of its own: cover 0.05 names none.
  c.layer.build();
  c.layer.texture_number = 1;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &c.layer.texture), S_OK);
  for (const height_case& k : cases) {
    place_camera(0, 1000.0f + k.above_base, 0);
    g_world.now_ms += 1000;
    c.update();
    device->clear_recording();
    c.render();
    if (k.puffs) {
      ASSERT_GT(c.puffs_drawn, 0) << k.above_base;
      ASSERT_FALSE(draws().empty());
      EXPECT_NEAR(draws().back().material.diffuse.a, k.alpha, 1e-5) << k.above_base;
      EXPECT_EQ(draws().back().render_states[RS_ZWRITEENABLE], 0u);
      EXPECT_EQ(draws().back().render_states[RS_CULLMODE], static_cast<uint32_t>(CULL_NONE));
    } else {
      EXPECT_EQ(c.puffs_drawn, 0) << k.above_base;
    }
    // The layer first, seen from above and, with the setting on, from below.
    ASSERT_FALSE(draws().empty());
    EXPECT_EQ(draws()[0].primitive_count, 722u) << k.above_base;
    EXPECT_EQ(draws().size(), static_cast<size_t>(1 + c.puffs_drawn));
    uint32_t z_write = 0;
    device->get_render_state(RS_ZWRITEENABLE, &z_write);
    EXPECT_EQ(z_write, 1u) << "depth writes back on";
  }
}

TEST_F(clouds_test, the_layer_scrolls_by_whole_cells_and_shifts_its_picture_as_much) {
  c.layer.build();
  c.layer.world.m[3][0] = 39990.0f;
  g_world.wind_x = 20.0f;
  g_world.frame_time = 1.0f;
  const float u_before = buffer_vertices<cloud_layer_vertex>(c.layer.vertex_buffer, 1)[0].u0;
  c.layer.update();
  EXPECT_FLOAT_EQ(c.layer.world.m[3][0], 10.0f);
  EXPECT_FLOAT_EQ(buffer_vertices<cloud_layer_vertex>(c.layer.vertex_buffer, 1)[0].u0, u_before - 1.0f);
  EXPECT_FLOAT_EQ(c.layer.world.m[3][1], 1000.0f) << "at the cloud base";
}

TEST_F(clouds_test, puffs_wholly_out_of_sight_are_not_drawn_and_every_puff_in_sight_is) {
  // Looking north and a little up from 10 m: the camera sees about a sixth
  // of the puff square; puffs overhead and behind are out of sight.
  rotation = mat4_rotation_yaw_pitch_roll(0.0f, -0.2f, 0.0f);
  camera = rotation;
  c.set_cover(1.0f);
  place_camera(0, 10, 0);
  g_world.now_ms += 1000;
  c.update();
  device->clear_recording();
  c.render();
  mat4 view = mat4_identity();
  mat4_inverse(view, camera);
  const mat4 view_projection = mat4_multiply(view, mat4_perspective_fov_lh(1.0f, 1.0f, 1.0f, 150000.0f));
  const float a = c.thickness, b = 0.5f * c.thickness;
  int32_t in_range = 0, seen = 0;
  for (int32_t i = 0; i < c.puff_count; ++i) {
    const cloud_puff& p = c.puffs[static_cast<size_t>(i)];
    if (!(p.distance < 1.8f * c.extent)) continue;
    ++in_range;
    const vec3 centre{p.x + c.world.m[3][0], p.y + c.world.m[3][1], p.z + c.world.m[3][2]};
    bool corner_seen = false;
    // Per side of the clip volume (left, right, bottom, top, near, far):
    // whether every corner lies beyond it.
    bool beyond[6] = {true, true, true, true, true, true};
    for (float sx : {-a, a})
      for (float sy : {-b, b}) {
        const vec3 corner{centre.x + sx * rotation.m[0][0] + sy * rotation.m[1][0],
                          centre.y + sx * rotation.m[0][1] + sy * rotation.m[1][1],
                          centre.z + sx * rotation.m[0][2] + sy * rotation.m[1][2]};
        const vec4 q = vec3_transform(corner, view_projection);
        if (std::fabs(q.x) < q.w && std::fabs(q.y) < q.w && q.z > 0 && q.z < q.w) corner_seen = true;
        const bool outside[6] = {q.x < -q.w, q.x > q.w, q.y < -q.w, q.y > q.w, q.z < 0, q.z > q.w};
        for (int k = 0; k < 6; ++k) beyond[k] = beyond[k] && outside[k];
      }
    bool drawn = false;
    for (const gfx_recorded_draw& d : draws())
      if (d.world.m[3][0] == centre.x && d.world.m[3][1] == centre.y && d.world.m[3][2] == centre.z) drawn = true;
    if (corner_seen) {
      ++seen;
      EXPECT_TRUE(drawn) << "puff " << i << " has a corner in sight";
    }
    if (!drawn) {
      // Left out only when clipping would leave nothing of it.
      EXPECT_TRUE(beyond[0] || beyond[1] || beyond[2] || beyond[3] || beyond[4] || beyond[5]) << "puff " << i;
    }
  }
  EXPECT_GT(seen, 0);
  EXPECT_LT(c.puffs_drawn, in_range / 2) << "most of the square lies out of sight";
  EXPECT_GE(c.puffs_drawn, seen);
}
