// Smoke emitters on a recording null device: spacing, life and sub-steps,
// burning out, bounded counts and sizes, wind above and current below the
// sea, and the one draw each emitter makes of its puffs.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/smoke.h"
#include "support_effects.h"

namespace {

// Steps one smoke emitter under an owner frame with chosen times, sizes and winds, then checks its
// puffs directly, through the colour function, or through the draws recorded by the device. The
// emitter's speed comes from displacement over g_world.frame_time, while g_world.real_frame_time
// ages and moves the puffs, so tests set both where both matter. Puff positions are relative to
// the emitter. init has to run before anything can be drawn, and deleting the owner also deletes
// an emitter still attached to it.
struct smoke_test : effects_test {
  frame* owner = nullptr;
  smoke* s = nullptr;
  void SetUp() override {
    effects_test::SetUp();
    g_world.wind_x = g_world.wind_z = 0;
    g_world.frame_time = g_world.real_frame_time = 0.05f;
    ASSERT_TRUE(create_frame(nullptr, &owner, "owner"));
    ASSERT_EQ(create_smoke(owner, &s), S_OK);
  }
  void TearDown() override {
    delete_frame(owner);
    effects_test::TearDown();
  }
  // The emitter moved by `step` metres in the last step.
  void moving(vec3 step) { s->displacement = step; }
};

TEST_F(smoke_test, a_new_emitter_is_an_owned_type_11_frame_that_init_names_and_parks) {
  EXPECT_EQ(s->type, frame_type_smoke);
  EXPECT_STREQ(s->name, "smoke");
  EXPECT_TRUE(s->owned);
  EXPECT_EQ(s->colour_r, 127);
  const struct {
    bool fire;
    const char* name;
  } cases[] = {{true, "[Fire]"}, {false, "[Smoke]"}};
  for (const auto& c : cases) {
    s->is_fire = c.fire;
    // A count above the 256 puffs available shows that init cuts it down, in both the fire and the
    // smoke case.
    s->particle_count = 300;
    EXPECT_TRUE(s->init("graphics\\smoke.dds"));
    EXPECT_STREQ(s->name, c.name);
    EXPECT_EQ(s->particle_count, 256);
    // The box is measured with the count bounded.
    EXPECT_FLOAT_EQ(s->radius, 256);
  }
  EXPECT_EQ(s->particles[255].index, 255);
  // Unborn puffs are parked far below the scene, out of sight until the emitter places them.
  EXPECT_EQ(s->particles[17].position.y, -1000000);
  EXPECT_EQ(s->particles[17].size, 2);
  EXPECT_FLOAT_EQ(s->quad[3].u, 1);
  EXPECT_FLOAT_EQ(s->quad[3].v, 1);
  smoke* none = nullptr;
  EXPECT_EQ(delete_smoke(none), S_OK);
  // Deleting the emitter also takes it off the owner's child list, so TearDown does not delete it
  // twice.
  EXPECT_EQ(delete_smoke(s), S_OK);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(owner->child_count, 0);
}

TEST_F(smoke_test, spacing_life_and_sub_steps_follow_the_speed_of_emitter_or_smoke) {
  // Spacing is the start size over the larger of the emitter's speed and the smoke's own, which is
  // rise plus drift, with at least 1 m/s. With drift that is 2 / (10 + 30) = 0.05 s. Life is 25
  // spacings but no less than 0.1 s. The sub-steps are the whole spacings in the step plus one, so
  // 0.05 / 0.02 gives 3.
  const struct {
    const char* what;
    float start_size, rise_speed, drift, speed, spacing, life;
    int32_t sub_steps;
  } cases[] = {
      {"standing", 2, 10, 0, 0, 0.2f, 5, 1},
      {"at 100 m/s", 2, 10, 0, 100, 0.02f, 0.5f, 3},
      {"with an exhaust drift", 2, 10, 30, 0, 0.05f, 1.25f, 2},
      {"slower than 1 m/s", 0.5f, 0, 0, 0, 0.5f, 12.5f, 1},
      // No width: the spacing stays a millisecond, not zero.
      {"start size 0", 0, 10, 0, 0, 0.001f, 0.1f, 51},
  };
  for (const auto& c : cases) {
    s->start_size = c.start_size;
    s->rise_speed = c.rise_speed;
    s->drift = {0, 0, c.drift};
    ASSERT_TRUE(s->init("graphics\\smoke.dds"));
    // Long enough for the first puff to be born.
    for (int i = 0; i < 16; ++i) {
      // 16 updates of 0.05 s make 0.8 s, longer than the widest spacing of 0.5 s.
      moving({0, 0, c.speed * g_world.frame_time});
      s->update();
    }
    EXPECT_NEAR(s->spacing, c.spacing, 1e-6) << c.what;
    EXPECT_NEAR(s->life_of(s->particles[0]), c.life, 1e-5) << c.what;
    // 0.05 s over a millisecond may round either side of 50.
    EXPECT_NEAR(s->sub_step_count(0.05f), c.sub_steps, c.sub_steps > 3 ? 1 : 0) << c.what;
    EXPECT_TRUE(std::isfinite(s->particles[0].position.x)) << c.what;
  }
}

TEST_F(smoke_test, the_sub_steps_stay_bounded_whatever_the_sizes) {
  // Zero, negative, not-a-number, infinite and tiny sizes could each upset the division that
  // yields the spacing or the step count.
  const float sizes[] = {0, -1, NAN, INFINITY, 1e-30f};
  for (float size : sizes) {
    s->start_size = size;
    ASSERT_TRUE(s->init(nullptr));
    g_world.real_frame_time = 0.1f;
    s->update();
    EXPECT_GE(s->spacing, 0.001f) << size;
    // The shortest spacing of 0.001 s fits 100 times into 0.1 s, and one more step makes 101.
    EXPECT_LE(s->sub_step_count(0.1f), 101) << size;
    EXPECT_GE(s->sub_step_count(0.1f), 1) << size;
  }
}

TEST_F(smoke_test, an_emitter_that_fades_burns_out_after_50_s) {
  s->fade_rate = 0.05f;
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  g_world.real_frame_time = 0.1f;
  int steps = 0;
  // The owner is updated, not the emitter, because the emitter is deleted during that call and s
  // must not be read afterwards. The limit ends the loop if it never burns out.
  while (owner->child_count > 0 && steps < 1000) {
    owner->update();
    ++steps;
  }
  EXPECT_NEAR(0.1f * static_cast<float>(steps), 50, 0.5f);
  s = nullptr;  // the owner deleted it
}

TEST_F(smoke_test, counts_are_bounded_at_every_use) {
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  const struct {
    int32_t count, after;
    bool moves;
  } cases[] = {{0, 0, false}, {-5, -5, false}, {300, 256, true}};
  // The count is changed after init, so update itself must apply the bound. Zero and negative
  // counts are kept as they are and simply move and draw nothing.
  for (const auto& c : cases) {
    s->particle_count = c.count;
    s->particles[0].position = {};
    s->particles[255].position = {};
    s->update();
    EXPECT_EQ(s->particle_count, c.after) << c.count;
    // The last puff starts at height 0 and leaves it only if the count was cut to 256 and the loop
    // reached it.
    EXPECT_EQ(s->particles[255].position.y != 0, c.moves) << c.count;
    device->clear_recording();
    s->render();
    EXPECT_EQ(draws().size(), c.moves ? 1u : 0u) << c.count;
  }
}

TEST_F(smoke_test, puffs_drift_with_the_wind_above_the_sea_and_the_current_below) {
  // Wind acts along x alone and current along z alone, so the axis a puff moves on tells which of
  // the two carried it.
  g_world.wind_x = 3;
  g_world.current_z = -2;
  g_world.water_level = 10;
  g_world.origin_offset = {0, 5, 0};  // the sea at scene height 5
  g_world.real_frame_time = 0.1f;
  s->rise_speed = 1;
  // With emission off no new puff can replace the two placed by hand.
  s->emitting = false;
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  s->set_position(0, 7, 0);
  s->particles[0].position = {0, -1.5f, 0};  // at 5.5, above
  s->particles[1].position = {0, -2.5f, 0};  // at 4.5, below
  const float size = s->particles[0].size;
  s->update();
  EXPECT_NEAR(s->particles[0].position.x, 0.3f, 1e-5);
  // Rising at 1 m/s for 0.1 s takes the puff from -1.5 to -1.4.
  EXPECT_NEAR(s->particles[0].position.y, -1.4f, 1e-5);
  EXPECT_NEAR(s->particles[0].position.z, 0, 1e-5);
  EXPECT_NEAR(s->particles[1].position.x, 0, 1e-5);
  EXPECT_NEAR(s->particles[1].position.z, -0.2f, 1e-5);
  EXPECT_NEAR(s->particles[1].age, 0.1f, 1e-6);
  // Not emitting, the puffs age and drift but neither grow nor are born.
  EXPECT_EQ(s->particles[0].size, size);
  // A moving emitter leaves its puffs at rest in the world.
  moving({1, 0, 0});
  g_world.frame_time = 0.1f;
  const float x = s->particles[0].position.x;
  s->update();
  // The wind adds 0.3 m, and the emitter's own step of 1 m is taken off because the position is
  // relative to it.
  EXPECT_NEAR(s->particles[0].position.x - x, 0.3f - 1, 1e-5);
}

TEST_F(smoke_test, an_underwater_emitter_is_drawn_only_at_or_below_the_sea) {
  s->underwater = true;
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  // Puffs must be born first, or a count of no draws would prove nothing about the height.
  for (int i = 0; i < 10; ++i) s->update();
  const struct {
    float height;
    size_t draws;
  } cases[] = {{5, 0}, {0, 1}, {-5, 1}};
  // The middle case sits exactly at the sea's height and still counts as under water.
  for (const auto& c : cases) {
    s->set_position(0, c.height, 0);
    device->clear_recording();
    owner->render();
    EXPECT_EQ(draws().size(), c.draws) << c.height;
  }
}

TEST_F(smoke_test, fire_runs_from_white_through_yellow_and_red_to_nothing) {
  s->is_fire = true;
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  smoke_particle p = s->particles[0];
  p.spacing = 0.2f;  // life 25 x 0.2 = 5 s
  // Alpha and red hold until half of life and then fall to zero: at 3.75 s of 5 a quarter is left,
  // and doubled it gives 0x80. Green has already dropped to half at 2.5 s. At 4.95 s the puff is
  // so faint that it is skipped before its life ends.
  const struct {
    float age;
    bool drawn;
    uint32_t colour;
  } cases[] = {{0, true, 0xFFFFFFFFu},    {2.5f, true, 0xFFFF8000u}, {3.75f, true, 0x80800000u},
               {4.9f, true, 0x0A0A0000u}, {4.95f, false, 0},         {6, false, 0}};
  for (const auto& c : cases) {
    p.age = c.age;
    uint32_t colour = 0;
    EXPECT_EQ(s->colour_of(p, &colour), c.drawn) << c.age;
    if (c.drawn) {
      EXPECT_EQ(colour, c.colour) << c.age;
    }
  }
  s->is_fire = false;
  s->colour_a = 200;
  s->set_colour(10, 20, 300);
  p.age = 2.5f;
  uint32_t colour = 0;
  ASSERT_TRUE(s->colour_of(p, &colour));
  // Halfway through life the alpha of 200 is down to 100, or 0x64, and the blue of 300 is held at
  // 0xFF.
  EXPECT_EQ(colour, 0x640A14FFu);
}

TEST_F(smoke_test, colours_beyond_any_whole_number_draw_their_channel_full_or_empty) {
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  smoke_particle p = s->particles[0];
  p.spacing = 0.2f;
  p.age = 0;
  // Converting a float outside the integer's range is undefined in C++, so the value has to be
  // limited first. 3e9 is a modest number that already exceeds a signed 32-bit integer.
  const struct {
    float value;
    uint32_t channel;
  } cases[] = {{NAN, 0}, {INFINITY, 0xFF}, {-INFINITY, 0}, {1e30f, 0xFF}, {-1e30f, 0}, {3e9f, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    s->set_colour(c.value, 128, c.value);
    uint32_t colour = 0;
    ASSERT_TRUE(s->colour_of(p, &colour));
    // The mask drops alpha; green stays at 128, or 0x80, to show that the extreme channels do not
    // spill into it.
    EXPECT_EQ(colour & 0x00FFFFFFu, c.channel << 16 | 0x8000u | c.channel);
  }
}

TEST_F(smoke_test, each_emitter_draws_its_puffs_in_one_call_of_world_quads) {
  s->particle_count = 3;
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  s->set_position(10, 20, 30);
  const float sizes[] = {1, 2, 3};
  for (size_t i = 0; i < 3; ++i) {
    smoke_particle& p = s->particles[i];
    p.size = sizes[i];
    p.age = 0;
    p.spacing = 0.2f;
    p.position = {0, static_cast<float>(i), 0};
  }
  mat4 board = mat4_rotation_x(-0.3f) * mat4_rotation_y(0.7f);
  g_world.view_globals.rotation_xy = &board;
  // The first two rows of the billboard matrix are the directions in which a quad's width and
  // height extend.
  const vec3 right{board.m[0][0], board.m[0][1], board.m[0][2]};
  const vec3 up{board.m[1][0], board.m[1][1], board.m[1][2]};
  // Puff 2 is the highest, so a camera looking up has it farthest along its view and smoke is
  // drawn 2, 1, 0. Looking down reverses that, and fire keeps index order even when looking up.
  const struct {
    bool fire;
    float camera_forward_y;
    size_t first;
  } cases[] = {{false, 0.5f, 2}, {false, -0.5f, 0}, {true, 0.5f, 0}};
  for (const auto& c : cases) {
    s->is_fire = c.fire;
    camera.m[2][1] = c.camera_forward_y;
    device->clear_recording();
    owner->render();
    ASSERT_EQ(draws().size(), 1u);
    const gfx_recorded_draw& d = draws()[0];
    EXPECT_EQ(d.kind, gfx_draw_kind::primitive_up);
    EXPECT_EQ(d.primitive_type, PT_TRIANGLELIST);
    // Three puffs of two triangles each make 6 primitives and 18 vertices.
    EXPECT_EQ(d.primitive_count, 6u);
    EXPECT_EQ(d.stride, 24u);
    EXPECT_EQ(d.fvf, coloured_vertex_fvf);
    // The vertices already hold world positions, so a world matrix with the emitter's place in it
    // would shift them twice.
    EXPECT_FLOAT_EQ(d.world.m[3][0], 0);
    EXPECT_EQ(d.render_states[RS_CULLMODE], CULL_NONE);
    EXPECT_EQ(d.render_states[RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d.render_states[RS_AMBIENTMATERIALSOURCE], MCS_COLOR1);
    if (c.fire) {
      EXPECT_EQ(d.render_states[RS_LIGHTING], 0u);
    } else {
      EXPECT_EQ(d.render_states[RS_AMBIENT], g_app.ambient_colour);
    }
    const auto v = drawn_vertices(d);
    ASSERT_EQ(v.size(), 18u);
    // Top-left, top-right, bottom-left, bottom-right, bottom-left, top-right.
    const float cx[6] = {-1, 1, -1, 1, -1, 1}, cy[6] = {1, 1, -1, -1, -1, 1};
    const float cu[6] = {0, 1, 0, 1, 0, 1}, cv[6] = {0, 0, 1, 1, 1, 0};
    for (size_t q = 0; q < 3; ++q) {
      const size_t i = c.first == 0 ? q : 2 - q;
      const vec3 centre = vec3{10, 20 + static_cast<float>(i), 30};
      for (size_t k = 0; k < 6; ++k) {
        const coloured_vertex& got = v[6 * q + k];
        // Size is half the quad's width, so a puff of size 3 spans 6 units.
        const vec3 want = centre + right * (cx[k] * sizes[i]) + up * (cy[k] * sizes[i]);
        EXPECT_NEAR(got.position.x, want.x, 1e-4) << q << " " << k;
        EXPECT_NEAR(got.position.y, want.y, 1e-4) << q << " " << k;
        EXPECT_NEAR(got.position.z, want.z, 1e-4) << q << " " << k;
        EXPECT_EQ(got.u, cu[k]);
        EXPECT_EQ(got.v, cv[k]);
        EXPECT_EQ(got.colour, c.fire ? 0xFFFFFFFFu : 0x7F7F7F7Fu);
      }
    }
    // The states changed for the draw must be back afterwards, or later draws would inherit them.
    uint32_t state = 0;
    device->get_render_state(RS_ZWRITEENABLE, &state);
    EXPECT_EQ(state, 1u);
    device->get_render_state(RS_AMBIENTMATERIALSOURCE, &state);
    EXPECT_EQ(state, MCS_MATERIAL);
    device->get_render_state(c.fire ? RS_LIGHTING : RS_AMBIENT, &state);
    EXPECT_EQ(state, c.fire ? 1u : 0u);
  }
  // A spent puff is left out; none at all, no draw.
  s->particles[1].age = 100;
  device->clear_recording();
  owner->render();
  ASSERT_EQ(draws().size(), 1u);
  // An age of 100 s is far past the 5 s of life, leaving two puffs and so 4 triangles.
  EXPECT_EQ(draws()[0].primitive_count, 4u);
  for (auto& p : s->particles) p.age = 100;
  device->clear_recording();
  owner->render();
  EXPECT_TRUE(draws().empty());
}

TEST_F(smoke_test, nothing_is_drawn_in_the_shadow_passes_the_opaque_round_or_before_init) {
  // Updating before init must be harmless, and the render after it must still draw nothing.
  for (int i = 0; i < 10; ++i) s->update();
  device->clear_recording();
  owner->render();
  EXPECT_TRUE(draws().empty());
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  for (int i = 0; i < 10; ++i) s->update();
  // A filter of 1 or a mode of 0 is enough on its own to suppress the draw; the last two rows
  // avoid both.
  const struct {
    int32_t subset_filter, pass_mode;
    size_t draws;
  } cases[] = {{1, 3, 0}, {0, 0, 0}, {2, 3, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    g_world.transparency_pass = c.subset_filter;
    g_app.shadow_mode = c.pass_mode;
    device->clear_recording();
    owner->render();
    EXPECT_EQ(draws().size(), c.draws) << c.subset_filter << " " << c.pass_mode;
  }
}

TEST_F(smoke_test, a_ray_through_a_puff_picks_the_emitter) {
  s->particle_count = 1;
  ASSERT_TRUE(s->init("graphics\\smoke.dds"));
  s->set_position(0, 0, 20);
  s->particles[0].position = {};
  s->particles[0].size = 2;
  frame* hit = nullptr;
  float distance = 0;
  EXPECT_TRUE(s->intersect_ray({0, 0, 1}, {0.5f, -0.25f, 0}, &hit, &distance));
  EXPECT_EQ(hit, s);
  // The puff lies 20 units ahead, yet the returned distance is negative, while nearest_distance
  // below holds it as positive.
  EXPECT_FLOAT_EQ(distance, -20);
  // Nearest-hit mode keeps the distance and goes on.
  g_world.pick_nearest = 1;
  hit = nullptr;
  s->intersect_ray({0, 0, 1}, {-0.5f, 0.25f, 0}, &hit, &distance);
  EXPECT_EQ(hit, s);
  EXPECT_FLOAT_EQ(g_world.nearest_distance, 20);
  // The mode is global, so it is turned off again before the plain misses are tested.
  g_world.pick_nearest = 0;
  hit = nullptr;
  // Passing 3 units above the centre misses a puff of size 2, and hit must keep its null.
  EXPECT_FALSE(s->intersect_ray({0, 0, 1}, {0.5f, 3, 0}, &hit, &distance));
  EXPECT_EQ(hit, nullptr);
  s->pickable = false;
  EXPECT_FALSE(s->intersect_ray({0, 0, 1}, {0.5f, -0.25f, 0}, &hit, &distance));
}

}  // namespace
