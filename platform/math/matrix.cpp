// 4x4 matrix arithmetic and the standard transforms. Row vectors: a point is
// transformed as p * M, so the translation lives in row 3.
#include "platform/math/math.h"

#include <cmath>

// Builds, combines, inverts and splits 4x4 matrices without any shared state. Builders start from
// the identity or from a zeroed mat4 and fill in just the cells that differ, so the starting point
// decides which cells must be set by hand. Compound transforms are chained left to right through
// mat4_multiply. Determinant and inverse share one set of 2x2 minors, the single-axis rotations
// share axis_rotation, and both view matrices share view_from_axes.
mat4 mat4_identity() {
  mat4 r;
  r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
  return r;
}

// No tolerance: a product that is the identity except for rounding gives false, as does a NaN
// cell. A cell of -0 still counts as 0.
bool mat4_is_identity(const mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

mat4 mat4_multiply(const mat4& a, const mat4& b) {
  mat4 r;
  for (int i = 0; i < 4; ++i) {
    const float* row = a.m[i];
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = row[0] * b.m[0][j] + row[1] * b.m[1][j] + row[2] * b.m[2][j] + row[3] * b.m[3][j];
  }
  return r;
}

mat4 mat4_multiply_transpose(const mat4& a, const mat4& b) {
  return mat4_transpose(mat4_multiply(a, b));
}

mat4 mat4_transpose(const mat4& m) {
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

namespace {

// The twelve 2x2 minors of the upper and lower row pairs; both the
// determinant and the inverse are built from them (Laplace expansion).
struct minors {
  // Both sets number their column pairs alike: 01, 02, 03, 12, 13, 23.
  float s0, s1, s2, s3, s4, s5;  // rows 0 and 1
  float c0, c1, c2, c3, c4, c5;  // rows 2 and 3

  explicit minors(const mat4& mm) {
    const auto& m = mm.m;
    s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  }

  // Each upper minor meets the lower minor on the other two columns, so the indices of a pair add
  // up to 5. Scaling by 2, 3, 4 gives s0 = 6 and c5 = 4, the rest of the sum is 0, and the
  // determinant is 24.
  float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

}  // namespace

float mat4_determinant(const mat4& m) { return minors(m).determinant(); }

bool mat4_inverse(mat4& out, const mat4& mm, float* determinant) {
  minors k(mm);
  float det = k.determinant();
  if (determinant) *determinant = det;
  // Only an exact 0 is refused; a tiny determinant passes and yields very large entries.
  if (det == 0.0f) return false;
  float inv = 1.0f / det;
  const auto& m = mm.m;
  mat4 r;
  // The transposed cofactors over the determinant. Columns 0 and 1 use the minors of rows 2 and 3,
  // columns 2 and 3 those of rows 0 and 1.
  r.m[0][0] = (m[1][1] * k.c5 - m[1][2] * k.c4 + m[1][3] * k.c3) * inv;
  r.m[0][1] = (-m[0][1] * k.c5 + m[0][2] * k.c4 - m[0][3] * k.c3) * inv;
  r.m[0][2] = (m[3][1] * k.s5 - m[3][2] * k.s4 + m[3][3] * k.s3) * inv;
  r.m[0][3] = (-m[2][1] * k.s5 + m[2][2] * k.s4 - m[2][3] * k.s3) * inv;
  r.m[1][0] = (-m[1][0] * k.c5 + m[1][2] * k.c2 - m[1][3] * k.c1) * inv;
  r.m[1][1] = (m[0][0] * k.c5 - m[0][2] * k.c2 + m[0][3] * k.c1) * inv;
  r.m[1][2] = (-m[3][0] * k.s5 + m[3][2] * k.s2 - m[3][3] * k.s1) * inv;
  r.m[1][3] = (m[2][0] * k.s5 - m[2][2] * k.s2 + m[2][3] * k.s1) * inv;
  r.m[2][0] = (m[1][0] * k.c4 - m[1][1] * k.c2 + m[1][3] * k.c0) * inv;
  r.m[2][1] = (-m[0][0] * k.c4 + m[0][1] * k.c2 - m[0][3] * k.c0) * inv;
  r.m[2][2] = (m[3][0] * k.s4 - m[3][1] * k.s2 + m[3][3] * k.s0) * inv;
  r.m[2][3] = (-m[2][0] * k.s4 + m[2][1] * k.s2 - m[2][3] * k.s0) * inv;
  r.m[3][0] = (-m[1][0] * k.c3 + m[1][1] * k.c1 - m[1][2] * k.c0) * inv;
  r.m[3][1] = (m[0][0] * k.c3 - m[0][1] * k.c1 + m[0][2] * k.c0) * inv;
  r.m[3][2] = (-m[3][0] * k.s3 + m[3][1] * k.s1 - m[3][2] * k.s0) * inv;
  r.m[3][3] = (m[2][0] * k.s3 - m[2][1] * k.s1 + m[2][2] * k.s0) * inv;
  // Stored last because m still refers to the input, which may be the same object as out.
  out = r;
  return true;
}

mat4 mat4_translation(float x, float y, float z) {
  mat4 r = mat4_identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

mat4 mat4_scaling(float x, float y, float z) {
  mat4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  // A fresh mat4 is all zeros, so w needs its 1 set here.
  r.m[3][3] = 1.0f;
  return r;
}

namespace {

// A rotation about one coordinate axis: it turns axis i toward axis j, the
// two that follow the rotation axis in cyclic order (y to z about x, z to x
// about y, x to y about z).
mat4 axis_rotation(int i, int j, float angle) {
  // Row i is where axis i ends up. With i = 1, j = 2 and a quarter turn, row 1 becomes (0, 0, 1):
  // +y goes to +z.
  float s = std::sin(angle), c = std::cos(angle);
  mat4 r = mat4_identity();
  r.m[i][i] = c;
  r.m[i][j] = s;
  r.m[j][i] = -s;
  r.m[j][j] = c;
  return r;
}

}  // namespace

mat4 mat4_rotation_x(float angle) { return axis_rotation(1, 2, angle); }
// The order 2, 0 matters: 0, 2 would turn the opposite way.
mat4 mat4_rotation_y(float angle) { return axis_rotation(2, 0, angle); }
mat4 mat4_rotation_z(float angle) { return axis_rotation(0, 1, angle); }

// The t terms keep the part along the axis, c scales the part across it and s adds the sideways
// part. For the axis (0, 0, 1) the cells reduce to those of mat4_rotation_z.
mat4 mat4_rotation_axis(vec3 axis, float angle) {
  vec3 n = vec3_normalize(axis);
  float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  mat4 r = mat4_identity();
  r.m[0][0] = t * n.x * n.x + c;
  r.m[0][1] = t * n.x * n.y + s * n.z;
  r.m[0][2] = t * n.x * n.z - s * n.y;
  r.m[1][0] = t * n.x * n.y - s * n.z;
  r.m[1][1] = t * n.y * n.y + c;
  r.m[1][2] = t * n.y * n.z + s * n.x;
  r.m[2][0] = t * n.x * n.z + s * n.y;
  r.m[2][1] = t * n.y * n.z - s * n.x;
  r.m[2][2] = t * n.z * n.z + c;
  return r;
}

mat4 mat4_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  // rotation_z (roll) * rotation_x (pitch) * rotation_y (yaw), multiplied out.
  float sy = std::sin(yaw), cy = std::cos(yaw);
  float sp = std::sin(pitch), cp = std::cos(pitch);
  float sr = std::sin(roll), cr = std::cos(roll);
  mat4 r = mat4_identity();
  r.m[0][0] = cr * cy + sr * sp * sy;
  r.m[0][1] = sr * cp;
  r.m[0][2] = sr * sp * cy - cr * sy;
  r.m[1][0] = cr * sp * sy - sr * cy;
  r.m[1][1] = cr * cp;
  r.m[1][2] = sr * sy + cr * sp * cy;
  // Roll is absent from the forward row because it is applied first and turns about that very
  // axis. A yaw of pi/2 alone gives (1, 0, 0); a positive pitch tips forward downwards.
  r.m[2][0] = cp * sy;
  r.m[2][1] = -sp;
  r.m[2][2] = cp * cy;
  return r;
}

// Expects a unit quaternion, since the 1 - 2(...) diagonal relies on the squares adding up to 1.
// Each term is a product of two components, so q and -q give the same matrix.
mat4 mat4_rotation_quaternion(quat q) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  mat4 r = mat4_identity();
  r.m[0][0] = 1.0f - 2.0f * (yy + zz);
  r.m[0][1] = 2.0f * (xy + wz);
  r.m[0][2] = 2.0f * (xz - wy);
  r.m[1][0] = 2.0f * (xy - wz);
  r.m[1][1] = 1.0f - 2.0f * (xx + zz);
  r.m[1][2] = 2.0f * (yz + wx);
  r.m[2][0] = 2.0f * (xz + wy);
  r.m[2][1] = 2.0f * (yz - wx);
  r.m[2][2] = 1.0f - 2.0f * (xx + yy);
  return r;
}

namespace {

// Camera axes as rows of the rotation's transpose; the translation row moves
// the eye to the origin.
mat4 view_from_axes(vec3 x_axis, vec3 y_axis, vec3 z_axis, vec3 eye) {
  mat4 r;
  // The axes stand in columns so that p * M takes the dot product of p with each one. The last row
  // subtracts the eye's own dot products, which sends the eye to 0.
  r.m[0][0] = x_axis.x; r.m[0][1] = y_axis.x; r.m[0][2] = z_axis.x;
  r.m[1][0] = x_axis.y; r.m[1][1] = y_axis.y; r.m[1][2] = z_axis.y;
  r.m[2][0] = x_axis.z; r.m[2][1] = y_axis.z; r.m[2][2] = z_axis.z;
  r.m[3][0] = -vec3_dot(x_axis, eye);
  r.m[3][1] = -vec3_dot(y_axis, eye);
  r.m[3][2] = -vec3_dot(z_axis, eye);
  r.m[3][3] = 1.0f;
  return r;
}

}  // namespace

mat4 mat4_look_at_lh(vec3 eye, vec3 at, vec3 up) {
  vec3 z = vec3_normalize(vec3_subtract(at, eye));
  // up need not be perpendicular to the view direction, but must not be parallel to it: the cross
  // product would be zero and x and y would vanish with it. y needs no normalising, as z and x are
  // perpendicular unit vectors.
  vec3 x = vec3_normalize(vec3_cross(up, z));
  vec3 y = vec3_cross(z, x);
  return view_from_axes(x, y, z, eye);
}

mat4 mat4_look_at_rh(vec3 eye, vec3 at, vec3 up) {
  // z points from the target back to the eye, so what the camera looks at gets negative z.
  vec3 z = vec3_normalize(vec3_subtract(eye, at));
  vec3 x = vec3_normalize(vec3_cross(up, z));
  vec3 y = vec3_cross(z, x);
  return view_from_axes(x, y, z, eye);
}

mat4 mat4_perspective_fov_lh(float fov_y, float aspect, float z_near, float z_far) {
  float y_scale = 1.0f / std::tan(fov_y * 0.5f);
  mat4 r;
  r.m[0][0] = y_scale / aspect;
  r.m[1][1] = y_scale;
  // With near 1 and far 5 the two depth cells are 1.25 and -1.25: z = 1 gives 0 / 1 = 0 and z = 5
  // gives 5 / 5 = 1. near and far must differ.
  r.m[2][2] = z_far / (z_far - z_near);
  // Copies view z into w, and the later division by w produces the perspective. m[3][3] has to
  // stay 0 for that.
  r.m[2][3] = 1.0f;
  r.m[3][2] = -z_near * z_far / (z_far - z_near);
  return r;
}

mat4 mat4_perspective_lh(float width, float height, float z_near, float z_far) {
  mat4 r;
  // A point at x = width / 2 on the near plane gets clip x = z_near and w = z_near, hence 1 after
  // the division.
  r.m[0][0] = 2.0f * z_near / width;
  r.m[1][1] = 2.0f * z_near / height;
  r.m[2][2] = z_far / (z_far - z_near);
  r.m[2][3] = 1.0f;
  r.m[3][2] = z_near * z_far / (z_near - z_far);
  return r;
}

mat4 mat4_perspective_off_center_lh(float left, float right, float bottom, float top, float z_near,
                                    float z_far) {
  mat4 r;
  r.m[0][0] = 2.0f * z_near / (right - left);
  r.m[1][1] = 2.0f * z_near / (top - bottom);
  // The off-centre shift sits in the z row so that it grows with w and survives the division. With
  // left -1, right 3 and near 1, x = 3 at z = 1 gives 1.5 - 0.5 = 1.
  r.m[2][0] = (left + right) / (left - right);
  r.m[2][1] = (top + bottom) / (bottom - top);
  r.m[2][2] = z_far / (z_far - z_near);
  r.m[2][3] = 1.0f;
  r.m[3][2] = z_near * z_far / (z_near - z_far);
  return r;
}

mat4 mat4_ortho_lh(float width, float height, float z_near, float z_far) {
  mat4 r;
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  // w stays 1, so depth is linear: near 1 and far 5 give 0.25 z - 0.25.
  r.m[2][2] = 1.0f / (z_far - z_near);
  r.m[3][2] = z_near / (z_near - z_far);
  r.m[3][3] = 1.0f;
  return r;
}

mat4 mat4_ortho_off_center_lh(float left, float right, float bottom, float top, float z_near,
                              float z_far) {
  mat4 r;
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 1.0f / (z_far - z_near);
  // Nothing is divided by z here, so the shift belongs in the translation row, unlike in the
  // perspective form.
  r.m[3][0] = (left + right) / (left - right);
  r.m[3][1] = (top + bottom) / (bottom - top);
  r.m[3][2] = z_near / (z_near - z_far);
  r.m[3][3] = 1.0f;
  return r;
}

// Column 3 is left alone, so w is kept. For the plane y = 2, that is (0, 1, 0, -2), m[1][1] is -1
// and m[3][1] is 4, so y = 5 lands on -1.
mat4 mat4_reflect(plane p) {
  plane n = plane_normalize(p);
  const float k[4] = {n.a, n.b, n.c, n.d};
  mat4 r = mat4_identity();
  // I - 2 n n^T on the upper 3x3; the plane's offset goes into the last row.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] -= 2.0f * k[i] * k[j];
  return r;
}

mat4 mat4_shadow(vec4 light, plane p) {
  plane n = plane_normalize(p);
  float d = n.a * light.x + n.b * light.y + n.c * light.z + n.d * light.w;
  const float k[4] = {n.a, n.b, n.c, n.d};
  const float l[4] = {light.x, light.y, light.z, light.w};
  mat4 r;
  // Maps p to d * p minus (plane dot p) * light, so points on the plane only scale by d, which w
  // cancels. With the plane y = 0 and a point light at (0, 10, 0), d is 10 and (1, 5, 0) becomes
  // (10, 0, 0) with w = 5, that is x = 2.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = (i == j ? d : 0.0f) - k[i] * l[j];
  return r;
}

mat4 mat4_affine_transformation(float scaling, const vec3* rotation_center, const quat* rotation,
                                const vec3* translation) {
  mat4 r = mat4_scaling(scaling, scaling, scaling);
  if (rotation) {
    mat4 turn = mat4_rotation_quaternion(*rotation);
    // The centre counts only when a rotation is given, and is measured after scaling. Moving it to
    // the origin and back keeps that point fixed during the turn.
    if (rotation_center) {
      vec3 c = *rotation_center;
      r = mat4_multiply(r, mat4_translation(-c.x, -c.y, -c.z));
      r = mat4_multiply(r, turn);
      r = mat4_multiply(r, mat4_translation(c.x, c.y, c.z));
    } else {
      r = mat4_multiply(r, turn);
    }
  }
  if (translation) {
    // Column 3 is still (0, 0, 0, 1), so adding to the last row equals multiplying by a
    // translation.
    r.m[3][0] += translation->x;
    r.m[3][1] += translation->y;
    r.m[3][2] += translation->z;
  }
  return r;
}

bool mat4_decompose(vec3& scale, quat& rotation, vec3& translation, const mat4& m) {
  vec3 rows[3];
  float lengths[3];
  for (int i = 0; i < 3; ++i) {
    rows[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
    lengths[i] = vec3_length(rows[i]);
    // A zero row has no direction to recover and would divide by 0 below. Returning here leaves
    // all three outputs untouched.
    if (lengths[i] == 0.0f) return false;
  }
  mat4 turn = mat4_identity();
  for (int i = 0; i < 3; ++i) {
    // Row i is scale i times row i of the rotation, so dividing by its length leaves the unit rows
    // quat_rotation_matrix expects. Lengths are positive, so a negative scale is never reported.
    vec3 axis = vec3_scale(rows[i], 1.0f / lengths[i]);
    turn.m[i][0] = axis.x;
    turn.m[i][1] = axis.y;
    turn.m[i][2] = axis.z;
  }
  scale = {lengths[0], lengths[1], lengths[2]};
  rotation = quat_rotation_matrix(turn);
  translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return true;
}
