// The colour passes into textures: the water's reflection and refraction
// maps, the shore-and-wake map, the whole view for night vision, a picture
// of the view, and the view of a vehicle's camera for the External Camera
// page.
#include "scene/render_passes.h"

#include "platform/gfx/gfx.h"
#include "scene/scene_render.h"
#include "scene_graph/pov_camera.h"
#include "vehicle/vehicle.h"

namespace {

// Vehicles farther than this from the camera, m, are left out of the
// vehicle camera's view; the object arrays draw to the near range.
constexpr float vehicle_camera_range = 1000.0f;
constexpr float offscreen_objects_range = 1024.0f;

// The step table holds plain function pointers, which cannot carry a member call on
// g_scene.terrain, so each step gets a free function here.
void real_terrain_for_shadows() { g_scene.terrain.render_textured_all(false); }
void real_shores() { g_scene.terrain.render_shores(); }
void real_terrain_detail() { g_scene.terrain.render_detail(false); }
void real_water_plain(bool waves) { g_scene.terrain.render_water_plain(waves); }

// Looked up anew for each pass, so a table put into g_pass_steps takes effect from the next pass
// on.
const render_pass_steps& pass_steps() { return g_pass_steps ? *g_pass_steps : real_render_pass_steps(); }
const world_draw_steps& world_steps() { return g_scene.draw_steps ? *g_scene.draw_steps : real_world_draw_steps(); }

// Holds g_world.max_objects_dist at another value for one scope. The destructor puts the old one
// back, so the main frame's range survives an early exit too.
class objects_range {
 public:
  explicit objects_range(float range) : kept_(g_world.max_objects_dist) { g_world.max_objects_dist = range; }
  ~objects_range() { g_world.max_objects_dist = kept_; }
  objects_range(const objects_range&) = delete;
  objects_range& operator=(const objects_range&) = delete;

 private:
  float kept_;
};

void render_root(frame* root) {
  if (root) root->render();
}

// A vehicle draw of the vehicle camera: every frame drawn (no view test) and
// the vehicle shown, whatever the main camera made of it.
void draw_vehicle(vehicle* v, vehicle_draw what) {
  // Both are shared with the main frame, so they return to their earlier values, not to 0,
  // straight after this one draw.
  const uint8_t kept_all = g_app.no_culling, kept_visible = v->is_visible;
  g_app.no_culling = 1;
  v->is_visible = 1;
  world_steps().vehicle(v, what, false);
  v->is_visible = kept_visible;
  g_app.no_culling = kept_all;
}

// Vehicles within the camera's range that pass a test, in scene order.
template <class test_fn>
void draw_near_vehicles(vec3 eye, vehicle_draw what, test_fn test) {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || !v->frame || !test(*v)) continue;
    // Row 3 of the world matrix is the translation; eye must be in the same scene coordinates,
    // before any origin_offset is added.
    const vec3 p{v->frame->world_x(), v->frame->world.m[3][1], v->frame->world.m[3][2]};
    // A vehicle at exactly 1000 m is already left out.
    if (vec3_length(p - eye) >= vehicle_camera_range) continue;
    draw_vehicle(v, what);
  }
}

// Goes through the direct children only and skips those of array type; a child that is drawn
// renders its own subtree.
void render_non_array_effects() {
  frame* fx = g_scene.effects;
  if (!fx || !fx->children) return;
  for (int32_t i = 0; i < fx->child_count; ++i) {
    frame* child = fx->children[i];
    if (child && child->type != frame_type_array) child->render();
  }
}

}  // namespace

const render_pass_steps* g_pass_steps = nullptr;

const render_pass_steps& real_render_pass_steps() {
  // Filled by position, and the first three members share one pointer type: swapping two of them
  // would still compile and quietly draw the wrong thing.
  static const render_pass_steps steps{real_terrain_for_shadows, real_shores, real_terrain_detail, real_water_plain};
  return steps;
}

void scene::render_reflection_map() {
  gfx_device* d = g_app.device;
  if (!d || !g_world.reflection_texture || !g_world.view_renderer) return;
  const bool above = g_world.camera_above_water != 0;
  draw_into_texture(g_world.reflection_texture, g_world.view_renderer, [&] {
    set_fog_and_light(above);
    g_app.set_default_states(false);
    // The view set with false holds for this map only; the call with true after the pass brings
    // the camera's own view back.
    set_view_transforms(false);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
    // Seen from below, the surface mirrors the water's own world.
    if (above)
      render_water_map_content(true);
    else
      render_underwater_content(false);
  });
  g_app.reset_cull_mode();
  set_view_transforms(true);
  set_fog_and_light(above);
}

void scene::render_refraction_map() {
  gfx_device* d = g_app.device;
  if (!d || !g_world.refraction_texture || !g_world.view_renderer) return;
  const bool above = g_world.camera_above_water != 0;
  draw_into_texture(g_world.refraction_texture, g_world.view_renderer, [&] {
    set_view_transforms(true);
    // What lies beyond the surface, in the fog of that side.
    set_fog_and_light(!above);
    g_app.set_default_states(true);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
    // The opposite choice to the reflection map: with the camera above water this draws what is
    // below, and the other way round.
    if (above)
      render_underwater_content(false);
    else
      render_water_map_content(false);
  });
  // The body left the fog and light of the far side set, so the camera's own side is set again for
  // whatever is drawn next.
  set_fog_and_light(above);
}

void scene::render_shore_map() {
  gfx_device* d = g_app.device;
  if (!d) return;
  draw_into_texture(g_world.shore_map, g_world.large_renderer, [&] {
    // Cleared to zero in colour and alpha, so texels without foam or wake stay empty.
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
    d->set_transform(TS_VIEW, g_world.view_globals.view);
    d->set_transform(TS_PROJECTION, g_world.view_globals.projection);
    // Foam lines go in only from above the water, while the wakes below are drawn from either
    // side.
    if (g_world.camera_above_water) pass_steps().shores();
    const uint8_t kept_all = g_app.no_culling;
    g_app.no_culling = 1;
    // With fog on, distant wakes would take on the fog colour and the map would no longer hold the
    // wakes alone.
    d->set_render_state(RS_FOGENABLE, 0);
    const int32_t n = present_vehicle_count();
    for (int32_t i = 0; i < n; ++i) {
      vehicle* v = vehicles[static_cast<size_t>(i)];
      if (v && v->effects_frame) v->effects_frame->render_type(frame_type_wake);
    }
    d->set_render_state(RS_FOGENABLE, 1);
    g_app.no_culling = kept_all;
  });
}

void scene::render_view_texture() {
  const uint8_t kept = g_app.night_vision;
  // Off while render_scene runs, so the inner frame is drawn without night vision; it is put back
  // even when the texture or renderer is missing.
  g_app.night_vision = 0;
  draw_into_texture(g_world.view_texture, g_world.view_renderer, [&] {
    // Kept and restored rather than zeroed, so a pass nested in another off-screen pass does not
    // end the outer one's state.
    const uint8_t kept_pass = in_offscreen_pass;
    in_offscreen_pass = 1;
    render_scene();
    in_offscreen_pass = kept_pass;
  });
  g_app.night_vision = kept;
}

// The caller owns what the slot holds afterwards: one texture reference, or null on any failure.
// The old texture is released before the size check, so a zero width or height empties the slot as
// well.
void scene::render_picture(gfx_texture** slot, uint32_t width, uint32_t height, bool with_alpha) {
  if (!slot) return;
  if (*slot) (*slot)->release();
  *slot = nullptr;
  gfx_device* d = g_app.device;
  if (!d || width == 0 || height == 0) return;
  const pixel_format format = with_alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
  // A failure here or in the next call needs no exit of its own: draw_into_texture refuses a null
  // target or renderer and returns false, which leads to the clean-up at the end.
  if (d->create_texture(width, height, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, slot) != S_OK) *slot = nullptr;
  gfx_render_to_surface* renderer = nullptr;
  if (gfx_create_render_to_surface(d, width, height, format, true, FMT_D24S8, &renderer) != S_OK) renderer = nullptr;
  const bool drawn = draw_into_texture(*slot, renderer, [&] {
    // The frame without the GUI, not presented.
    const uint8_t kept_pass = in_offscreen_pass;
    in_offscreen_pass = 1;
    render_scene();
    in_offscreen_pass = kept_pass;
  });
  if (renderer) renderer->release();
  // A texture nothing was drawn into holds no picture: the slot stays empty.
  if (!drawn && *slot) {
    (*slot)->release();
    *slot = nullptr;
  }
}

void scene::render_vehicle_camera() {
  gfx_device* d = g_app.device;
  vehicle* own = own_vehicle;
  if (!d || !own || !own->chase_camera || !g_world.camera_texture || !g_world.camera_renderer) return;
  pov_camera* eye_camera = own->chase_camera;
  const uint8_t kept_above = g_world.camera_above_water;
  const vec3 eye{eye_camera->world_x(), eye_camera->world.m[3][1], eye_camera->world.m[3][2]};
  // The water level is brought into scene coordinates first. With water_level 100 and
  // origin_offset.y 30 the surface lies at 70: an eye at 71 is above, one at exactly 70 counts as
  // below.
  const bool above = eye.y > g_world.water_level - g_world.origin_offset.y;
  // The global describes this camera until the end of the method, so that draws reading it take
  // the right side; the main camera's value is in kept_above.
  g_world.camera_above_water = above ? 1 : 0;
  set_fog_and_light(above);
  const world_draw_steps& steps = world_steps();
  const render_pass_steps& own_steps = pass_steps();
  const bool waves = g_app.camera_page_option != 0;
  // The user's vehicle with the camera in it is drawn by its last pass alone.
  const bool mounted = eye_camera->parent != nullptr;
  auto not_mounted_own = [own, mounted](const vehicle& v) { return !(mounted && &v == own); };
  draw_into_texture(g_world.camera_texture, g_world.camera_renderer, [&] {
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, g_app.clear_colour, 1.0f, 0);
    g_app.set_default_states(true);
    // Matrices first, then the binding, as the steps below draw through the shared view globals.
    eye_camera->update_matrices();
    eye_camera->bind_view_globals();
    auto arrays = [&] {
      // Lives as long as the lambda's call, so the wider range covers these four roots and nothing
      // else.
      objects_range range(offscreen_objects_range);
      for (frame* root : {anchors, roads, runways, transps}) render_root(root);
    };
    if (above) {
      steps.sky(true);
      steps.clouds();
      steps.terrain_textured(true);
      // Water-masked vehicles come before the water plane, models and then masks, since a mask
      // drawn after the water could no longer affect it.
      draw_near_vehicles(eye, vehicle_draw::model, [](const vehicle& v) { return v.water_masked != 0; });
      draw_near_vehicles(eye, vehicle_draw::water_mask, [](const vehicle& v) { return v.water_masked != 0; });
      own_steps.water_plain(waves);
      arrays();
      // The complement of the water-masked set above, so no vehicle's model is drawn twice.
      draw_near_vehicles(eye, vehicle_draw::model,
                         [&](const vehicle& v) { return !v.water_masked && not_mounted_own(v); });
      render_non_array_effects();
      draw_near_vehicles(eye, vehicle_draw::helpers, not_mounted_own);
      if (mounted && own->is_user_vehicle) draw_vehicle(own, vehicle_draw::last_pass);
    } else {
      own_steps.terrain_detail();
      own_steps.water_plain(waves);
      // Under water there is no mask pass and no exception for the own vehicle: one pass takes
      // every vehicle in range.
      draw_near_vehicles(eye, vehicle_draw::model, [](const vehicle&) { return true; });
      arrays();
      render_non_array_effects();
      draw_near_vehicles(eye, vehicle_draw::edit_overlays, [](const vehicle&) { return true; });
    }
  });
  // Undoes eye_camera's binding; without it later passes would go on drawing from the vehicle's
  // camera.
  bind_view_globals();
  set_view_transforms(true);
  g_world.camera_above_water = kept_above;
  set_fog_and_light(kept_above != 0);
}
