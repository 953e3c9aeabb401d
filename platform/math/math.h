#pragma once
// Math layer: the vector, matrix, quaternion and plane operations the system's
// code expects from Direct3D's helper library, with the same results.
//
// Conventions (the same everywhere in the program):
// - Row vectors, points times matrices: p' = p * M. A product A * B applies A
//   first, then B. The rows of a transform are its right, up and forward axes,
//   the fourth row its translation.
// - Left-handed axes, y up, z forward (into the screen). A positive rotation
//   about an axis turns clockwise when looking along the axis toward the origin.
// - Angles in radians. Yaw turns about y, pitch about x, roll about z; a
//   yaw-pitch-roll rotation applies roll first, then pitch, then yaw.
// - Clip space as Direct3D's: x and y in -1..1, depth z in 0..1.
// - quat_multiply (a, b) is the rotation a followed by b, so that
//   mat4_rotation_quaternion (quat_multiply (a, b)) equals
//   mat4_multiply (mat4_rotation_quaternion (a), mat4_rotation_quaternion (b)).
//
// Operations that can fail (singular matrix, parallel line, empty point set)
// return false and leave their outputs unchanged; everything else returns its
// result by value. Normalising a zero vector, plane or quaternion gives zero.
//
// Strided arrays: the array forms take byte strides, as vertex buffers lay out
// positions inside larger vertices. A stride of 0 means the element's own size.
//
// Half floats (float32_to_16 and back) are IEEE 754 binary16 as the graphics
// device reads them: round to nearest even, overflow to infinity, NaN kept.
#include "platform/math/math_types.h"

#include <cstddef>
#include <cstdint>

constexpr float math_pi = 3.141592654f;
constexpr float math_two_pi = 6.283185307f;
constexpr float math_half_pi = 1.570796327f;

constexpr float degrees_to_radians(float degrees) { return degrees * (math_pi / 180.0f); }
constexpr float radians_to_degrees(float radians) { return radians * (180.0f / math_pi); }
// Brings an angle into [-pi, pi] by one correction of 2 pi (radians); an
// angle more than a turn out stays outside.
constexpr float wrap_angle(float angle) {
  if (angle > math_pi) angle -= math_two_pi;
  if (angle < -math_pi) angle += math_two_pi;
  return angle;
}

// Pixel rectangle and depth range that clip space maps to; the same layout as
// the graphics device's viewport record.
struct math_viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0, max_z = 1;
};

// ---------------------------------------------------------------- vec2

inline vec2 vec2_add(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 vec2_subtract(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 vec2_scale(vec2 v, float s) { return {v.x * s, v.y * s}; }
inline float vec2_dot(vec2 a, vec2 b) { return a.x * b.x + a.y * b.y; }
// z of the 3D cross product: positive when b lies counter-clockwise of a.
inline float vec2_ccw(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }
inline float vec2_length_sq(vec2 v) { return vec2_dot(v, v); }
float vec2_length(vec2 v);
vec2 vec2_normalize(vec2 v);
inline vec2 vec2_lerp(vec2 a, vec2 b, float s) { return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)}; }
vec2 vec2_minimize(vec2 a, vec2 b);
vec2 vec2_maximize(vec2 a, vec2 b);
// (x, y, 0, 1) * m, then divided by w.
vec2 vec2_transform_coord(vec2 v, const mat4& m);

// ---------------------------------------------------------------- vec3

inline vec3 vec3_add(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 vec3_subtract(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 vec3_scale(vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float vec3_dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 vec3_cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec3_length_sq(vec3 v) { return vec3_dot(v, v); }
float vec3_length(vec3 v);
vec3 vec3_normalize(vec3 v);
inline vec3 vec3_lerp(vec3 a, vec3 b, float s) {
  return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
}
vec3 vec3_minimize(vec3 a, vec3 b);
vec3 vec3_maximize(vec3 a, vec3 b);

// (x, y, z, 1) * m, the full homogeneous result.
vec4 vec3_transform(vec3 v, const mat4& m);
// (x, y, z, 1) * m divided by w: a point through a transform or projection.
vec3 vec3_transform_coord(vec3 v, const mat4& m);
// (x, y, z, 0) * m: a direction; translation ignored. Normals of a transform
// with non-uniform scale need the inverse transpose, as with the device.
vec3 vec3_transform_normal(vec3 v, const mat4& m);
// Array forms; `out` may be `in` when the strides agree.
void vec3_transform_coord_array(void* out, size_t out_stride, const void* in, size_t in_stride,
                                const mat4& m, size_t count);
void vec3_transform_normal_array(void* out, size_t out_stride, const void* in, size_t in_stride,
                                 const mat4& m, size_t count);

// Object space to viewport pixels (x, y) and depth (z in min_z..max_z) through
// world, view and projection; a null matrix counts as the identity.
vec3 vec3_project(vec3 v, const math_viewport& viewport, const mat4* projection, const mat4* view,
                  const mat4* world);
// The reverse: viewport pixel and depth back to object space. False when the
// combined matrix cannot be inverted.
bool vec3_unproject(vec3& out, vec3 v, const math_viewport& viewport, const mat4* projection,
                    const mat4* view, const mat4* world);

inline vec3 operator+(vec3 a, vec3 b) { return vec3_add(a, b); }
inline vec3 operator-(vec3 a, vec3 b) { return vec3_subtract(a, b); }
inline vec3 operator-(vec3 v) { return {-v.x, -v.y, -v.z}; }
inline vec3 operator*(vec3 v, float s) { return vec3_scale(v, s); }
inline vec3 operator*(float s, vec3 v) { return vec3_scale(v, s); }

// ---------------------------------------------------------------- vec4

inline vec4 vec4_add(vec4 a, vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline vec4 vec4_subtract(vec4 a, vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline vec4 vec4_scale(vec4 v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
inline float vec4_dot(vec4 a, vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The 4D cross product: the vector orthogonal to all three.
vec4 vec4_cross(vec4 a, vec4 b, vec4 c);
inline float vec4_length_sq(vec4 v) { return vec4_dot(v, v); }
float vec4_length(vec4 v);
vec4 vec4_normalize(vec4 v);
inline vec4 vec4_lerp(vec4 a, vec4 b, float s) {
  return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z), a.w + s * (b.w - a.w)};
}
vec4 vec4_minimize(vec4 a, vec4 b);
vec4 vec4_maximize(vec4 a, vec4 b);
vec4 vec4_transform(vec4 v, const mat4& m);

// ---------------------------------------------------------------- mat4

mat4 mat4_identity();
// Exact comparison with the identity, as the device's helpers do.
bool mat4_is_identity(const mat4& m);
// a * b: a applied first.
mat4 mat4_multiply(const mat4& a, const mat4& b);
// transpose (a * b): what shader constant registers take.
mat4 mat4_multiply_transpose(const mat4& a, const mat4& b);
mat4 mat4_transpose(const mat4& m);
float mat4_determinant(const mat4& m);
// False (out unchanged) when the determinant is exactly 0. The determinant is
// stored whenever `determinant` is given, also on failure.
bool mat4_inverse(mat4& out, const mat4& m, float* determinant = nullptr);

mat4 mat4_translation(float x, float y, float z);
mat4 mat4_scaling(float x, float y, float z);
mat4 mat4_rotation_x(float angle);
mat4 mat4_rotation_y(float angle);
mat4 mat4_rotation_z(float angle);
// About an axis through the origin; the axis need not be unit length.
mat4 mat4_rotation_axis(vec3 axis, float angle);
// rotation_z (roll) * rotation_x (pitch) * rotation_y (yaw).
mat4 mat4_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
mat4 mat4_rotation_quaternion(quat q);

// View matrices: the eye at the origin looking along +z (left-handed) or -z
// (right-handed), `up` projected to +y.
mat4 mat4_look_at_lh(vec3 eye, vec3 at, vec3 up);
mat4 mat4_look_at_rh(vec3 eye, vec3 at, vec3 up);
// Projections into Direct3D clip space (depth 0 at the near plane, 1 at the
// far). fov_y is the full vertical field of view; aspect = width / height.
mat4 mat4_perspective_fov_lh(float fov_y, float aspect, float z_near, float z_far);
// width and height of the view volume at the near plane.
mat4 mat4_perspective_lh(float width, float height, float z_near, float z_far);
mat4 mat4_perspective_off_center_lh(float left, float right, float bottom, float top, float z_near,
                                    float z_far);
mat4 mat4_ortho_lh(float width, float height, float z_near, float z_far);
mat4 mat4_ortho_off_center_lh(float left, float right, float bottom, float top, float z_near,
                              float z_far);

// Mirror about a plane (normalised first).
mat4 mat4_reflect(plane p);
// Flattens geometry onto a plane as seen from a light: w = 0 for a directional
// light (direction towards the light), w = 1 for a point light.
mat4 mat4_shadow(vec4 light, plane p);
// scaling * (rotation about `rotation_center`) * translation; each null
// pointer leaves that step out.
mat4 mat4_affine_transformation(float scaling, const vec3* rotation_center, const quat* rotation,
                                const vec3* translation);
// Splits scale * rotation * translation. False when a row has zero length. A
// mirrored matrix is not detected: its rotation comes out improper.
bool mat4_decompose(vec3& scale, quat& rotation, vec3& translation, const mat4& m);

inline mat4 operator*(const mat4& a, const mat4& b) { return mat4_multiply(a, b); }

// ---------------------------------------------------------------- quat

inline quat quat_identity() { return {0, 0, 0, 1}; }
inline bool quat_is_identity(quat q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; }
inline float quat_dot(quat a, quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float quat_length_sq(quat q) { return quat_dot(q, q); }
float quat_length(quat q);
quat quat_normalize(quat q);
inline quat quat_conjugate(quat q) { return {-q.x, -q.y, -q.z, q.w}; }
// Conjugate over squared length; zero for a zero quaternion.
quat quat_inverse(quat q);
// Rotation a followed by rotation b.
quat quat_multiply(quat a, quat b);
quat quat_rotation_axis(vec3 axis, float angle);
// The rotation part of a matrix whose upper 3x3 is orthonormal.
quat quat_rotation_matrix(const mat4& m);
quat quat_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b
// (or -b, the same rotation, when the two lie in opposite hemispheres).
quat quat_slerp(quat a, quat b, float t);
// axis = the vector part (not normalised), angle = 2 acos (w).
void quat_to_axis_angle(quat q, vec3& axis, float& angle);

// ---------------------------------------------------------------- plane

plane plane_from_point_normal(vec3 point, vec3 normal);
// Normal = normalised (b - a) x (c - a): a, b, c clockwise seen from the side
// the normal points to (left-handed).
plane plane_from_points(vec3 a, vec3 b, vec3 c);
inline float plane_dot(plane p, vec4 v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w; }
// Signed distance of a point for a normalised plane.
inline float plane_dot_coord(plane p, vec3 v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
inline float plane_dot_normal(plane p, vec3 v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
plane plane_normalize(plane p);
// Where the infinite line through a and b meets the plane; false when the line
// is parallel to it.
bool plane_intersect_line(vec3& out, plane p, vec3 a, vec3 b);
// (a, b, c, d) * m. To move a plane by the point transform T, pass the
// transpose of T's inverse.
plane plane_transform(plane p, const mat4& m);

// ---------------------------------------------------------------- colour

inline color4 color_add(color4 a, color4 b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline color4 color_subtract(color4 a, color4 b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
inline color4 color_scale(color4 c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
inline color4 color_modulate(color4 a, color4 b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
inline color4 color_lerp(color4 a, color4 b, float s) {
  return {a.r + s * (b.r - a.r), a.g + s * (b.g - a.g), a.b + s * (b.b - a.b), a.a + s * (b.a - a.a)};
}

// ---------------------------------------------------------------- rays and bounds

// Ray pos + t dir against triangle (p0, p1, p2), both sides. On a hit in front
// of the origin (t >= 0): u and v are the weights of p1 and p2 (the hit point is
// p0 + u (p1 - p0) + v (p2 - p0)) and distance is t, in units of |dir|.
bool intersect_tri(vec3 p0, vec3 p1, vec3 p2, vec3 pos, vec3 dir, float* u, float* v,
                   float* distance);
// Whether the ray from pos along dir meets the box or the sphere; a ray that
// starts inside counts as a hit.
bool box_bound_probe(vec3 box_min, vec3 box_max, vec3 pos, vec3 dir);
bool sphere_bound_probe(vec3 center, float radius, vec3 pos, vec3 dir);
// Over `count` positions, each `stride` bytes after the previous (0: packed).
// False with no points.
bool compute_bounding_box(const void* points, size_t count, size_t stride, vec3& box_min,
                          vec3& box_max);
// Centre = mean of the points, radius = distance of the farthest one.
bool compute_bounding_sphere(const void* points, size_t count, size_t stride, vec3& center,
                             float& radius);

// ---------------------------------------------------------------- half floats

uint16_t float32_to_16(float f);
float float16_to_32(uint16_t h);
void float32_to_16_array(uint16_t* out, const float* in, size_t count);
void float16_to_32_array(float* out, const uint16_t* in, size_t count);
