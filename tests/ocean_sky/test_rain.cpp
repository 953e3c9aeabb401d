// Precipitation: intensity, the fill, the box following the camera, the
// wrap, the pause and the draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/globals.h"
#include "ocean_sky/rain.h"
#include "platform/random.h"
#include "support_sky_device.h"

namespace {

// Fixture with one box of rain, 6 m on a side, and a camera that the world's view globals point
// at, so place_camera takes effect at the next update. With 0.1 s a frame and a fall speed of 10,
// one update moves a particle 1 m, well short of the 6 m a wrap moves it; the tests tell a fall
// from a wrap by that gap.
struct rain_test : sky_device_test {
  void SetUp() override {
    sky_device_test::SetUp();
    random_seed(1);
    g_world.view_globals.world = &camera;
    g_world.wind_x = g_world.wind_z = 0.0f;
    g_world.frame_time = 0.1f;
    box.half_size = 3.0f;
    box.particle_size = 0.02f;
    box.fall_speed = 10.0f;
  }
  // The camera looking along +z from (x, y, z).
  void place_camera(float x, float y, float z) {
    camera.m[3][0] = x;
    camera.m[3][1] = y;
    camera.m[3][2] = z;
  }
  // Copies the vertices out, so a result taken before an update can be compared with one taken
  // after it.
  std::vector<rain_vertex> vertices(int32_t count = rain_vertex_capacity) const {
    return buffer_vertices<rain_vertex>(box.vertex_buffer, count);
  }
  rain box;
  mat4 camera = mat4_identity();
};

}  // namespace

// Too much is held at full, while NaN and infinity give no rain at all rather than full rain.
TEST_F(rain_test, the_intensity_is_a_share_of_1024_vertices) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float given;
    int32_t vertices;
  } cases[] = {{1.5f, 1024}, {1.0f, 1024}, {0.5f, 512}, {0.0f, 0}, {-2.0f, 0}, {nan, 0},
               {std::numeric_limits<float>::infinity(), 0}};
  for (const auto& k : cases) {
    box.set_intensity(k.given);
    EXPECT_EQ(box.vertex_count, k.vertices) << k.given;
  }
  box.set_intensity(1.5f);
  EXPECT_EQ(box.intensity(), 1.0f);
}

// Particles here are quads of six vertices: 170 x 6 = 1020, which leaves 4 of the 1024 unused.
TEST_F(rain_test, the_fill_scatters_anchors_in_the_box_and_zeroes_what_it_leaves) {
  box.quad_layout = 1;
  ASSERT_TRUE(box.init_device_objects(nullptr));
  const auto v = vertices();
  // The first vertex of each three carries the random place; the one after it still has x = 0
  // after the fill.
  for (int i = 0; i < 1020; i += 3) {
    EXPECT_LE(std::fabs(v[static_cast<size_t>(i)].x), 3.0f);
    EXPECT_EQ(v[static_cast<size_t>(i) + 1].x, 0.0f);
  }
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[1].u, 1.0f);
  EXPECT_EQ(v[4].v, 0.0f);
  for (int i = 1020; i < 1024; ++i) {
    EXPECT_EQ(v[static_cast<size_t>(i)].x, 0.0f);
    EXPECT_EQ(v[static_cast<size_t>(i)].u, 0.0f) << "degenerate at full intensity";
  }
}

TEST_F(rain_test, a_short_camera_move_keeps_the_particles_in_the_world_and_a_long_one_carries_them) {
  ASSERT_TRUE(box.init_device_objects(nullptr));
  box.set_intensity(1.0f);
  g_app.paused = 1;  // no fall: only the box's own motion
  place_camera(0, 0, -4.5f);  // the box centre 1.5 h ahead lies at the origin
  box.update();
  const auto before = vertices(9);
  const vec3 anchor{box.world.m[3][0], box.world.m[3][1], box.world.m[3][2]};

  place_camera(4.0f, 0, -4.5f);  // 4 m: more than h, less than 2 h
  box.update();
  EXPECT_FLOAT_EQ(box.world.m[3][0], anchor.x + 4.0f);
  const auto after = vertices(9);
  // World place = anchor + vertex; wrapping may move a particle by 2 h.
  for (size_t i = 0; i < 9; i += 3) {
    // Example with the box moved from 0 to 4: a particle at 1 stays in place by becoming -3, so
    // moved is 0. One at -1 would need -5, outside the box; wrapped by 6 to 1 it gives 1 + 4 + 1 =
    // 6.
    const float moved = after[i].x + box.world.m[3][0] - (before[i].x + anchor.x);
    EXPECT_TRUE(std::fabs(moved) < 1e-4f || std::fabs(std::fabs(moved) - 6.0f) < 1e-4f) << moved;
  }

  const auto relative = vertices(9);
  place_camera(1004.0f, 0, -4.5f);  // an origin shift: carried along
  box.update();
  const auto carried = vertices(9);
  for (size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(carried[i].x, relative[i].x);
}

TEST_F(rain_test, a_particle_leaving_through_the_top_comes_back_at_the_bottom) {
  ASSERT_TRUE(box.init_device_objects(nullptr));
  box.set_intensity(1.0f);
  box.fall_speed = -10.0f;  // rising
  place_camera(0, 0, -4.5f);
  // The camera stays put after this update, so the later ones add nothing but the rise to the
  // particle placed by hand.
  box.update();
  // Put the first particle just under the top.
  void* bits = nullptr;
  ASSERT_EQ(box.vertex_buffer->lock(0, 0, &bits, 0), S_OK);
  auto* v = static_cast<rain_vertex*>(bits);
  v[0] = {0.5f, 2.9f, 0.5f, 0.5f, 0};
  box.vertex_buffer->unlock();
  box.update();  // rises 1 m: above the top
  // The wrap comes at the start of an update, before the move, so the particle stands above the
  // top of 3 until the next one: 2.9 + 1 = 3.9.
  EXPECT_NEAR(vertices(1)[0].y, 3.9f, 1e-5);
  box.update();  // wrapped down by 2 h, then moved
  EXPECT_NEAR(vertices(1)[0].y, 3.9f - 6.0f + 1.0f, 1e-5);
  EXPECT_NEAR(vertices(1)[0].x, 0.5f, 1e-5) << "on the same column";
}

TEST_F(rain_test, paused_particles_stand_still_and_bubbles_drift_with_the_current) {
  ASSERT_TRUE(box.init_device_objects(nullptr));
  box.set_intensity(1.0f);
  place_camera(0, 0, -4.5f);
  g_app.paused = 1;
  box.update();
  const auto still = vertices(30);
  box.update();
  const auto again = vertices(30);
  for (size_t i = 0; i < 30; ++i) EXPECT_EQ(again[i].y, still[i].y);

  g_app.paused = 0;
  g_world.camera_above_water = 0;
  g_world.surge_current_x = 2.0f;
  // Wind this strong would carry an anchor 5 m in one step. Each anchor would then be skipped
  // below as a wrap, and the count of checked ones would fail the test.
  g_world.wind_x = 50.0f;
  box.fall_speed = -0.25f;
  box.update();
  const auto moved = vertices(30);
  // Anchors that did not wrap moved by the current, up by the rise.
  int checked = 0;
  for (size_t i = 0; i < 30; i += 3) {
    const float dx = moved[i].x - again[i].x, dy = moved[i].y - again[i].y;
    // A step here is at most 0.2 m, so a change over 1 m is a wrap by the box's 6 m.
    if (std::fabs(dx) > 1.0f || std::fabs(dy) > 1.0f) continue;
    EXPECT_NEAR(dx, 0.2f, 1e-5) << "the current, not the wind, under water";
    EXPECT_NEAR(dy, 0.025f, 1e-5);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Half of 1024 is 512 vertices, and 512 / 3 leaves 170 whole triangles with two vertices over.
TEST_F(rain_test, half_intensity_draws_170_triangles_and_restores_the_states) {
  ASSERT_TRUE(box.init_device_objects(nullptr));
  box.set_intensity(0.5f);
  // The two projections differ in their first element, 3 against 2, which shows which one the draw
  // used and which one was put back.
  mat4 main_projection = mat4_identity(), near_projection = mat4_scaling(2, 2, 2);
  main_projection.m[0][0] = 3.0f;
  g_world.view_globals.projection = &main_projection;
  g_world.view_globals.projection_near = &near_projection;
  // The channels average 0.5, and 0.5 x 255 = 127.5 cut to 127 is the 0x7F in the ambient.
  g_world.light_color = {1.0f, 0.5f, 0.0f};
  device->clear_recording();
  box.render();
  ASSERT_EQ(draws().size(), 1u);
  const gfx_recorded_draw& d = draws()[0];
  EXPECT_EQ(d.primitive_count, 170u);
  EXPECT_EQ(d.primitive_type, PT_TRIANGLELIST);
  EXPECT_EQ(d.render_states[RS_ZENABLE], static_cast<uint32_t>(ZB_FALSE));
  EXPECT_EQ(d.render_states[RS_AMBIENT], 0xFF7F7F7Fu) << "the grey of the light colour";
  EXPECT_EQ(d.projection.m[0][0], 2.0f) << "the close-range projection";
  // Both start at values the checks refuse, so a getter that wrote nothing would be noticed.
  uint32_t ambient = 1, z = 0;
  device->get_render_state(RS_AMBIENT, &ambient);
  device->get_render_state(RS_ZENABLE, &z);
  EXPECT_EQ(ambient, 0u);
  EXPECT_EQ(z, static_cast<uint32_t>(ZB_TRUE));
  mat4 p;
  device->get_transform(TS_PROJECTION, &p);
  EXPECT_EQ(p.m[0][0], 3.0f);
  box.set_intensity(0.0f);
  device->clear_recording();
  box.render();
  EXPECT_TRUE(draws().empty());
}
