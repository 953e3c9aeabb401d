// Drawing of visual primitives: the main pass in its three forms, the
// chart, height and sonar passes, and the laser beam with its flare.
#include <algorithm>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/pass_setup.h"
#include "scene_graph/visual.h"

namespace {

// The top byte is left zero so that draw_beam can OR a fresh alpha into it.
constexpr uint32_t beam_red = 0x00FF0000u;
constexpr uint32_t flare_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

// The field order has to match flare_fvf: position, then colour, then texture coordinate, 12 + 4 +
// 8 = 24 bytes. The size is also passed as the stride of the draw.
struct flare_vertex {
  vec3 position;
  uint32_t colour;
  vec2 texcoord;
};
static_assert(sizeof(flare_vertex) == 24);

void set_cull_normal(gfx_device* d) { d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal)); }

}  // namespace

// The clamp keeps the division by `segments` away from zero and the output inside the array: at
// most 8 segments of 6 vertices, 48 of the 64 places.
int32_t build_beam_strip(vec3 start, vec3 end, vec3 side, int32_t segments, uint32_t colour,
                         std::array<beam_vertex, beam_strip_capacity>& out) {
  segments = std::clamp(segments, 1, beam_max_segments);
  vec3 step = (end - start) * (1.0f / static_cast<float>(segments));
  int32_t n = 0;
  vec3 p = start;
  for (int32_t s = 0; s < segments; ++s) {
    vec3 q = p + step;
    // Two triangles that share the diagonal from p - side to q + side.
    const vec3 corners[6] = {p - side, p + side, q + side, q + side, q - side, p - side};
    for (const vec3& c : corners) out[n++] = {c, colour};
    // The next quad starts from the very point this one ended at, so no gap can open between
    // segments.
    p = q;
  }
  return n;
}

// Sets only the stream, the vertex format and the draw itself. World matrix, texture, culling and
// effect are the caller's to set beforehand.
void visual::draw_geometry() {
  gfx_device* d = g_app.device;
  d->set_stream_source(0, vertex_buffer, 0, sizeof(visual_vertex));
  d->set_fvf(visual_fvf);
  d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
}

void visual::begin_ground_draw() {
  gfx_device* d = g_app.device;
  if (is_track) {
    d->set_transform(TS_PROJECTION, g_world.view_globals.projection);
  } else {
    d->set_transform(TS_PROJECTION, g_world.view_globals.projection_offset);
    d->set_render_state(RS_ZWRITEENABLE, 0);
  }
}

// Puts back more than begin_ground_draw changed: the callers set culling, normal scaling and
// lighting in between and rely on this to undo them. It does so for tracks too, where depth writes
// were never turned off.
void visual::end_ground_draw() {
  gfx_device* d = g_app.device;
  set_cull_normal(d);
  d->set_render_state(RS_NORMALIZENORMALS, 0);
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_transform(TS_PROJECTION, g_world.view_globals.projection);
}

void visual::render() {
  // Ground pieces and beams cast no shadow, nor do their children.
  if (g_app.shadow_mode == 0) return;
  // The base runs before the visibility test, so its work is done for a hidden visual too. The
  // world matrix is set only afterwards, so nothing the base draws can replace it.
  frame::render();
  gfx_device* d = g_app.device;
  if (!visible || !d) return;
  d->set_transform(TS_WORLD, &world);
  if (is_beam) {
    draw_beam();
    return;
  }
  // The return stands outside the pass test: in transparency pass 1 an owner-drawn visual draws
  // nothing, rather than falling through to its own geometry.
  if (draw_operation && draw_argument) {
    if (g_world.transparency_pass != 1) draw_operation(draw_argument);
    return;
  }
  // In mode 1 a visual that does not receive shadows takes the fixed-function path, as does any
  // mode other than 1 and 2.
  if (g_app.shadow_mode == 2)
    draw_effect_plain();
  else if (g_app.shadow_mode == 1 && receives_shadow)
    draw_effect_shadowed();
  else
    draw_fixed_function();
}

void visual::draw_fixed_function() {
  gfx_device* d = g_app.device;
  if (!d || !can_draw()) return;
  // Without a night variant the day texture stays in use at night, with lighting left on.
  bool night = g_world.night && night_texture;
  begin_ground_draw();
  // Night textures carry their own light (lit windows, lamps).
  if (!is_track && night) d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  d->set_material(&material);
  d->set_texture(0, night ? night_texture : texture);
  draw_geometry();
  end_ground_draw();
}

void visual::draw_flat_effect(gfx_effect* e, const vec4& colour, bool far_cascade) {
  gfx_device* d = g_app.device;
  begin_ground_draw();
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  // After the ground projection is set: the matrices read it from the device.
  if (far_cascade)
    set_effect_matrices(e, d, world);
  else
    set_world_matrices(e, d, world);
  e->set_bool("is_flat", true);
  e->set_vector("MaterialColor", &colour);
  e->set_texture("g_MeshTexture", texture);
  draw_in_first_pass(e, [this] { draw_geometry(); });
  end_ground_draw();
}

void visual::draw_effect_plain() {
  gfx_effect* e = g_world.mesh_effect;
  if (!g_app.device || !can_draw()) return;
  if (!e) {
    draw_fixed_function();
    return;
  }
  const color4& white = g_world.white_material.diffuse;
  draw_flat_effect(e, {white.r, white.g, white.b, white.a}, true);
}

// The cascades and the technique must be set before the flat draw, which uses the same shared
// effect.
void visual::draw_effect_shadowed() {
  gfx_effect* e = g_world.mesh_effect;
  if (!g_app.device || !can_draw()) return;
  if (!e) {
    draw_fixed_function();
    return;
  }
  set_near_shadow_cascades(e, world);
  e->set_technique("MeshUseShadow3");
  e->set_texture("g_BumpTexture", g_world.bump_texture);
  draw_flat_effect(e, {1, 1, 1, 1}, false);
  // The effect is shared, so the technique is put back for whatever draws with it next.
  e->set_technique("MeshUseShadow");
}

void visual::draw_beam() {
  gfx_device* d = g_app.device;
  if (!d || !beam_on || g_world.transparency_pass == 1) return;
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&g_world.white_material);
  d->set_texture(0, nullptr);

  // A flickering red: a new random alpha each frame.
  auto alpha = static_cast<uint32_t>(static_cast<float>(random_next()) / random_max * 255.0f);
  // Alpha goes in the top byte: 127 gives 0x7FFF0000.
  uint32_t colour = (alpha << 24) | beam_red;
  vec3 start = world_position();
  vec3 end = start + world_forward() * beam_length;
  const mat4& eye = *g_world.view_globals.world;
  vec3 camera{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  // The cross product is perpendicular to both the line of sight and the beam, which turns the
  // strip's flat side to the camera. It is worked out once, at the start point, and used for the
  // whole length.
  vec3 side = vec3_normalize(vec3_cross(start - camera, end - start)) * beam_width;
  std::array<beam_vertex, beam_strip_capacity> strip;
  // With 8 segments n is 48, which is drawn below as 16 triangles.
  int32_t n = build_beam_strip(start, end, side, beam_max_segments, colour, strip);
  mat4 identity = mat4_identity();
  // The strip's points are already in world space, so the visual's own matrix must not be applied
  // again.
  d->set_transform(TS_WORLD, &identity);
  d->set_fvf(beam_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(n / 3), strip.data(), sizeof(beam_vertex));

  if (beam_flare) {
    d->set_texture(0, texture);
    // Without the depth test the flare shows even where geometry lies in front of the beam's end.
    d->set_render_state(RS_ZENABLE, ZB_FALSE);
    float s = flare_size;
    const flare_vertex quad[4] = {{{s, -s, 0}, colour, {1, 0}},
                                  {{-s, -s, 0}, colour, {0, 0}},
                                  {{s, s, 0}, colour, {1, 1}},
                                  {{-s, s, 0}, colour, {0, 1}}};
    // Facing the camera: its axes, placed at the beam's end.
    mat4 facing = eye;
    // Only the translation row is replaced; the camera's rotation stays, so the quad's x and y
    // axes run along the screen.
    facing.m[3][0] = end.x;
    facing.m[3][1] = end.y;
    facing.m[3][2] = end.z;
    d->set_transform(TS_WORLD, &facing);
    d->set_fvf(flare_fvf);
    d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(flare_vertex));
    d->set_texture(0, nullptr);
    d->set_render_state(RS_ZENABLE, ZB_TRUE);
  }
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_ZWRITEENABLE, 1);
  set_cull_normal(d);
}

// Uses the projection already set on the device and the day texture, whatever the hour; only the
// cull mode is put back.
void visual::render_chart() {
  frame::render_chart();
  gfx_device* d = g_app.device;
  if (!d || !can_draw()) return;
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&material);
  d->set_texture(0, texture);
  draw_geometry();
  set_cull_normal(d);
}

void visual::render_height() {
  frame::render_height();
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.mesh_effect;
  // Beams and owner-drawn surfaces have no buffer to draw.
  if (!d || !e || !can_draw()) return;
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  set_world_matrices(e, d, world);
  draw_in_first_pass(e, [this] { draw_geometry(); });
  set_cull_normal(d);
}

// Drawing here depends on `active`, not on `visible` as in the main pass.
void visual::render_sonar() {
  frame::render_sonar();
  gfx_device* d = g_app.device;
  if (!d || !active || !can_draw()) return;
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  begin_sonar_draw(d, world);
  d->set_transform(TS_WORLD, &world);
  draw_geometry();
  end_sonar_draw(d);
  set_cull_normal(d);
}
