// Rotation quaternions (x, y, z vector part, w scalar part).
#include "platform/math/math.h"

#include <cmath>

float quat_length(quat q) { return std::sqrt(quat_length_sq(q)); }

quat quat_normalize(quat q) {
  float length = quat_length(q);
  if (length == 0.0f) return {0, 0, 0, 0};
  float inv = 1.0f / length;
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

quat quat_inverse(quat q) {
  float length_sq = quat_length_sq(q);
  if (length_sq == 0.0f) return {0, 0, 0, 0};
  float inv = 1.0f / length_sq;
  return {-q.x * inv, -q.y * inv, -q.z * inv, q.w * inv};
}

quat quat_multiply(quat a, quat b) {
  // The Hamilton product b a: rotating by a first, then by b.
  return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
          b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
          b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
          b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

quat quat_rotation_axis(vec3 axis, float angle) {
  vec3 n = vec3_normalize(axis);
  float s = std::sin(angle * 0.5f);
  return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

quat quat_rotation_matrix(const mat4& mm) {
  const auto& m = mm.m;
  float trace = m[0][0] + m[1][1] + m[2][2];
  quat q;
  // Take the square root of the largest of 4w², 4x², 4y², 4z² so that the
  // divisor of the other three components stays well away from 0.
  if (trace > 0.0f) {
    float s = 2.0f * std::sqrt(trace + 1.0f);  // 4w
    q.w = 0.25f * s;
    q.x = (m[1][2] - m[2][1]) / s;
    q.y = (m[2][0] - m[0][2]) / s;
    q.z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);  // 4x
    q.x = 0.25f * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
    q.w = (m[1][2] - m[2][1]) / s;
  } else if (m[1][1] >= m[2][2]) {
    float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);  // 4y
    q.x = (m[0][1] + m[1][0]) / s;
    q.y = 0.25f * s;
    q.z = (m[1][2] + m[2][1]) / s;
    q.w = (m[2][0] - m[0][2]) / s;
  } else {
    float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);  // 4z
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.z = 0.25f * s;
    q.w = (m[0][1] - m[1][0]) / s;
  }
  return q;
}

quat quat_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  // roll, then pitch, then yaw, multiplied out with half angles.
  float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
  float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
  float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
  return {cy * sp * cr + sy * cp * sr,
          sy * cp * cr - cy * sp * sr,
          cy * cp * sr - sy * sp * cr,
          cy * cp * cr + sy * sp * sr};
}

quat quat_slerp(quat a, quat b, float t) {
  float cos_theta = quat_dot(a, b);
  float sign = 1.0f;
  // q and -q are the same rotation; go the shorter way round.
  if (cos_theta < 0.0f) {
    cos_theta = -cos_theta;
    sign = -1.0f;
  }
  float wa = 1.0f - t, wb = t;
  // Nearly equal rotations: sin(theta) is too small to divide by, and the
  // straight interpolation is as good.
  if (cos_theta < 0.999f) {
    float theta = std::acos(cos_theta);
    float inv_sin = 1.0f / std::sin(theta);
    wa = std::sin((1.0f - t) * theta) * inv_sin;
    wb = std::sin(t * theta) * inv_sin;
  }
  wb *= sign;
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

void quat_to_axis_angle(quat q, vec3& axis, float& angle) {
  axis = {q.x, q.y, q.z};
  // Rounding can push w of a unit quaternion a hair past 1.
  angle = 2.0f * std::acos(std::fmin(std::fmax(q.w, -1.0f), 1.0f));
}
