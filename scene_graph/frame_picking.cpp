// Point, frame, height and ray queries of the base frame, the coarse hull and
// box tests, and the designer's rectangle selection.
#include <cmath>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"

namespace {

// Rays nearly parallel to a face are refused rather than divided by a tiny
// determinant.
constexpr float parallel_limit = 0.00001f;

// Distance of a point from the line through `origin` along the unit
// `direction`.
float distance_from_ray(vec3 point, vec3 origin, vec3 direction) {
  return vec3_length(vec3_cross(point - origin, direction));
}

}  // namespace

bool frame::near_on_each_axis(float x, float y, float z) const {
  float m = radius + g_world.hit_margin;
  return std::fabs(x - world.m[3][0]) < m && std::fabs(z - world.m[3][2]) < m && std::fabs(y - world.m[3][1]) < m;
}

bool intersect_ray_triangle(vec3 origin, vec3 direction, vec3 a, vec3 b, vec3 c, float* out) {
  vec3 e1 = b - a;
  vec3 e2 = c - a;
  vec3 p = vec3_cross(direction, e2);
  float det = vec3_dot(e1, p);
  if (det < parallel_limit) return false;
  vec3 t = origin - a;
  float u = vec3_dot(t, p);
  if (u < 0 || u > det) return false;
  vec3 q = vec3_cross(t, e1);
  float v = vec3_dot(direction, q);
  if (v < 0 || u + v > det) return false;
  vec3 n = vec3_cross(e1, e2);
  *out = vec3_dot(t, n) / vec3_dot(direction, n);
  return true;
}

bool frame::hit_point(float x, float y, float z, frame** out) {
  if (!active || !pickable || child_count == 0 || !near_on_each_axis(x, y, z)) return false;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    bool shared = c->share_count >= 1;
    if (shared) place_shared_child(c);
    if (c->hit_point(x, y, z, out)) {
      if (shared) *out = this;
      return true;
    }
  }
  return false;
}

// The base point test whatever this frame's own override: the children
// answer through their hit_point.
bool frame::hit_vector(vec3 point, frame** out) { return frame::hit_point(point.x, point.y, point.z, out); }

bool frame::hit_frame(frame* other, frame** out) {
  if (!active || !pickable || !other || child_count == 0) return false;
  vec3 p = other->world_position();
  if (!near_on_each_axis(p.x, p.y, p.z)) return false;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    bool shared = c->share_count >= 1;
    if (shared) place_shared_child(c);
    if (c->hit_frame(other, out)) {
      if (shared) *out = this;
      return true;
    }
  }
  return false;
}

void frame::height_below(float x, float z, float* height, frame** out) {
  if (!active || !pickable || child_count == 0) return;
  if (!(std::fabs(x - world.m[3][0]) < radius && std::fabs(z - world.m[3][2]) < radius)) return;
  for (int32_t i = 0; i < child_count; ++i)
    if (frame* c = children[i]) c->height_below(x, z, height, out);
}

bool frame::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (!active || !pickable || child_count == 0) return false;
  if (distance_from_ray(world_position(), origin, direction) > radius) return false;
  bool first_hit = !g_world.pick_nearest;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1) {
      place_shared_child(c);
      if (c->intersect_ray(direction, origin, out, distance) || *out == c) {
        *out = this;
        if (first_hit) return true;
      }
    } else if (c->intersect_ray(direction, origin, out, distance) || *out == c) {
      // Blinkers and floaters are picked whole; weapon parts report their
      // weapon.
      if (type == frame_type_blinker || type == frame_type_floater) *out = this;
      if (*out && (*out)->pick_owner) *out = (*out)->pick_owner;
      if (first_hit) return true;
    }
  }
  return false;
}

bool frame::intersect_ray_ball(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (active && pickable) {
    vec3 to_origin = world_position() - origin;
    *distance = vec3_length(to_origin);
    if (vec3_length(vec3_cross(to_origin, direction)) > radius) return false;
    if (!g_world.pick_nearest) {
      *out = this;
      return true;
    }
    if (*distance > 0 && *distance < g_world.nearest_distance) {
      g_world.nearest_distance = *distance;
      *out = this;
    }
  }
  return frame::intersect_ray(direction, origin, out, distance);
}

bool frame::intersect_hull(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (!active || !pickable) return false;
  if (distance_from_ray(world_position(), origin, direction) > radius) return false;
  const float x0 = box_min.x, y0 = box_min.y, z0 = box_min.z;
  const float x1 = box_max.x, y1 = box_max.y, z1 = box_max.z;
  const float zb = 0.75f * z1;
  // A bow wedge from the sides at three quarters of the forward extent to a
  // stem line on the centre of the front face, the stern face and the two
  // sides; no deck and no bottom.
  const vec3 corners[10][3] = {
      {{x1, y0, zb}, {x1, y1, zb}, {0, y1, z1}},   {{0, y1, z1}, {0, y0, z1}, {x1, y0, zb}},
      {{0, y1, z1}, {x0, y1, zb}, {x0, y0, zb}},   {{x0, y0, zb}, {0, y0, z1}, {0, y1, z1}},
      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},  {{x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}},
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, zb}},  {{x1, y1, zb}, {x1, y0, zb}, {x1, y0, z0}},
      {{x0, y1, zb}, {x0, y1, z0}, {x0, y0, z0}},  {{x0, y0, z0}, {x0, y0, zb}, {x0, y1, zb}},
  };
  for (const auto& tri : corners) {
    vec3 a, b, c;
    local_to_world(&a, tri[0]);
    local_to_world(&b, tri[1]);
    local_to_world(&c, tri[2]);
    if (intersect_ray_triangle(origin, direction, a, b, c, distance) && *distance < 0) {
      g_world.hit_normal = vec3_normalize(vec3_cross(b - a, c - a));
      *out = this;
      return true;
    }
  }
  return false;
}

bool frame::intersect_box(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (!active || !pickable) return false;
  if (distance_from_ray(world_position(), origin, direction) > radius) return false;
  const vec3 lo = box_min, hi = box_max;
  // Corners by bit: 1 selects max x, 2 max y, 4 max z.
  auto corner = [&](int bits) {
    return vec3{(bits & 1) ? hi.x : lo.x, (bits & 2) ? hi.y : lo.y, (bits & 4) ? hi.z : lo.z};
  };
  // Each face as a quad whose (b - a) x (c - a) points out of the box, so
  // the one-sided test sees it from outside.
  const int faces[6][4] = {
      {0, 2, 3, 1},  // -z
      {4, 5, 7, 6},  // +z
      {0, 4, 6, 2},  // -x
      {1, 3, 7, 5},  // +x
      {0, 1, 5, 4},  // -y
      {2, 6, 7, 3},  // +y
  };
  for (const auto& f : faces) {
    vec3 q[4];
    for (int k = 0; k < 4; ++k) local_to_world(&q[k], corner(f[k]));
    const vec3 tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (const auto& t : tris) {
      if (intersect_ray_triangle(origin, direction, t[0], t[1], t[2], distance) && *distance < 0) {
        g_world.hit_normal = vec3_normalize(vec3_cross(t[1] - t[0], t[2] - t[0]));
        *out = this;
        return true;
      }
    }
  }
  return false;
}

void frame::select_in_window() {
  if (!active || !pickable) return;
  // Blinkers, floaters and hierarchies are selected whole, and so are frames
  // without children.
  bool whole = type == frame_type_blinker || type == frame_type_floater || type == frame_type_hierarchy;
  if (whole || child_count == 0) {
    g_world.select_if_in_window(this);
    return;
  }
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    if (c->share_count >= 1)
      g_world.select_if_in_window(this);
    else
      c->select_in_window();
  }
}
