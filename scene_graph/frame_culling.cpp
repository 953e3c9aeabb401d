// Culling and drawing of the base frame, the special passes, and the
// bounding box and radius of a subtree.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"

namespace {

float distance_to_camera(const frame* f) {
  const mat4& c = *g_world.view_globals.world;
  float dx = f->world.m[3][0] - c.m[3][0];
  float dy = f->world.m[3][1] - c.m[3][1];
  float dz = f->world.m[3][2] - c.m[3][2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Frames nearer than this are never culled by direction, m.
constexpr float near_view_margin = 250.0f;

constexpr uint32_t box_colour = 0xFFFFFF00u;

// The direction test, kept inline for the per-frame culling walks.
inline bool view_cone_test(const frame* f) {
  if (g_app.always_in_view || g_app.no_culling || f->never_cull) return true;
  float margin = std::max(2.0f * f->radius, near_view_margin);
  if (f->camera_distance < margin) return true;
  vec3 v;
  transform_point(&v, f->world_position(), *g_world.view_globals.view);
  if (v.z < 0) return false;
  const mat4& projection = *g_world.view_globals.projection;
  return std::fabs(v.x) - margin <= v.z / projection.m[0][0] && std::fabs(v.y) - margin <= v.z / projection.m[1][1];
}

}  // namespace

bool frame::in_view() const { return view_cone_test(this); }

bool frame::passes_culling() const {
  return camera_distance > min_view_distance &&
         std::min(g_world.max_objects_dist, max_view_distance) > camera_distance - radius && view_cone_test(this);
}

bool point_in_view_cone(float x, float y, float z) {
  vec3 v;
  transform_point(&v, {x, y, z}, *g_world.view_globals.view);
  if (v.z < 0.01f) return false;
  // The ratio is compared with the field of view in radians as it is.
  return std::sqrt(v.x * v.x + v.y * v.y) / std::max(v.z, 5.0f) < *g_world.view_globals.fov;
}

frame* frame::update_visibility() {
  camera_distance = distance_to_camera(this);
  visible = passes_culling();
  return this;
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
    const frame* boxed = (child_count > 0 && children[0] && children[0]->share_count >= 1) ? children[0] : this;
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

void frame::render_chart() {
  if (!active) return;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) place_shared_child(c);
    c->render_chart();
  }
}

void frame::render_height() {
  if (!active) return;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) place_shared_child(c);
    c->render_height();
  }
}

void frame::render_sonar() {
  if (!active) return;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) place_shared_child(c);
    c->render_sonar();
  }
}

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
    // A frame that shows a shared model takes the model's box.
    const frame* own = (child_count > 0 && children[0] && children[0]->share_count >= 1) ? children[0] : this;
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
    const frame* own = (child_count > 0 && children[0] && children[0]->share_count >= 1) ? children[0] : this;
    radius = own->local_radius * k;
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
