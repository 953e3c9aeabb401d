// Vector lengths, normalisation, component-wise bounds and transforms.
#include "platform/math/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float vec2_length(vec2 v) { return std::sqrt(vec2_length_sq(v)); }

vec2 vec2_normalize(vec2 v) {
  float length = vec2_length(v);
  // A zero vector has no direction; returning zeros avoids the NaNs that 0 times infinity would
  // give.
  if (length == 0) return {};
  return vec2_scale(v, 1.0f / length);
}

// With std::min and std::max a NaN in a is kept while a NaN in b is dropped, so the argument order
// matters for such input.
vec2 vec2_minimize(vec2 a, vec2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
vec2 vec2_maximize(vec2 a, vec2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// Treats v as the row vector (x, y, 0, 1): row 2 of the matrix drops out, row 3 is the
// translation. The result is divided by w, which must not be 0.
vec2 vec2_transform_coord(vec2 v, const mat4& m) {
  float x = v.x * m.m[0][0] + v.y * m.m[1][0] + m.m[3][0];
  float y = v.x * m.m[0][1] + v.y * m.m[1][1] + m.m[3][1];
  float w = v.x * m.m[0][3] + v.y * m.m[1][3] + m.m[3][3];
  return {x / w, y / w};
}

float vec3_length(vec3 v) { return std::sqrt(vec3_length_sq(v)); }

vec3 vec3_normalize(vec3 v) {
  float length = vec3_length(v);
  // plane_from_points and quat_rotation_axis pass their vectors through here, so degenerate input
  // reaches them as zeros rather than NaNs.
  if (length == 0) return {};
  return vec3_scale(v, 1.0f / length);
}

vec3 vec3_minimize(vec3 a, vec3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

vec3 vec3_maximize(vec3 a, vec3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Row vector times matrix with w taken as 1, so row 3 is added whole. w is returned undivided;
// vec3_transform_coord does the division.
vec4 vec3_transform(vec3 v, const mat4& m) {
  vec4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  return r;
}

vec3 vec3_transform_coord(vec3 v, const mat4& m) {
  vec4 r = vec3_transform(v, m);
  float inv_w = 1.0f / r.w;
  return {r.x * inv_w, r.y * inv_w, r.z * inv_w};
}

// Takes w as 0, so the translation in row 3 has no effect. The result is not brought back to unit
// length, and surface normals under uneven scaling need the inverse transpose as m.
vec3 vec3_transform_normal(vec3 v, const mat4& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

namespace {

// Positions inside vertex buffers need not be aligned for a vec3, so they are
// read and written by byte copies (which compile to plain loads and stores).
// A stride of 0 means packed vectors.
template <vec3 (*transform)(vec3, const mat4&)>
void transform_array(void* out, size_t out_stride, const void* in, size_t in_stride, const mat4& m, size_t count) {
  if (out_stride == 0) out_stride = sizeof(vec3);
  if (in_stride == 0) in_stride = sizeof(vec3);
  auto* dst = static_cast<unsigned char*>(out);
  const auto* src = static_cast<const unsigned char*>(in);
  // Each vector is read whole before it is written, so out may equal in when the strides match.
  // Only the vector's own bytes are written; with a stride of 32, element 2 starts at byte 64 and
  // the rest of each vertex stays as it was.
  for (size_t i = 0; i < count; ++i) {
    vec3 v;
    std::memcpy(&v, src + i * in_stride, sizeof v);
    v = transform(v, m);
    std::memcpy(dst + i * out_stride, &v, sizeof v);
  }
}

}  // namespace

void vec3_transform_coord_array(void* out, size_t out_stride, const void* in, size_t in_stride,
                                const mat4& m, size_t count) {
  transform_array<vec3_transform_coord>(out, out_stride, in, in_stride, m, count);
}

void vec3_transform_normal_array(void* out, size_t out_stride, const void* in, size_t in_stride,
                                 const mat4& m, size_t count) {
  transform_array<vec3_transform_normal>(out, out_stride, in, in_stride, m, count);
}

namespace {

// Vectors are rows multiplied from the left, so the matrix applied first stands leftmost: world,
// view, projection. A null matrix counts as identity.
mat4 world_view_projection(const mat4* projection, const mat4* view, const mat4* world) {
  mat4 m = world ? *world : mat4_identity();
  if (view) m = mat4_multiply(m, *view);
  if (projection) m = mat4_multiply(m, *projection);
  return m;
}

}  // namespace

// Maps clip x and y from -1..1 to the viewport and z from 0..1 to min_z..max_z. With x 0 and width
// 640, clip x 0 lands on 320; clip y 1 lands on the top edge.
vec3 vec3_project(vec3 v, const math_viewport& viewport, const mat4* projection, const mat4* view,
                  const mat4* world) {
  vec3 clip = vec3_transform_coord(v, world_view_projection(projection, view, world));
  // Clip y points up, pixel rows down.
  return {static_cast<float>(viewport.x) + (1.0f + clip.x) * static_cast<float>(viewport.width) * 0.5f,
          static_cast<float>(viewport.y) + (1.0f - clip.y) * static_cast<float>(viewport.height) * 0.5f,
          viewport.min_z + clip.z * (viewport.max_z - viewport.min_z)};
}

bool vec3_unproject(vec3& out, vec3 v, const math_viewport& viewport, const mat4* projection,
                    const mat4* view, const mat4* world) {
  mat4 inverse;
  // A combined matrix without an inverse ends here, before out is written.
  if (!mat4_inverse(inverse, world_view_projection(projection, view, world))) return false;
  // Undoes the mapping of vec3_project step by step: 320 in a width of 640 gives 2 * 320 / 640 - 1
  // = 0. Width, height and the depth range must not be 0, as each is a divisor.
  vec3 clip{2.0f * (v.x - static_cast<float>(viewport.x)) / static_cast<float>(viewport.width) - 1.0f,
            1.0f - 2.0f * (v.y - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height),
            (v.z - viewport.min_z) / (viewport.max_z - viewport.min_z)};
  out = vec3_transform_coord(clip, inverse);
  return true;
}

// The result is perpendicular to all three inputs, and zero when they are linearly dependent. The
// unit vectors along x, y and z, in that order, give (0, 0, 0, -1).
vec4 vec4_cross(vec4 a, vec4 b, vec4 c) {
  // Cofactor expansion of the 4x4 determinant with rows (e, a, b, c).
  float zw = b.z * c.w - b.w * c.z;
  // Each two-letter value is the 2x2 determinant of b and c in those two columns; every one is
  // shared by two result components.
  float yw = b.y * c.w - b.w * c.y;
  float yz = b.y * c.z - b.z * c.y;
  float xw = b.x * c.w - b.w * c.x;
  float xz = b.x * c.z - b.z * c.x;
  float xy = b.x * c.y - b.y * c.x;
  return {a.y * zw - a.z * yw + a.w * yz, -(a.x * zw - a.z * xw + a.w * xz),
          a.x * yw - a.y * xw + a.w * xy, -(a.x * yz - a.y * xz + a.z * xy)};
}

float vec4_length(vec4 v) { return std::sqrt(vec4_length_sq(v)); }

vec4 vec4_normalize(vec4 v) {
  float length = vec4_length(v);
  if (length == 0) return {};
  return vec4_scale(v, 1.0f / length);
}

vec4 vec4_minimize(vec4 a, vec4 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

vec4 vec4_maximize(vec4 a, vec4 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// Unlike vec3_transform the input's own w scales row 3: 1 applies the translation, 0 leaves it
// out. There is no division by w; plane_transform relies on getting all four components back.
vec4 vec4_transform(vec4 v, const mat4& m) {
  vec4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
  return r;
}
