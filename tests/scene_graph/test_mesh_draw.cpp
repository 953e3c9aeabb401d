// Mesh drawing by recorded draw calls on the null device: the draw chosen
// for each pass, the fixed-function subsets with their materials, glass and
// glow, the transparency rounds and the impostor refresh rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/mesh.h"
#include "support_models.h"

namespace {

// Fixture for one mesh without a parent frame. A test loads quads, sets the world or app state,
// calls render() and inspects what take_draws() returns; the tests count on each call handing over
// just the draws recorded since the one before.
struct mesh_draw_test : model_test {
  mesh* m = nullptr;
  gfx_effect* effect = nullptr;

  void SetUp() override {
    model_test::SetUp();
    // The effect is only created here. A test that wants the mesh to draw with it assigns
    // g_world.mesh_effect itself.
    ASSERT_EQ(gfx_create_effect_from_resource_name(device, "mesh_effect", &effect), S_OK);
    ASSERT_EQ(new_mesh(&m), S_OK);
  }
  void TearDown() override {
    // The mesh and the effect go before the base fixture is torn down, and the global stops
    // pointing at the effect before its release.
    delete_mesh(m);
    g_world.mesh_effect = nullptr;
    if (effect) effect->release();
    model_test::TearDown();
  }
  // Loads one quad per alpha, in that order; textured ones use "t.png".
  void load_quads(const std::vector<float>& alphas, bool textured) {
    if (textured) write_texture("models\\t.png", 0xFF808080u);
    x_mesh q;
    for (size_t i = 0; i < alphas.size(); ++i) {
      // Quad i gets material i, so subset order, material order and the order of the alphas agree,
      // and a draw can be traced back to its alpha.
      q.materials.push_back(plain_material(0.5f, 0.5f, 0.5f, alphas[i], textured ? "t.png" : ""));
      add_level_quad(q, static_cast<float>(i), 0, static_cast<float>(i) + 1, 1, 0, true, static_cast<uint32_t>(i));
    }
    write_model("models\\quads.x", single_mesh_scene(q));
    ASSERT_TRUE(m->load("models\\quads.x"));
  }
  // Finds a technique by name and returns the vertex program of its first pass. Tests compare that
  // pointer with the one in a recorded draw to tell which technique drew.
  const gfx_shader* technique_program(const char* name) const {
    for (const gfx_effect_technique& t : effect->techniques_)
      if (std::strcmp(t.name, name) == 0) return t.passes[0].vertex;
    return nullptr;
  }
  // Reads the device as it stands now, after the draws; a recorded draw holds the states as they
  // were while it was made. Comparing the two shows whether render() put a state back.
  uint32_t state(uint32_t id) const {
    uint32_t v = 0;
    device->get_render_state(id, &v);
    return v;
  }
};

// The diffuse alpha serves as the label of a subset, which works as long as a test gives its quads
// different alphas.
std::vector<float> alphas_of(const std::vector<gfx_recorded_draw>& draws) {
  std::vector<float> out;
  for (const gfx_recorded_draw& d : draws) out.push_back(d.material.diffuse.a);
  return out;
}

TEST_F(mesh_draw_test, fixed_function_draws_each_subset_with_its_material_and_texture) {
  load_quads({1.0f, 0.95f}, true);
  m->set_position(1, 2, 3);
  m->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 2u);
  for (size_t i = 0; i < draws.size(); ++i) {
    const gfx_recorded_draw& d = draws[i];
    EXPECT_EQ(d.kind, gfx_draw_kind::indexed);
    EXPECT_EQ(d.fvf, model_fvf);
    EXPECT_EQ(d.stride, 56u);
    // A quad is two triangles.
    EXPECT_EQ(d.primitive_count, 2u);
    EXPECT_EQ(d.vertex_shader, nullptr);
    EXPECT_EQ(d.textures[0], m->textures[i]);
    EXPECT_FLOAT_EQ(d.material.diffuse.a, m->materials[i].diffuse.a);
    // The translation sits in the fourth row of the matrix, so m[3][2] is the z of the position
    // (1, 2, 3).
    EXPECT_FLOAT_EQ(d.world.m[3][2], 3);
    EXPECT_EQ(d.render_states[RS_NORMALIZENORMALS], 1u);
    EXPECT_EQ(d.render_states[RS_SPECULARENABLE], 1u);
    // The quad's corners reach the draw in the model layout.
    for (const gfx_decoded_vertex& v : d.expanded()) {
      EXPECT_FLOAT_EQ(v.position.y, 0);
      EXPECT_NEAR(v.normal.y, 1, 1e-5f);
    }
  }
  // Both states were 1 during the draws, so render() has to reset them or later drawing would
  // inherit them.
  EXPECT_EQ(state(RS_NORMALIZENORMALS), 0u);
  EXPECT_EQ(state(RS_SPECULARENABLE), 0u);
}

TEST_F(mesh_draw_test, untextured_glass_reflects_the_environment_and_states_come_back) {
  load_quads({0.4f, 0.3f}, false);
  g_app.hidden_water_pass = 1;
  // Changed after the load: the subset loaded at 0.3 must still draw with the reflection stages,
  // but at 0.6 it keeps its own material, while the one at 0.4 is drawn with alpha 0.1.
  m->materials[1].diffuse.a = 0.6f;
  m->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const gfx_recorded_draw& d : draws) {
    EXPECT_EQ(d.stage_states[0][TSS_TEXCOORDINDEX], TSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    EXPECT_EQ(d.stage_states[0][TSS_TEXTURETRANSFORMFLAGS], TTFF_COUNT3);
    EXPECT_EQ(d.stage_states[0][TSS_COLOROP], TOP_BLENDFACTORALPHA);
    // TOP_BLENDFACTORALPHA mixes by the alpha of this factor: 0x80 is 128 of 255, so the
    // reflection and the surface count about half each.
    EXPECT_EQ(d.render_states[RS_TEXTUREFACTOR], 0x80000000u);
  }
  // With the water hidden, thin glass takes the see-through glass material.
  EXPECT_FLOAT_EQ(draws[0].material.diffuse.a, 0.1f);
  EXPECT_FLOAT_EQ(draws[1].material.diffuse.a, 0.6f);
  uint32_t v = 0;
  // Stage 0 must be back on plain texture coordinates and modulation, or the next textured draw
  // would show reflections.
  device->get_texture_stage_state(0, TSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 0u);
  device->get_texture_stage_state(0, TSS_COLOROP, &v);
  EXPECT_EQ(v, TOP_MODULATE);
}

TEST_F(mesh_draw_test, transparency_rounds_pick_subsets_by_alpha) {
  load_quads({0.5f, 0.8f, 0.05f, 0.75f}, true);
  // Round 0 draws everything. Rounds 1 and 2 split the same four subsets without overlap: 0.5
  // waits for round 2, while 0.75 and 0.8 go in round 1, and so does the nearly invisible 0.05.
  const struct {
    int32_t round;
    std::vector<float> drawn;
  } cases[] = {{0, {0.5f, 0.8f, 0.05f, 0.75f}}, {1, {0.8f, 0.05f, 0.75f}}, {2, {0.5f}}};
  for (const auto& c : cases) {
    g_world.transparency_pass = c.round;
    m->render();
    EXPECT_EQ(alphas_of(take_draws()), c.drawn) << "round " << c.round;
  }
}

TEST_F(mesh_draw_test, each_pass_chooses_its_draw) {
  load_quads({1.0f}, true);
  g_world.mesh_effect = effect;
  // The technique that is current before the loop; a bumped draw switches away from it and must
  // restore it, which the end of each drawn case checks.
  effect->set_technique("MeshUseShadow");
  // The limit itself already counts as far: at exactly this distance mode 1 falls back to fixed
  // function.
  const float far = m->radius + effect_range_margin;
  // shadowed and depth are checked against the same vertex program; the two names only tell the
  // reader which pass a row is about.
  enum expect { none, fixed, shadowed, bumped, depth };
  const struct {
    const char* name;
    int32_t mode;
    float distance;
    bool casts, receives, has_effect;
    expect drawn;
  } cases[] = {
      {"shadow map, caster", 0, 10, true, true, false, depth},
      {"shadow map, no caster", 0, 10, false, true, false, none},
      {"main, near", 1, 10, true, true, false, shadowed},
      {"main, near with effect", 1, 10, true, true, true, bumped},
      {"main, exactly at the far limit", 1, far, true, true, false, fixed},
      {"main, near, not receiving", 1, 10, true, false, false, fixed},
      {"no shadows, near", 2, 10, true, true, false, shadowed},
      {"no shadows, near, not receiving", 2, 10, true, false, false, shadowed},
      {"no shadows, far", 2, far + 1, true, true, false, fixed},
      {"plain", 3, 10, true, true, false, fixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.shadow_mode = c.mode;
    m->set_position(0, 0, c.distance);
    m->casts_shadow = c.casts;
    m->receives_shadow = c.receives;
    m->has_effect = c.has_effect;
    m->render();
    std::vector<gfx_recorded_draw> draws = take_draws();
    // Nothing may be drawn here, so the case ends before draws[0] is read.
    if (c.drawn == none) {
      EXPECT_TRUE(draws.empty());
      continue;
    }
    ASSERT_EQ(draws.size(), 1u);
    const gfx_shader* program = draws[0].vertex_shader;
    switch (c.drawn) {
      case fixed:
        EXPECT_EQ(program, nullptr);
        break;
      case shadowed:
      case depth:
        EXPECT_EQ(program, technique_program("MeshUseShadow"));
        break;
      case bumped:
        EXPECT_EQ(program, technique_program("MeshUseShadow2"));
        break;
      default:
        break;
    }
    // The bump variant hands the technique back.
    EXPECT_EQ(effect->get_current_technique().id, effect->get_technique_by_name("MeshUseShadow").id);
  }
}

TEST_F(mesh_draw_test, without_a_mesh_effect_the_effect_passes_draw_fixed_function) {
  load_quads({1.0f}, true);
  // Mode 1 would use the effect for a near mesh, but g_world.mesh_effect was not assigned; the
  // mesh must still appear, through one fixed-function draw.
  g_app.shadow_mode = 1;
  m->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertex_shader, nullptr);
}

TEST_F(mesh_draw_test, glow_draws_additively_outside_the_opaque_round) {
  load_quads({0.5f, 1.0f}, true);
  m->set_self_lit(false, true);
  g_world.transparency_pass = 1;
  m->render();
  EXPECT_TRUE(take_draws().empty());
  g_world.transparency_pass = 2;
  m->render();
  std::vector<gfx_recorded_draw> draws = take_draws();
  ASSERT_EQ(draws.size(), 2u);  // the round does not filter glowing subsets
  for (const gfx_recorded_draw& d : draws) {
    // A destination factor of one adds the glow to what is already there, depth writes are off so
    // that it hides nothing drawn later, and the full ambient makes it independent of the lamps.
    EXPECT_EQ(d.render_states[RS_DESTBLEND], BLEND_ONE);
    EXPECT_EQ(d.render_states[RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d.render_states[RS_AMBIENT], 0xFFFFFFFFu);
  }
  // Ordinary alpha blending, depth writes and a black ambient must be back for the next mesh.
  EXPECT_EQ(state(RS_DESTBLEND), BLEND_INVSRCALPHA);
  EXPECT_EQ(state(RS_ZWRITEENABLE), 1u);
  EXPECT_EQ(state(RS_AMBIENT), 0u);
}

TEST_F(mesh_draw_test, day_and_night_hide_their_meshes) {
  load_quads({1.0f}, true);
  const struct {
    bool hidden_by_day, hidden_by_night;
    uint8_t night;
    size_t draws;
  } cases[] = {{true, false, 0, 0}, {true, false, 1, 1}, {false, true, 1, 0}, {false, true, 0, 1}};
  // Each flag hides the mesh in its own half of the day only, so both are tried with night at 0
  // and at 1.
  for (const auto& c : cases) {
    m->hidden_by_day = c.hidden_by_day;
    m->hidden_by_night = c.hidden_by_night;
    g_world.night = c.night;
    m->render();
    EXPECT_EQ(take_draws().size(), c.draws) << c.hidden_by_day << c.hidden_by_night << int(c.night);
  }
}

TEST_F(mesh_draw_test, a_mesh_kept_out_of_the_mirror_pass_draws_only_in_the_others) {
  load_quads({1.0f}, true);
  m->set_self_lit(true, true);
  frame* flare = nullptr;
  // The child makes the walk below the mesh visible: skipping the mesh must skip its children as
  // well.
  ASSERT_TRUE(create_frame(m, &flare, "flare"));
  const struct {
    bool skip;
    uint8_t mirror;
    size_t draws;
  } cases[] = {{true, 0, 1}, {true, 1, 0}, {false, 1, 1}, {true, 0, 1}};
  // The last row repeats the first, to show that a skipped mirror pass leaves nothing behind that
  // would hide the mesh afterwards.
  for (const auto& c : cases) {
    m->skip_mirror_pass = c.skip;
    g_app.mirror_pass = c.mirror;
    flare->visible = false;  // the walk to the children turns it on
    m->render();
    EXPECT_EQ(take_draws().size(), c.draws) << c.skip << int(c.mirror);
    EXPECT_EQ(flare->visible, c.draws != 0) << "its children go with it: " << c.skip << int(c.mirror);
  }
  // g_app is global, so the mirror pass must not stay on for the tests that follow.
  g_app.mirror_pass = 0;
}

TEST_F(mesh_draw_test, impostors_are_redrawn_after_the_interval_and_a_quarter_radian_turn) {
  load_quads({1.0f}, true);
  const uint32_t sizes[3] = {512, 256, 128};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(gfx_create_render_to_surface(device, sizes[i], sizes[i], FMT_A8R8G8B8, true, FMT_D24S8,
                                           &g_world.square_surfaces[i]),
              S_OK);
  float look = 0;
  // Points the world at a local variable, so each step can turn the view by assigning look; the
  // pointers are reset at the end, before the local goes away.
  g_world.view_globals.look_heading = &look;
  g_world.now_ms = 1000;
  m->create_impostor();
  ASSERT_NE(m->impostor_slot, nullptr);
  EXPECT_EQ(take_draws().size(), 3u);  // one picture per level
  const struct {
    int32_t now;
    float look;
    size_t draws;
  } steps[] = {{1100, 1.0f, 0}, {1200, 0.2f, 0}, {1400, 0.3f, 3}, {1700, -3.1f, 3}, {1900, 3.1f, 0}};
  // The pictures date from 1000 ms and heading 0. At 1100 the turn is large but too soon, and at
  // 1200 it is only 0.2 rad; at 1400, 0.3 rad redraws all three. The step from -3.1 to 3.1 differs
  // by 6.2 as a number but by only 0.083 rad round the circle, so nothing is redrawn.
  for (const auto& s : steps) {
    g_world.now_ms = s.now;
    look = s.look;
    m->update_impostor();
    EXPECT_EQ(take_draws().size(), s.draws) << s.now;
  }
  // Kept for comparing addresses only, as the mesh gives the picture up in release().
  gfx_texture* picture = *m->impostor_slot;
  m->release();
  for (gfx_texture* t : g_world.impostor_textures) EXPECT_NE(t, picture);
  // Taken by reference, so that the null is written into the world's own array and no released
  // surface stays there.
  for (gfx_render_to_surface*& s : g_world.square_surfaces) {
    s->release();
    s = nullptr;
  }
  g_world.view_globals = neutral_view_pointers();
}

}  // namespace
