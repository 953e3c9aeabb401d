// Ray tests against triangles, boxes and spheres, and bounding volumes of
// point sets laid out inside vertex buffers.
#include "platform/math/math.h"

#include <cmath>
#include <cstring>
#include <utility>

// Ray queries and bounding volumes that keep no state between calls. The ray tests take dir at
// whatever length it has, so t counts in multiples of dir. The two builders read positions out of
// raw bytes through point_at, treat a stride of 0 as packed vec3s, and write their outputs only
// after the last point is read.
bool intersect_tri(vec3 p0, vec3 p1, vec3 p2, vec3 pos, vec3 dir, float* u, float* v,
                   float* distance) {
  vec3 e1 = vec3_subtract(p1, p0);
  vec3 e2 = vec3_subtract(p2, p0);
  vec3 p = vec3_cross(dir, e2);
  float det = vec3_dot(e1, p);
  // A ray in the triangle's plane: det is rounding noise, relative to the
  // sizes it is the product of.
  float scale = vec3_length(dir) * vec3_length(e1) * vec3_length(e2);
  // The negated test also rejects a NaN det, and a zero dir or collapsed edge, where both sides
  // are 0. fabs keeps hits from either side.
  if (!(std::fabs(det) > 1e-7f * scale)) return false;
  float inv_det = 1.0f / det;
  vec3 t = vec3_subtract(pos, p0);
  float bu = vec3_dot(t, p) * inv_det;
  if (bu < 0.0f || bu > 1.0f) return false;
  vec3 q = vec3_cross(t, e1);
  float bv = vec3_dot(dir, q) * inv_det;
  // bu is at least 0 here, so the sum test also caps bv at 1.
  if (bv < 0.0f || bu + bv > 1.0f) return false;
  float dist = vec3_dot(e2, q) * inv_det;
  if (dist < 0.0f) return false;
  if (u) *u = bu;
  if (v) *v = bv;
  if (distance) *distance = dist;
  return true;
}

bool box_bound_probe(vec3 box_min, vec3 box_max, vec3 pos, vec3 dir) {
  const float lo[3] = {box_min.x, box_min.y, box_min.z};
  const float hi[3] = {box_max.x, box_max.y, box_max.z};
  const float o[3] = {pos.x, pos.y, pos.z};
  const float d[3] = {dir.x, dir.y, dir.z};
  // Slabs: the ray parameters t >= 0 inside all three pairs of faces.
  float t_enter = 0.0f, t_exit = INFINITY;
  for (int i = 0; i < 3; ++i) {
    // Dividing by 0 could produce 0 * infinity = NaN for an origin on a face, so a parallel axis
    // is decided by position alone.
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float t0 = (lo[i] - o[i]) * inv, t1 = (hi[i] - o[i]) * inv;
    // A negative component reaches the hi face first.
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > t_enter) t_enter = t0;
    if (t1 < t_exit) t_exit = t1;
    if (t_enter > t_exit) return false;
  }
  return true;
}

bool sphere_bound_probe(vec3 center, float radius, vec3 pos, vec3 dir) {
  vec3 offset = vec3_subtract(pos, center);
  float c = vec3_length_sq(offset) - radius * radius;
  if (c <= 0.0f) return true;
  // |offset + t dir|² = r² has a root with t >= 0.
  float a = vec3_length_sq(dir);
  float b = vec3_dot(offset, dir);
  // c is positive from here on, so both roots share the sign of -b; b >= 0 puts them behind the
  // origin, or means dir is zero.
  if (b >= 0.0f) return false;
  return b * b - a * c >= 0.0f;
}

namespace {

vec3 point_at(const void* points, size_t stride, size_t i) {
  vec3 v;
  // Copying bytes avoids any alignment demand on the buffer or stride.
  std::memcpy(&v, static_cast<const unsigned char*>(points) + i * stride, sizeof v);
  return v;
}

}  // namespace

bool compute_bounding_box(const void* points, size_t count, size_t stride, vec3& box_min,
                          vec3& box_max) {
  if (!points || count == 0) return false;
  if (stride == 0) stride = sizeof(vec3);
  vec3 lo = point_at(points, stride, 0), hi = lo;
  for (size_t i = 1; i < count; ++i) {
    vec3 p = point_at(points, stride, i);
    lo = vec3_minimize(lo, p);
    hi = vec3_maximize(hi, p);
  }
  box_min = lo;
  box_max = hi;
  return true;
}

bool compute_bounding_sphere(const void* points, size_t count, size_t stride, vec3& center,
                             float& radius) {
  if (!points || count == 0) return false;
  if (stride == 0) stride = sizeof(vec3);
  vec3 sum;
  for (size_t i = 0; i < count; ++i) sum = vec3_add(sum, point_at(points, stride, i));
  // The mean is not the tightest centre: x = 0, 0, 3 gives centre 1 and radius 2, though 1.5 would
  // cover them.
  vec3 mid = vec3_scale(sum, 1.0f / static_cast<float>(count));
  float far_sq = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    float d = vec3_length_sq(vec3_subtract(point_at(points, stride, i), mid));
    if (d > far_sq) far_sq = d;
  }
  center = mid;
  radius = std::sqrt(far_sq);
  return true;
}
