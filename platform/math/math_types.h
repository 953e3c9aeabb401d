#pragma once
// The plain value types of the math layer. Matrices are row-vector and
// left-handed as in Direct3D: a point p is transformed as p * M, the rows of a
// transform are its right, up and forward axes and its position (m[3][0..2]).
// The operations on these types are in platform/math/math.h.

struct vec2 {
  float x = 0, y = 0;
};

struct vec3 {
  float x = 0, y = 0, z = 0;
};

struct vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// Row-major 4x4 matrix; m[row][column]. m[3] is the translation row.
struct mat4 {
  float m[4][4] = {};
};

// Unit quaternion (x, y, z vector part, w scalar part), Direct3D's order.
struct quat {
  float x = 0, y = 0, z = 0, w = 1;
};

// Plane a*x + b*y + c*z + d = 0.
struct plane {
  float a = 0, b = 0, c = 0, d = 0;
};

// Colour with float channels in 0..1 (lights, materials).
struct color4 {
  float r = 0, g = 0, b = 0, a = 0;
};
