// Decals: blinking, the light sprite's size and visibility, sway rates and
// the model's switch to its impostor at the model detail distance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "scene_graph/mesh.h"
#include "support_array_frames.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

// Fixture that owns one decal in made. make does not delete an earlier decal, so a test that calls
// it in a loop has to do that itself.
class decal_test : public array_frames_test {
 protected:
  void TearDown() override {
    frame* f = made;
    // delete_array gets a copy of the pointer, so made is cleared by hand.
    delete_array(&f);
    made = nullptr;
    array_frames_test::TearDown();
  }
  decal* make(float w, float h) {
    EXPECT_EQ(create_decal(nullptr, &made), S_OK);
    made->width = w;
    made->height = h;
    return made;
  }
  decal* made = nullptr;
};

TEST_F(decal_test, a_blink_light_is_lit_one_second_and_dark_two) {
  decal* d = make(3, 3);
  d->light_mode = true;
  d->blinks = true;
  d->sways = false;
  d->load("graphics\\light.dds");
  std::string pattern;
  // 100 ms frames over two cycles, starting dark: the first update lights it.
  for (int i = 0; i < 60; ++i) {
    // The light comes on at 100000 and its toggle is due at 101000. Frame 10 stands exactly there
    // and is still lit; frame 11 turns it off. The next toggle is due at 103100, which is frame
    // 31, so frame 32 lights it again.
    g_world.now_ms = 100000 + 100 * i;
    d->update();
    pattern += d->blink_on ? 'L' : '.';
  }
  // A toggle falls due once the clock is past it: each state lasts one
  // frame more than its time.
  EXPECT_EQ(pattern.substr(0, 11), std::string(11, 'L'));
  EXPECT_EQ(pattern.substr(11, 21), std::string(21, '.'));
  EXPECT_EQ(pattern.substr(32, 11), std::string(11, 'L'));
}

TEST_F(decal_test, a_light_sprite_is_drawn_only_at_night_lit_and_outside_the_shadow_pass) {
  decal* d = make(3, 3);
  d->light_mode = true;
  d->blinks = true;
  d->load("graphics\\light.dds");
  d->set_position(300, 20, 400);
  d->update_world();
  struct render_case {
    uint8_t night;
    bool lit;
    int32_t pass;
    uint32_t quads;
  };
  // The second row is drawn. The others each change one value of it: day, dark and pass 0 draw
  // nothing, while pass 1 still draws.
  const render_case cases[] = {{0, true, 3, 0}, {1, true, 3, 1}, {1, false, 3, 0}, {1, true, 0, 0}, {1, true, 1, 1}};
  for (const render_case& c : cases) {
    g_world.night = c.night;
    // Set directly, without update, so that the blink clock has no say.
    d->blink_on = c.lit;
    g_app.shadow_mode = c.pass;
    EXPECT_EQ(quad_count(record([&] { d->render(); })), c.quads) << int(c.night) << c.lit << c.pass;
  }
}

TEST_F(decal_test, a_light_sprite_at_1000_m_is_scaled_by_the_root_of_20) {
  decal* d = make(2, 2);
  d->light_mode = true;
  d->set_position(300, 20, 1300);
  d->update_world();
  // The distance is given by hand, so the scale does not depend on where the camera stands.
  d->camera_distance = 1000.0f;
  const mat4 m = d->light_sprite_matrix();
  // The length of the matrix's first row is the scale along x, whichever way the sprite is turned.
  EXPECT_NEAR(std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]), std::sqrt(20.0f),
              1e-4);
  // Its middle stays at the decal, pulled half its height towards the camera.
  const float half = 0.5f * std::sqrt(20.0f) * 2.0f;
  // half is 0.5 x 4.472 x 2 m = 4.47 m, which puts the sprite's origin at y = 15.53 and z =
  // 1295.53.
  EXPECT_NEAR(m.m[3][1], 20.0f - half, 1e-4);
  EXPECT_NEAR(m.m[3][2], 1300.0f - half, 1e-3);
}

TEST_F(decal_test, sway_rates_follow_the_height_within_1_and_5) {
  struct rate_case {
    float height, rate;
  };
  // Low decals get the high rate. A height of 0 must give the upper limit of 5 and not an infinite
  // rate.
  for (const rate_case& c : {rate_case{40, 1}, rate_case{0.4f, 5}, rate_case{10, 1}, rate_case{0, 5}}) {
    decal* d = make(1, c.height);
    // The rate is worked out here, from the height that make has set.
    d->build_quad();
    EXPECT_FLOAT_EQ(d->sway_rate, c.rate) << c.height;
    frame* f = made;
    delete_array(&f);
    made = nullptr;
  }
}

TEST_F(decal_test, a_model_decal_switches_to_its_impostor_at_the_model_detail_distance) {
  write_quad_model(root, "common/bush_decal.x");
  decal* d = make(4, 4);
  d->load("common\\bush_decal.x");
  ASSERT_TRUE(d->model);
  d->set_position(300, 20, 300 + 40);
  d->update_world();
  // 0.5 x [dense_alt] at a field of view of 1 rad: 50 m.
  g_world.dense_alt = 100.0f;
  // The distances below stand 1 m either side of this 50 m, so the test stops here if the setting
  // gives another value.
  ASSERT_FLOAT_EQ(model_detail_distance(), 50.0f);
  auto model_draws = [&](float distance) {
    // The decal stands at z = 340; 49 m puts the camera at z = 291 and 51 m at z = 289.
    camera.place({300, 20, 300 + 40 - distance}, 0);
    const auto draws = record([&] { d->render(); });
    uint32_t models = 0, quads = 0;
    // The vertex format tells the two apart: the impostor uses the quad format, and anything else
    // counts as the model.
    for (const gfx_recorded_draw& r : draws) (r.fvf == quad_vertex_fvf ? quads : models) += 1;
    return std::pair<uint32_t, uint32_t>(models, quads);
  };
  const auto near = model_draws(49.0f);
  EXPECT_GT(near.first, 0u) << "the model itself";
  const auto far = model_draws(51.0f);
  EXPECT_EQ(far.first, 0u);
  EXPECT_EQ(far.second, 1u) << "one impostor quad";
}

TEST_F(decal_test, under_water_the_water_colour_is_its_fog_and_the_fog_colour_comes_back) {
  write_quad_model(root, "common/weed_decal.x");
  decal* d = make(4, 4);
  d->load("common\\weed_decal.x");
  ASSERT_TRUE(d->model);
  d->set_position(300, 20, 340);
  d->update_world();
  g_world.dense_alt = 100.0f;  // models within 50 m
  g_world.sea_r = 20, g_world.sea_g = 90, g_world.sea_b = 120;
  g_app.light_level = 1.0f;
  g_app.fog_colour = 0xFF808890u;
  g_app.shadow_mode = 2;
  struct look_case {
    const char* what;
    float distance;
  };
  // 30 m is inside the 50 m limit and draws the model, 80 m is beyond it. Both ways of drawing
  // have to change the fog and put it back.
  for (const look_case& c : {look_case{"the model", 30.0f}, look_case{"the billboard", 80.0f}}) {
    camera.place({300, 20, 340 - c.distance}, 0);
    d->camera_distance = c.distance;
    // The device starts from the ordinary fog colour, so the last check shows that the drawing has
    // restored it.
    device->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
    const auto draws = record([&] { d->render(); });
    for (const gfx_recorded_draw& r : draws) EXPECT_NE(r.render_states[RS_FOGCOLOR], g_app.fog_colour) << c.what;
    uint32_t after = 0;
    device->get_render_state(RS_FOGCOLOR, &after);
    EXPECT_EQ(after, g_app.fog_colour) << c.what;
  }
  // These globals outlive the decal, so they are put back by hand.
  g_app.shadow_mode = 3;
  g_app.fog_colour = 0;
  g_world.sea_r = g_world.sea_g = g_world.sea_b = 0;
}

}  // namespace
