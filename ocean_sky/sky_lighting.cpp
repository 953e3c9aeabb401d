// The lighting of a frame: sun and moon for the clock and the place, the
// scene light, the tide, and the light, fog, sky and ambient colours with
// the fog and far distances that the renderer reads from the world object.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "ocean_sky/sky.h"
#include "platform/math/math.h"
#include "scene_graph/light.h"

namespace {

// The sun this far below the horizon (the sine of its altitude, negated)
// makes the moon the scene's light: about 11.5 degrees.
constexpr float moon_light_sun_depth = 0.2f;
// Haze dims the light below the fog layer's top, over its last 1000 m, by
// up to half in the thickest fog (visibility 0 against 8000 m).
constexpr float haze_depth = 1000.0f;
constexpr float haze_visibility = 8000.0f;
constexpr float haze_max = 0.5f;
// Fog and far distances grow with the camera's altitude above 5000 m.
constexpr float least_view_altitude = 5000.0f;
constexpr float fog_distance_factor = 20.0f;
constexpr float far_distance_factor = 30.0f;
// Light, sky and fog together make the ambient light at this share.
constexpr float ambient_share = 0.65f;
// Below this brightness the world counts as night (lamps, night maps).
constexpr float night_brightness = 0.65f;
// Flood lights and night vision light the view in a plain grey.
constexpr float flood_light_level = 0.5f;

// The direction from a body toward the viewer: the third row of its matrix.
vec3 toward_viewer(const mat4& m) { return {m.m[2][0], m.m[2][1], m.m[2][2]}; }

}  // namespace

void sky::update_lighting() {
  scene_proxie& w = g_world;
  position = compute_sun_and_moon(w.time_of_day, w.time_offset, w.time_zone, w.camera_east, w.camera_north);
  const sky_position& p = position;

  stars.world = mat4_multiply(mat4_rotation_y(p.sidereal_angle), mat4_rotation_x(p.co_latitude));
  sun_matrix = mat4_rotation_yaw_pitch_roll(p.sun_azimuth + math_pi, p.sun_altitude, 0.0f);
  moon_matrix = mat4_rotation_yaw_pitch_roll(p.moon_azimuth + math_pi, p.moon_altitude, 0.0f);

  // Only which body lights the scene; the frame reads the value set last.
  bool night = sun_matrix.m[2][1] > moon_light_sun_depth;

  if (g_app.use_tide)
    w.water_level = w.tide_alt + w.tide_amp * (std::cos(2.0f * p.moon_hour_angle) +
                                               0.1f * std::cos(2.0f * p.sun_hour_angle));
  else
    w.water_level = w.tide_alt;

  const mat4& source = night && g_app.near_world ? moon_matrix : sun_matrix;
  if (scene_light) {
    scene_light->local = source;
    scene_light->update_world();
  }

  const int32_t key = std::clamp(static_cast<int32_t>(60.0f * (1.0f + p.sun_height)), 0, 120);
  const std::array<int32_t, 4> light_rgb = color_map_lookup(light_table, key);
  const std::array<int32_t, 4> sky_rgb = color_map_lookup(sky_table, key);
  const std::array<int32_t, 4> fog_rgb = color_map_lookup(fog_table, key);

  float f = std::clamp(w.camera_altitude / w.globe_altitude, 0.0f, 1.0f);
  const float under = std::clamp(w.fog_alt - w.camera_altitude, 0.0f, haze_depth) / haze_depth;
  const float haze = std::clamp(1.0f - w.fog_air / haze_visibility, 0.0f, haze_max);
  float brightness = (1.0f - under * haze) * light_scale;

  const float phase = 0.5f * (1.0f - vec3_dot(toward_viewer(sun_matrix), toward_viewer(moon_matrix)));
  moon_phase = phase;
  if (night) {
    f = phase;
    brightness *= phase;
  }

  for (size_t c = 0; c < 3; ++c)
    w.light_color[c] = std::min(1.0f, static_cast<float>(light_rgb[c]) * brightness / 255.0f);
  const float fog_fade[3] = {0.5f, 0.25f, 0.0f};
  for (size_t c = 0; c < 3; ++c)
    w.fog_color[c] =
        static_cast<int32_t>(std::min(255.0f, static_cast<float>(fog_rgb[c]) * brightness * (1.0f - fog_fade[c] * f)));

  const float a = std::max(least_view_altitude, std::min(w.camera_altitude, w.globe_altitude));
  w.fog_max = fog_distance_factor * a;
  w.far_distance = far_distance_factor * a;

  for (size_t c = 0; c < 3; ++c) w.sky_color[c] = static_cast<float>(sky_rgb[c]) * std::max(0.0f, 1.0f - f) / 255.0f;

  const float s = std::fabs(scene_light ? scene_light->local.m[2][1] : source.m[2][1]);
  const float g = 1.0f - w.fog_air / w.fog_max;
  for (size_t c = 0; c < 3; ++c)
    w.ambient_color[c] = ambient_share * ((1.0f - s) * w.sky_color[c] + s * w.light_color[c] +
                                          g * static_cast<float>(w.fog_color[c]) / 255.0f);

  const float star_level = static_cast<float>(light_rgb[3]) / 255.0f;
  const float b = 2.0f * f - 1.0f > star_level ? 2.0f * f - 1.0f : star_level;
  stars.set_color(b, b, b, 1.0f);

  const float mb = std::min(std::max(0.5f, star_level), phase);
  moon_material.diffuse = moon_material.ambient = {mb, mb, mb, 1.0f};

  if (night && (g_app.flood_lights || g_app.night_vision)) {
    w.light_color = {flood_light_level, flood_light_level, flood_light_level};
    if (scene_light) {
      scene_light->local = *w.view_globals.world;
      scene_light->update_world();
    }
  }

  night = sun_matrix.m[2][1] > 0.0f || brightness < night_brightness;
  w.night = night ? 1 : 0;
}
