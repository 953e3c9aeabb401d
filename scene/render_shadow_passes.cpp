// The depth passes: the shadow map around the camera, the three shadow
// cascades around the own vehicle (or ahead of the camera), and the two
// height maps of the drivable objects read back into the height grids.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene/render_passes.h"
#include "vehicle/vehicle.h"

namespace {

// The shadow map's light box, m, and how far behind the centre its eye
// stands (in boxes); the cascades stand two boxes back and reach four deep.
constexpr float shadow_map_extent = 512.0f;
constexpr float shadow_map_eye_back = 0.5f;
constexpr float cascade_eye_back = 2.0f;
constexpr float cascade_depth = 4.0f;
// Cascade boxes without an own vehicle: 64 m, then three times as large.
constexpr float free_cascade_extent = 64.0f;
constexpr float cascade_growth = 3.0f;
// A light box narrower than this, m, would be a degenerate projection.
constexpr float least_cascade_extent = 1.0f;
// Objects beyond the light box still throw shadows into it from this far.
constexpr float shadow_object_margin = 256.0f;
constexpr float offscreen_objects_range = 1024.0f;
// Height maps: 512 texels a side, looked at from 5000 m straight down, and
// redrawn once the centre moved 128 cells.
constexpr int32_t height_map_texels = 512;
constexpr float height_eye = 5000.0f;
constexpr float height_redraw_cells = 128.0f;
constexpr float height_depth_scale = 0.0001f;
// Render pass kinds of the application: depth only, and the normal draw.
constexpr int32_t shadow_pass_kind = 0;
constexpr int32_t normal_pass_kind = 3;

const render_pass_steps& pass_steps() { return g_pass_steps ? *g_pass_steps : real_render_pass_steps(); }

vec3 light_direction() {
  const gfx_light& l = g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record;
  vec3 d{l.direction.x, l.direction.y, l.direction.z};
  const float n = vec3_length(d);
  // A light with no direction falls straight down.
  return n > 0.0f && std::isfinite(n) ? d * (1.0f / n) : vec3{0.0f, -1.0f, 0.0f};
}

vec3 position_of(const mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

class objects_range {
 public:
  explicit objects_range(float range) : kept_(g_world.max_objects_dist) { g_world.max_objects_dist = range; }
  ~objects_range() { g_world.max_objects_dist = kept_; }
  objects_range(const objects_range&) = delete;
  objects_range& operator=(const objects_range&) = delete;

 private:
  float kept_;
};

// Draws the casters of light box `index` into its shadow map: the land
// first as an occluder in the depth buffer only, then the casters' depth
// through "PrepareShadow", seen and faced from the light.
template <class draw_fn>
void render_shadow_box(int32_t index, bool always_in_view, draw_fn&& draw_casters) {
  gfx_device* d = g_app.device;
  const auto i = static_cast<size_t>(index);
  if (!d || !g_world.shadow_maps[i] || !g_world.shadow_renderer) return;
  draw_into_texture(g_world.shadow_maps[i], g_world.shadow_renderer, [&] {
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
    d->set_transform(TS_VIEW, &g_world.shadow_view[i]);
    d->set_transform(TS_PROJECTION, &g_world.shadow_projection[i]);
    if (g_shadow_land_in_colour) {
      pass_steps().terrain_for_shadows();
      d->clear(0, nullptr, CLEAR_TARGET, 0x00000000u, 1.0f, 0);
    } else {
      // The land only hides casters: with colour writes off the rasteriser
      // runs no texturing for its texels (a cascade's box is mostly land,
      // 1024 x 1024 of them), and the target keeps its clear colour.
      uint32_t kept_mask = 0xF;
      d->get_render_state(RS_COLORWRITEENABLE, &kept_mask);
      d->set_render_state(RS_COLORWRITEENABLE, 0);
      pass_steps().terrain_for_shadows();
      d->set_render_state(RS_COLORWRITEENABLE, kept_mask);
    }
    if (g_world.mesh_effect) g_world.mesh_effect->set_technique("PrepareShadow");
    objects_range range(g_world.shadow_extent + shadow_object_margin);
    g_app.shadow_mode = shadow_pass_kind;
    view_pointers& v = g_world.view_globals;
    const mat4 kept_x = *v.rotation_x, kept_y = *v.rotation_y, kept_xy = *v.rotation_xy;
    *v.rotation_x = mat4_rotation_x(-g_world.light_pitch);
    *v.rotation_y = mat4_rotation_y(g_world.light_yaw);
    *v.rotation_xy = *v.rotation_x * *v.rotation_y;
    const uint8_t kept_always = g_app.always_in_view;
    if (always_in_view) g_app.always_in_view = 1;
    draw_casters();
    g_app.always_in_view = kept_always;
    *v.rotation_x = kept_x;
    *v.rotation_y = kept_y;
    *v.rotation_xy = kept_xy;
    g_app.shadow_mode = normal_pass_kind;
  });
  d->set_transform(TS_VIEW, g_world.view_globals.view);
  d->set_transform(TS_PROJECTION, g_world.view_globals.projection);
}

void render_roots(std::initializer_list<frame*> roots) {
  for (frame* root : roots)
    if (root) root->render();
}

}  // namespace

bool g_shadow_land_in_colour = false;

void light_box(vec3 eye, vec3 l, float extent, float far, float* yaw, float* pitch, mat4* view, mat4* projection) {
  *yaw = std::atan2(l.x, l.z);
  *pitch = -std::asin(std::clamp(l.y, -1.0f, 1.0f));
  const mat4 placed = mat4_rotation_yaw_pitch_roll(*yaw, *pitch, 0.0f) * mat4_translation(eye.x, eye.y, eye.z);
  if (!mat4_inverse(*view, placed)) *view = mat4_identity();
  *projection = mat4_ortho_lh(extent, extent, 0.0f, far);
}

float cascade_extent(int32_t index, bool has_vehicle, float vehicle_measure) {
  const float base = has_vehicle ? vehicle_measure : free_cascade_extent;
  const float e = base * std::pow(cascade_growth, static_cast<float>(index));
  return std::isfinite(e) ? std::max(e, least_cascade_extent) : least_cascade_extent;
}

void scene::update_shadow_map() {
  if (!g_world.shadows_near || g_world.now_ms < g_world.next_shadow_ms) return;
  g_world.next_shadow_ms = g_world.now_ms + static_cast<int32_t>(3.0f * g_world.frame_ms);
  place_shadow_map_light();
  render_shadow_map();
}

void scene::place_shadow_map_light() {
  const vec3 l = light_direction();
  const float e = shadow_map_extent;
  vec3& centre = g_world.shadow_centre[3];
  centre = position_of(*g_world.view_globals.world);
  g_world.shadow_extent = e;
  light_box(centre - shadow_map_eye_back * e * l, l, e, e, &g_world.light_yaw, &g_world.light_pitch,
            &g_world.shadow_view[3], &g_world.shadow_projection[3]);
}

void scene::render_shadow_map() {
  render_shadow_box(3, true, [this] { render_roots({anchors, objects, managed, transps, effects}); });
}

void scene::update_shadow_cascades(bool render) {
  if (!g_world.shadows_near && !own_vehicle) return;
  for (int32_t i = 0; i < 3; ++i) {
    place_cascade_light(i, true);
    if (render) render_shadow_cascade(i);
  }
}

void scene::place_cascade_light(int32_t index, bool move_centre) {
  if (index < 0 || index > 2) return;
  const auto i = static_cast<size_t>(index);
  const mat4& camera_world = *g_world.view_globals.world;
  const vehicle* own = own_vehicle;
  const bool mounted = own && own->inside_view;
  const float measure = !own ? 0.0f : mounted ? own->cockpit_size : own->model_size;
  const float e = cascade_extent(index, own != nullptr, measure);
  if (move_centre) {
    if (!own) {
      const vec3 forward{camera_world.m[2][0], camera_world.m[2][1], camera_world.m[2][2]};
      g_world.shadow_centre[i] = position_of(camera_world) + 0.5f * e * forward;
    } else if (mounted || !target) {
      g_world.shadow_centre[i] = position_of(camera_world);
    } else {
      g_world.shadow_centre[i] = position_of(target->world);
    }
  }
  const vec3 l = light_direction();
  g_world.shadow_extent = e;
  light_box(g_world.shadow_centre[i] - cascade_eye_back * e * l, l, e, cascade_depth * e, &g_world.light_yaw,
            &g_world.light_pitch, &g_world.shadow_view[i], &g_world.shadow_projection[i]);
}

void scene::render_shadow_cascade(int32_t index) {
  if (index < 0 || index > 2) return;
  render_shadow_box(index, false, [this] {
    if (g_world.shadows_near)
      render_roots({anchors, objects, managed, effects, transps});
    else if (own_vehicle && own_vehicle->frame)
      own_vehicle->frame->render();
  });
}

void scene::render_height_maps() {
  gfx_device* d = g_app.device;
  if (!d) return;
  scene_proxie& w = g_world;
  const mat4& camera_world = *w.view_globals.world;
  vec3 c = position_of(camera_world);
  if (own_vehicle && own_vehicle->frame) c = position_of(own_vehicle->frame->world);
  for (size_t k = 0; k < w.height_surfaces.size(); ++k) {
    const float cell = w.height_cell[k];
    const float dx = (c.x + w.origin_offset.x - w.height_origin[k].x) / cell;
    const float dz = (c.z + w.origin_offset.z - w.height_origin[k].z) / cell;
    if (std::sqrt(dx * dx + dz * dz) <= height_redraw_cells) continue;
    gfx_surface* surface = w.height_surfaces[k];
    const size_t texels = static_cast<size_t>(height_map_texels) * height_map_texels;
    if (!surface || w.height_grids[k].size() != texels) continue;
    gfx_surface* kept = nullptr;
    if (d->get_render_target(0, &kept) != S_OK || !kept) continue;
    gfx_viewport kept_viewport;
    d->get_viewport(&kept_viewport);
    mat4 kept_view, kept_projection;
    d->get_transform(TS_VIEW, &kept_view);
    d->get_transform(TS_PROJECTION, &kept_projection);
    gfx_surface* kept_depth = nullptr;
    if (d->get_depth_stencil_surface(&kept_depth) != S_OK) kept_depth = nullptr;
    d->set_render_target(0, surface);
    if (w.height_depth) d->set_depth_stencil_surface(w.height_depth);
    const bool began = g_app.check_hr(d->begin_scene(), "render_shadow_passes", __LINE__);
    const float s = 256.0f * cell;
    if (began) {
      w.height_origin[k] = {c.x + w.origin_offset.x, w.origin_offset.y, c.z + w.origin_offset.z, s};
      const mat4 view = mat4_translation(-c.x, -height_eye, -c.z) * mat4_rotation_x(-0.5f * math_pi);
      const mat4 projection = mat4_scaling(1.0f / s, 1.0f / s, height_depth_scale);
      d->set_transform(TS_VIEW, &view);
      d->set_transform(TS_PROJECTION, &projection);
      d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
      if (w.mesh_effect) w.mesh_effect->set_technique("PrepareHeight");
      {
        objects_range range(offscreen_objects_range);
        for (frame* root : {roads, runways, anchors})
          if (root) root->render_height();
      }
      d->end_scene();
    }
    d->set_render_target(0, kept);
    if (w.height_depth) d->set_depth_stencil_surface(kept_depth);
    if (kept_depth) kept_depth->release();
    d->set_viewport(&kept_viewport);
    d->set_transform(TS_VIEW, &kept_view);
    d->set_transform(TS_PROJECTION, &kept_projection);
    kept->release();
    if (!began) continue;
    gfx_locked_rect locked;
    if (surface->lock_rect(&locked, nullptr, LOCK_READONLY) != S_OK) continue;
    float* grid = w.height_grids[k].data();
    for (int32_t row = 0; row < height_map_texels; ++row)
      std::memcpy(grid + static_cast<size_t>(row) * height_map_texels,
                  static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                  height_map_texels * sizeof(float));
    surface->unlock_rect();
  }
}
