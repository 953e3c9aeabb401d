// Air or water around the camera: the fog, clear colour, ambient and sun
// light of the frame, and the mesh effect's constants for the plain, the
// shadowed and the under-water object passes.
#include <algorithm>

#include "app/globals.h"
#include "platform/gfx/gfx.h"

namespace {

uint32_t opaque_colour(float red, float green, float blue) {
  auto channel = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f)); };
  return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// The light the shaders and the fixed-function pipeline use: the sky's once
// it is loaded, the world's own before.
gfx_light& scene_light() { return g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record; }

void apply_light(const color4& diffuse, const color4& ambient) {
  gfx_light& light = scene_light();
  light.diffuse = diffuse;
  light.specular = diffuse;
  light.ambient = ambient;
  if (gfx_device* d = g_app.device) {
    d->set_light(0, &light);
    d->light_enable(0, true);
  }
}

vec4 as_vec4(const color4& c) { return {c.r, c.g, c.b, c.a}; }

vec4 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2], 0.0f};
}

// Light direction and colours, and the camera, shared by all three sets.
void set_light_and_view(gfx_effect* e) {
  const gfx_light& light = scene_light();
  const vec4 direction{light.direction.x, light.direction.y, light.direction.z, 0.0f};
  const vec4 ambient = as_vec4(light.ambient), diffuse = as_vec4(light.diffuse), eye = camera_position();
  e->set_vector("g_LightDir", &direction);
  e->set_vector("g_LightAmbient", &ambient);
  e->set_vector("g_LightDiffuse", &diffuse);
  e->set_vector("g_ViewPosition", &eye);
}

}  // namespace

void scene::set_fog_and_light(bool above_water) {
  scene_proxie& w = g_world;
  if (above_water) {
    // Visibility grows with the height above the fog layer, up to its
    // maximum; the cloud layer's fog moves from the one to the other.
    const float t = w.camera_altitude / std::max(1.0f, w.fog_alt);
    const float d = std::clamp(t, 0.0f, 1.0f);
    w.fog_distance = std::min(w.fog_max, w.fog_air * std::max(1.0f, t));
    w.layer_fog_distance = d * w.fog_max + (1.0f - d) * w.fog_air;
    g_app.fog_colour = opaque_colour(static_cast<float>(w.fog_color[0]), static_cast<float>(w.fog_color[1]),
                                     static_cast<float>(w.fog_color[2]));
    g_app.clear_colour = opaque_colour(static_cast<float>(static_cast<int32_t>(255.0f * w.sky_color[0])),
                                       static_cast<float>(static_cast<int32_t>(255.0f * w.sky_color[1])),
                                       static_cast<float>(static_cast<int32_t>(255.0f * w.sky_color[2])));
    g_app.fog_distance = w.fog_distance;
    w.fog_above_water = 1;
    g_app.above_water = 1;
    apply_light({w.light_color[0], w.light_color[1], w.light_color[2], 1.0f},
                {w.ambient_color[0], w.ambient_color[1], w.ambient_color[2], 1.0f});
    const auto grey = static_cast<float>(static_cast<int32_t>(128.0f * w.light_color[1]));
    g_app.ambient_colour = opaque_colour(grey, grey, grey);
    w.caustics_material.diffuse = w.caustics_material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    return;
  }
  // Under water the light fades linearly from the surface to nothing at a
  // depth of twice the water's visibility.
  const float s = 2.0f * w.fog_sea;
  const float height = w.camera_height_above_sea;  // negative under water
  const float u = std::clamp((s + height) / std::max(1.0f, s), 0.0f, 1.0f) * w.light_color[1];
  w.underwater_brightness = u;
  const uint32_t water = opaque_colour(static_cast<float>(static_cast<int32_t>(static_cast<float>(w.sea_r) * u)),
                                       static_cast<float>(static_cast<int32_t>(static_cast<float>(w.sea_g) * u)),
                                       static_cast<float>(static_cast<int32_t>(static_cast<float>(w.sea_b) * u)));
  g_app.fog_colour = g_app.clear_colour = g_app.ambient_colour = water;
  g_app.fog_distance = w.fog_sea;
  w.fog_above_water = 0;
  g_app.above_water = 0;
  apply_light({0.0f, u, u, 1.0f}, {0.0f, u, u, 1.0f});
  // Caustics are brightest at the surface and gone 50 m down.
  const float level = std::clamp(1.0f + 0.02f * height, 0.0f, 1.0f);
  w.caustics_material.diffuse = w.caustics_material.ambient = {level, level, level, level};
}

void scene::set_plain_mesh_constants() {
  gfx_effect* e = g_world.mesh_effect;
  if (!e) return;
  set_light_and_view(e);
  const vec4 fog{static_cast<float>(g_world.fog_color[0]) / 255.0f, static_cast<float>(g_world.fog_color[1]) / 255.0f,
                 static_cast<float>(g_world.fog_color[2]) / 255.0f, 1.0f};
  e->set_vector("FogColor", &fog);
  e->set_float("fog_air", g_world.fog_air);
  e->set_float("fog_max", g_world.fog_max);
  e->set_float("fog_alt", g_world.fog_alt - g_world.origin_offset.y);
}

void scene::set_mesh_shader_constants() {
  gfx_effect* e = g_world.mesh_effect;
  if (!e) return;
  set_plain_mesh_constants();
  e->set_texture("g_ShadowTexture0", g_world.shadow_maps[0]);
  e->set_texture("g_ShadowTexture1", g_world.shadow_maps[1]);
  e->set_texture("g_ShadowTexture2", g_world.shadow_maps[2]);
  e->set_technique("MeshUseShadow");
}

void scene::set_caustic_mesh_constants() {
  gfx_effect* e = g_world.mesh_effect;
  if (!e) return;
  set_light_and_view(e);
  const float u = g_world.underwater_brightness;
  const vec4 fog{static_cast<float>(g_world.sea_r) * u / 255.0f, static_cast<float>(g_world.sea_g) * u / 255.0f,
                 static_cast<float>(g_world.sea_b) * u / 255.0f, 1.0f};
  e->set_vector("FogColor", &fog);
  e->set_float("fog_air", g_world.fog_sea);
  e->set_float("water_alt", g_world.water_level - g_world.origin_offset.y);
  e->set_matrix("cau_mat", &g_world.caustics_matrix);
  const size_t frame = static_cast<size_t>(g_world.caustic_frame) % g_world.wave_textures.size();
  e->set_texture("g_CausticTexture", g_world.wave_textures[frame]);
  e->set_texture("g_ShadowTexture3", g_world.shadow_maps[3]);
  e->set_technique("MeshCasutic");
}
