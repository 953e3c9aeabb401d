// The underwater sun shafts on a null device: where their box stands for
// the light overhead and at the horizon, the jump of the box carried along,
// stillness while paused, the brightness by the water's clearness, and the
// device states put back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"
#include "support_sea.h"

namespace {

// Runs the shaft renderer on a recording device and checks the draws it leaves, the globals that
// hold the box's last place, and the sea's own shaft positions. Each test aims the light through
// the global light record, moves the camera by editing the fixture's matrix, then calls draw().
// The box's place and the shafts' places carry over from one draw to the next, so the order of
// draws inside a test matters.
class sea_shafts_test : public sea_world_test {
 protected:
  void SetUp() override {
    sea_world_test::SetUp();
    g_world.view_globals = neutral_view_pointers();
    camera = mat4_identity();  // forward +z, right +x
    camera.m[3][1] = -5.0f;
    g_world.view_globals.world = &camera;
    g_world.sun_light = nullptr;
    kept_light = g_world.sun_light_record;
    g_world.fog_sea = 50.0f;
    g_world.waves_on = 0;
    g_world.current_x = g_world.current_z = 0;
    // These globals outlive a test. A place left over from an earlier one could be over 50 m away
    // and count as a jump of the box.
    sun_shaft_previous_x = sun_shaft_previous_z = 0;
    s = std::make_unique<sea>();
  }
  void TearDown() override {
    g_world.sun_light_record = kept_light;
    // The view pointers must let go of the camera matrix, which dies with the fixture.
    g_world.view_globals = neutral_view_pointers();
    g_app.paused = 0;
    s.reset();
    sea_world_test::TearDown();
  }
  // The direction is the way the light travels, so (0, -1, 0) is a sun straight overhead.
  void light_towards(vec3 direction) { g_world.sun_light_record.direction = direction; }
  // Returns the draws by value, so a test can keep them across the next call, which clears the
  // recording.
  std::vector<gfx_recorded_draw> draw() {
    gfx_device* d = g_app.device;
    d->clear_recording();
    d->set_recording(true);
    s->render_sun_shafts();
    d->set_recording(false);
    return d->recorded_draws();
  }
  mat4 camera;
  gfx_light kept_light;
  std::unique_ptr<sea> s;
};

TEST_F(sea_shafts_test, with_the_light_overhead_the_box_stands_half_a_box_ahead_above_the_camera) {
  light_towards({0.0f, -1.0f, 0.0f});
  camera.m[3][0] = 7.0f;
  camera.m[3][2] = 3.0f;
  const auto draws = draw();
  ASSERT_EQ(draws.size(), 24u);
  // The box's centre is 10 m ahead of the camera along +z: x stays 7, z is 3 + 10 = 13.
  EXPECT_NEAR(sun_shaft_previous_x, 7.0f, 1e-5f);
  EXPECT_NEAR(sun_shaft_previous_z, 13.0f, 1e-5f);
  for (const gfx_recorded_draw& r : draws) {
    EXPECT_EQ(r.primitive_type, PT_TRIANGLESTRIP);
    EXPECT_EQ(r.primitive_count, 4u);
    EXPECT_EQ(r.stride, 24u);
    EXPECT_GE(r.world.m[3][0], 7.0f - 10.0f - 1e-4f);
    EXPECT_LE(r.world.m[3][0], 7.0f + 10.0f + 1e-4f);
    EXPECT_GE(r.world.m[3][2], 13.0f - 10.0f - 1e-4f);
    EXPECT_LE(r.world.m[3][2], 13.0f + 10.0f + 1e-4f);
  }
}

TEST_F(sea_shafts_test, with_the_light_at_the_horizon_the_divisor_is_held_at_a_hundredth) {
  light_towards({-1.0f, 0.0f, 0.0f});  // toward the light is +x
  draw();
  // 5 m under the surface, 5 / 0.01 = 500 m toward the light.
  EXPECT_NEAR(sun_shaft_previous_x, 500.0f, 1e-2f);
  EXPECT_NEAR(sun_shaft_previous_z, 10.0f, 1e-4f);
}

TEST_F(sea_shafts_test, a_jump_of_the_box_carries_the_shafts_along) {
  light_towards({0.0f, -1.0f, 0.0f});
  // Paused, so no drift mixes with the shift being measured.
  g_app.paused = 1;
  draw();
  const float x0 = s->shaft_x[0], z0 = s->shaft_z[0];
  camera.m[3][0] += 120.0f;
  draw();
  EXPECT_NEAR(s->shaft_x[0], x0 + 120.0f, 1e-3f);
  EXPECT_NEAR(s->shaft_z[0], z0, 1e-5f);
  // A move under 50 m is left to the wrap, one span a frame.
  camera.m[3][0] += 30.0f;
  draw();
  // The box now spans x 140 to 160. A shaft that began at x0 = 4 stands at 124 and wraps once to
  // 144; one from -5 goes from 115 to 135 and is still outside after this frame.
  EXPECT_NEAR(s->shaft_x[0], x0 + 120.0f + (x0 + 120.0f < 150.0f - 10.0f ? 20.0f : 0.0f), 1e-3f);
}

TEST_F(sea_shafts_test, paused_the_shafts_stand_still_and_running_they_drift_with_the_wind_or_current) {
  light_towards({0.0f, -1.0f, 0.0f});
  draw();  // settles the box at the camera
  g_app.paused = 1;
  const float x = s->shaft_x[3], z = s->shaft_z[3];
  draw();
  EXPECT_EQ(s->shaft_x[3], x);
  EXPECT_EQ(s->shaft_z[3], z);
  g_app.paused = 0;
  g_world.current_x = 0.5f;
  g_world.real_frame_time = 0.02f;
  draw();
  const float moved = s->shaft_x[3] - x;
  // 0.5 m/s for 0.02 s is 0.01 m. A shaft that crosses the box's edge also wraps back by 20 m,
  // hence the second form.
  EXPECT_TRUE(std::fabs(moved - 0.01f) < 1e-4f || std::fabs(moved - 0.01f + 20.0f) < 1e-3f) << moved;
  g_world.waves_on = 1;
  g_world.wind_direction = 0.0f;  // one metre a second toward north
  const float z1 = s->shaft_z[3];
  draw();
  const float drift = s->shaft_z[3] - z1;
  EXPECT_TRUE(std::fabs(drift - 0.02f) < 1e-4f || std::fabs(drift - 0.02f + 20.0f) < 1e-3f) << drift;
}

TEST_F(sea_shafts_test, the_strip_is_brightest_one_visibility_down_and_full_in_murky_water) {
  light_towards({0.0f, -1.0f, 0.0f});
  const struct {
    float fog_sea;
    uint32_t alpha;
  } cases[] = {{50.0f, 51u}, {10.0f, 255u}, {5.0f, 255u}, {100.0f, 25u}};
  for (const auto& c : cases) {
    g_world.fog_sea = c.fog_sea;
    const auto draws = draw();
    ASSERT_FALSE(draws.empty());
    const gfx_decoded_vertex v0 = draws[0].vertex(0), v2 = draws[0].vertex(2), v4 = draws[0].vertex(4);
    EXPECT_EQ(v0.diffuse >> 24, 0u);
    EXPECT_EQ(v2.diffuse >> 24, c.alpha) << c.fog_sea;
    EXPECT_EQ(v4.diffuse >> 24, 0u);
    const float f = std::max(c.fog_sea, 10.0f);
    EXPECT_NEAR(v0.position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v2.position.y, -f, 1e-4f);
    EXPECT_NEAR(v4.position.y, -2.0f * f, 1e-4f);
    // One, two and three camera-right units wide.
    EXPECT_NEAR(draws[0].vertex(1).position.x - v0.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(draws[0].vertex(3).position.x - v2.position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(draws[0].vertex(5).position.x - v4.position.x, 3.0f, 1e-5f);
  }
}

TEST_F(sea_shafts_test, draws_additively_and_puts_the_device_states_back) {
  light_towards({0.0f, -1.0f, 0.0f});
  g_world.sun_texture = nullptr;
  const auto draws = draw();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].render_states[RS_DESTBLEND], BLEND_ONE);
  EXPECT_EQ(draws[0].render_states[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(draws[0].render_states[RS_CULLMODE], CULL_NONE);
  // Fog fades towards its colour, and under additive blending black adds nothing.
  EXPECT_EQ(draws[0].render_states[RS_FOGCOLOR], 0u);
  gfx_device* d = g_app.device;
  uint32_t v = 0;
  // Read from the device after the draw, unlike the recorded states above, which are those in
  // force during it.
  d->get_render_state(RS_DESTBLEND, &v);
  EXPECT_EQ(v, BLEND_INVSRCALPHA);
  d->get_render_state(RS_ZWRITEENABLE, &v);
  EXPECT_EQ(v, 1u);
  d->get_render_state(RS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<uint32_t>(g_app.cull_normal));
  d->get_render_state(RS_FOGCOLOR, &v);
  EXPECT_EQ(v, g_app.fog_colour);
}

}  // namespace
