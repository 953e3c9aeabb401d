// One model drawn away from the scene into a texture or surface of its own:
// the file pickers' thumbnail, the vehicle picture saved as JPEG, and the
// vehicle's side and deck views. Each keeps the device as it found it.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene/object_pictures.h"
#include "scene_graph/mesh.h"

namespace {

constexpr uint32_t preview_size = 256;
constexpr uint32_t transparent_black = 0x00000000u;
// The picture's background: opaque light blue.
constexpr uint32_t picture_background = 0xFF4080FFu;
// Views look down +z from this far, m (orthographic, so only the order
// matters); the cut plane is measured from it.
constexpr float view_distance = 10.0f;
constexpr float far_plane = 100.0f;
// Extents below 1 m are fitted as 1 m; the saved picture's box diagonal
// too. A box whose diagonal is below the second is empty: it is drawn
// unscaled (1/0 would fill the matrix with infinities).
constexpr float least_extent = 1.0f;
constexpr float empty_diagonal = 1e-6f;
// The thumbnail and the picture turn the model a little to show three sides.
constexpr float thumbnail_yaw = 0.75f;
constexpr float preview_pitch = -0.5f;
constexpr float picture_yaw = 2.0707963f;

// Everything a preview changes on the device and in the application, put
// back when it goes out of scope.
class device_keeper {
 public:
  explicit device_keeper(gfx_device* d) : d_(d) {
    for (size_t i = 0; i < transforms_.size(); ++i) d_->get_transform(transform_states[i], &transforms_[i]);
    d_->get_viewport(&viewport_);
    d_->get_light(0, &light_);
    d_->get_light_enable(0, &light_on_);
    d_->get_clip_plane(0, clip_plane_.data());
    d_->get_render_state(RS_CLIPPLANEENABLE, &clip_enable_);
    if (d_->get_render_target(0, &target_) != S_OK) target_ = nullptr;
    no_culling_ = g_app.no_culling;
  }
  ~device_keeper() {
    if (target_) {
      d_->set_render_target(0, target_);
      target_->release();
    }
    d_->set_viewport(&viewport_);
    for (size_t i = 0; i < transforms_.size(); ++i) d_->set_transform(transform_states[i], &transforms_[i]);
    d_->set_light(0, &light_);
    d_->light_enable(0, light_on_);
    d_->set_clip_plane(0, clip_plane_.data());
    d_->set_render_state(RS_CLIPPLANEENABLE, clip_enable_);
    g_app.no_culling = no_culling_;
  }
  device_keeper(const device_keeper&) = delete;
  device_keeper& operator=(const device_keeper&) = delete;

 private:
  static constexpr std::array<uint32_t, 3> transform_states{TS_WORLD, TS_VIEW, TS_PROJECTION};
  gfx_device* d_;
  std::array<mat4, 3> transforms_{};
  gfx_viewport viewport_;
  gfx_light light_;
  bool light_on_ = false;
  std::array<float, 4> clip_plane_{};
  uint32_t clip_enable_ = 0;
  gfx_surface* target_ = nullptr;
  uint8_t no_culling_ = 0;
};

// The light of the thumbnail and the picture: white from behind the viewer.
gfx_light preview_light() {
  gfx_light l;
  l.type = LIGHT_DIRECTIONAL;
  l.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  l.specular = {0.0f, 0.0f, 0.0f, 0.0f};
  l.ambient = {0.35f, 0.35f, 0.35f, 0.0f};
  l.direction = {0.0f, 0.0f, 1.0f};
  l.range = 1000.0f;
  return l;
}

void set_view(gfx_device* d, float size, float near_plane) {
  d->set_transform(TS_VIEW, &g_world.identity_matrix);
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  const mat4 projection = mat4_ortho_lh(size, size, near_plane, far_plane);
  d->set_transform(TS_PROJECTION, &projection);
}

// Draws into level 0 of a texture through a render-to-surface object of
// its size; nothing when the begin fails (logged).
template <class draw_fn>
void draw_to_texture(gfx_texture* texture, gfx_render_to_surface* renderer, draw_fn&& draw) {
  gfx_surface* surface = nullptr;
  if (texture->get_surface_level(0, &surface) != S_OK || !surface) return;
  if (g_app.check_hr(renderer->begin_scene(surface, nullptr), "scene_proxie", __LINE__)) {
    draw();
    renderer->end_scene(D3DX_FILTER_NONE);
  }
  surface->release();
}

bool make_target(gfx_device* d, uint32_t width, uint32_t height, gfx_texture** texture,
                 gfx_render_to_surface** renderer, pixel_format depth) {
  if (d->create_texture(width, height, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, texture) != S_OK)
    *texture = nullptr;
  if (gfx_create_render_to_surface(d, width, height, FMT_A8R8G8B8, true, depth, renderer) != S_OK)
    *renderer = nullptr;
  return *texture && *renderer;
}

float extent(float lo, float hi) { return std::max(hi - lo, least_extent); }

// The side and deck views' fitting: the box scaled to unit extents and
// centred, turned, then moved to the viewing distance.
mat4 plan_fit(const frame* f, const mat4& turn) {
  const vec3 lo = f->box_min, hi = f->box_max;
  const float ex = extent(lo.x, hi.x), ey = extent(lo.y, hi.y), ez = extent(lo.z, hi.z);
  const vec3 c = 0.5f * (lo + hi);
  mat4 m = mat4_scaling(1.0f / ex, 1.0f / ey, 1.0f / ez) * mat4_translation(-c.x / ex, -c.y / ey, -c.z / ez) * turn;
  m.m[3][2] = view_distance;
  return m;
}

// Draws a frame tree as if it had no parent, through a fitting matrix in
// place of its own; everything put back afterwards.
template <class draw_fn>
void draw_fitted(frame* f, const mat4& fit, draw_fn&& draw) {
  frame* kept_parent = f->parent;
  const mat4 kept_local = f->local;
  f->parent = nullptr;
  f->local = fit;
  g_app.no_culling = 1;
  f->update_world();
  draw();
  f->parent = kept_parent;
  f->local = kept_local;
  f->update_world();
  g_app.no_culling = 0;
}

// An object seen from the side and above, fitted to the picture: its box
// (in its own axes) centred, scaled to a unit diagonal (a diagonal below
// `least_diagonal` is scaled as that, an empty box not at all), turned and
// moved to the viewing distance.
void draw_object_picture(gfx_device* d, frame* f, uint32_t background, float least_diagonal) {
  set_view(d, 1.1f, 1.1f);
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, background, 1.0f, 0);
  const mat4 kept_local = f->local;
  f->local = g_world.identity_matrix;
  f->compute_box();
  f->compute_radius();
  f->local = kept_local;
  const vec3 c = 0.5f * (f->box_min + f->box_max);
  const float diagonal = vec3_length(f->box_max - f->box_min);
  const float scale = diagonal < empty_diagonal ? 1.0f : 1.0f / std::max(diagonal, least_diagonal);
  const mat4 fit = mat4_translation(-c.x, -c.y, -c.z) * mat4_scaling(scale, scale, scale) *
                   mat4_rotation_y(picture_yaw) * mat4_rotation_x(preview_pitch) *
                   mat4_translation(0.0f, 0.0f, view_distance);
  const gfx_light light = preview_light();
  d->set_light(0, &light);
  d->light_enable(0, true);
  draw_fitted(f, fit, [&] { f->render(); });
}

}  // namespace

void scene_proxie::render_frame_thumbnail(frame* f, gfx_texture** slot) {
  if (!slot) return;
  if (*slot) (*slot)->release();
  *slot = nullptr;
  gfx_device* d = g_app.device;
  if (!f || !d) return;
  device_keeper keep(d);
  gfx_render_to_surface* renderer = nullptr;
  if (make_target(d, preview_size, preview_size, slot, &renderer, FMT_D16))
    draw_to_texture(*slot, renderer, [&] { draw_object_picture(d, f, transparent_black, 0.0f); });
  if (renderer) renderer->release();
}

void scene_proxie::render_mesh_thumbnail(const char* path, gfx_texture** slot, float k) {
  if (!slot) return;
  if (*slot) (*slot)->release();
  *slot = nullptr;
  gfx_device* d = g_app.device;
  // A zoom of 0 or less would fit the model into nothing (or turn it over).
  if (!d || !path || !(k > 0.0f) || !std::isfinite(k)) return;
  mesh model;
  if (!model.load(path)) return;
  device_keeper keep(d);
  gfx_render_to_surface* renderer = nullptr;
  if (make_target(d, preview_size, preview_size, slot, &renderer, FMT_D16)) {
    draw_to_texture(*slot, renderer, [&] {
      set_view(d, 1.0f, 1.0f);
      d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, transparent_black, 1.0f, 0);
      const vec3 lo = model.local_box_min, hi = model.local_box_max;
      const float l = std::max({extent(lo.x, hi.x), extent(lo.y, hi.y), extent(lo.z, hi.z)});
      const float kl = k * l;
      model.local = mat4_scaling(0.5f / kl, 0.5f / kl, 0.5f / kl) * mat4_rotation_y(thumbnail_yaw) *
                    mat4_rotation_x(preview_pitch) *
                    mat4_translation(-(lo.x + hi.x) / (4.0f * kl), -(lo.y + hi.y) / (4.0f * kl),
                                     2.0f - (lo.z + hi.z) / (4.0f * kl));
      const gfx_light light = preview_light();
      d->set_light(0, &light);
      d->light_enable(0, true);
      g_app.no_culling = 1;
      model.update_world();
      model.render();
      g_app.no_culling = 0;
    });
  }
  if (renderer) renderer->release();
}

void scene_proxie::save_object_picture(frame* f, const char* path, uint32_t width, uint32_t height) {
  save_frame_picture(f, path, width, height);
}

bool save_frame_picture(frame* f, const char* path, uint32_t width, uint32_t height) {
  gfx_device* d = g_app.device;
  if (!f || !path || !d || width == 0 || height == 0) return false;
  bool saved = false;
  device_keeper keep(d);
  gfx_texture* texture = nullptr;
  gfx_render_to_surface* renderer = nullptr;
  if (make_target(d, width, height, &texture, &renderer, FMT_D16)) {
    bool drawn = false;
    draw_to_texture(texture, renderer, [&] {
      drawn = true;
      draw_object_picture(d, f, picture_background, least_extent);
    });
    gfx_surface* surface = nullptr;
    // Written whole to a temporary file and renamed over the old picture.
    if (drawn && texture->get_surface_level(0, &surface) == S_OK && surface) {
      saved = g_app.check_hr(gfx_save_surface_to_file(path, image_file_format::jpg, surface, nullptr),
                             "scene_proxie", __LINE__);
      surface->release();
    }
  }
  if (texture) texture->release();
  if (renderer) renderer->release();
  return saved;
}

void scene_proxie::render_object_to_surface(frame* f, gfx_surface** slot) {
  gfx_device* d = g_app.device;
  if (!f || !slot || !d) return;
  g_app.create_render_target(slot, preview_size, preview_size, FMT_A8R8G8B8);
  if (!*slot) return;
  device_keeper keep(d);
  gfx_surface* kept = nullptr;
  if (d->get_render_target(0, &kept) != S_OK || !kept) return;
  kept->release();
  // The device's depth buffer is multisampled when the window is, and a
  // plain target cannot share it: the side view gets a depth buffer of its
  // own size and kind.
  gfx_surface* depth = nullptr;
  if (d->create_depth_stencil_surface(preview_size, preview_size, FMT_D16, MULTISAMPLE_NONE, 0, true, &depth) !=
          S_OK ||
      !depth)
    return;
  gfx_surface* kept_depth = nullptr;
  if (d->get_depth_stencil_surface(&kept_depth) != S_OK) kept_depth = nullptr;
  if (d->set_render_target(0, *slot) == S_OK && d->set_depth_stencil_surface(depth) == S_OK) {
    const bool began = d->begin_scene() == S_OK;
    set_view(d, 1.0f, 1.0f);
    d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, transparent_black, 1.0f, 0);
    draw_fitted(f, plan_fit(f, mat4_rotation_y(0.5f * math_pi)), [&] { f->render(); });
    if (began) d->end_scene();
  }
  d->set_depth_stencil_surface(kept_depth);
  if (kept_depth) kept_depth->release();
  depth->release();
}

void scene_proxie::render_object_thumbnail(frame* f, gfx_texture** slot, float cut) {
  gfx_device* d = g_app.device;
  if (!f || !slot || !d) return;
  // A reload gives the slot a new texture: the old one goes first.
  if (*slot) (*slot)->release();
  *slot = nullptr;
  device_keeper keep(d);
  gfx_render_to_surface* renderer = nullptr;
  if (make_target(d, preview_size, preview_size, slot, &renderer, FMT_D16)) {
    draw_to_texture(*slot, renderer, [&] {
      set_view(d, 1.02f, 1.02f);
      d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, transparent_black, 1.0f, 0);
      draw_fitted(f, plan_fit(f, mat4_rotation_x(0.5f * math_pi)), [&] {
        // The model's up axis points away from the viewer: what lies above
        // the cut lies beyond 10 + cut in z and is clipped.
        const float plane[4] = {0.0f, 0.0f, -1.0f, view_distance + cut};
        d->set_clip_plane(0, plane);
        d->set_render_state(RS_CLIPPLANEENABLE, 1);
        f->render();
        d->set_render_state(RS_CLIPPLANEENABLE, 0);
      });
    });
  }
  if (renderer) renderer->release();
}
