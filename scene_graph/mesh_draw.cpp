// Drawing of static meshes: the choice of draw by pass, the fixed-function,
// special and effect draws, the chart, height and sonar passes, and the
// impostor picture.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "scene_graph/pass_setup.h"

namespace {

constexpr uint32_t full_ambient = 0xFFFFFFFFu;

// Impostor pictures: redrawn at most this often, and only once the camera
// has turned this far since the last one.
constexpr int32_t impostor_interval_ms = 200;
constexpr float impostor_turn = 0.25f;

vec4 as_vector(const color4& c) { return {c.r, c.g, c.b, c.a}; }

// The mesh effect for one of the effect draws; without it the mesh draws
// fixed-function instead and null comes back, as it does when there is
// nothing to draw.
gfx_effect* effect_or_fixed_function(mesh& m) {
  // The null device or unloaded mesh case returns before the fallback, so a null result tells the
  // caller to stop, whether the mesh was drawn fixed-function or not at all.
  if (!g_app.device || !m.loaded()) return nullptr;
  if (!g_world.mesh_effect) m.draw_fixed_function();
  return g_world.mesh_effect;
}

}  // namespace

// ---------------------------------------------------------------- choice

void mesh::render() {
  // Tested before the base render, so neither the mesh nor its children are drawn in the mirror
  // pass.
  if (skip_mirror_pass && g_app.mirror_pass) {
    visible = false;
    return;
  }
  // The base render runs before the tests below, so a mesh without geometry, or one hidden by the
  // time of day, still goes through it.
  frame::render();
  if (hidden_now() || !visible || !loaded()) return;
  // A mesh of radius 20 m counts as near while its camera distance is below 532 m.
  bool near = camera_distance < radius + effect_range_margin;
  switch (g_app.shadow_mode) {
    case 0:
      if (casts_shadow) draw_shadow_pass();
      break;
    case 1:
      // Distance is tested first, so a far glowing mesh takes the plain draw and loses its
      // additive blending. A near mesh that receives no shadow is also drawn fixed-function here,
      // unlike in mode 2.
      if (!near)
        draw_fixed_function();
      else if (fixed_function)
        draw_special();
      else if (receives_shadow)
        draw_effect_shadowed();
      else
        draw_fixed_function();
      break;
    case 2:
      if (!near)
        draw_fixed_function();
      else if (fixed_function)
        draw_special();
      else if (receives_shadow)
        draw_effect_unshadowed();
      else
        draw_with_effect(world);
      break;
    default:
      if (fixed_function)
        draw_special();
      else
        draw_fixed_function();
      break;
  }
}

// ---------------------------------------------------------------- fixed function

void mesh::draw_fixed_function() {
  gfx_device* d = g_app.device;
  if (!d || !loaded()) return;
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_SPECULARENABLE, 1);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  for (uint32_t i = 0; i < material_count; ++i) {
    if (!passes_transparency_filter(i)) continue;
    float alpha = materials[i].diffuse.a;
    // Glass is what remains: an untextured subset of alpha 0.9 or less on a mesh without special
    // flags. At alpha 0.5 a bare subset goes to the glass draw, while a textured one is drawn here
    // with its own material.
    if (fixed_function || textures[i] || alpha > glass_alpha_limit) {
      d->set_material(&materials[i]);
      d->set_texture(0, textures[i]);
      d3dx_mesh->draw_subset(i);
      continue;
    }
    draw_glass_subset(d, d3dx_mesh, i, materials[i], alpha);
  }
  d->set_render_state(RS_NORMALIZENORMALS, 0);
  d->set_render_state(RS_SPECULARENABLE, 0);
}

// The flags are tried in a fixed order, so a mesh that is both glowing and self-lit is drawn as
// glowing only. The render states changed here go back to the values that other draws rely on.
void mesh::draw_special() {
  gfx_device* d = g_app.device;
  if (!d) return;
  if (draped) {
    // Depth is still tested but not written, so the draped surface does not hide what is drawn
    // after it.
    d->set_render_state(RS_ZWRITEENABLE, 0);
    draw_fixed_function();
    d->set_render_state(RS_ZWRITEENABLE, 1);
  } else if (glow) {
    draw_glow();
  } else if (self_lit) {
    // Material ambient equals diffuse, so full white ambient light shows the whole diffuse colour
    // however the lights stand.
    d->set_render_state(RS_AMBIENT, full_ambient);
    draw_fixed_function();
    d->set_render_state(RS_AMBIENT, 0);
  }
}

// Draws every subset without the transparency filter. Leaving out round 1 means that a frame drawn
// in two rounds adds the glow once, over the finished opaque round.
void mesh::draw_glow() {
  gfx_device* d = g_app.device;
  if (!d || !loaded() || g_world.transparency_pass == 1) return;
  d->set_transform(TS_WORLD, &world);
  // A destination factor of one keeps the picture behind in full and adds the glow to it.
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  // With additive blending a coloured fog would itself be added to the picture. Black fog lets the
  // glow fade to nothing with distance.
  d->set_render_state(RS_FOGCOLOR, 0);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_AMBIENT, full_ambient);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  for (uint32_t i = 0; i < material_count; ++i) {
    d->set_material(&materials[i]);
    d->set_texture(0, textures[i]);
    d3dx_mesh->draw_subset(i);
  }
  // Puts back the ordinary alpha blending, fog, culling and depth writing, since the draws that
  // follow do not set these themselves.
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_AMBIENT, 0);
}

void mesh::draw_at(const mat4& matrix) {
  gfx_device* d = g_app.device;
  if (!d || !loaded()) return;
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  d->set_transform(TS_WORLD, &matrix);
  for (uint32_t i = 0; i < material_count; ++i) {
    d->set_material(&materials[i]);
    d->set_texture(0, textures[i]);
    d3dx_mesh->draw_subset(i);
  }
  d->set_render_state(RS_NORMALIZENORMALS, 0);
}

// ---------------------------------------------------------------- effect draws

void mesh::draw_effect_subsets() {
  // Must run inside an open pass with the mesh effect present, as it does not test for null.
  gfx_effect* e = g_world.mesh_effect;
  for (uint32_t i = 0; i < material_count; ++i) {
    if (!passes_transparency_filter(i)) continue;
    vec4 colour = as_vector(materials[i].diffuse);
    e->set_vector("MaterialColor", &colour);
    e->set_texture("g_MeshTexture", textures[i] ? textures[i] : g_world.white_texture);
    // Parameters changed inside a pass reach the device only with this call. Without it a subset
    // would be drawn with the colour and texture of an earlier one.
    e->commit_changes();
    d3dx_mesh->draw_subset(i);
  }
}

void mesh::draw_with_effect(const mat4& matrix) {
  gfx_effect* e = effect_or_fixed_function(*this);
  if (!e) return;
  gfx_device* d = g_app.device;
  set_effect_matrices(e, d, matrix);
  e->set_bool("is_flat", false);
  e->set_bool("use_shadow", false);
  draw_in_first_pass(e, [this] { draw_effect_subsets(); });
  // True is the resting value: the shadowed draw does not set it and would otherwise lose its
  // shadows after this one.
  e->set_bool("use_shadow", true);
}

void mesh::draw_effect_unshadowed() {
  gfx_effect* e = effect_or_fixed_function(*this);
  if (!e) return;
  gfx_device* d = g_app.device;
  set_effect_matrices(e, d, world);
  e->set_bool("is_flat", false);
  draw_in_first_pass(e, [this] { draw_effect_subsets(); });
}

void mesh::draw_effect_shadowed() {
  gfx_effect* e = effect_or_fixed_function(*this);
  if (!e) return;
  gfx_device* d = g_app.device;
  set_near_shadow_cascades(e, world);
  set_effect_matrices(e, d, world);
  e->set_bool("is_flat", false);
  // The technique and its maps are chosen before the pass begins, because a pass runs with the
  // technique that was current at its start.
  if (has_effect) {
    e->set_technique("MeshUseShadow2");
    e->set_texture("g_BumpTexture", effect_texture ? effect_texture : g_world.bump_texture);
    e->set_texture("g_ReflectTexture", g_world.reflection_map);
    e->set_float("bump_scale", bump_scale);
    e->set_float("reflect_scale", reflect_scale);
  }
  draw_in_first_pass(e, [this] { draw_effect_subsets(); });
  // Back to the common technique, as meshes without bump or reflection maps draw with whichever is
  // current.
  if (has_effect) e->set_technique("MeshUseShadow");
}

// The depth and height passes share one draw: every opaque subset with the
// technique the pass selected.
void mesh::draw_shadow_pass() {
  // Without the mesh effect nothing is drawn; there is no fixed-function fallback. One commit
  // serves all subsets because no parameter changes between them. Alpha 0.5 is left out, while
  // alpha 0.03 lies outside the half-transparent range and is drawn.
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.mesh_effect;
  if (!d || !e || !loaded()) return;
  set_world_matrices(e, d, world);
  draw_in_first_pass(e, [&] {
    e->commit_changes();
    for (uint32_t i = 0; i < material_count; ++i)
      if (!is_half_transparent(materials[i].diffuse.a)) d3dx_mesh->draw_subset(i);
  });
}

void mesh::draw_height_pass() { draw_shadow_pass(); }

// ---------------------------------------------------------------- other passes

void mesh::render_height() {
  frame::render_height();
  if (hidden_now()) return;
  if (visible && loaded() && casts_shadow) draw_height_pass();
}

void mesh::render_chart() {
  frame::render_chart();
  gfx_device* d = g_app.device;
  if (hidden_now() || !d || !loaded()) return;
  d->set_transform(TS_WORLD, &world);
  for (uint32_t i = 0; i < material_count; ++i) {
    d->set_material(&materials[i]);
    // The reflection map replaces each subset's own texture on the chart.
    d->set_texture(0, g_world.reflection_map);
    d3dx_mesh->draw_subset(i);
  }
}

void mesh::render_sonar() {
  frame::render_sonar();
  gfx_device* d = g_app.device;
  if (hidden_now() || !d || !loaded() || !casts_shadow || !active) return;
  begin_sonar_draw(d, world);
  for (uint32_t i = 0; i < material_count; ++i) d3dx_mesh->draw_subset(i);
  end_sonar_draw(d);
}

// ---------------------------------------------------------------- impostor

void mesh::create_impostor() {
  impostor_slot = g_world.allocate_impostor_texture();
  impostor_heading = 1000000.0f;
  impostor_time = 0;
  update_impostor();
}

void mesh::update_impostor() {
  gfx_device* d = g_app.device;
  if (!impostor_slot || !d || !loaded()) return;
  if (g_world.now_ms < impostor_time) return;
  // The time is stamped before the turn test, so the test itself also runs only once per interval:
  // after a check at 1000 ms the next comes at 1200 ms or later.
  impostor_time = g_world.now_ms + impostor_interval_ms;
  float look = *g_world.view_globals.look_heading;
  // The difference is wrapped so that crossing pi does not look like a full turn: from 3.1 to -3.1
  // rad counts as about 0.08 rad, too little for a new picture.
  if (std::fabs(wrap_angle(look - impostor_heading)) < impostor_turn) return;
  impostor_heading = look;

  // The sun seen from where the camera now looks at the picture.
  gfx_light light;
  light.type = LIGHT_DIRECTIONAL;
  light.diffuse = {1.5f, 1.5f, 1.5f, 0};
  light.ambient = {0.5f, 0.5f, 0.5f, 0};
  light.range = 1000;
  vec3 sun = g_world.sun_light ? g_world.sun_light->direction : vec3{0.577f, -0.577f, 0.577f};
  // The view stays at identity and the mesh itself is turned by the heading, so the sun has to
  // turn by the same angle.
  light.direction = vec3_transform_normal(sun, mat4_rotation_y(impostor_heading));

  mat4 identity = mat4_identity();
  mat4 projection = mat4_ortho_lh(1, 1, 1, 100);
  d->set_transform(TS_VIEW, &identity);
  d->set_transform(TS_WORLD, &identity);
  d->set_transform(TS_PROJECTION, &projection);
  vec3 size = local_box_max - local_box_min;
  // A flat mesh has no extent along one axis; the lower limit keeps the scaling below from
  // dividing by zero.
  size = {std::max(size.x, 0.001f), std::max(size.y, 0.001f), std::max(size.z, 0.001f)};
  // Applied from left to right: lower by half the height, scale each axis to 1, turn, then push to
  // depth 10, inside the 1 to 100 range. With a height of 10 m, a vertex at y = 10 goes to 5 and
  // then to 0.5, the top edge of the view.
  mat4 placed = mat4_translation(0, -0.5f * size.y, 0) * mat4_scaling(1 / size.x, 1 / size.y, 1 / size.z) *
                mat4_rotation_y(impostor_heading) * mat4_translation(0, 0, 10);

  gfx_light saved;
  bool had_light = d->get_light(0, &saved) == S_OK;
  d->light_enable(0, true);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_light(0, &light);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  gfx_texture* picture = *impostor_slot;
  // Each of the three texture levels is drawn on its own through the surface helper with the same
  // index; a missing helper leaves its level as it was.
  for (uint32_t level = 0; level < 3; ++level) {
    gfx_render_to_surface* target = g_world.square_surfaces[level];
    if (!picture || !target) continue;
    gfx_surface* surface = nullptr;
    if (picture->get_surface_level(level, &surface) != S_OK) continue;
    if (g_app.check_hr(target->begin_scene(surface, nullptr), "mesh", __LINE__)) {
      // Alpha 0 keeps the background of the picture transparent.
      d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
      draw_at(placed);
      target->end_scene(D3DX_FILTER_NONE);
    }
    // The surface reference is given back even when the scene could not begin.
    surface->release();
  }
  d->set_render_state(RS_NORMALIZENORMALS, 0);
  if (had_light) d->set_light(0, &saved);
}
