// The frame render: lost-device recovery, the start screen, night vision,
// the three world passes with clouds and transparent things ordered against
// the cloud base, the default panel, the GUI on top, present, and the
// external windows; the world content of the water-map passes; the order of
// the effects root.
#include "scene/scene_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "vehicle/vehicle.h"
#include "vehicle/water_mask_rect.h"

bool g_land_under_sea_drawn = false;
bool g_sky_drawn_first = false;
bool g_sky_split_off = false;

namespace {

// A device lost or a reset asked for: each pass waits this long twice.
constexpr uint32_t lost_device_wait_ms = 1000;
// View range of objects in the under-water and water-map passes, m.
constexpr float near_objects_range = 1000.0f;
constexpr float array_sort_key = 1000000.0f;
constexpr int32_t effects_sort_interval_ms = 200;

// Set while the frame draws its sky behind the opaque land and sea.
bool sky_drawn_behind = false;

// The viewport less `hole`, in up to four bands: above, below, left and
// right of it.
std::vector<win_rect> bands_around(const win_rect& hole) {
  gfx_viewport port{};
  if (!g_app.device || g_app.device->get_viewport(&port) != S_OK) return {};
  const auto left = static_cast<int32_t>(port.x), top = static_cast<int32_t>(port.y);
  const auto right = static_cast<int32_t>(port.x + port.width), bottom = static_cast<int32_t>(port.y + port.height);
  std::vector<win_rect> bands;
  for (const win_rect& r : {win_rect{left, top, right, hole.top}, win_rect{left, hole.bottom, right, bottom},
                            win_rect{left, hole.top, hole.left, hole.bottom},
                            win_rect{hole.right, hole.top, right, hole.bottom}})
    if (r.right > r.left && r.bottom > r.top) bands.push_back(r);
  return bands;
}

// Runs `draw` once for each rectangle with the scissor test holding it
// there, and puts the scissor state back; without a device, once.
template <typename F>
void within_scissor(const std::vector<win_rect>& rects, F draw) {
  gfx_device* d = g_app.device;
  if (!d) {
    draw();
    return;
  }
  uint32_t kept_on = 0;
  win_rect kept{};
  d->get_render_state(RS_SCISSORTESTENABLE, &kept_on);
  d->get_scissor_rect(&kept);
  d->set_render_state(RS_SCISSORTESTENABLE, 1);
  for (const win_rect& r : rects) {
    d->set_scissor_rect(&r);
    draw();
  }
  d->set_scissor_rect(&kept);
  d->set_render_state(RS_SCISSORTESTENABLE, kept_on);
}

void real_sky(bool plain) { g_scene.sky.render(sky_drawn_behind ? sky::sky_behind : (plain ? 1 : 0)); }
void real_sky_shaded() { g_scene.sky.render_underwater_light(); }
void real_lightning() { g_scene.sky.render_lightning(); }
void real_clouds() { g_scene.sky.clouds.render(); }
void real_precipitation(emitter which) {
  switch (which) {
    case emitter::rain: g_scene.sky.rain.render(); break;
    case emitter::hail: g_scene.sky.hail.render(); break;
    case emitter::snow: g_scene.sky.snow.render(); break;
    case emitter::bubbles: g_scene.sky.bubbles.render(); break;
  }
}
void real_globe_atmosphere() { g_scene.globe.render_atmosphere(); }
void real_globe() { g_scene.globe.render_globe(); }
void real_terrain_shaded() { g_scene.terrain.render_shaded(); }
void real_terrain_textured(bool include_outer) { g_scene.terrain.render_textured_all(include_outer); }
void real_water() { g_scene.terrain.render_water(); }
void real_sea_bottom() { g_scene.terrain.render_bottom(); }
void real_sea_surface() { g_scene.terrain.render_sun_shafts(); }
void real_vehicle(vehicle* v, vehicle_draw what, bool shadows_on) {
  switch (what) {
    case vehicle_draw::model: v->render_model(shadows_on); break;
    case vehicle_draw::edit_overlays: v->render_edit_overlays(); break;
    case vehicle_draw::water_mask: v->render_water_mask(); break;
    case vehicle_draw::helpers: v->render_helpers(); break;
    case vehicle_draw::last_pass: v->render_last_pass(); break;
    case vehicle_draw::basic: v->render_basic(); break;
  }
}
void real_gui() { g_gui.render(); }
void real_wait(uint32_t ms) { sleep_ms(ms); }

const world_draw_steps& steps_of(const scene& s) { return s.draw_steps ? *s.draw_steps : real_world_draw_steps(); }

void render_root(frame* root) {
  if (root) root->render();
}

// The vehicles of the scene that pass a test, in scene order.
template <typename test_fn, typename draw_fn>
void for_vehicles(const scene& s, test_fn test, draw_fn draw) {
  const int32_t n = s.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = s.vehicles[static_cast<size_t>(i)];
    if (v && test(*v)) draw(v);
  }
}

// Keeps the object view range and restores it at the end of the scope.
class objects_range {
 public:
  explicit objects_range(float range) : kept_(g_world.max_objects_dist) { g_world.max_objects_dist = range; }
  ~objects_range() { g_world.max_objects_dist = kept_; }
  objects_range(const objects_range&) = delete;
  objects_range& operator=(const objects_range&) = delete;

 private:
  float kept_;
};

// Below the sea's lowest trough (twice the waves' half range, and this
// much for wakes and the bow waves) the land seen from above the water is
// covered by the opaque sea drawn after it. Clipped away before it is
// drawn, it costs the rasteriser nothing: in the harbour more than half
// the land's pixels lie there.
constexpr float trough_margin_m = 1.0f;

// The clip plane that keeps the land above that depth while the land is
// drawn: in clip space for the terrain effect's programs, in world space
// for the fixed-function land. Only while the wave mesh is drawn, which
// covers the whole sea.
class land_under_sea_clip {
 public:
  land_under_sea_clip(const terrain& land, bool through_effect) {
    gfx_device* d = g_app.device;
    if (!d || g_land_under_sea_drawn || !g_world.water_effect || !g_world.waves_on) return;
    const float trough = 2.0f * land.wave_amplitude.load(std::memory_order_relaxed) + trough_margin_m;
    if (!std::isfinite(trough)) return;
    plane keep{0.0f, 1.0f, 0.0f, trough + g_world.origin_offset.y - g_world.water_level};
    if (through_effect) {
      // A clip-space point is the world point times view and projection: the
      // plane goes by the transpose of their inverse.
      mat4 view, projection, inverse;
      d->get_transform(TS_VIEW, &view);
      d->get_transform(TS_PROJECTION, &projection);
      if (!mat4_inverse(inverse, mat4_multiply(view, projection))) return;
      keep = plane_transform(keep, mat4_transpose(inverse));
    }
    const float p[4] = {keep.a, keep.b, keep.c, keep.d};
    d->set_clip_plane(0, p);
    d->set_render_state(RS_CLIPPLANEENABLE, 1);
    device_ = d;
  }
  ~land_under_sea_clip() {
    if (device_) device_->set_render_state(RS_CLIPPLANEENABLE, 0);
  }
  land_under_sea_clip(const land_under_sea_clip&) = delete;
  land_under_sea_clip& operator=(const land_under_sea_clip&) = delete;

 private:
  gfx_device* device_ = nullptr;
};

void set_flat_states(gfx_device* d) {
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
}

void restore_world_states(gfx_device* d) {
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_FOGENABLE, 1);
}

// The world content both water-map passes draw: the object roots, then the
// run-time root or else every vehicle's basic model, then the transparent
// roots.
void render_near_content(const scene& s, const world_draw_steps& steps, bool with_managed) {
  for (frame* root : {s.anchors, s.objects, s.roads, s.runways}) render_root(root);
  if (with_managed)
    render_root(s.managed);
  else
    for_vehicles(s, [](const vehicle&) { return true; },
                 [&](vehicle* v) { steps.vehicle(v, vehicle_draw::basic, false); });
  render_root(s.transps);
  render_root(s.effects);
}

}  // namespace

const world_draw_steps& real_world_draw_steps() {
  static const world_draw_steps steps{real_sky,          real_sky_shaded,       real_lightning,       real_clouds,
                                      real_precipitation, real_globe_atmosphere, real_globe,           real_terrain_shaded,
                                      real_terrain_textured, real_water,       real_sea_bottom,      real_sea_surface,
                                      real_vehicle,       real_gui,              real_wait};
  return steps;
}

float effect_sort_key(const frame* f) { return f->type == frame_type_array ? array_sort_key : f->camera_distance; }

bool effect_drawn_before(const frame* a, const frame* b) { return effect_sort_key(a) > effect_sort_key(b); }

void scene::sort_effects() {
  if (!effects) return;
  if (effects_sorted_ms != 0 && g_world.now_ms - effects_sorted_ms < effects_sort_interval_ms) return;
  effects_sorted_ms = g_world.now_ms;
  if (effects->children && effects->child_count > 1)
    std::stable_sort(effects->children, effects->children + effects->child_count, effect_drawn_before);
}

void scene::render_scene() {
  gfx_device* d = g_app.device;
  // Without a device there is nothing to draw; leave the processor to others.
  if (!d) {
    sleep_ms(10);
    return;
  }
  const world_draw_steps& steps = steps_of(*this);

  const bool lost =
      last_present == D3DERR_DEVICELOST || last_present == D3DERR_DEVICENOTRESET || g_app.device_reset_request;
  // The targets of passes switched on since the last frame, before anything
  // draws into them or samples them.
  if (!lost) g_world.create_render_targets();
  if (lost) {
    if (!device_lost) {
      release_world_device_objects();
      device_lost = 1;
      steps.wait(lost_device_wait_ms);
      g_app.log_message("Device was lost, check if you have a frame grabber activated.");
    }
    const hresult level = d->test_cooperative_level();
    if ((level == D3DERR_DEVICENOTRESET || level == S_OK) && d->reset(&g_app.present_parameters) == S_OK) {
      restore_world_device_objects();
      device_lost = 0;
      g_app.device_reset_request = 0;
    }
    steps.wait(lost_device_wait_ms);
    last_present = d->test_cooperative_level();
  } else if (g_app.at_start_screen) {
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    g_app.set_default_states(true);
    steps.gui();
    last_present = d->present(nullptr, nullptr, nullptr, nullptr);
  } else if (g_app.night_vision) {
    // The update drew the whole view into the view texture; it is shown
    // through the night-vision program over the whole screen.
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d->begin_scene();
    set_flat_states(d);
    d->set_transform(TS_WORLD, &g_world.identity_matrix);
    d->set_transform(TS_VIEW, &g_world.identity_matrix);
    d->set_transform(TS_PROJECTION, &g_world.identity_matrix);
    d->set_material(&g_world.plain_material);
    d->set_texture(0, nullptr);
    d->set_pixel_shader(g_world.night_vision_shader);
    g_overlay.draw_image_part(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, g_world.view_texture);
    d->set_pixel_shader(nullptr);
    restore_world_states(d);
    render_panel();
    d->end_scene();
    steps.gui();
    last_present = d->present(nullptr, nullptr, nullptr, nullptr);
  } else {
    d->begin_scene();
    set_fog_and_light(g_world.camera_above_water != 0);
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
    set_view_transforms(true);
    const bool shadowed = g_world.shadows_on && g_world.shadows_near;
    // The shadowed object roots use the mesh effect's shadow constants; the
    // others its plain light and view constants.
    auto render_shadowed = [this, shadowed](std::initializer_list<frame*> roots) {
      if (shadowed) {
        set_mesh_shader_constants();
        g_app.shadow_mode = 1;
      } else {
        set_plain_mesh_constants();
      }
      for (frame* root : roots) render_root(root);
      g_app.shadow_mode = 3;
    };
    const bool shadows_on = g_world.shadows_on != 0;
    auto on_board = [](const vehicle& v) { return v.inside_view != 0; };
    auto outside = [](const vehicle& v) { return v.inside_view == 0; };

    if (!g_app.near_world) {
      // Far view: the globe under its atmosphere, then what is tall enough
      // to be seen from there.
      steps.globe_atmosphere();
      steps.sky(true);
      steps.globe();
      render_root(objects);
      render_root(effects);
      for_vehicles(*this, outside, [&](vehicle* v) {
        steps.vehicle(v, vehicle_draw::model, shadows_on);
        steps.vehicle(v, vehicle_draw::edit_overlays, false);
      });
      for_vehicles(*this, on_board, [&](vehicle*) {
        if (own_vehicle) steps.vehicle(own_vehicle, vehicle_draw::last_pass, false);
      });
    } else if (g_world.camera_above_water) {
      // The land and the sea are opaque and drawn over whatever lies under
      // them: the sky goes after them, only where they left the far depth,
      // and what they cover is not shaded twice. A hull that hides the water
      // goes before the sea, and its all but clear mask must show the sky
      // under it: within the rectangle the masks may cover the sky goes
      // after the land alone, and around it after the sea. A mask that
      // reaches behind the eye has no rectangle: then all of the sky goes
      // after the land.
      bool hull_masks_water = false, masks_bounded = true, any_mask = false;
      win_rect masks{};
      for_vehicles(*this, [](const vehicle& v) { return v.water_masked != 0; }, [&](vehicle* v) {
        hull_masks_water = true;
        if (masks_bounded) masks_bounded = widen_by_water_mask(*v, &masks, &any_mask);
      });
      auto sky_behind = [&] {
        sky_drawn_behind = true;
        steps.sky(true);
        sky_drawn_behind = false;
      };
      const bool sky_split = hull_masks_water && masks_bounded && !g_sky_split_off;
      if (g_sky_drawn_first) steps.sky(true);
      {
        const land_under_sea_clip clip(terrain, g_app.use_dense != 0);
        if (g_app.use_dense)
          steps.terrain_shaded();
        else
          steps.terrain_textured(false);
      }
      if (hull_masks_water && !g_sky_drawn_first) {
        if (!sky_split)
          sky_behind();
        else if (any_mask)
          within_scissor({masks}, sky_behind);
      }
      // Hulls that hide the water go first, so that the sea does not show
      // inside them.
      for_vehicles(*this, [](const vehicle& v) { return v.water_masked != 0; }, [&](vehicle* v) {
        steps.vehicle(v, vehicle_draw::model, shadows_on);
        steps.vehicle(v, vehicle_draw::water_mask, false);
      });
      steps.water();
      if (!g_sky_drawn_first) {
        if (!hull_masks_water || (sky_split && !any_mask))
          sky_behind();
        else if (sky_split)
          within_scissor(bands_around(masks), sky_behind);
      }
      render_shadowed({anchors, objects, roads, runways});
      for_vehicles(*this, [](const vehicle& v) { return !v.inside_view && !v.water_masked; },
                   [&](vehicle* v) { steps.vehicle(v, vehicle_draw::model, shadows_on); });
      // Below the cloud base the clouds lie behind everything transparent
      // and the precipitation falls in front; above it they cover it all.
      if (g_world.camera_altitude < g_world.cloud_base) {
        steps.clouds();
        render_root(transps);
        render_shadowed({effects});
        steps.precipitation(emitter::rain);
        steps.precipitation(emitter::hail);
        steps.precipitation(emitter::snow);
        if (sky.strike_active) steps.lightning();
      } else {
        render_root(transps);
        render_shadowed({effects});
        steps.clouds();
      }
      for_vehicles(*this, outside, [&](vehicle* v) { steps.vehicle(v, vehicle_draw::helpers, false); });
      for_vehicles(*this, on_board, [&](vehicle* v) { steps.vehicle(v, vehicle_draw::last_pass, false); });
    } else {
      steps.sea_bottom();
      steps.water();
      {
        objects_range range(near_objects_range);
        g_app.shadow_mode = 2;
        set_caustic_mesh_constants();
        for (frame* root : {anchors, objects, roads, runways, transps, effects}) render_root(root);
        for_vehicles(*this, outside, [&](vehicle* v) { steps.vehicle(v, vehicle_draw::model, shadows_on); });
        g_app.shadow_mode = 3;
      }
      for_vehicles(*this, outside, [&](vehicle* v) { steps.vehicle(v, vehicle_draw::helpers, false); });
      steps.precipitation(emitter::bubbles);
      steps.sea_surface();
      steps.sky_shaded();
      if (own_vehicle && own_vehicle->inside_view) steps.vehicle(own_vehicle, vehicle_draw::last_pass, false);
    }
    render_panel();
    d->end_scene();
    // A pass drawing the frame into a texture wants the world alone.
    if (in_offscreen_pass) return;
    steps.gui();
    last_present = d->present(nullptr, nullptr, nullptr, nullptr);
  }
  render_external_windows();
}

void scene::render_water_map_content(bool mirrored) {
  gfx_device* d = g_app.device;
  if (!d) return;
  const world_draw_steps& steps = steps_of(*this);
  steps.sky(!mirrored);
  // The water plane keeps the side the map shows: above the water for the
  // reflection seen from above and the refraction seen from below, the
  // other side otherwise.
  const float h = g_world.origin_offset.y - g_world.water_level;
  const bool keep_above = mirrored == (g_world.camera_above_water != 0);
  const float water_plane[4] = {0.0f, keep_above ? 1.0f : -1.0f, 0.0f, keep_above ? h : -h};
  d->set_clip_plane(0, water_plane);
  d->set_render_state(RS_CLIPPLANEENABLE, 1);
  steps.terrain_textured(true);
  steps.clouds();
  {
    objects_range range(near_objects_range);
    g_app.refraction_pass = mirrored ? 0 : 1;
    g_app.mirror_pass = mirrored ? 1 : 0;
    render_near_content(*this, steps, false);
    g_app.refraction_pass = 0;
    g_app.mirror_pass = 0;
  }
  d->set_render_state(RS_CLIPPLANEENABLE, 0);
}

void scene::render_underwater_content(bool with_managed) {
  const world_draw_steps& steps = steps_of(*this);
  steps.sea_bottom();
  objects_range range(near_objects_range);
  g_app.shadow_mode = 2;
  g_app.refraction_pass = 1;
  set_caustic_mesh_constants();
  render_near_content(*this, steps, with_managed);
  g_app.refraction_pass = 0;
  g_app.shadow_mode = 3;
}

void scene::render_panel() {
  gfx_device* d = g_app.device;
  if (!d || !g_app.panel_shown) return;
  // The panel sits in an orthographic view as wide as the camera's aspect,
  // one unit high, lit by one light from the upper left behind the viewer.
  const mat4 projection = mat4_ortho_lh(*g_world.view_globals.aspect, 1.0f, 0.01f, 100.0f);
  d->set_transform(TS_PROJECTION, &projection);
  d->set_transform(TS_VIEW, &g_world.identity_matrix);
  gfx_light kept;
  d->get_light(0, &kept);
  gfx_light light;
  light.type = LIGHT_DIRECTIONAL;
  light.diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
  light.ambient = {0.3f, 0.3f, 0.3f, 1.0f};
  light.direction = {-0.5f, -0.5f, 0.75f};
  light.range = 100.0f;
  d->set_light(0, &light);
  d->light_enable(0, true);
  const uint8_t kept_no_culling = g_app.no_culling;
  g_app.no_culling = 1;
  render_root(panel.frame);
  g_app.no_culling = kept_no_culling;
  d->light_enable(0, false);
  d->set_light(0, &kept);
  d->set_transform(TS_VIEW, g_world.view_globals.view);
  d->set_transform(TS_PROJECTION, g_world.view_globals.projection);
}

void scene::render_external_windows() {
  gfx_device* d = g_app.device;
  if (!d) return;
  if (g_app.wireframe) d->set_render_state(RS_FILLMODE, FILL_SOLID);
  if (g_app.use_anti_aliasing) d->set_render_state(RS_MULTISAMPLEANTIALIAS, 0);
  set_flat_states(d);
  d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
  d->set_sampler_state(1, SAMP_MIPFILTER, TEXF_NONE);
  g_overlay.fit_text_scale();

  const float bx = g_overlay.base_text_scale_x, by = g_overlay.base_text_scale_y;
  for (int i = 0; i < external_window_count; ++i) {
    hwnd window = g_app.external_windows[static_cast<size_t>(i)];
    if (!window) continue;
    d->set_material(&g_world.plain_material);
    d->set_texture(0, nullptr);
    d->set_transform(TS_VIEW, &g_world.view_2d_matrix);
    d->set_transform(TS_WORLD, &g_world.identity_matrix);
    d->set_transform(TS_PROJECTION, &g_world.identity_matrix);
    // The page into the window texture, then that texture over the whole
    // back buffer, presented into the window.
    gfx_texture* page = g_world.window_texture;
    gfx_render_to_surface* renderer = g_world.large_renderer;
    gfx_surface* surface = nullptr;
    if (page && renderer && page->get_surface_level(0, &surface) == S_OK) {
      gfx_viewport full;
      full.width = renderer->width();
      full.height = renderer->height();
      if (g_app.check_hr(renderer->begin_scene(surface, &full), "scene_render", __LINE__)) {
        d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_gui.external[static_cast<size_t>(i)].draw();
        renderer->end_scene(D3DX_FILTER_NONE);
      }
      surface->release();
    }
    d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // The page's GUI pass puts the mip filters back to linear when it ends.
    d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
    d->set_sampler_state(1, SAMP_MIPFILTER, TEXF_NONE);
    d->begin_scene();
    g_overlay.draw_image(-bx, -by, bx, by, 0xFFFFFFFFu, page);
    d->end_scene();
    d->present(nullptr, nullptr, window, nullptr);
  }

  restore_world_states(d);
  d->set_sampler_state(0, SAMP_MIPFILTER, TEXF_LINEAR);
  d->set_sampler_state(1, SAMP_MIPFILTER, TEXF_LINEAR);
  if (g_app.wireframe) d->set_render_state(RS_FILLMODE, FILL_WIREFRAME);
  if (g_app.use_anti_aliasing) d->set_render_state(RS_MULTISAMPLEANTIALIAS, 1);
}
