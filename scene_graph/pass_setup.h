#pragma once
// Device and effect set-up that the static meshes, the animated hierarchies
// and the visual primitives share across their passes: the matrices of the
// world's mesh effect, its single pass, the sonar pass's shaders and the
// untextured glass subset.
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_mesh.h"
#include "platform/math/math_types.h"

// world x view x projection, the last two read from the device as it stands
// (ground pieces change the projection before their draws).
mat4 device_view_projection(gfx_device* d, const mat4& world);
// world into the sun's shadow cascade `cascade`, 0 (nearest) to 3.
mat4 shadow_cascade_matrix(const mat4& world, int cascade);

// "g_mWorldViewProjection" and "g_mWorld".
void set_world_matrices(gfx_effect* e, gfx_device* d, const mat4& world);
// The far cascade "g_mShadowViewProjection3", then the world matrices.
void set_effect_matrices(gfx_effect* e, gfx_device* d, const mat4& world);
// The near cascades "g_mShadowViewProjection0" to "2", which only the
// shadowed draws read.
void set_near_shadow_cascades(gfx_effect* e, const mat4& world);

// Runs draw() inside the effect's first pass; nothing when the effect does
// not begin.
template <class draw_fn>
void draw_in_first_pass(gfx_effect* e, draw_fn&& draw) {
  uint32_t passes = 0;
  if (e->begin(&passes, 0) != S_OK) return;
  e->begin_pass(0);
  draw();
  e->end_pass();
  e->end();
}

// The sonar shaders and their constants for an object placed by `world`:
// c0-c3 world into the sonar's view and projection, c4 the world's vertical
// column with the true height of its origin (so the shader can give each
// vertex its height above sea level), c5-c8 the world matrix.
void begin_sonar_draw(gfx_device* d, const mat4& world);
// Takes the sonar shaders off again.
void end_sonar_draw(gfx_device* d);

// One untextured glass subset: the environment reflected in it, half and
// half with its own lit colour (the see-through glass material in the hidden
// water pass for the clearer panes); stage 0 is plain modulate again after.
void draw_glass_subset(gfx_device* d, gfx_mesh* mesh, uint32_t subset, const gfx_material& material, float alpha);
