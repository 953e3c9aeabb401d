// Flames and trails on a recording null device: the cone mesh and its
// temperature ramp, the smoke a flame drags, the texture's scrolling, the
// trail's laying, shifting and ageing, what is drawn and when nothing is.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/flame.h"
#include "support_effects.h"

namespace {

struct flame_test : effects_test {
  frame* owner = nullptr;
  flame* f = nullptr;
  void SetUp() override {
    effects_test::SetUp();
    ASSERT_TRUE(create_frame(nullptr, &owner, "owner"));
    ASSERT_EQ(create_flame(owner, &f), S_OK);
  }
  void TearDown() override {
    delete_frame(owner);
    effects_test::TearDown();
  }
  // The ten ramp colours as the vertices carry them.
  std::array<uint32_t, 10> ramp() const {
    std::array<uint32_t, 10> r{};
    for (size_t i = 0; i < 9; ++i) r[i] = f->vertices[i * 72].colour;
    r[8] = f->vertices[576].colour;
    r[9] = f->vertices[577].colour;
    return r;
  }
};

TEST_F(flame_test, a_build_makes_the_cone_of_648_vertices_from_tip_to_tail) {
  EXPECT_EQ(f->type, frame_type_flame);
  EXPECT_TRUE(f->owned);
  EXPECT_EQ(f->parent, owner);
  EXPECT_EQ(f->vertex_count, 0);
  ASSERT_TRUE(f->build());
  EXPECT_STREQ(f->name, "flame");
  ASSERT_EQ(f->vertex_count, flame_mesh_vertices);
  const coloured_vertex& tip = f->vertices[0];
  EXPECT_NEAR(tip.position.x, 0, 1e-6);
  EXPECT_NEAR(tip.position.y, 0, 1e-6);
  EXPECT_FLOAT_EQ(tip.position.z, 1);
  EXPECT_FLOAT_EQ(tip.v, 0.25f);
  EXPECT_EQ(tip.colour, 0u);
  const coloured_vertex& far_end = f->vertices[577];
  EXPECT_FLOAT_EQ(far_end.position.z, -3);
  EXPECT_FLOAT_EQ(far_end.v, -0.75f);
  EXPECT_NEAR(std::hypot(far_end.position.x, far_end.position.y), 1.25f, 1e-5);
  // u follows each vertex's own angle round the axis.
  EXPECT_FLOAT_EQ(f->vertices[2].u, 1.0f / 12);
  EXPECT_FLOAT_EQ(f->vertices[647].u, 11.0f / 12);
  EXPECT_EQ(f->own_trail, nullptr);
}

TEST_F(flame_test, the_colour_ramp_follows_the_peak_wavelength) {
  ASSERT_TRUE(f->build());
  const struct {
    float wavelength;
    std::array<uint32_t, 10> colours;
  } cases[] = {
      {0.5f,
       {0xFF89EBDCu, 0xFCACFBAAu, 0xF5C9FE67u, 0xE9E1F21Au, 0xD9F2D900u, 0xC6FCB400u, 0xB0FE8500u, 0x98F94E00u,
        0x7FED1400u, 0x00ED1400u}},
      {0.95f,
       {0xFF000000u, 0xFC000000u, 0xF5000000u, 0xE9000000u, 0xD9000000u, 0xC6000000u, 0xB0000000u, 0x98000000u,
        0x7F000000u, 0x00000000u}},
      {3.0f,
       {0xFF000000u, 0xFC000000u, 0xF5000000u, 0xE9000000u, 0xD9000000u, 0xC6000000u, 0xB0000000u, 0x98000000u,
        0x7F000000u, 0x00000000u}},
  };
  for (const auto& c : cases) {
    f->peak_wavelength = c.wavelength;
    f->update_colours();
    EXPECT_EQ(f->vertex_count, flame_mesh_vertices);
    const auto r = ramp();
    for (size_t i = 0; i < r.size(); ++i)
      EXPECT_EQ(r[i], c.colours[i]) << "wavelength " << c.wavelength << " step " << i;
  }
  f->peak_wavelength = 0.4f;
  f->update_colours();
  EXPECT_EQ(ramp()[0], 0xFF0061DCu);
  // Each head cell alternates its ring's upper and lower colour.
  EXPECT_EQ(f->vertices[72 * 3 + 4].colour, f->vertices[72 * 3].colour);
  EXPECT_EQ(f->vertices[72 * 3 + 5].colour, f->vertices[72 * 4].colour);
}

TEST_F(flame_test, a_smoking_flame_drags_its_own_trail_visible_only_while_hot) {
  f->smokes = true;
  ASSERT_TRUE(f->build());
  ASSERT_NE(f->own_trail, nullptr);
  EXPECT_EQ(f->own_trail->vertex_count, 512);
  EXPECT_EQ(f->own_trail->parent, nullptr);
  g_world.now_ms = 10000;
  g_world.real_frame_time = 0.1f;
  place_camera(0, 10, 0);
  f->set_position(0, 0, 20);
  f->size_x = 2;
  f->update();  // the first call lays the whole ribbon at the emitter
  const struct {
    float wavelength, intensity, half_width;
  } cases[] = {{0.5f, trail_full_intensity, 3}, {1.01f, 0, 0}};
  for (const auto& c : cases) {
    f->peak_wavelength = c.wavelength;
    f->update();
    const trail& t = *f->own_trail;
    EXPECT_NEAR(t.intensity[0], c.intensity * 0.9f, 1e-3) << c.wavelength;
    // The edges start h either side and drift apart at the spread, h or a
    // unit length for an invisible section, aged by one step.
    const float spread = c.half_width > 0 ? c.half_width : 1;
    const vec3 d = t.vertices[0].position - t.vertices[1].position;
    EXPECT_NEAR(vec3_length(d), 2 * c.half_width + 2 * 0.1f * 0.9f * spread, 1e-3) << c.wavelength;
    // Across the view, one full width behind the flame's origin.
    EXPECT_NEAR(d.z, 0, 1e-4);
    EXPECT_NEAR(0.5f * (t.vertices[0].position.z + t.vertices[1].position.z), 20 - 2 * c.half_width, 1e-3);
  }
  // Set after the build, `smokes` makes no trail until the next build.
  flame* late = nullptr;
  ASSERT_EQ(create_flame(owner, &late), S_OK);
  ASSERT_TRUE(late->build());
  late->smokes = true;
  late->update();
  late->shift_origin();
  EXPECT_EQ(late->own_trail, nullptr);
  EXPECT_EQ(delete_flame(late), S_OK);
  EXPECT_EQ(late, nullptr);
}

TEST_F(flame_test, the_texture_streams_along_the_cone_without_losing_precision) {
  ASSERT_TRUE(f->build());
  g_world.real_frame_time = 0.1f;
  f->update();
  EXPECT_NEAR(f->vertices[0].v, 0.25f + 0.3f, 1e-5);
  EXPECT_NEAR(f->vertices[577].v - f->vertices[0].v, -1, 1e-5);
  f->visible = false;
  f->update();
  EXPECT_NEAR(f->vertices[0].v, 0.55f, 1e-5);
  // A day of scrolling keeps v within a unit of the built value, whole
  // units taken off every vertex alike.
  f->visible = true;
  for (int i = 0; i < 864000; ++i) f->animate();
  EXPECT_GE(f->vertices[0].v, 0.25f - 1e-3);
  EXPECT_LT(f->vertices[0].v, 1.25f + 1e-3);
  EXPECT_NEAR(f->vertices[577].v - f->vertices[0].v, -1, 1e-3);
}

TEST_F(flame_test, the_cone_is_drawn_back_faces_smoke_then_front_faces_additively) {
  f->smokes = true;
  ASSERT_TRUE(f->build());
  f->update_colours();
  f->size_x = f->size_y = 2;
  f->size_z = 8;
  f->flicker = 0;
  f->set_position(1, 2, 3);
  g_world.now_ms = 10000;
  f->update();
  device->clear_recording();
  owner->render();
  ASSERT_EQ(draws().size(), 3u);
  const gfx_recorded_draw& back = draws()[0];
  const gfx_recorded_draw& smoke = draws()[1];
  const gfx_recorded_draw& front = draws()[2];
  for (const gfx_recorded_draw* d : {&back, &front}) {
    EXPECT_EQ(d->kind, gfx_draw_kind::primitive_up);
    EXPECT_EQ(d->primitive_type, PT_TRIANGLELIST);
    EXPECT_EQ(d->primitive_count, 216u);
    EXPECT_EQ(d->stride, 24u);
    EXPECT_EQ(d->fvf, coloured_vertex_fvf);
    EXPECT_EQ(d->render_states[RS_DESTBLEND], BLEND_ONE);
    EXPECT_EQ(d->render_states[RS_LIGHTING], 0u);
    EXPECT_EQ(d->render_states[RS_FOGENABLE], 0u);
    // With a cone offset of 1 the tip sits at the frame's origin.
    const vec3 tip = vec3_transform_coord(f->vertices[0].position, d->world);
    EXPECT_NEAR(tip.x, 1, 1e-5);
    EXPECT_NEAR(tip.y, 2, 1e-5);
    EXPECT_NEAR(tip.z, 3, 1e-5);
    const vec3 end = vec3_transform_coord(f->vertices[577].position, d->world);
    EXPECT_NEAR(end.z, 3 - 4 * 8, 1e-4);
  }
  EXPECT_EQ(back.render_states[RS_CULLMODE], CULL_CW);
  EXPECT_EQ(front.render_states[RS_CULLMODE], CULL_CCW);
  EXPECT_EQ(smoke.primitive_type, PT_TRIANGLESTRIP);
  EXPECT_EQ(smoke.primitive_count, 510u);
  EXPECT_EQ(smoke.render_states[RS_DESTBLEND], BLEND_INVSRCALPHA);
  EXPECT_EQ(smoke.render_states[RS_ZWRITEENABLE], 0u);
  uint32_t v = 0;
  device->get_render_state(RS_DESTBLEND, &v);
  EXPECT_EQ(v, BLEND_INVSRCALPHA);
  device->get_render_state(RS_LIGHTING, &v);
  EXPECT_EQ(v, 1u);
  device->get_render_state(RS_FOGENABLE, &v);
  EXPECT_EQ(v, 1u);
  device->get_render_state(RS_ZWRITEENABLE, &v);
  EXPECT_EQ(v, 1u);
}

TEST_F(flame_test, nothing_is_drawn_in_the_opaque_round_or_the_shadow_passes) {
  f->smokes = true;
  ASSERT_TRUE(f->build());
  trail* child = nullptr;
  ASSERT_EQ(create_trail(f, &child), S_OK);
  ASSERT_TRUE(child->build());
  trail* t = nullptr;
  ASSERT_EQ(create_trail(owner, &t), S_OK);
  ASSERT_TRUE(t->build());
  const struct {
    int32_t subset_filter, pass_mode;
    size_t draws;
  } cases[] = {{1, 3, 0}, {0, 0, 0}, {2, 3, 5}, {0, 3, 5}};
  for (const auto& c : cases) {
    g_world.transparency_pass = c.subset_filter;
    g_app.shadow_mode = c.pass_mode;
    device->clear_recording();
    owner->render();
    EXPECT_EQ(draws().size(), c.draws) << c.subset_filter << " " << c.pass_mode;
  }
}

TEST_F(flame_test, delete_takes_null_and_a_smoking_flame_with_its_trail) {
  flame* none = nullptr;
  EXPECT_EQ(delete_flame(none), S_OK);
  trail* no_trail = nullptr;
  EXPECT_EQ(delete_trail(no_trail), S_OK);
  f->smokes = true;
  ASSERT_TRUE(f->build());
  ASSERT_NE(f->own_trail, nullptr);
  // A rebuild frees the old trail and makes a new one.
  ASSERT_TRUE(f->build());
  ASSERT_NE(f->own_trail, nullptr);
  EXPECT_EQ(owner->child_count, 1);
  EXPECT_EQ(delete_flame(f), S_OK);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(owner->child_count, 0);
}

struct trail_test : effects_test {
  trail* t = nullptr;
  void SetUp() override {
    effects_test::SetUp();
    ASSERT_EQ(create_trail(nullptr, &t), S_OK);
    ASSERT_TRUE(t->build());
    g_world.real_frame_time = 0.1f;
    g_world.now_ms = 100000;
    place_camera(0, 50, 0);
  }
  void TearDown() override {
    delete_trail(t);
    effects_test::TearDown();
  }
};

TEST_F(trail_test, a_build_lays_256_collapsed_sections) {
  EXPECT_EQ(t->type, frame_type_trail);
  EXPECT_STREQ(t->name, "trail");
  ASSERT_EQ(t->vertex_count, 512);
  EXPECT_FLOAT_EQ(t->vertices[5].u, 1);
  EXPECT_FLOAT_EQ(t->vertices[5].v, 0);
  EXPECT_FLOAT_EQ(t->vertices[6].v, 1);
  EXPECT_FLOAT_EQ(t->vertices[7].u, 1);
  EXPECT_FLOAT_EQ(t->vertices[7].v, 1);
  EXPECT_EQ(t->vertices[511].colour, 0xFFFFFFFFu);
  t->set_colour(0.75f, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(t->material.diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(t->material.ambient.b, 0.25f);
  EXPECT_FLOAT_EQ(t->material.diffuse.a, 1);
}

TEST_F(trail_test, the_first_extend_collapses_every_vertex_onto_the_newest_centre) {
  t->set_position(10, 0, 30);
  t->extend(1);
  EXPECT_EQ(t->last_shift_ms, 100000);
  for (int32_t i = 0; i < t->vertex_count; ++i) {
    EXPECT_FLOAT_EQ(t->vertices[static_cast<size_t>(i)].position.x, 10) << i;
    ASSERT_FLOAT_EQ(t->vertices[static_cast<size_t>(i)].position.z, 28) << i;
  }
  // After more than a second without a call the same happens again.
  g_world.now_ms += 1001;
  t->set_position(-5, 0, 30);
  t->extend(1);
  EXPECT_FLOAT_EQ(t->vertices[511].position.x, -5);
}

TEST_F(trail_test, sections_shift_back_only_after_250_ms_and_age_with_every_call) {
  t->set_position(0, 0, 10);
  t->extend(1);
  t->intensity[3] = 600;
  t->vertices[6].position = {7, 7, 7};
  g_world.now_ms += 200;
  t->extend(1);
  g_world.now_ms += 50;
  t->extend(1);
  // Fading in: a tenth off a call at 0.1 s.
  EXPECT_NEAR(t->intensity[3], 486, 1e-2);
  EXPECT_FLOAT_EQ(t->vertices[6].position.y, 7);
  g_world.now_ms += 1;
  t->extend(1);
  // Holding: the decay's hundredth off, then one section back.
  EXPECT_NEAR(t->intensity[4], 486 * 0.99f, 1e-2);
  EXPECT_FLOAT_EQ(t->vertices[8].position.y, 7);
  EXPECT_EQ(t->last_shift_ms, 100251);
  // Section 0 stays at the emitter, section 1 is its copy.
  EXPECT_FLOAT_EQ(t->intensity[1], t->intensity[0]);
}

TEST_F(trail_test, a_section_fades_in_holds_and_decays) {
  t->set_position(0, 0, 10);
  t->extend(1);
  const struct {
    float intensity;
    uint32_t alpha;
    float after;
  } cases[] = {
      {700, 65, 700 * 0.9f},  // fading in
      {400, 255, 400 * 0.99f},  // holding
      {100, 100, 100 * 0.99f},  // fading out
  };
  for (const auto& c : cases) {
    t->intensity[9] = c.intensity;
    t->extend(1);
    EXPECT_EQ(t->vertices[18].colour >> 24, c.alpha) << c.intensity;
    EXPECT_EQ(t->vertices[19].colour, t->vertices[18].colour);
    EXPECT_EQ(t->vertices[18].colour & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_NEAR(t->intensity[9], c.after, 1e-3) << c.intensity;
  }
  // The newest section's edges drift apart at its spread, which slows.
  t->spread[9] = {2, 0, 0};
  const vec3 a = t->vertices[18].position, b = t->vertices[19].position;
  t->extend(1);
  EXPECT_NEAR(t->vertices[18].position.x - a.x, 0.18f, 1e-5);
  EXPECT_NEAR(t->vertices[19].position.x - b.x, -0.18f, 1e-5);
  // A width of 0 lays an invisible section with a unit spread.
  t->extend(0);
  EXPECT_EQ(t->intensity[0], 0);
  EXPECT_NEAR(vec3_length(t->spread[0]), 0.9f, 1e-5);
  // Both edges start at the centre and drift apart at the unit spread.
  EXPECT_NEAR(t->vertices[0].position.x + t->vertices[1].position.x, 0, 1e-6);
  EXPECT_NEAR(std::fabs(t->vertices[0].position.x - t->vertices[1].position.x), 0.18f, 1e-6);
}

TEST_F(trail_test, the_ribbon_is_one_strip_in_world_coordinates_and_follows_the_origin) {
  t->set_position(0, 0, 10);
  t->extend(1);
  t->set_colour(0.75f, 0.75f, 0.75f);
  g_app.ambient_colour = 0xFF404040u;
  device->clear_recording();
  t->render();
  ASSERT_EQ(draws().size(), 1u);
  const gfx_recorded_draw& d = draws()[0];
  EXPECT_EQ(d.primitive_type, PT_TRIANGLESTRIP);
  EXPECT_EQ(d.primitive_count, 510u);
  EXPECT_EQ(d.render_states[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(d.render_states[RS_AMBIENT], 0xFF404040u);
  EXPECT_FLOAT_EQ(d.material.diffuse.r, 0.75f);
  EXPECT_FLOAT_EQ(d.world.m[3][2], 0);
  const auto v = drawn_vertices(d);
  ASSERT_EQ(v.size(), 512u);
  EXPECT_FLOAT_EQ(v[0].position.z, 8);
  uint32_t s = 0;
  device->get_render_state(RS_AMBIENT, &s);
  EXPECT_EQ(s, 0u);
  g_world.origin_shift = {100, 0, -50};
  t->shift_origin();
  EXPECT_FLOAT_EQ(t->vertices[300].position.x, -100);
  EXPECT_FLOAT_EQ(t->vertices[300].position.z, 58);
}

}  // namespace
