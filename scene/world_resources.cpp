// The world object's device resources: shared textures, colour ramps, GDI
// objects of the painters, render targets, programs and effects, and their
// release around device resets and at shut-down.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "scene_graph/caustics_pass.h"
#include "scene/world_effects.h"

namespace {

// Fills the world object's slots with device resources and empties them again. load_textures makes
// the fixed pictures, ramps and drawing objects, then calls load_shaders and load_effects; render
// targets come later, when a pass first needs one. Three masks steer the targets: passes
// requested, passes made and picture slots asked for. A lost device drops the targets but keeps
// the masks, so the reset can rebuild the same set, while release_resources clears both. Effects
// have a release of their own and outlive release_resources.
constexpr uint32_t solid_texture_size = 32;
// Indexed in step with square_surfaces in make_render_targets, so that array must not grow beyond
// these three entries.
constexpr uint32_t square_surface_sizes[3] = {512, 256, 128};
constexpr uint32_t height_surface_size = 512;
constexpr uint32_t large_target_size = 1024;
// The position in this list is the slot in resource_textures, so reordering the ids moves pictures
// to other slots.
constexpr int resource_texture_ids[resource_texture_count] = {534, 551, 553, 556, 535, 554, 555};

// Takes the pointer by reference so that the slot itself becomes null. Releasing the same slot
// twice is then harmless, and code that tests the slot sees it as empty.
template <typename T>
void release(T*& object) {
  if (object) object->release();
  object = nullptr;
}

template <typename T, size_t n>
void release_all(std::array<T*, n>& objects) {
  for (T*& o : objects) release(o);
}

// The back buffer's size, from the device (the present parameters may say 0
// for a window that sizes itself).
void back_buffer_size(uint32_t* width, uint32_t* height) {
  *width = g_app.present_parameters.back_buffer_width;
  *height = g_app.present_parameters.back_buffer_height;
  gfx_surface* back = nullptr;
  // The values from the present parameters stay in place if this call or get_desc fails, so the
  // caller still gets a size, which may be 0.
  if (g_app.device && g_app.device->get_back_buffer(0, 0, 0, &back) == S_OK && back) {
    gfx_surface_desc desc;
    if (back->get_desc(&desc) == S_OK) {
      *width = desc.width;
      *height = desc.height;
    }
    // Gives back the reference that get_back_buffer handed out; it is needed even where get_desc
    // failed.
    back->release();
  }
}

// Makes a single-level texture. A failure leaves the slot null, which is how later code tells that
// there is no texture. The device must exist, as it is not tested here.
bool make_texture(gfx_texture** slot, uint32_t width, uint32_t height, pixel_format format, uint32_t pool) {
  if (g_app.device->create_texture(width, height, 1, 0, format, pool, slot) == S_OK) return true;
  *slot = nullptr;
  return false;
}

// Writes a 1024 x 1 A8R8G8B8 texture through a texel function; texels it
// answers false for keep the texture's initial contents.
template <typename fill_fn>
void make_ramp(gfx_texture** slot, fill_fn fill) {
  // A failed creation leaves the slot null, whereas a failed lock below leaves a texture whose
  // texels were not written. The managed pool lets the ramp survive a device reset without being
  // filled again.
  if (!make_texture(slot, colour_ramp_width, 1, FMT_A8R8G8B8, POOL_MANAGED)) return;
  gfx_locked_rect locked;
  if ((*slot)->lock_rect(0, &locked, nullptr, 0) != S_OK) return;
  // The texels are addressed as one row, which needs no pitch because the texture is one texel
  // high.
  fill(static_cast<uint32_t*>(locked.bits));
  (*slot)->unlock_rect(0);
}

// Packs a colour as A8R8G8B8 with full alpha. The parts are not masked, so each must be 0 to 255
// or it spills into its neighbour: 127, 255, 0 gives 0xFF7FFF00.
uint32_t opaque(uint32_t red, uint32_t green, uint32_t blue) { return 0xFF000000u | red << 16 | green << 8 | blue; }

float unit_clamp(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Overwrites the slot without releasing what it held, so callers release the old map first. On
// failure the slot is null and the path is logged.
void load_cube(const char* path, gfx_cube_texture** slot) {
  if (gfx_create_cube_texture_from_file(g_app.device, fs_native_path(path).c_str(), slot) != S_OK) {
    *slot = nullptr;
    g_app.log_message("Failed to load %s", path);
  }
}

// The slot's type picks the device call at compile time, so one template serves both program
// tables. A failure leaves the slot null and is not logged here.
template <typename shader>
void load_shader(int id, shader** slot) {
  hresult r;
  if constexpr (std::is_same_v<shader, gfx_vertex_shader>)
    r = g_app.device->create_vertex_shader_from_resource(id, slot);
  else
    r = g_app.device->create_pixel_shader_from_resource(id, slot);
  if (r != S_OK) *slot = nullptr;
}

// The world's programs and the slots they load into; loading and release
// walk the same lists.
template <typename shader>
struct world_program {
  // The member pointer lets one constant table serve any world object: this->*slot reaches the
  // field to load or release.
  int id;
  shader* scene_proxie::*slot;
};
constexpr world_program<gfx_vertex_shader> vertex_programs[] = {
    {array_under_water_vs_id, &scene_proxie::array_under_water_vertex_shader},
    {array_shadow_vs_id, &scene_proxie::array_shadow_vertex_shader},
    {sky_vs_id, &scene_proxie::sky_vertex_shader},
    {light_cone_vs_id, &scene_proxie::light_cone_vertex_shader},
    {textured_vs_id, &scene_proxie::textured_vertex_shader},
    {sonar_vs_id, &scene_proxie::sonar_vertex_shader},
};
constexpr world_program<gfx_pixel_shader> pixel_programs[] = {
    {array_under_water_ps_id, &scene_proxie::array_under_water_pixel_shader},
    {array_shadow_ps_id, &scene_proxie::array_shadow_pixel_shader},
    {sky_ps_id, &scene_proxie::sky_pixel_shader},
    {light_cone_ps_id, &scene_proxie::light_cone_pixel_shader},
    {textured_ps_id, &scene_proxie::textured_pixel_shader},
    {hud_ps_id, &scene_proxie::hud_pixel_shader},
    {night_vision_ps_id, &scene_proxie::night_vision_shader},
    {map_colour_ps_id, &scene_proxie::map_colour_shader},
    {map_legacy_ps_id, &scene_proxie::map_legacy_shader},
    {radar_ps_id, &scene_proxie::radar_pixel_shader},
    {sonar_ps_id, &scene_proxie::sonar_pixel_shader},
    {sonar_forward_ps_id, &scene_proxie::sonar_forward_shader},
    {sonar_synth_ps_id, &scene_proxie::sonar_synth_shader},
};
// Catches a program added to a table without the count being raised. It checks the number only, so
// the ids in world_shader_ids must be kept equal to those of the tables by hand.
static_assert(std::size(vertex_programs) + std::size(pixel_programs) == 19);

}  // namespace

const std::array<int, 19> world_shader_ids = {
    array_under_water_vs_id, array_under_water_ps_id, array_shadow_vs_id, array_shadow_ps_id, sky_vs_id,
    sky_ps_id,       light_cone_vs_id, light_cone_ps_id, textured_vs_id,  textured_ps_id,
    hud_ps_id,       night_vision_ps_id, map_colour_ps_id, map_legacy_ps_id, radar_ps_id,
    sonar_vs_id,     sonar_ps_id,      sonar_forward_ps_id, sonar_synth_ps_id};

// The order is part of the contract: load_world_effect stores the handle of name i at index i of
// mesh_handles, so moving a name changes what each later index means. The water and terrain lists
// work the same way.
const effect_parameter_names mesh_effect_parameters = {
    "g_mShadowViewProjection3", "g_mWorldViewProjection", "g_mWorld", "is_flat", "use_shadow", "MaterialColor",
    "g_MeshTexture", "g_BumpTexture", "g_alpha", "g_ReflectTexture", "bump_scale", "reflect_scale", "g_ambient",
    "FogColor", "fog_air", "fog_max", "fog_alt", "g_LightDir", "g_LightAmbient", "g_LightDiffuse", "g_ViewPosition",
    "g_ShadowTexture0", "g_ShadowTexture1", "g_ShadowTexture2", "water_alt", "cau_mat", "g_CausticTexture",
    "g_ShadowTexture3"};

const effect_parameter_names water_effect_parameters = {
    "bump_strength", "bump_resolution", "bump_time", "bump_scale", "k_phong", "g_FoamTexture", "g_BumpTexture",
    "g_Refraction", "g_Reflection", "g_FoamMap", "g_LightDir", "g_LightAmbient", "g_LightDiffuse", "DeepColor",
    "ShallowColor", "SkyColor", "FogColor", "fog_distance", "k_fresnell", "p_fresnell", "e_fresnell", "k_cos",
    "g_ViewPosition", "g_FoamPosition", "sea_bottom", "tide_alt", "g_mWorldViewProjection", "g_mWorld"};

const effect_parameter_names terrain_effect_parameters = {
    "g_VolumeTexture", "g_VolumeDense", "g_LightDir", "g_LightAmbient", "g_LightDiffuse", "FogColor", "fog_air",
    "fog_max", "fog_alt", "g_ViewPosition", "g_WindDir", "dense_alt", "dense_scale", "g_ShadowTexture0",
    "g_ShadowTexture1", "g_ShadowTexture2", "g_BumpTexture", "g_DenseBumpTexture", "water_alt", "g_CausticTexture",
    "g_ShadowTexture3", "g_mShadowViewProjection3", "g_mShadowViewProjection0", "g_mShadowViewProjection1",
    "g_mShadowViewProjection2", "g_mWorldViewProjection", "g_mWorld", "cau_mat"};

gfx_effect* load_world_effect(int id, const char* failure_text, const effect_parameter_names& names,
                              std::array<gfx_handle, effect_parameter_count>& handles) {
  // Cleared before anything can fail, so a failed load does not leave handles that belonged to an
  // earlier effect.
  handles.fill(gfx_handle{});
  gfx_effect* effect = nullptr;
  if (!g_app.device || gfx_create_effect_from_resource(g_app.device, id, &effect) != S_OK || !effect) {
    g_app.log_message("%s", failure_text);
    return nullptr;
  }
  // Looks each name up once, so that passes can use handles by index. The handles belong to this
  // effect and must be dropped with it, as release_effects does.
  for (size_t i = 0; i < names.size(); ++i) handles[i] = effect->get_parameter_by_name(gfx_handle{}, names[i]);
  return effect;
}

// Both calls are needed, since release_resources leaves the three effects and their handles alone.
scene_proxie::~scene_proxie() {
  release_resources();
  release_effects();
}

void scene_proxie::load_textures() {
  gfx_device* d = g_app.device;
  if (!d) return;
  g_app.create_filled_texture(&white_texture, solid_texture_size, solid_texture_size, true, 0xFFFFFFFFu);
  g_app.create_filled_texture(&yellow_texture, solid_texture_size, solid_texture_size, true, 0xFFFFFF00u);
  g_app.create_filled_texture(&green_texture, solid_texture_size, solid_texture_size, true, 0xFF00FF00u);
  g_app.create_filled_texture(&magenta_texture, solid_texture_size, solid_texture_size, true, 0xFFFF00FFu);

  g_app.load_texture_uncached("graphics\\sun.dds", &sun_texture);
  g_app.load_texture_uncached("graphics\\bumps.jpg", &bump_texture);
  g_app.load_texture_uncached("graphics\\dense.jpg", &dense_texture);
  // The cube loader overwrites its slot, so a map left from an earlier start has to go first.
  release(reflection_map);
  load_cube("graphics\\refmap.dds", &reflection_map);
  // Records that the day map is the one loaded. If it is already night, the next
  // update_reflection_map sees the difference and swaps the map.
  reflection_map_night = 0;

  for (int i = 0; i < resource_texture_count; ++i)
    g_overlay.load_resource_texture(resource_texture_ids[i], &resource_textures[static_cast<size_t>(i)], 2);

  // Made only when absent, so a repeated load does not leak the font. release_resources deletes it
  // and nulls the pointer, which lets a later load make it again.
  if (!window_font) {
    font_desc desc;
    desc.height = 18;
    desc.weight = FW_BOLD;
    window_font = new canvas_font;
    window_font->create(desc);
  }
  white_brush = canvas_brush{brush_style::solid, rgb(255, 255, 255)};
  black_pen = canvas_pen{pen_style::solid, 2, rgb(0, 0, 0)};
  white_pen = canvas_pen{pen_style::solid, 2, rgb(255, 255, 255)};
  ground_brush = canvas_brush{brush_style::solid, rgb(84, 52, 14)};
  sky_brush = canvas_brush{brush_style::solid, rgb(60, 92, 170)};

  for (int i = 0; i < wave_texture_count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "graphics\\waves%03d.jpg", i);
    // Goes through the shared cache, unlike the uncached loads above, so these textures must be
    // returned with release_texture and not released directly.
    g_app.load_texture(path, &wave_textures[static_cast<size_t>(i)], 0, true);
  }

  // Depth colours: red, through yellow (t = 2) and green (t = 3), to blue
  // (t = 5); the last four texels stay as made.
  make_ramp(&depth_ramp, [](uint32_t* texels) {
    // Each step moves 204 * 0.004 = 0.816 texel, less than one, so no texel in the covered range
    // is skipped and some are written twice. The last step, near t = 4.996, lands on texel 1019.
    for (float t = 0.0f; t < 5.0f; t += 0.004f) {
      const int i = static_cast<int>(204.0f * t);
      if (i < 0 || i >= colour_ramp_width) continue;
      const auto red = static_cast<uint32_t>(255.0f * unit_clamp(3.0f - t));
      // Green rises until t = 2 and falls again from t = 4. At t = 2.5 the texel is 510 with red
      // 127, green 255, blue 0; at t = 4.5 red is 0, green 127 and blue 255.
      const auto green = static_cast<uint32_t>(255.0f * (unit_clamp(t / 2.0f) - unit_clamp(t - 4.0f)));
      const auto blue = static_cast<uint32_t>(255.0f * unit_clamp(t - 3.0f));
      texels[i] = opaque(red, green, blue);
    }
  });
  // Echo strengths: white fading through yellow to red.
  make_ramp(&sonar_ramp, [](uint32_t* texels) {
    for (int j = 0; j < colour_ramp_width; ++j) {
      // Green falls twice as fast as red and would go negative from texel 512 on, hence the clamp
      // before the unsigned cast. Texel 0 is 255, 255, 0; texel 400 is 155, 55, 0; texel 510 is
      // 128, 0, 0.
      const int green = 255 - j / 2;
      texels[j] = opaque(static_cast<uint32_t>(255 - j / 4), static_cast<uint32_t>(std::max(green, 0)), 0);
    }
  });

  load_shaders();
  load_effects();
}

// Gathers the passes wanted at this moment from lasting requests and current settings. It creates
// nothing, and two settings may ask for the same bit, as night vision and a requested view texture
// do.
uint32_t scene_proxie::render_passes_on() const {
  uint32_t on = requested_render_passes;
  if (shadows_on) on |= pass_shadow_cascades;
  if (caustics_on) on |= pass_shadow_map;
  if (below_dense_altitude) on |= pass_height_maps;
  if (g_app.night_vision) on |= pass_view_texture;
  if (reflection_maps_on) on |= pass_water_maps;
  if (view_texture_requested) on |= pass_view_texture;
  for (hwnd window : g_app.external_windows)
    if (window) on |= pass_external_windows;
  return on;
}

void scene_proxie::create_render_targets() {
  if (!g_app.device) return;
  // Keeps only passes wanted but not yet made: with bits 0110 wanted and 0011 made, 0100 is left.
  // Switching a setting off frees nothing, because made bits stay until release_resources.
  const uint32_t fresh = render_passes_on() & ~render_passes_made;
  if (!fresh) return;
  // Marked made even where a creation failed: the failure is logged once,
  // not every frame, and the pass skips its missing target.
  render_passes_made |= fresh;
  make_render_targets(fresh);
}

void scene_proxie::request_render_passes(uint32_t passes) {
  // Requests add up and are remembered even without a device, so a later create_render_targets can
  // serve them.
  requested_render_passes |= passes;
  create_render_targets();
}

gfx_texture* scene_proxie::picture(int slot) {
  if (slot < 0 || slot >= picture_slot_count) return nullptr;
  // One bit per slot in a 32-bit mask, so there can be at most 32 picture slots.
  const uint32_t bit = 1u << slot;
  gfx_texture*& t = pass_textures[static_cast<size_t>(slot)];
  if (!t && !(picture_slots_asked & bit)) {
    // Set before the creation is tried, so a failure is not repeated at each call. The same bit
    // tells make_render_targets which pictures to make again after a reset. Until the texture
    // exists the caller gets null.
    picture_slots_asked |= bit;
    // Before the pass is on, the pass makes it with the others asked for.
    if (g_app.device && (render_passes_made & pass_pictures))
      g_app.create_render_target_texture(&t, large_target_size, large_target_size, FMT_A8R8G8B8);
  }
  return t;
}

// Makes the targets of the given passes without looking at the masks of made or requested passes.
// create_render_targets hands it new passes, and on_reset_device hands it all those made before.
void scene_proxie::make_render_targets(uint32_t passes) {
  if (!g_app.device || !passes) return;
  uint32_t width = 0, height = 0;
  back_buffer_size(&width, &height);
  // Half of a one-pixel or unknown size would be 0, so each side is held at 1 or more. A back
  // buffer of 1920 x 1080 gives 960 x 540.
  const uint32_t half_width = std::max(width / 2, 1u), half_height = std::max(height / 2, 1u);
  auto half_screen = [&](gfx_texture** slot) {
    g_app.create_render_target_texture(slot, half_width, half_height, FMT_X8R8G8B8);
  };
  auto large = [](gfx_texture** slot, pixel_format format) {
    g_app.create_render_target_texture(slot, large_target_size, large_target_size, format);
  };

  if (passes & (pass_water_maps | pass_view_texture))
    g_app.create_render_to_surface(&view_renderer, half_width, half_height, FMT_X8R8G8B8);
  if (passes & pass_water_maps) {
    half_screen(&reflection_texture);
    half_screen(&refraction_texture);
  }
  if (passes & pass_view_texture) half_screen(&view_texture);
  if (passes & pass_vehicle_camera) {
    g_app.create_render_to_surface(&camera_renderer, half_width, half_height, FMT_X8R8G8B8);
    half_screen(&camera_texture);
  }
  // One 1024-square renderer is shared by external windows, pictures and the shore map, so any of
  // the three passes brings it in.
  if (passes & (pass_external_windows | pass_pictures | pass_water_maps))
    g_app.create_render_to_surface(&large_renderer, large_target_size, large_target_size, FMT_A8R8G8B8);
  if (passes & pass_external_windows) large(&window_texture, FMT_A8R8G8B8);
  if (passes & pass_water_maps) large(&shore_map, FMT_A8R8G8B8);
  if (passes & pass_pictures) {
    for (size_t i = 0; i < pass_textures.size(); ++i)
      if (picture_slots_asked & (1u << i)) large(&pass_textures[i], FMT_A8R8G8B8);
  }
  if (passes & (pass_shadow_cascades | pass_shadow_map))
    g_app.create_render_to_surface(&shadow_renderer, large_target_size, large_target_size, shadow_map_format);
  // Stops one short of the end: the last map belongs to pass_shadow_map, which can be on without
  // the cascades.
  if (passes & pass_shadow_cascades)
    for (size_t i = 0; i + 1 < shadow_maps.size(); ++i) large(&shadow_maps[i], shadow_map_format);
  if (passes & pass_shadow_map) large(&shadow_maps.back(), shadow_map_format);
  if (passes & pass_height_maps) {
    for (size_t k = 0; k < height_surfaces.size(); ++k) {
      g_app.create_render_target(&height_surfaces[k], height_surface_size, height_surface_size, FMT_R32F);
      // A system-memory grid of 512 * 512 = 262144 zeroed floats goes with each surface, so
      // readers find zero heights before the first fill.
      height_grids[k].assign(static_cast<size_t>(height_surface_size) * height_surface_size, 0.0f);
    }
    // The surfaces share one depth buffer of the same size. An existing one is kept, as the device
    // call would overwrite the pointer.
    if (!height_depth && g_app.device &&
        failed(g_app.device->create_depth_stencil_surface(height_surface_size, height_surface_size, FMT_D24S8,
                                                          MULTISAMPLE_NONE, 0, true, &height_depth)))
      height_depth = nullptr;
  }
  if (passes & pass_impostors)
    for (size_t i = 0; i < square_surfaces.size(); ++i)
      g_app.create_render_to_surface(&square_surfaces[i], square_surface_sizes[i], square_surface_sizes[i],
                                     FMT_A8R8G8B8);
}

// Leaves the pass masks untouched, since on_reset_device reads them to rebuild. release_resources
// clears them itself afterwards.
void scene_proxie::release_render_targets() {
  release(view_renderer);
  release(large_renderer);
  release(shadow_renderer);
  release(camera_renderer);
  release_all(square_surfaces);
  release_all(height_surfaces);
  release(height_depth);
  // Swapping with an empty vector gives the memory back, which clear() would not promise.
  for (std::vector<float>& grid : height_grids) std::vector<float>().swap(grid);
  release(reflection_texture);
  release(refraction_texture);
  release(shore_map);
  release(view_texture);
  release(window_texture);
  release_all(pass_textures);
  release(camera_texture);
  release_all(shadow_maps);
  // Meshes make their impostor pictures again when they find the slot empty.
  release_all(impostor_textures);
}

void scene_proxie::load_shaders() {
  if (!g_app.device) return;
  // A program that fails to load leaves its slot null and the others still load.
  for (const auto& p : vertex_programs) load_shader(p.id, &(this->*p.slot));
  for (const auto& p : pixel_programs) load_shader(p.id, &(this->*p.slot));
  // Only an alias of one of the two map slots, with no reference of its own. It must be picked
  // after the loop has filled them.
  map_picture_shader = g_app.old_map_color ? map_legacy_shader : map_colour_shader;
}

void scene_proxie::load_effects() {
  if (!g_app.device) return;
  // An effect already loaded (a second start-up in one run) is kept.
  if (!mesh_effect)
    mesh_effect = load_world_effect(mesh_effect_id, "Failed to load IDR_MESH_SHADERS_CSO", mesh_effect_parameters,
                                    mesh_handles);
  if (!water_effect)
    water_effect = load_world_effect(water_effect_id, "Failed to load IDR_WATER_SHADERS_CSO",
                                     water_effect_parameters, water_handles);
  if (!terrain_effect)
    terrain_effect = load_world_effect(terrain_effect_id, "Failed to load IDR_TERRAIN_SHADERS_CSO",
                                       terrain_effect_parameters, terrain_handles);
  // Values the passes rely on before any of them sets its own: nothing
  // faded out, full fog distances, shadows looked up.
  if (mesh_effect) {
    // These values are set on each call, also for an effect that was kept, so a second start
    // begins from the same defaults.
    mesh_effect->set_float("g_alpha", 1.0f);
    mesh_effect->set_bool("use_shadow", true);
    mesh_effect->set_float("fog_air", fog_air);
    mesh_effect->set_float("fog_max", fog_max);
    mesh_effect->set_matrix("cau_mat", &caustics_matrix);
  }
  if (water_effect) {
    water_effect->set_float("bump_scale", 1.0f);
    water_effect->set_float("fog_distance", fog_air);
  }
  if (terrain_effect) {
    terrain_effect->set_float("fog_air", fog_air);
    terrain_effect->set_float("fog_max", fog_max);
    terrain_effect->set_float("dense_scale", 1.0f);
    terrain_effect->set_matrix("cau_mat", &caustics_matrix);
  }
}

void scene_proxie::release_effects() {
  release(mesh_effect);
  release(water_effect);
  release(terrain_effect);
  // Handles point into the effects just released, so they are cleared with them.
  mesh_handles.fill(gfx_handle{});
  water_handles.fill(gfx_handle{});
  terrain_handles.fill(gfx_handle{});
}

void scene_proxie::release_resources() {
  release(compass_tape_texture);
  release(pitch_tape_texture);
  release(reflection_map);
  release(sun_texture);
  release(white_texture);
  release(yellow_texture);
  release(green_texture);
  release(magenta_texture);
  release(bump_texture);
  release_all(resource_textures);
  release(depth_ramp);
  release(sonar_ramp);
  release(sea_clutter_texture);
  release(rain_clutter_texture);
  release_all(kelvin_textures);
  release(dense_texture);
  release(world_map_texture);
  release(hud_texture);
  release(attitude_texture);
  release(spare_painted_texture);
  release(conning_rose_image);
  release(conning_scale_image);
  release(conning_depth_image);
  // Cleared along with the pictures released above, so no record of earlier tries outlasts them.
  lazy_pictures_tried = 0;
  delete window_font;
  window_font = nullptr;
  // The wave textures belong to the texture cache, which counts holders.
  for (gfx_texture*& t : wave_textures)
    if (t) g_app.release_texture(&t);
  wave_textures.fill(nullptr);
  // The models' caustics borrow one of them: a frame drawn before the next
  // fill (the first frame's refraction) would bind a freed picture.
  model_caustics().picture = nullptr;

  // Cleared and not released: the program it points to is released once, through its own slot in
  // the loop below.
  map_picture_shader = nullptr;
  for (const auto& p : vertex_programs) release(this->*p.slot);
  for (const auto& p : pixel_programs) release(this->*p.slot);

  release_render_targets();
  // The masks are cleared only after the targets are gone. A device reset after this point
  // rebuilds nothing until passes are wanted again.
  requested_render_passes = 0;
  render_passes_made = 0;
  picture_slots_asked = 0;
}

// Targets in device memory have to be released before a reset can succeed. Effects are kept and
// only told, so their handles stay in use; on_reset_device is the matching second half.
void scene_proxie::on_lost_device() {
  release_render_targets();
  for (gfx_effect* e : {mesh_effect, water_effect, terrain_effect})
    if (e) e->on_lost_device();
}

void scene_proxie::on_reset_device() {
  // Uses the made mask, not render_passes_on, so targets come back for passes whose setting has
  // since been switched off.
  make_render_targets(render_passes_made);
  for (gfx_effect* e : {mesh_effect, water_effect, terrain_effect})
    if (e) e->on_reset_device();
}

void scene_proxie::update_reflection_map() {
  if (night == reflection_map_night) return;
  // The flag moves even when the load fails, so a missing file is reported
  // once per change, not every frame.
  reflection_map_night = night;
  if (!g_app.device) return;
  release(reflection_map);
  load_cube(night ? "graphics\\refnight.dds" : "graphics\\refmap.dds", &reflection_map);
}
