// Sunlight shafts under water: 24 strips that hang from the surface along
// the light, brightest one visibility down and gone at two, widening as
// they go, drifting with the wind (or the current without waves) inside a
// 20 m box that follows the camera ahead of it. Drawn straight with the
// device, added onto what lies behind.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"

float sun_shaft_previous_x = 0;
float sun_shaft_previous_z = 0;

namespace {

struct shaft_vertex {
  vec3 position;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(shaft_vertex) == 24, "a shaft vertex is 24 bytes");
constexpr uint32_t shaft_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;

// Clearer water than this (m) still shows the shafts at full strength.
constexpr float least_visibility = 10.0f;
// The light's height is held here so that a sun at the horizon does not
// put the box at infinity.
constexpr float least_light_height = 0.01f;
// A centre that moved further than this in a frame (m) jumped: a teleport
// or an origin shift, which the shafts follow.
constexpr float jump_distance = 50.0f;

uint32_t white_with_alpha(int32_t alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | 0x00FFFFFFu;
}

// One wrap a frame back into [centre - half, centre + half].
float wrap_into_box(float v, float centre, float half) {
  if (v < centre - half) return v + 2.0f * half;
  if (v > centre + half) return v - 2.0f * half;
  return v;
}

}  // namespace

void sea::render_sun_shafts() {
  gfx_device* d = g_app.device;
  if (!d) return;
  const scene_proxie& w = g_world;
  const gfx_light& light = w.sun_light ? *w.sun_light : w.sun_light_record;
  const vec3 to_light = -light.direction;
  const float visibility = std::max(w.fog_sea, least_visibility);
  const mat4& camera = *w.view_globals.world;
  const vec3 right{camera.m[0][0], camera.m[0][1], camera.m[0][2]};
  const vec3 forward{camera.m[2][0], camera.m[2][1], camera.m[2][2]};
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  const float level = w.water_level - w.origin_offset.y;

  // The surface point above the camera along the light, and the box ahead.
  const float t = (level - eye.y) / std::max(to_light.y, least_light_height);
  const float cx = eye.x + t * to_light.x + shaft_half_box * forward.x;
  const float cz = eye.z + t * to_light.z + shaft_half_box * forward.z;

  float drift_x = 0.0f, drift_z = 0.0f;
  if (!g_app.paused) {
    if (w.waves_on) {
      drift_x = std::sin(w.wind_direction) * w.real_frame_time;
      drift_z = std::cos(w.wind_direction) * w.real_frame_time;
    } else {
      drift_x = w.current_x * w.real_frame_time;
      drift_z = w.current_z * w.real_frame_time;
    }
  }
  if (std::fabs(cx - sun_shaft_previous_x) > jump_distance) drift_x += cx - sun_shaft_previous_x;
  if (std::fabs(cz - sun_shaft_previous_z) > jump_distance) drift_z += cz - sun_shaft_previous_z;
  sun_shaft_previous_x = cx;
  sun_shaft_previous_z = cz;

  const vec3 s{0.0f, level, 0.0f};
  const vec3 q = s - visibility * to_light;
  const vec3 r = q - visibility * to_light;
  const uint32_t clear = white_with_alpha(0);
  const uint32_t bright = white_with_alpha(static_cast<int32_t>(least_visibility / visibility * 255.0f));
  const shaft_vertex strip[6] = {
      {s, clear, 0.0f, 0.5f},          {s + right, clear, 1.0f, 0.5f},
      {q, bright, 0.0f, 0.75f},        {q + 2.0f * right, bright, 1.0f, 0.75f},
      {r, clear, 0.0f, 1.0f},          {r + 3.0f * right, clear, 1.0f, 1.0f},
  };

  d->set_render_state(RS_FOGCOLOR, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZWRITEENABLE, 0);
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_material(&w.plain_material);
  d->set_texture(0, w.sun_texture);
  for (int32_t i = 0; i < shaft_count && i < sea_shaft_count; ++i) {
    shaft_x[i] = wrap_into_box(shaft_x[i] + drift_x, cx, shaft_half_box);
    shaft_z[i] = wrap_into_box(shaft_z[i] + drift_z, cz, shaft_half_box);
    const mat4 world = mat4_translation(shaft_x[i], 0.0f, shaft_z[i]);
    d->set_transform(TS_WORLD, &world);
    d->set_fvf(shaft_fvf);
    d->draw_primitive_up(PT_TRIANGLESTRIP, 4, strip, sizeof(shaft_vertex));
  }
  d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZWRITEENABLE, 1);
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
}
