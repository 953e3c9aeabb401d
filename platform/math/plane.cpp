// Planes a x + b y + c z + d = 0; (a, b, c) is the normal.
#include "platform/math/math.h"

#include <cmath>

plane plane_from_point_normal(vec3 point, vec3 normal) {
  return {normal.x, normal.y, normal.z, -vec3_dot(point, normal)};
}

// Swapping two of the points flips the normal; three points on one line give a zero normal.
plane plane_from_points(vec3 a, vec3 b, vec3 c) {
  vec3 normal = vec3_normalize(vec3_cross(vec3_subtract(b, a), vec3_subtract(c, a)));
  return plane_from_point_normal(a, normal);
}

plane plane_normalize(plane p) {
  float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (length == 0.0f) return {};
  float inv = 1.0f / length;
  return {p.a * inv, p.b * inv, p.c * inv, p.d * inv};
}

bool plane_intersect_line(vec3& out, plane p, vec3 a, vec3 b) {
  vec3 direction = vec3_subtract(b, a);
  float along = plane_dot_normal(p, direction);
  // A line parallel to the plane, or a equal to b, leaves out untouched.
  if (along == 0.0f) return false;
  // The sign is that of a's side, hence the subtraction below; t is not limited to a segment, so
  // hits beyond a and b count.
  float t = plane_dot_coord(p, a) / along;
  out = vec3_subtract(a, vec3_scale(direction, t));
  return true;
}

// m is applied as given: to follow points moved by a matrix M, pass the inverse transpose of M.
plane plane_transform(plane p, const mat4& m) {
  vec4 r = vec4_transform({p.a, p.b, p.c, p.d}, m);
  return {r.x, r.y, r.z, r.w};
}
