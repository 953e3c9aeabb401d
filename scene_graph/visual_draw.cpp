// Drawing of visual primitives: the main pass in its three forms, the
// chart, height and sonar passes, and the laser beam with its flare.
#include <algorithm>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/visual.h"

namespace {

constexpr uint32_t beam_red = 0x00FF0000u;
constexpr uint32_t flare_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

struct flare_vertex {
  vec3 position;
  uint32_t colour;
  vec2 texcoord;
};
static_assert(sizeof(flare_vertex) == 24);

void set_cull_normal(gfx_device* d) { d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal)); }

}  // namespace

int32_t build_beam_strip(vec3 start, vec3 end, vec3 side, int32_t segments, uint32_t colour,
                         std::array<beam_vertex, beam_strip_capacity>& out) {
  segments = std::clamp(segments, 1, beam_max_segments);
  vec3 step = (end - start) * (1.0f / static_cast<float>(segments));
  int32_t n = 0;
  vec3 p = start;
  for (int32_t s = 0; s < segments; ++s) {
    vec3 q = p + step;
    const vec3 corners[6] = {p - side, p + side, q + side, q + side, q - side, p - side};
    for (const vec3& c : corners) out[n++] = {c, colour};
    p = q;
  }
  return n;
}

void visual::bind_geometry() {
  gfx_device* d = g_app.device;
  d->set_stream_source(0, vertex_buffer, 0, sizeof(visual_vertex));
  d->set_fvf(visual_fvf);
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
  frame::render();
  gfx_device* d = g_app.device;
  if (!visible || !d) return;
  d->set_transform(TS_WORLD, &world);
  if (is_beam) {
    draw_beam();
    return;
  }
  if (draw_operation && draw_argument) {
    if (g_world.transparency_pass != 1) draw_operation(draw_argument);
    return;
  }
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
  bool night = g_world.night && night_texture;
  begin_ground_draw();
  // Night textures carry their own light (lit windows, lamps).
  if (!is_track && night) d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  d->set_material(&material);
  d->set_texture(0, night ? night_texture : texture);
  bind_geometry();
  d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
  end_ground_draw();
}

void visual::draw_effect_plain() {
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.mesh_effect;
  if (!d || !can_draw()) return;
  if (!e) {
    draw_fixed_function();
    return;
  }
  begin_ground_draw();
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  mat4 shadow = world * g_world.shadow_view[3] * g_world.shadow_projection[3];
  mat4 wvp = world * view * projection;
  vec4 white{g_world.white_material.diffuse.r, g_world.white_material.diffuse.g, g_world.white_material.diffuse.b,
             g_world.white_material.diffuse.a};
  e->set_matrix("g_mShadowViewProjection3", &shadow);
  e->set_matrix("g_mWorldViewProjection", &wvp);
  e->set_matrix("g_mWorld", &world);
  e->set_bool("is_flat", true);
  e->set_vector("MaterialColor", &white);
  e->set_texture("g_MeshTexture", texture);
  uint32_t passes = 0;
  if (e->begin(&passes, 0) == S_OK) {
    e->begin_pass(0);
    bind_geometry();
    d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
    e->end_pass();
    e->end();
  }
  end_ground_draw();
}

void visual::draw_effect_shadowed() {
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.mesh_effect;
  if (!d || !can_draw()) return;
  if (!e) {
    draw_fixed_function();
    return;
  }
  static const char* const cascade_names[3] = {"g_mShadowViewProjection0", "g_mShadowViewProjection1",
                                               "g_mShadowViewProjection2"};
  for (int i = 0; i < 3; ++i) {
    mat4 m = world * g_world.shadow_view[i] * g_world.shadow_projection[i];
    e->set_matrix(cascade_names[i], &m);
  }
  begin_ground_draw();
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  mat4 wvp = world * view * projection;
  vec4 white{1, 1, 1, 1};
  e->set_matrix("g_mWorldViewProjection", &wvp);
  e->set_matrix("g_mWorld", &world);
  e->set_bool("is_flat", true);
  e->set_vector("MaterialColor", &white);
  e->set_texture("g_MeshTexture", texture);
  e->set_technique("MeshUseShadow3");
  e->set_texture("g_BumpTexture", g_world.bump_texture);
  uint32_t passes = 0;
  if (e->begin(&passes, 0) == S_OK) {
    e->begin_pass(0);
    bind_geometry();
    d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
    e->end_pass();
    e->end();
  }
  e->set_technique("MeshUseShadow");
  end_ground_draw();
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
  uint32_t colour = (alpha << 24) | beam_red;
  vec3 start = world_position();
  vec3 end = start + world_forward() * beam_length;
  const mat4& eye = *g_world.view_globals.world;
  vec3 camera{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  vec3 side = vec3_normalize(vec3_cross(start - camera, end - start)) * beam_width;
  std::array<beam_vertex, beam_strip_capacity> strip;
  int32_t n = build_beam_strip(start, end, side, beam_max_segments, colour, strip);
  mat4 identity = mat4_identity();
  d->set_transform(TS_WORLD, &identity);
  d->set_fvf(beam_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(n / 3), strip.data(), sizeof(beam_vertex));

  if (beam_flare) {
    d->set_texture(0, texture);
    d->set_render_state(RS_ZENABLE, ZB_FALSE);
    float s = flare_size;
    const flare_vertex quad[4] = {{{s, -s, 0}, colour, {1, 0}},
                                  {{-s, -s, 0}, colour, {0, 0}},
                                  {{s, s, 0}, colour, {1, 1}},
                                  {{-s, s, 0}, colour, {0, 1}}};
    // Facing the camera: its axes, placed at the beam's end.
    mat4 facing = eye;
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

void visual::render_chart() {
  frame::render_chart();
  gfx_device* d = g_app.device;
  if (!d || !can_draw()) return;
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&material);
  d->set_texture(0, texture);
  bind_geometry();
  d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
  set_cull_normal(d);
}

void visual::render_height() {
  frame::render_height();
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.mesh_effect;
  // Beams and owner-drawn surfaces have no buffer to draw.
  if (!d || !e || !can_draw()) return;
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  mat4 wvp = world * view * projection;
  e->set_matrix("g_mWorldViewProjection", &wvp);
  e->set_matrix("g_mWorld", &world);
  uint32_t passes = 0;
  if (e->begin(&passes, 0) == S_OK) {
    e->begin_pass(0);
    bind_geometry();
    d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
    e->end_pass();
    e->end();
  }
  set_cull_normal(d);
}

void visual::render_sonar() {
  frame::render_sonar();
  gfx_device* d = g_app.device;
  if (!d || !active || !can_draw()) return;
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  mat4 projected = mat4_transpose(world * g_world.sonar_view * g_world.sonar_projection);
  d->set_vertex_shader_constant_f(0, &projected.m[0][0], 4);
  const float height[4] = {world.m[0][1], world.m[1][1], world.m[2][1], world.m[3][1] + g_world.origin_offset.y};
  d->set_vertex_shader_constant_f(4, height, 1);
  mat4 placed = mat4_transpose(world);
  d->set_vertex_shader_constant_f(5, &placed.m[0][0], 4);
  d->set_vertex_shader(g_world.sonar_vertex_shader);
  d->set_pixel_shader(g_world.sonar_pixel_shader);
  d->set_transform(TS_WORLD, &world);
  bind_geometry();
  d->draw_primitive(static_cast<uint32_t>(primitive_type), 0, static_cast<uint32_t>(primitive_count));
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
  set_cull_normal(d);
}
