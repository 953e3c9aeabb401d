// Culling and drawing of the base frame, the special passes, and the
// bounding box and radius of a subtree.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"

namespace {

// Frames nearer than this are never culled by direction, m.
constexpr float near_view_margin = 250.0f;

constexpr uint32_t box_colour = 0xFFFFFF00u;

// What a culling walk reads for every frame besides the frame itself, taken
// once at the start of the walk. Read through the view pointers and the
// application's option bytes, each frame pays chains of dependent loads that
// the compiler must repeat after every store to a frame, since a float store
// may alias the camera's matrices.
struct cull_pass {
  vec3 eye;  // camera position, world axes
  mat4 view;
  // The projection's x and y scales, [0][0] and [1][1].
  float projection_x = 1;
  float projection_y = 1;
  float max_objects_dist = 0;
  // `always_in_view` or `no_culling`: the direction test is skipped.
  bool cone_off = false;
};

cull_pass current_cull_pass() {
  cull_pass p;
  const mat4& c = *g_world.view_globals.world;
  p.eye = {c.m[3][0], c.m[3][1], c.m[3][2]};
  p.view = *g_world.view_globals.view;
  p.projection_x = g_world.view_globals.projection->m[0][0];
  p.projection_y = g_world.view_globals.projection->m[1][1];
  p.max_objects_dist = g_world.max_objects_dist;
  p.cone_off = g_app.always_in_view || g_app.no_culling;
  return p;
}

// The pass of the walk in progress, null outside one. The base
// `update_visibility` takes its values from here, so that a walk still calls
// each frame's own override.
const cull_pass* walk_pass = nullptr;

inline float distance_from(const frame* f, vec3 eye) {
  float dx = f->world.m[3][0] - eye.x;
  float dy = f->world.m[3][1] - eye.y;
  float dz = f->world.m[3][2] - eye.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float distance_to_camera(const frame* f) {
  const mat4& c = *g_world.view_globals.world;
  return distance_from(f, {c.m[3][0], c.m[3][1], c.m[3][2]});
}

// The direction test past the switches, on `camera_distance`: a frame
// within its margin passes, else its centre must lie in the view cone
// widened by the margin.
inline bool in_widened_cone(const frame* f, const mat4& view, float projection_x, float projection_y) {
  float margin = std::max(2.0f * f->radius, near_view_margin);
  if (f->camera_distance < margin) return true;
  const float* p = &f->world.m[3][0];
  const float x = p[0] * view.m[0][0] + p[1] * view.m[1][0] + p[2] * view.m[2][0] + view.m[3][0];
  const float y = p[0] * view.m[0][1] + p[1] * view.m[1][1] + p[2] * view.m[2][1] + view.m[3][1];
  const float z = p[0] * view.m[0][2] + p[1] * view.m[1][2] + p[2] * view.m[2][2] + view.m[3][2];
  if (z < 0) return false;
  return std::fabs(x) - margin <= z / projection_x && std::fabs(y) - margin <= z / projection_y;
}

// The direction test, kept inline for the per-frame culling walks.
inline bool view_cone_test(const frame* f) {
  if (g_app.always_in_view || g_app.no_culling || f->never_cull) return true;
  const mat4& projection = *g_world.view_globals.projection;
  return in_widened_cone(f, *g_world.view_globals.view, projection.m[0][0], projection.m[1][1]);
}

inline bool passes_distances(const frame* f, float max_objects_dist) {
  return f->camera_distance > f->min_view_distance &&
         std::min(max_objects_dist, f->max_view_distance) > f->camera_distance - f->radius;
}

// A frame that shows a shared model (its first child) takes the model's box
// and radius as its own.
const frame* shown_model(const frame* f) {
  const frame* first = f->child_count > 0 ? f->children[0] : nullptr;
  return first && first->share_count >= 1 ? first : f;
}

}  // namespace

bool frame::in_view() const { return view_cone_test(this); }

bool frame::passes_culling() const { return passes_distances(this, g_world.max_objects_dist) && view_cone_test(this); }

bool point_in_view_cone(float x, float y, float z) {
  vec3 v;
  transform_point(&v, {x, y, z}, *g_world.view_globals.view);
  if (v.z < 0.01f) return false;
  // The ratio is compared with the field of view in radians as it is.
  return std::sqrt(v.x * v.x + v.y * v.y) / std::max(v.z, 5.0f) < *g_world.view_globals.fov;
}

frame* frame::update_visibility() {
  if (const cull_pass* pass = walk_pass) {
    camera_distance = distance_from(this, pass->eye);
    visible = passes_distances(this, pass->max_objects_dist) &&
              (pass->cone_off || never_cull ||
               in_widened_cone(this, pass->view, pass->projection_x, pass->projection_y));
    return this;
  }
  camera_distance = distance_to_camera(this);
  visible = passes_culling();
  return this;
}

void frame::update_subtree_visibility() {
  if (!walk_pass) {
    const cull_pass pass = current_cull_pass();
    walk_pass = &pass;
    update_subtree_visibility();
    walk_pass = nullptr;
    return;
  }
  update_visibility();
  for (int32_t i = 0; i < child_count; ++i) {
    // The walk is bound by memory: start fetching the two lines it reads of
    // a sibling a few places ahead while this child's subtree is tested.
    if (i + 4 < child_count) {
      if (const frame* ahead = children[i + 4]) {
        __builtin_prefetch(ahead);
        __builtin_prefetch(&ahead->world);
      }
    }
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) place_shared_child(c);
    c->update_subtree_visibility();
  }
}

void frame::render() {
  if (!active) {
    visible = false;
    return;
  }
  camera_distance = distance_to_camera(this);
  visible = g_app.no_culling || never_cull || share_count != 0 || passes_culling();
  if (!visible) return;

  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) place_shared_child(c);
    c->render();
  }

  gfx_device* device = g_app.device;
  if (!device) return;
  // Every frame shows its box while the world is drawn as wireframe.
  if ((show_box && !g_app.no_culling) || g_app.wireframe) {
    const frame* boxed = shown_model(this);
    device->set_transform(TS_WORLD, &world);
    device->set_render_state(RS_LIGHTING, 0);
    // The drop line ends at absolute height 0.
    g_world.draw_box_3d(boxed->box_min, boxed->box_max, g_world.origin_offset.y, box_colour);
    device->set_render_state(RS_LIGHTING, 1);
  }
  // Exponential fog that falls to about 10 % at the visibility of the
  // frame's own height; a subclass drawing after this call uses it.
  float h = world.m[3][1] + 0.5f * (box_min.y + box_max.y);
  device->set_render_state(RS_FOGDENSITY, gfx_float_bits(2.3f / g_world.visibility_at_altitude(h)));
}

void frame::pass_to_children(void (frame::*pass)()) {
  if (!active) return;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) place_shared_child(c);
    (c->*pass)();
  }
}

void frame::render_chart() { pass_to_children(&frame::render_chart); }

void frame::render_height() { pass_to_children(&frame::render_height); }

void frame::render_sonar() { pass_to_children(&frame::render_sonar); }

int32_t frame::render_type(int32_t type_code) {
  if (!active) return 0;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c || c->type != type_code) continue;
    if (c->share_count >= 1) place_shared_child(c);
    c->render();
  }
  return child_count;
}

frame* frame::compute_box() {
  if (active && in_bounds) {
    // The axis scales of an unrotated frame.
    const float s[3] = {local.m[0][0], local.m[1][1], local.m[2][2]};
    const frame* own = shown_model(this);
    box_min = {own->local_box_min.x * s[0], own->local_box_min.y * s[1], own->local_box_min.z * s[2]};
    box_max = {own->local_box_max.x * s[0], own->local_box_max.y * s[1], own->local_box_max.z * s[2]};
    float* lo = &box_min.x;
    float* hi = &box_max.x;
    for (int32_t i = 0; i < child_count; ++i) {
      frame* c = children[i];
      if (!c || !c->in_bounds || c->share_count != 0) continue;
      c->compute_box();
      const float* c_lo = &c->box_min.x;
      const float* c_hi = &c->box_max.x;
      for (int k = 0; k < 3; ++k) {
        float t = c->local.m[3][k];
        lo[k] = std::min(lo[k], (c_lo[k] + t) * s[k]);
        hi[k] = std::max(hi[k], (c_hi[k] + t) * s[k]);
      }
    }
  }
  if (type == frame_type_plain) {
    local_box_min = box_min;
    local_box_max = box_max;
  }
  return this;
}

frame* frame::compute_radius() {
  if (active) {
    const float axis[3] = {axis_length_x(), axis_length_y(), axis_length_z()};
    float k = std::max({axis[0], axis[1], axis[2]});
    radius = shown_model(this)->local_radius * k;
    for (int32_t i = 0; i < child_count; ++i) {
      frame* c = children[i];
      if (!c || c->share_count != 0) continue;
      c->compute_radius();
      vec3 d = {c->local.m[3][0] * axis[0], c->local.m[3][1] * axis[1], c->local.m[3][2] * axis[2]};
      radius = std::max(radius, vec3_length(d) + c->radius);
    }
  }
  if (type == frame_type_plain) local_radius = radius;
  return this;
}
