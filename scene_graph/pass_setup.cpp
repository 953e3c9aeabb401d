/*
 * Loads matrices and render state into the device or a mesh effect around a draw. The effect
 * helpers build on each other: set_effect_matrices adds the far cascade and then calls
 * set_world_matrices, while the near cascades are a separate call. The sonar set-up and take-down
 * are a pair that the caller puts around its own draw, whereas draw_glass_subset sets up, draws
 * and resets in one call.
 */
#include "scene_graph/pass_setup.h"

#include "app/globals.h"
#include "platform/math/math.h"

namespace {

// Blend weight of the reflection against the glass's own colour (alpha of
// the texture factor: one half).
constexpr uint32_t glass_reflection_factor = 0x80000000u;

}  // namespace

mat4 device_view_projection(gfx_device* d, const mat4& world) {
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  return world * view * projection;
}

mat4 shadow_cascade_matrix(const mat4& world, int cascade) {
  return world * g_world.shadow_view[cascade] * g_world.shadow_projection[cascade];
}

void set_world_matrices(gfx_effect* e, gfx_device* d, const mat4& world) {
  mat4 wvp = device_view_projection(d, world);
  e->set_matrix("g_mWorldViewProjection", &wvp);
  e->set_matrix("g_mWorld", &world);
}

void set_effect_matrices(gfx_effect* e, gfx_device* d, const mat4& world) {
  mat4 shadow = shadow_cascade_matrix(world, 3);
  e->set_matrix("g_mShadowViewProjection3", &shadow);
  set_world_matrices(e, d, world);
}

void set_near_shadow_cascades(gfx_effect* e, const mat4& world) {
  static const char* const cascade_names[3] = {"g_mShadowViewProjection0", "g_mShadowViewProjection1",
                                               "g_mShadowViewProjection2"};
  for (int i = 0; i < 3; ++i) {
    mat4 m = shadow_cascade_matrix(world, i);
    e->set_matrix(cascade_names[i], &m);
  }
}

void begin_sonar_draw(gfx_device* d, const mat4& world) {
  // Transposed so that each constant register holds a matrix column, whose dot product with the
  // position gives one output component.
  mat4 projected = mat4_transpose(world * g_world.sonar_view * g_world.sonar_projection);
  d->set_vertex_shader_constant_f(0, &projected.m[0][0], 4);
  // Dotted with (x, y, z, 1) this gives a height: for an unrotated, unscaled object with m[3][1] =
  // 5 and origin_offset.y = 100, a vertex at y = 2 gets 2 + 105 = 107.
  const float height[4] = {world.m[0][1], world.m[1][1], world.m[2][1], world.m[3][1] + g_world.origin_offset.y};
  d->set_vertex_shader_constant_f(4, height, 1);
  mat4 placed = mat4_transpose(world);
  d->set_vertex_shader_constant_f(5, &placed.m[0][0], 4);
  d->set_vertex_shader(g_world.sonar_vertex_shader);
  d->set_pixel_shader(g_world.sonar_pixel_shader);
}

void end_sonar_draw(gfx_device* d) {
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
}

void draw_glass_subset(gfx_device* d, gfx_mesh* mesh, uint32_t subset, const gfx_material& material, float alpha) {
  d->set_texture_stage_state(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3);
  d->set_transform(TS_TEXTURE0, g_world.view_globals.rotation);
  d->set_render_state(RS_TEXTUREFACTOR, glass_reflection_factor);
  d->set_texture_stage_state(0, TSS_COLOROP, TOP_BLENDFACTORALPHA);
  bool see_through = g_app.hidden_water_pass && alpha <= 0.5f;
  d->set_material(see_through ? &g_world.glass_material : &material);
  d->set_texture(0, g_world.reflection_map);
  mesh->draw_subset(subset);
  // Only these three stage states are put back; the material, texture, texture factor and texture
  // matrix stay as set above.
  d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
  d->set_texture_stage_state(0, TSS_TEXCOORDINDEX, 0);
  d->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
}
