// The land drawn every way the system needs it: with the terrain effect
// above water and under it, for the chart and the shore map; fixed function
// with the land volumes, the close-up detail and the caustics; pressed flat
// for the radar and by depth for the sonar. Each draw puts back the device
// states it changed.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_opaque_draws.h"
#include "terrain/terrain_patch_view.h"
#include "terrain/terrain_walk.h"

namespace {

// Half the height of the shore program's foam band about the wave
// troughs, m: the program writes no foam beyond it.
constexpr float shore_foam_band = 1.5f;

constexpr size_t dense_entry = 5;
constexpr size_t land_normal_entry = 6;
constexpr size_t dense_normal_entry = 7;

gfx_base_texture* land_volume(const terrain& land, const terrain_patch& p) {
  return land.textures[static_cast<size_t>(std::clamp(p.texture_level, 0, 4))];
}

const gfx_light& scene_light() { return g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record; }

vec4 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2], 0.0f};
}

void set_light(gfx_effect* e) {
  const gfx_light& light = scene_light();
  const vec4 direction{light.direction.x, light.direction.y, light.direction.z, 0.0f};
  const vec4 ambient{light.ambient.r, light.ambient.g, light.ambient.b, light.ambient.a};
  const vec4 diffuse{light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a};
  e->set_vector("g_LightDir", &direction);
  e->set_vector("g_LightAmbient", &ambient);
  e->set_vector("g_LightDiffuse", &diffuse);
}

void set_volumes(gfx_effect* e, const terrain& land) {
  e->set_texture("g_VolumeTexture", land.textures[0]);
  e->set_texture("g_VolumeDense", land.textures[dense_entry]);
  e->set_texture("g_BumpTexture", land.textures[land_normal_entry]);
  e->set_texture("g_DenseBumpTexture", land.textures[dense_normal_entry]);
  const vec4 eye = camera_position();
  e->set_vector("g_ViewPosition", &eye);
}

gfx_texture* caustic_frame_texture() {
  const auto frame = static_cast<size_t>(g_world.caustic_frame) % g_world.wave_textures.size();
  return g_world.wave_textures[frame];
}

// Sea floor seen through the water, for the view under water and for the
// chart alike.
void set_floor_technique(terrain& land, const char* technique) {
  gfx_effect* e = g_world.terrain_effect;
  if (!e) return;
  set_volumes(e, land);
  set_light(e);
  const float u = g_world.underwater_brightness;
  const vec4 fog{static_cast<float>(g_world.sea_r) * u / 255.0f, static_cast<float>(g_world.sea_g) * u / 255.0f,
                 static_cast<float>(g_world.sea_b) * u / 255.0f, 1.0f};
  e->set_vector("FogColor", &fog);
  e->set_float("fog_air", g_world.fog_sea);
  e->set_float("water_alt", g_world.water_level - g_world.origin_offset.y);
  e->set_matrix("cau_mat", &g_world.caustics_matrix);
  e->set_texture("g_CausticTexture", caustic_frame_texture());
  e->set_texture("g_ShadowTexture3", g_world.shadow_maps[3]);
  e->set_technique(technique);
}

// Every pass of the terrain effect over the walked patches, each patch
// sampling the land volume of its own level of detail.
template <class draw_fn>
void draw_through_effect(terrain& land, patch_walk which, draw_fn draw) {
  gfx_effect* e = g_world.terrain_effect;
  if (!e || !g_app.device) return;
  uint32_t passes = 0;
  if (e->begin(&passes, 0) != S_OK) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    e->begin_pass(pass);
    walk_patches(land, which, [&](terrain_patch& p) {
      e->set_texture("g_VolumeTexture", land_volume(land, p));
      draw(e, p);
    });
    e->end_pass();
  }
  e->end();
}

}  // namespace

void terrain::set_shaded_technique() {
  gfx_effect* e = g_world.terrain_effect;
  if (!e) return;
  set_volumes(e, *this);
  set_light(e);
  const vec4 fog{static_cast<float>(g_world.fog_color[0]) / 255.0f, static_cast<float>(g_world.fog_color[1]) / 255.0f,
                 static_cast<float>(g_world.fog_color[2]) / 255.0f, 1.0f};
  e->set_vector("FogColor", &fog);
  e->set_float("fog_air", g_world.fog_air);
  e->set_float("fog_max", g_world.fog_max);
  e->set_float("fog_alt", g_world.fog_alt - g_world.origin_offset.y);
  e->set_float("dense_alt", g_world.dense_alt);
  e->set_float("dense_scale", dense_scale);
  const bool shadowed = g_world.shadows_on && g_world.shadows_near;
  if (shadowed) {
    e->set_texture("g_ShadowTexture0", g_world.shadow_maps[0]);
    e->set_texture("g_ShadowTexture1", g_world.shadow_maps[1]);
    e->set_texture("g_ShadowTexture2", g_world.shadow_maps[2]);
  }
  e->set_technique(shadowed ? "ShadedScene" : "SimpleScene");
}

void terrain::set_bottom_technique() { set_floor_technique(*this, "BottomScene"); }

void terrain::set_bottom_map_technique() { set_floor_technique(*this, "BottomSceneMap"); }

void terrain::set_shores_technique() {
  gfx_effect* e = g_world.terrain_effect;
  if (!e) return;
  set_volumes(e, *this);
  const vec4 wind{g_world.wind_x, 0.0f, g_world.wind_z, 0.0f};
  e->set_vector("g_WindDir", &wind);
  // The foam line sits where the wave troughs wash the land.
  e->set_float("water_alt", g_world.water_level - g_world.origin_offset.y - wave_height);
  e->set_technique("ShoresScene");
}

void terrain::render_shaded() {
  if (!g_world.terrain_effect) return;
  const gfx_opaque_draws opaque(g_app.device);
  set_shaded_technique();
  // Patches wholly outside the view add no pixel.
  const terrain_patch_view view = terrain_patch_view::of_device();
  draw_through_effect(*this, patch_walk::tiles_and_land, [&](gfx_effect* e, terrain_patch& p) {
    if (view.may_show(*this, p)) p.draw_land_effect(e);
  });
}

void terrain::render_bottom() {
  if (!g_world.terrain_effect) return;
  const gfx_opaque_draws opaque(g_app.device);
  set_bottom_technique();
  // The floor under the water and the refraction map draw in the camera's
  // view: patches wholly outside it add no pixel.
  const terrain_patch_view view = terrain_patch_view::of_device();
  // Seen from above the water (the refraction map) the floor fades into the
  // water's fog, the colour the map is cleared to; a patch farther than the
  // fog leaves within half a level of it adds nothing, and it hides only
  // what lies deeper and farther still, as fogged. The fog leaves
  // exp(-2.3 d / visibility) of a colour (of up to 4, lit): under 1/510 of a
  // level beyond 3.6 visibilities.
  const mat4& camera = *g_world.view_globals.world;
  const float fogged_out = 3.6f * std::max(g_world.fog_sea, 1.0f);
  const bool leave_out_fogged = !g_floor_fogged_patches_drawn && g_world.camera_above_water && std::isfinite(fogged_out);
  draw_through_effect(*this, patch_walk::land_only, [&](gfx_effect* e, terrain_patch& p) {
    if (!view.may_show(*this, p)) return;
    if (leave_out_fogged) {
      const patch_ground g = ground_of(*this, p);
      const float dx = std::max({g.x0 - camera.m[3][0], 0.0f, camera.m[3][0] - (g.x0 + g.side)});
      const float dz = std::max({g.z0 - camera.m[3][2], 0.0f, camera.m[3][2] - (g.z0 + g.side)});
      if (dx * dx + dz * dz > fogged_out * fogged_out) return;
    }
    p.draw_shore_effect(e);
  });
}

void terrain::render_bottom_map() {
  if (!g_world.terrain_effect) return;
  set_bottom_map_technique();
  draw_through_effect(*this, patch_walk::tiles_and_land,
                      [](gfx_effect* e, terrain_patch& p) { p.draw_shore_effect(e); });
}

void terrain::render_shores() {
  if (!g_world.terrain_effect) return;
  set_shores_technique();
  // The shore map is drawn in the camera's view, like the floor.
  const terrain_patch_view view = terrain_patch_view::of_device();
  // A patch wholly below the foam band adds nothing: its pixels hold no
  // foam, as the cleared map does, and from a camera above the band it
  // hides nothing higher than itself, so no foam either.
  const float band_floor = g_world.water_level - wave_height - shore_foam_band;
  const bool leave_out_deep = !g_shore_deep_patches_drawn && g_world.camera_altitude > band_floor;
  draw_through_effect(*this, patch_walk::land_only, [&](gfx_effect* e, terrain_patch& p) {
    if (!view.may_show(*this, p)) return;
    if (leave_out_deep && !p.drawn_heights.empty() &&
        *std::max_element(p.drawn_heights.begin(), p.drawn_heights.end()) <= band_floor)
      return;
    p.draw_shore_effect(e);
  });
}

void terrain::render_textured_all(bool include_outer) {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->set_material(&g_world.plain_material);
  d->set_render_state(RS_ALPHABLENDENABLE, 0);
  // The slices of the volume must not wrap into each other.
  d->set_sampler_state(0, SAMP_ADDRESSW, TADDRESS_CLAMP);
  d->set_sampler_state(1, SAMP_ADDRESSW, TADDRESS_CLAMP);
  // Drawn in the view and projection that stand, the camera's or a shadow
  // box's: patches wholly outside it add no pixel.
  const terrain_patch_view view = terrain_patch_view::of_device();
  walk_patches(*this, include_outer ? patch_walk::tiles_and_land : patch_walk::land_only, [&](terrain_patch& p) {
    if (!view.may_show(*this, p)) return;
    d->set_texture(0, land_volume(*this, p));
    p.draw_land();
  });
  d->set_render_state(RS_ALPHABLENDENABLE, 1);
  d->set_sampler_state(0, SAMP_ADDRESSW, TADDRESS_WRAP);
  d->set_sampler_state(1, SAMP_ADDRESSW, TADDRESS_WRAP);
}

void terrain::render_detail(bool all) {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->set_material(&g_world.plain_material);
  d->set_render_state(RS_ALPHABLENDENABLE, 0);
  if (all) {
    walk_patches(*this, patch_walk::tiles_and_land, [&](terrain_patch& p) {
      d->set_texture(0, land_volume(*this, p));
      p.draw_shore();
    });
  } else {
    // The close-up detail repeats every tenth of a cell.
    mat4 tiling = mat4_identity();
    tiling.m[0][0] = tiling.m[1][1] = 10.0f * cell_size;
    d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3);
    d->set_transform(TS_TEXTURE0, &tiling);
    gfx_base_texture* dense = textures[dense_entry];
    d->set_texture(0, dense ? dense : static_cast<gfx_base_texture*>(g_world.dense_texture));
    walk_patches(*this, patch_walk::full_resolution_only, [](terrain_patch& p) { p.draw_shore(); });
    d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    d->set_transform(TS_TEXTURE0, &g_world.identity_matrix);
  }
  d->set_render_state(RS_ALPHABLENDENABLE, 1);
  if (g_world.caustics_on) render_caustics();
}

void terrain::render_caustics() {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->set_material(&g_world.caustics_material);
  d->set_texture(0, caustic_frame_texture());
  // Light added onto the floor, fading into black fog with the water's
  // visibility (never below a metre).
  d->set_render_state(RS_SRCBLEND, BLEND_SRCCOLOR);
  d->set_render_state(RS_DESTBLEND, BLEND_ONE);
  d->set_render_state(RS_FOGCOLOR, 0xFF000000u);
  d->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / std::max(g_world.fog_sea, 1.0f)));
  d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
  d->set_texture_stage_state(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
  d->set_transform(TS_TEXTURE0, &g_world.caustics_matrix);
  walk_patches(*this, patch_walk::full_resolution_only, [](terrain_patch& p) { p.draw_shore(); });
  d->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
  d->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / std::max(g_app.fog_distance, 1.0f)));
  d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
  d->set_texture_stage_state(0, TSS_TEXCOORDINDEX, 0);
  d->set_transform(TS_TEXTURE0, &g_world.identity_matrix);
}

void terrain::render_flat() {
  gfx_device* d = g_app.device;
  if (!d) return;
  // The radar's water blue.
  material.diffuse = {0.5f, 0.65f, 0.88f, material.diffuse.a};
  material.ambient = {0.5f, 0.65f, 0.88f, material.ambient.a};
  d->set_material(&material);
  d->set_texture(0, g_world.white_texture);
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  walk_patches(*this, patch_walk::tiles_and_land, [](terrain_patch& p) { p.draw_flat(); });
  material.diffuse = {1.0f, 1.0f, 1.0f, material.diffuse.a};
  material.ambient = {1.0f, 1.0f, 1.0f, material.ambient.a};
  d->set_render_state(RS_NORMALIZENORMALS, 0);
}

void terrain::render_depth() {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->set_material(&g_world.plain_material);
  walk_patches(*this, patch_walk::tiles_and_land, [](terrain_patch& p) { p.draw_depth(); });
}
