// Point, frame, ray and ground-height queries against a mesh's faces.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/mesh.h"

namespace {

// Sum of the corner angles above which a point counts as inside a face's
// outline: exactly 2 pi in the face's plane, less off it.
constexpr float inside_angle_sum = 6.0f;
constexpr float no_hit_distance = 1000000.0f;

// The positions and faces of a mesh, locked for reading while it lives.
class face_reader {
 public:
  explicit face_reader(gfx_mesh* m) : mesh_(m) {
    void* v = nullptr;
    void* i = nullptr;
    if (m->lock_vertex_buffer(LOCK_READONLY, &v) != S_OK) return;
    if (m->lock_index_buffer(LOCK_READONLY, &i) != S_OK) {
      m->unlock_vertex_buffer();
      return;
    }
    vertices_ = static_cast<const uint8_t*>(v);
    indices_ = static_cast<const uint8_t*>(i);
    stride_ = m->get_num_bytes_per_vertex();
    wide_ = m->index_size() == 4;
    faces_ = m->get_num_faces();
    vertex_count_ = m->get_num_vertices();
  }
  ~face_reader() {
    if (!vertices_) return;
    mesh_->unlock_index_buffer();
    mesh_->unlock_vertex_buffer();
  }
  face_reader(const face_reader&) = delete;
  face_reader& operator=(const face_reader&) = delete;

  explicit operator bool() const { return vertices_ != nullptr; }
  uint32_t faces() const { return faces_; }
  // The corners A, B, C of face f; false for a face with an index outside
  // the vertices.
  bool corners(uint32_t f, vec3* a, vec3* b, vec3* c) const {
    uint32_t i[3];
    for (int k = 0; k < 3; ++k) {
      size_t at = static_cast<size_t>(f) * 3 + k;
      if (wide_) {
        std::memcpy(&i[k], indices_ + at * 4, 4);
      } else {
        uint16_t s;
        std::memcpy(&s, indices_ + at * 2, 2);
        i[k] = s;
      }
      if (i[k] >= vertex_count_) return false;
    }
    std::memcpy(a, vertices_ + static_cast<size_t>(i[0]) * stride_, sizeof *a);
    std::memcpy(b, vertices_ + static_cast<size_t>(i[1]) * stride_, sizeof *b);
    std::memcpy(c, vertices_ + static_cast<size_t>(i[2]) * stride_, sizeof *c);
    return true;
  }

  // Every face that the ray from o along d (both in the mesh's axes)
  // crosses: hit(t, a, b, c) with the signed ray parameter and the corners.
  template <class hit_fn>
  void for_each_ray_hit(vec3 o, vec3 d, hit_fn&& hit) const {
    for (uint32_t f = 0; f < faces_; ++f) {
      vec3 a, b, c;
      float t = 0;
      if (corners(f, &a, &b, &c) && intersect_ray_triangle(o, d, a, b, c, &t)) hit(t, a, b, c);
    }
  }

 private:
  gfx_mesh* mesh_;
  const uint8_t* vertices_ = nullptr;
  const uint8_t* indices_ = nullptr;
  uint32_t stride_ = 0;
  bool wide_ = false;
  uint32_t faces_ = 0;
  uint32_t vertex_count_ = 0;
};

float angle_between(vec3 a, vec3 b) {
  float c = vec3_dot(a, b) / (vec3_length(a) * vec3_length(b));
  return std::fabs(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

vec3 face_normal(vec3 a, vec3 b, vec3 c) { return vec3_normalize(vec3_cross(b - a, c - a)); }

}  // namespace

bool mesh::contains_point(float x, float y, float z) {
  if (!loaded() || !near_on_each_axis(x, y, z)) return false;
  const mat4& inverse = inverse_world_matrix();
  vec3 p = vec3_transform_coord({x, y, z}, inverse);
  float tolerance =
      g_world.hit_margin * (std::fabs(inverse.m[0][0]) + std::fabs(inverse.m[1][1]) + std::fabs(inverse.m[2][2])) / 3;

  face_reader faces(d3dx_mesh);
  if (!faces) return false;
  for (uint32_t f = 0; f < faces.faces(); ++f) {
    vec3 a, b, c;
    if (!faces.corners(f, &a, &b, &c)) continue;
    vec3 lo = vec3_minimize(vec3_minimize(a, b), c);
    vec3 hi = vec3_maximize(vec3_maximize(a, b), c);
    if (p.x < lo.x - tolerance || p.x > hi.x + tolerance || p.y < lo.y - tolerance || p.y > hi.y + tolerance ||
        p.z < lo.z - tolerance || p.z > hi.z + tolerance)
      continue;
    vec3 pa = p - a, pb = p - b, pc = p - c;
    bool hit = vec3_length(pa) < tolerance || vec3_length(pb) < tolerance || vec3_length(pc) < tolerance;
    if (!hit) hit = angle_between(pa, pb) + angle_between(pb, pc) + angle_between(pc, pa) > inside_angle_sum;
    if (hit) {
      vec3 ra = vec3_transform_normal(b - a, world);
      vec3 rb = vec3_transform_normal(c - a, world);
      g_world.hit_normal = vec3_normalize(vec3_cross(ra, rb));
      return true;
    }
  }
  return false;
}

bool mesh::hit_point(float x, float y, float z, frame** out) {
  if (!active || !pickable) return false;
  if (frame::hit_point(x, y, z, out)) return true;
  if (loaded() && contains_point(x, y, z)) {
    *out = this;
    return true;
  }
  return false;
}

bool mesh::hit_frame(frame* other, frame** out) {
  if (!active || !pickable || !other) return false;
  if (frame::hit_frame(other, out)) return true;
  vec3 p = other->world_position();
  if (loaded() && contains_point(p.x, p.y, p.z)) {
    *out = this;
    return true;
  }
  return false;
}

bool mesh::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (active && pickable && loaded()) {
    if (vec3_length(vec3_cross(world_position() - origin, direction)) > radius) return false;
    face_reader faces(d3dx_mesh);
    if (faces) {
      if (!g_world.pick_nearest) g_world.nearest_distance = no_hit_distance;
      // The ray parameter is the same in the mesh's axes as in the world's,
      // so distances found here are world distances.
      vec3 o = origin, d = direction;
      world_to_local(&o);
      world_to_local_direction(&d);
      faces.for_each_ray_hit(o, d, [&](float t, vec3 a, vec3 b, vec3 c) {
        if (-t > 0 && -t < g_world.nearest_distance) {
          g_world.hit_normal = face_normal(a, b, c);
          g_world.nearest_distance = -t;
          *out = this;
        }
      });
    }
    if (!g_world.pick_nearest && *out == this) {
      *distance = -g_world.nearest_distance;
      return true;
    }
  }
  return frame::intersect_ray(direction, origin, out, distance);
}

void mesh::height_below(float x, float z, float* height, frame** out) {
  if (active && pickable && loaded() && std::fabs(x - world_x()) < radius && std::fabs(z - world_z()) < radius) {
    face_reader faces(d3dx_mesh);
    if (faces) {
      // A ray down from height 0; faces above it count as well, since the
      // ray parameter is signed.
      vec3 o{x, 0, z}, d{0, -1, 0};
      world_to_local(&o);
      world_to_local_direction(&d);
      faces.for_each_ray_hit(o, d, [&](float t, vec3 a, vec3 b, vec3 c) {
        // t is minus the distance down from height 0: the hit's height.
        if (t > *height) {
          *height = t;
          *out = this;
          g_world.hit_normal = face_normal(a, b, c);
        }
      });
    }
  }
  frame::height_below(x, z, height, out);
}
