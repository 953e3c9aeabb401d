// The water surface with the water effect: the sea mesh while the waves are
// on, the flat water tiles otherwise; the same without the water maps for
// the vehicle camera; and the effect's set-up for each of these draws
// (parameters by the camera's side of the water, technique by the frame's
// drawing flags).
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_opaque_draws.h"
#include "terrain/terrain.h"
#include "terrain/terrain_land_cover.h"

namespace {

// Handles of the water effect's parameters, in the order of the world's
// name list.
enum water_param : size_t {
  bump_strength,
  bump_resolution,
  bump_time,
  bump_scale,
  k_phong,
  foam_texture,
  bump_texture,
  refraction,
  reflection,
  foam_map,
  light_dir,
  light_ambient,
  light_diffuse,
  deep_color,
  shallow_color,
  sky_color,
  fog_color,
  fog_distance,
  k_fresnell,
  p_fresnell,
  e_fresnell,
  k_cos,
  view_position,
  foam_position,
  sea_bottom,
  tide_alt,
};

// Ripple scale and drift of the bump picture, and the strongest bumps.
constexpr float ripple_resolution = 0.03f;
constexpr float ripple_speed = 0.03f;
constexpr float max_bump_strength = 0.5f;

gfx_handle handle(water_param p) { return g_world.water_handles[p]; }

vec4 colour(float r, float g, float b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

vec4 scaled(vec4 v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

// The light the world is lit by: the sky's, or the world's own until the
// sky exists.
const gfx_light& scene_light() { return g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record; }

}  // namespace

void terrain::render_water() {
  gfx_device* d = g_app.device;
  gfx_effect* e = g_world.water_effect;
  if (!d || !e) return;
  // Every technique of the water effect gives an opaque surface.
  const gfx_opaque_draws opaque(d);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_world.camera_above_water ? g_app.cull_normal
                                                                                    : g_app.cull_mirrored));
  set_water_technique();
  const land_cover cover(*this);
  uint32_t passes = 0;
  if (e->begin(&passes, 0) == S_OK) {
    for (uint32_t p = 0; p < passes; ++p) {
      if (e->begin_pass(p) != S_OK) continue;
      if (g_world.waves_on) {
        // The land is drawn before the water in every view that draws the
        // sea from above it: the tiles it hides are left out.
        if (use_tiles)
          render_tiles(&cover);
        else
          render_adaptive();
      } else {
        render_water_tiles();
      }
      e->end_pass();
    }
    e->end();
  }
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
}

void terrain::render_water_plain(bool waves) {
  gfx_texture* const kept_shore = g_world.shore_map;
  const uint8_t kept_waves = g_world.waves_on;
  const uint8_t kept_maps = g_world.reflection_maps_on;
  g_world.shore_map = nullptr;
  g_world.waves_on = waves ? 1 : 0;
  g_world.reflection_maps_on = 0;
  render_water();
  g_world.shore_map = kept_shore;
  g_world.waves_on = kept_waves;
  g_world.reflection_maps_on = kept_maps;
}

void terrain::set_water_technique() {
  gfx_effect* e = g_world.water_effect;
  if (!e) return;
  const scene_proxie& w = g_world;
  const float light = w.light_color[1];
  const float under = w.underwater_brightness;
  const float r = static_cast<float>(w.sea_r), g = static_cast<float>(w.sea_g), b = static_cast<float>(w.sea_b);
  const float fr = static_cast<float>(w.fog_color[0]), fg = static_cast<float>(w.fog_color[1]),
              fb = static_cast<float>(w.fog_color[2]);
  const float brightness = water_brightness;

  e->set_float(handle(bump_strength), std::min(k_bump, max_bump_strength));
  e->set_float(handle(bump_resolution), ripple_resolution);
  e->set_float(handle(bump_time), ripple_speed * sea_time);
  e->set_float(handle(bump_scale), 1.0f);
  e->set_float(handle(k_phong), 250.0f * (1.5f - brightness));
  e->set_texture(handle(foam_texture), spray_texture ? spray_texture : w.white_texture);
  e->set_texture(handle(bump_texture), water_texture ? water_texture : w.bump_texture);
  e->set_texture(handle(refraction), w.refraction_texture);
  e->set_texture(handle(reflection), w.reflection_texture);
  e->set_texture(handle(foam_map), w.shore_map);

  const gfx_light& l = scene_light();
  const vec4 ambient{l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
  const vec4 diffuse{l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
  const vec4 fog{colour(fr, fg, fb, 255.0f)};
  if (w.camera_above_water) {
    const vec4 direction{l.direction.x, l.direction.y, l.direction.z, 0.0f};
    e->set_vector(handle(light_dir), &direction);
    e->set_vector(handle(light_ambient), &ambient);
    e->set_vector(handle(light_diffuse), &diffuse);
    const vec4 deep = scaled(colour(0.75f * r, 0.75f * g, b, 255.0f), light);
    const vec4 shallow = scaled(colour(std::min(1.5f * r, 255.0f), std::min(1.5f * g, 255.0f), b, 255.0f), light);
    e->set_vector(handle(deep_color), &deep);
    e->set_vector(handle(shallow_color), &shallow);
    e->set_vector(handle(sky_color), &fog);
    e->set_vector(handle(fog_color), &fog);
    e->set_float(handle(fog_distance), w.fog_distance);
    e->set_float(handle(k_fresnell), std::max(0.5f, 1.0f - k_bump + 0.5f * brightness));
    e->set_float(handle(p_fresnell), 1.0f);
  } else {
    // Seen from below, the light comes through the surface from above.
    const vec4 direction{l.direction.x, -l.direction.y, l.direction.z, 0.0f};
    const vec4 level{light, light, light, 1.0f};
    e->set_vector(handle(light_dir), &direction);
    e->set_vector(handle(light_ambient), &level);
    e->set_vector(handle(light_diffuse), &level);
    e->set_vector(handle(deep_color), &fog);
    e->set_vector(handle(shallow_color), &fog);
    const vec4 sky = scaled(colour(r * light, g * light, b * light, 255.0f), under);
    const vec4 water_fog = colour(r * under, g * under, b * under, 255.0f);
    e->set_vector(handle(sky_color), &sky);
    e->set_vector(handle(fog_color), &water_fog);
    e->set_float(handle(fog_distance), w.fog_sea);
    e->set_float(handle(k_fresnell), 1.0f - 0.5f * k_bump);
    e->set_float(handle(p_fresnell), 1.5f);
  }
  e->set_float(handle(e_fresnell), 8.0f * (1.5f - brightness));
  const mat4& camera = *w.view_globals.world;
  const vec4 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2], 0.0f};
  e->set_vector(handle(view_position), &eye);
  e->set_vector(handle(foam_position), &w.foam_position);

  const bool maps = w.reflection_maps_on != 0;
  const bool both = use_refmap && use_refrac;
  const char* technique;
  if (w.waves_on)
    technique = !maps ? "ShadedScene" : both ? "RefRefScene" : use_refmap ? "ReflectScene" : "RefractScene";
  else
    technique = !maps     ? "FlatShadedScene"
                : both    ? "FlatRefRefScene"
                : use_refmap ? "FlatReflectScene"
                             : "FlatRefractScene";
  e->set_technique(technique);
  if (w.waves_on) return;

  const vec4 shallow{0.1f * light, 0.5f * light, 0.5f * light, 1.0f};
  e->set_vector(handle(shallow_color), &shallow);
  e->set_float(handle(sea_bottom), 2.0f / std::max(w.fog_sea, 1.0f));
  e->set_float(handle(tide_alt), w.water_level);
  // The bumps of flat water fade as the camera rises through the sea's
  // detailed range (held at 1 m or more, as `tile_radius` can be 0).
  const float sea_range = std::max(static_cast<float>(tile_radius) * wave_patch, 1.0f);
  const float height_ratio = (w.camera_altitude - w.water_level) / sea_range;
  const float fade = std::clamp(1.0f - 0.5f * height_ratio * *w.view_globals.fov, 0.0f, 1.0f);
  e->set_float(handle(bump_strength), std::min(k_bump * fade, max_bump_strength));
}
