// The math layer against values worked out by hand from the definitions:
// row vectors, left-handed axes, y up, Direct3D clip space.
#include "platform/math/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr float tolerance = 1e-5f;

::testing::AssertionResult near_vec3(vec3 got, vec3 want, float tol = tolerance) {
  // A NaN fails every <= comparison, so it ends up in the failure branch. A tolerance of 0 asks
  // for equal values.
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
      std::fabs(got.z - want.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z
                                       << "), want (" << want.x << ", " << want.y << ", " << want.z
                                       << ")";
}

::testing::AssertionResult near_mat4(const mat4& got, const mat4& want, float tol = tolerance) {
  // The test inside is written as not (difference <= tol) rather than difference > tol, so that a
  // NaN element counts as a mismatch.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(got.m[i][j] - want.m[i][j]) <= tol))
        return ::testing::AssertionFailure() << "m[" << i << "][" << j << "] = " << got.m[i][j]
                                             << ", want " << want.m[i][j];
  return ::testing::AssertionSuccess();
}

// q and -q are the same rotation.
::testing::AssertionResult same_rotation(quat got, quat want, float tol = tolerance) {
  // For unit quaternions the dot product is the cosine of half the angle between the two
  // rotations, and the absolute value folds q and -q together. The cosine is flat near 1, so a
  // tolerance of 1e-5 still lets through about 0.009 radians, half a degree.
  float d = std::fabs(quat_dot(got, want));
  if (std::fabs(d - 1.0f) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ", "
                                       << got.w << "), want (" << want.x << ", " << want.y << ", "
                                       << want.z << ", " << want.w << ")";
}

// Takes the sixteen values row by row: the sixth, k = 5, goes to m[1][1]. Nothing checks the
// count, and a seventeenth value would be written past the matrix.
mat4 from_rows(std::initializer_list<float> values) {
  mat4 r;
  int k = 0;
  for (float v : values) {
    r.m[k / 4][k % 4] = v;
    ++k;
  }
  return r;
}

// A quarter turn. It also serves as a field of view, where the tangent of half of it is 1 and the
// projection's numbers come out round.
const float h = math_half_pi;

TEST(math_transform, points_through_the_standard_transforms) {
  struct row {
    const char* name;
    mat4 m;
    vec3 in, want;
  };
  const row rows[] = {
      // Left-handed: a quarter turn about y takes +x to -z, +z to +x.
      {"rotation_y x", mat4_rotation_y(h), {1, 0, 0}, {0, 0, -1}},
      {"rotation_y z", mat4_rotation_y(h), {0, 0, 1}, {1, 0, 0}},
      {"rotation_x y", mat4_rotation_x(h), {0, 1, 0}, {0, 0, 1}},
      {"rotation_x z", mat4_rotation_x(h), {0, 0, 1}, {0, -1, 0}},
      {"rotation_z x", mat4_rotation_z(h), {1, 0, 0}, {0, 1, 0}},
      {"rotation_z y", mat4_rotation_z(h), {0, 1, 0}, {-1, 0, 0}},
      {"axis y, not unit", mat4_rotation_axis({0, 5, 0}, h), {1, 0, 0}, {0, 0, -1}},
      {"axis diagonal third turn", mat4_rotation_axis({1, 1, 1}, 2.0f * math_pi / 3.0f), {1, 0, 0},
       {0, 1, 0}},
      {"yaw alone", mat4_rotation_yaw_pitch_roll(h, 0, 0), {1, 0, 0}, {0, 0, -1}},
      {"pitch alone", mat4_rotation_yaw_pitch_roll(0, h, 0), {0, 0, 1}, {0, -1, 0}},
      {"roll alone", mat4_rotation_yaw_pitch_roll(0, 0, h), {1, 0, 0}, {0, 1, 0}},
      // Roll first: +x rolls to +y, which yaw leaves alone.
      {"roll then yaw", mat4_rotation_yaw_pitch_roll(h, 0, h), {1, 0, 0}, {0, 1, 0}},
      // Pitch first: +z pitches down to -y, then yaw leaves it.
      {"pitch then yaw", mat4_rotation_yaw_pitch_roll(h, h, 0), {0, 0, 1}, {0, -1, 0}},
      {"quaternion about y", mat4_rotation_quaternion(quat_rotation_axis({0, 1, 0}, h)), {1, 0, 0},
       {0, 0, -1}},
      {"translation", mat4_translation(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
      {"scaling", mat4_scaling(2, -3, 4), {1, 1, 1}, {2, -3, 4}},
      {"scale then move", mat4_multiply(mat4_scaling(2, 2, 2), mat4_translation(1, 0, 0)),
       {1, 1, 1}, {3, 2, 2}},
      {"move then scale", mat4_multiply(mat4_translation(1, 0, 0), mat4_scaling(2, 2, 2)),
       {1, 1, 1}, {4, 2, 2}},
      // Reflection about y = 1 (plane y - 1 = 0, given unnormalised).
      {"reflect", mat4_reflect({0, 2, 0, -2}), {3, 4, 5}, {3, -2, 5}},
      // A sun straight above flattens onto y = 0; a lamp at (0, 10, 0) casts
      // (1, 5, 0) twice as far out.
      {"shadow directional", mat4_shadow({0, 1, 0, 0}, {0, 1, 0, 0}), {1, 5, 2}, {1, 0, 2}},
      {"shadow point", mat4_shadow({0, 10, 0, 1}, {0, 1, 0, 0}), {1, 5, 0}, {2, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // This transform divides by w, which the lamp's shadow depends on: up to a common factor, (1,
    // 5, 0) comes out with x = 10 and w = 5, hence x = 2 on the floor.
    EXPECT_TRUE(near_vec3(vec3_transform_coord(r.in, r.m), r.want));
    // Points and directions transform alike only when the translation row and the last column are
    // zero, so only those matrices are also tried with the normal transform.
    bool linear = r.m.m[3][0] == 0 && r.m.m[3][1] == 0 && r.m.m[3][2] == 0 && r.m.m[0][3] == 0 &&
                  r.m.m[1][3] == 0 && r.m.m[2][3] == 0;
    if (linear) {
      EXPECT_TRUE(near_vec3(vec3_transform_normal(r.in, r.m), r.want));
    }
  }
  // Directions ignore the translation row.
  EXPECT_TRUE(near_vec3(vec3_transform_normal({1, 1, 1}, mat4_translation(5, 6, 7)), {1, 1, 1}));
  // The four-component transform does not divide. A perspective matrix copies the view depth into
  // w, so z = 3 must come back as w = 3.
  vec4 full = vec3_transform({1, 2, 3}, mat4_perspective_fov_lh(h, 1, 1, 2));
  EXPECT_FLOAT_EQ(full.w, 3.0f);
}

TEST(math_transform, yaw_pitch_roll_is_roll_then_pitch_then_yaw) {
  const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {2.5f, 0.4f, -2.0f}, {-1.2f, 1.4f, 0.2f}};
  for (const auto& a : angles) {
    float yaw = a[0], pitch = a[1], roll = a[2];
    // With row vectors the left factor acts first, so roll stands leftmost and yaw last. Swapping
    // the factors would give another rotation for these angles.
    mat4 composed = mat4_multiply(mat4_multiply(mat4_rotation_z(roll), mat4_rotation_x(pitch)),
                                  mat4_rotation_y(yaw));
    mat4 direct = mat4_rotation_yaw_pitch_roll(yaw, pitch, roll);
    EXPECT_TRUE(near_mat4(direct, composed));
    quat q = quat_rotation_yaw_pitch_roll(yaw, pitch, roll);
    EXPECT_NEAR(quat_length(q), 1.0f, tolerance);
    EXPECT_TRUE(near_mat4(mat4_rotation_quaternion(q), composed));
    // The same order through quaternion products: roll, then pitch, then yaw.
    quat chained = quat_multiply(
        quat_multiply(quat_rotation_axis({0, 0, 1}, roll), quat_rotation_axis({1, 0, 0}, pitch)),
        quat_rotation_axis({0, 1, 0}, yaw));
    EXPECT_TRUE(same_rotation(chained, q));
  }
}

TEST(math_quaternion, multiply_order_matches_matrices_and_round_trips) {
  // The seed fixes the engine's sequence, but the distribution and the order in which arguments
  // are evaluated are left to the toolchain. The checks therefore hold for any rotations and
  // compare with no stored numbers.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < 20; ++i) {
    quat a = quat_rotation_axis({unit(rng), unit(rng), unit(rng)}, 3.0f * unit(rng));
    quat b = quat_rotation_axis({unit(rng), unit(rng), unit(rng)}, 3.0f * unit(rng));
    // quat_multiply(a, b) turns by a first and then by b, the same order as the matrix product.
    // Code that swaps the operands for one must swap them for the other.
    EXPECT_TRUE(near_mat4(mat4_rotation_quaternion(quat_multiply(a, b)),
                          mat4_multiply(mat4_rotation_quaternion(a), mat4_rotation_quaternion(b))));
    EXPECT_TRUE(same_rotation(quat_rotation_matrix(mat4_rotation_quaternion(a)), a));
    EXPECT_TRUE(same_rotation(quat_multiply(a, quat_inverse(a)), quat_identity()));
  }
  // Half turns exercise each branch of the matrix conversion (trace -1).
  const vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
  // At half a turn w is 0 and the diagonal of the rotation adds up to 1 + 2 cos(pi) = -1, so the
  // quaternion cannot be found by dividing by w. The first three axes each make a different
  // diagonal element the largest, and the last two make two of them tie.
  for (vec3 axis : axes) {
    quat q = quat_rotation_axis(axis, math_pi);
    EXPECT_TRUE(same_rotation(quat_rotation_matrix(mat4_rotation_quaternion(q)), q));
  }
  vec3 axis;
  float angle = 0;
  quat_to_axis_angle(quat_rotation_axis({0, 0, 2}, 1.0f), axis, angle);
  EXPECT_NEAR(angle, 1.0f, tolerance);
  // The axis comes back as the quaternion's vector part, not as a unit vector: for an angle of 1
  // its length is sin(0.5), about 0.479. Callers who need a direction must normalise it.
  EXPECT_TRUE(near_vec3(axis, {0, 0, std::sin(0.5f)}));
  // Rounding can push w just above 1, where acos gives NaN, so the angle must stay a number for
  // such input.
  quat_to_axis_angle({0, 0, 0, 1.0000001f}, axis, angle);
  EXPECT_FALSE(std::isnan(angle));
  // A zero quaternion has no length to divide by; it must stay zero and not turn into NaN.
  EXPECT_EQ(quat_normalize({0, 0, 0, 0}).w, 0.0f);
}

TEST(math_quaternion, slerp) {
  quat quarter = quat_rotation_axis({0, 1, 0}, h);
  struct row {
    const char* name;
    quat a, b;
    float t;
    quat want;
  };
  const row rows[] = {
      {"halfway", quat_identity(), quarter, 0.5f, quat_rotation_axis({0, 1, 0}, h / 2)},
      {"quarter way", quat_identity(), quarter, 0.25f, quat_rotation_axis({0, 1, 0}, h / 4)},
      {"start", quat_identity(), quarter, 0.0f, quat_identity()},
      {"end", quat_identity(), quarter, 1.0f, quarter},
      // -quarter is the same rotation: still the short 45-degree way.
      {"opposite sign", quat_identity(), {-quarter.x, -quarter.y, -quarter.z, -quarter.w}, 0.5f,
       quat_rotation_axis({0, 1, 0}, h / 2)},
      {"nearly equal", quarter, quat_rotation_axis({0, 1, 0}, h + 1e-4f), 0.5f,
       quat_rotation_axis({0, 1, 0}, h + 0.5e-4f)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    quat got = quat_slerp(r.a, r.b, r.t);
    // The length is checked separately because same_rotation is too coarse for the nearly equal
    // pair, whose ends lie only 1e-4 radians apart. A division by a vanishing sine would show up
    // here as a wrong length or NaN.
    EXPECT_NEAR(quat_length(got), 1.0f, 1e-4f);
    EXPECT_TRUE(same_rotation(got, r.want));
  }
}

TEST(math_matrix, inverse_of_well_conditioned_matrices) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < 50; ++i) {
    // The scale factors stay between 0.5 and 2.5, away from zero, so each matrix has an inverse
    // that single precision can reach within the tolerances below.
    mat4 m = mat4_multiply(
        mat4_multiply(mat4_scaling(1.5f + unit(rng), 1.5f + unit(rng), 1.5f + unit(rng)),
                      mat4_rotation_yaw_pitch_roll(3 * unit(rng), 3 * unit(rng), 3 * unit(rng))),
        mat4_translation(10 * unit(rng), 10 * unit(rng), 10 * unit(rng)));
    // Half of them with a general last column too.
    if (i % 2) m = mat4_multiply(m, mat4_perspective_fov_lh(1.0f, 1.3f, 0.5f, 50.0f));
    mat4 inverse;
    float det = 0;
    ASSERT_TRUE(mat4_inverse(inverse, m, &det));
    // The tolerance is relative, since the determinant follows the product of the scales, which
    // alone runs from about 0.125 to 15.6.
    EXPECT_NEAR(det, mat4_determinant(m), 1e-3f * std::fabs(det));
    EXPECT_TRUE(near_mat4(mat4_multiply(inverse, m), mat4_identity(), 1e-4f));
    EXPECT_TRUE(near_mat4(mat4_multiply(m, inverse), mat4_identity(), 1e-4f));
  }
  EXPECT_FLOAT_EQ(mat4_determinant(mat4_scaling(2, 3, 4)), 24.0f);
  EXPECT_FLOAT_EQ(mat4_determinant(mat4_rotation_yaw_pitch_roll(0.3f, 0.2f, 0.1f)), 1.0f);
  // Swapping the first two rows of the identity flips the sign of its determinant; a version that
  // lost the sign would pass the two checks above.
  EXPECT_FLOAT_EQ(mat4_determinant(from_rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})),
                  -1.0f);
}

TEST(math_matrix, singular_inverse_fails_and_leaves_the_output) {
  mat4 out = mat4_translation(7, 8, 9);
  // The starting value shows that the determinant is written even on failure, as 0, whereas the
  // matrix must keep its old contents.
  float det = 123;
  EXPECT_FALSE(mat4_inverse(out, mat4_scaling(1, 0, 1), &det));
  EXPECT_EQ(det, 0.0f);
  EXPECT_TRUE(near_mat4(out, mat4_translation(7, 8, 9), 0));
}

TEST(math_matrix, products_transpose_and_identity) {
  mat4 a = from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  mat4 b = from_rows({2, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
  // Row 0 of a times b: (1*2 + 3*1, 2*3, 3*1, 1*1 + 4*1).
  mat4 ab = mat4_multiply(a, b);
  EXPECT_FLOAT_EQ(ab.m[0][0], 5);
  EXPECT_FLOAT_EQ(ab.m[0][1], 6);
  EXPECT_FLOAT_EQ(ab.m[0][2], 3);
  EXPECT_FLOAT_EQ(ab.m[0][3], 5);
  // The products are small whole numbers, which floats hold exactly, so zero tolerance is fair
  // here.
  EXPECT_TRUE(near_mat4(mat4_multiply_transpose(a, b), mat4_transpose(ab), 0));
  EXPECT_FLOAT_EQ(mat4_transpose(a).m[0][3], 13);
  EXPECT_TRUE(near_mat4(a * mat4_identity(), a, 0));
  EXPECT_TRUE(mat4_is_identity(mat4_identity()));
  mat4 almost = mat4_identity();
  // The identity test is exact: even an error of 1e-7, well under this file's tolerance, makes it
  // say no.
  almost.m[3][1] = 1e-7f;
  EXPECT_FALSE(mat4_is_identity(almost));
}

TEST(math_matrix, projections_map_their_volumes_to_clip_space) {
  const float fov = h, aspect = 2, zn = 1, zf = 101;
  mat4 p = mat4_perspective_fov_lh(fov, aspect, zn, zf);
  // Worked out by hand: the y scale is 1 / tan(45 degrees) = 1, the x scale is that over the
  // aspect, 0.5, the depth scale is 101 / 100 = 1.01, and the offset is -1 * 1.01.
  EXPECT_TRUE(near_mat4(p, from_rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0})));

  struct row {
    const char* name;
    mat4 m;
    vec3 in, want;
  };
  // At z = zn a quarter-turn field of view is 2 high and 4 wide.
  const row rows[] = {
      {"fov near corner", p, {2, 1, zn}, {1, 1, 0}},
      {"fov far corner", p, {-2 * zf, -zf, zf}, {-1, -1, 1}},
      {"lh near corner", mat4_perspective_lh(4, 2, zn, zf), {2, 1, zn}, {1, 1, 0}},
      {"lh far centre", mat4_perspective_lh(4, 2, zn, zf), {0, 0, zf}, {0, 0, 1}},
      {"off centre low", mat4_perspective_off_center_lh(0, 4, -1, 3, 2, 10), {0, -1, 2}, {-1, -1, 0}},
      {"off centre high", mat4_perspective_off_center_lh(0, 4, -1, 3, 2, 10), {20, 15, 10}, {1, 1, 1}},
      {"ortho near", mat4_ortho_lh(8, 6, 1, 5), {-4, 3, 1}, {-1, 1, 0}},
      {"ortho far", mat4_ortho_lh(8, 6, 1, 5), {4, -3, 5}, {1, -1, 1}},
      {"ortho off centre low", mat4_ortho_off_center_lh(10, 20, 0, 5, -1, 1), {10, 0, -1}, {-1, -1, 0}},
      {"ortho off centre high", mat4_ortho_off_center_lh(10, 20, 0, 5, -1, 1), {20, 5, 1}, {1, 1, 1}},
  };
  // The edges of a perspective volume are given at the near plane and grow with depth. In the off
  // centre rows the far plane is 5 times as far as the near one, so the corner (4, 3) moves out to
  // (20, 15).
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(near_vec3(vec3_transform_coord(r.in, r.m), r.want, 1e-4f));
  }
  // Bounds placed evenly about the axis must give the centred matrix: -2 to 2 is a width of 4, and
  // -1 to 1 a height of 2.
  EXPECT_TRUE(near_mat4(mat4_perspective_off_center_lh(-2, 2, -1, 1, zn, zf),
                        mat4_perspective_lh(4, 2, zn, zf)));
}

TEST(math_matrix, look_at_views) {
  struct row {
    const char* name;
    mat4 view;
    vec3 in, want;
  };
  mat4 from_behind = mat4_look_at_lh({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  // Eye on +x looking back at the origin: world +z is on the viewer's right.
  mat4 from_side = mat4_look_at_lh({5, 0, 0}, {0, 0, 0}, {0, 3, 0});
  // A right-handed view looks down its negative z axis, so a target 10 units ahead lands at z =
  // -10. The other two views put what lies ahead at positive z.
  mat4 right_handed = mat4_look_at_rh({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  const row rows[] = {
      {"behind target", from_behind, {0, 0, 0}, {0, 0, 10}},
      {"behind up", from_behind, {0, 1, 0}, {0, 1, 10}},
      {"behind right", from_behind, {1, 0, 0}, {1, 0, 10}},
      {"side target", from_side, {0, 0, 0}, {0, 0, 5}},
      {"side right", from_side, {0, 0, 1}, {1, 0, 5}},
      {"side eye", from_side, {5, 0, 0}, {0, 0, 0}},
      {"rh target", right_handed, {0, 0, 0}, {0, 0, -10}},
      {"rh right", right_handed, {1, 2, 0}, {1, 2, -10}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(near_vec3(vec3_transform_coord(r.in, r.view), r.want));
  }
  // An eye on the z axis looking along +z needs no turning, so the whole view is the shift that
  // brings the eye to the origin.
  EXPECT_TRUE(near_mat4(from_behind, mat4_translation(0, 0, 10)));
}

TEST(math_matrix, affine_transformation_and_decompose) {
  quat turn = quat_rotation_axis({1, 2, 3}, 0.8f);
  vec3 centre{1, 1, 0}, move{4, 5, 6};
  mat4 m = mat4_affine_transformation(2.0f, &centre, &turn, &move);
  // The scale acts about the origin before the centre is subtracted; only the rotation turns about
  // the centre. Scaling about the centre too would shift the result.
  mat4 want = mat4_multiply(
      mat4_multiply(mat4_multiply(mat4_scaling(2, 2, 2), mat4_translation(-1, -1, 0)),
                    mat4_multiply(mat4_rotation_quaternion(turn), mat4_translation(1, 1, 0))),
      mat4_translation(4, 5, 6));
  EXPECT_TRUE(near_mat4(m, want));
  // A null pointer leaves its step out, so a scale of 1 with three nulls is the identity.
  EXPECT_TRUE(near_mat4(mat4_affine_transformation(1.0f, nullptr, nullptr, nullptr), mat4_identity()));

  mat4 srt = mat4_multiply(mat4_multiply(mat4_scaling(2, 3, 0.5f), mat4_rotation_quaternion(turn)),
                           mat4_translation(-7, 8, 9));
  vec3 scale, translation;
  quat rotation;
  ASSERT_TRUE(mat4_decompose(scale, rotation, translation, srt));
  EXPECT_TRUE(near_vec3(scale, {2, 3, 0.5f}));
  EXPECT_TRUE(same_rotation(rotation, turn));
  EXPECT_TRUE(near_vec3(translation, {-7, 8, 9}));
  // A zero scale flattens one axis, and its direction can no longer be recovered by dividing the
  // scale out, so the call must report failure.
  EXPECT_FALSE(mat4_decompose(scale, rotation, translation, mat4_scaling(1, 0, 1)));
}

TEST(math_plane, construction_and_tests) {
  // Clockwise seen from above: the normal points up.
  plane floor = plane_from_points({0, 2, 0}, {0, 2, 1}, {1, 2, 0});
  EXPECT_FLOAT_EQ(floor.a, 0);
  EXPECT_FLOAT_EQ(floor.b, 1);
  EXPECT_FLOAT_EQ(floor.c, 0);
  EXPECT_FLOAT_EQ(floor.d, -2);
  plane tilted = plane_from_points({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The three points span x + y + z = 1. Made unit length, each part of the normal is 1 / sqrt(3)
  // = n and d is -n, so (1, 1, 1) lies 3n - n = 2n from the plane.
  float n = 1.0f / std::sqrt(3.0f);
  EXPECT_NEAR(tilted.a, n, tolerance);
  EXPECT_NEAR(tilted.d, -n, tolerance);
  EXPECT_NEAR(plane_dot_coord(tilted, {1, 1, 1}), 2 * n, tolerance);

  plane p = plane_from_point_normal({0, 0, 3}, {0, 0, 2});
  // The normal (0, 0, 2) is kept at its given length, so d is -(2 * 3) = -6. Normalising divides
  // all four numbers by 2, which gives the 1 and -3 below.
  EXPECT_FLOAT_EQ(p.d, -6);
  EXPECT_FLOAT_EQ(plane_dot({1, 2, 3, 4}, {1, 1, 1, 1}), 10);
  // Directions leave d out: 1 + 2 + 3 = 6, against 10 when the fourth component counts.
  EXPECT_FLOAT_EQ(plane_dot_normal({1, 2, 3, 4}, {1, 1, 1}), 6);
  plane unit = plane_normalize(p);
  EXPECT_FLOAT_EQ(unit.c, 1);
  EXPECT_FLOAT_EQ(unit.d, -3);

  vec3 hit;
  ASSERT_TRUE(plane_intersect_line(hit, floor, {1, 0, 1}, {1, 1, 1}));  // the line beyond b
  EXPECT_TRUE(near_vec3(hit, {1, 2, 1}));
  // This line runs parallel to the floor and never meets it, so there is no point to return.
  EXPECT_FALSE(plane_intersect_line(hit, floor, {0, 0, 0}, {1, 0, 0}));

  // Turning the plane y = 0 a quarter about z (it becomes x = 0, normal -x),
  // then moving it by (3, 5, 0): the caller passes the inverse transpose of
  // the point transform.
  mat4 move = mat4_multiply(mat4_rotation_z(h), mat4_translation(3, 5, 0));
  mat4 inverse;
  ASSERT_TRUE(mat4_inverse(inverse, move));
  plane moved = plane_transform({0, 1, 0, 0}, mat4_transpose(inverse));
  // The moved plane is -x + 3 = 0. The point (0, 0, 7) lies on the old plane and goes to (3, 5,
  // 7), which must lie on the new one.
  EXPECT_NEAR(moved.a, -1, tolerance);
  EXPECT_NEAR(moved.b, 0, tolerance);
  EXPECT_NEAR(moved.d, 3, tolerance);
  EXPECT_NEAR(plane_dot_coord(moved, vec3_transform_coord({0, 0, 7}, move)), 0, tolerance);
}

TEST(math_ray, intersect_tri) {
  const vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
  struct row {
    const char* name;
    vec3 pos, dir;
    bool hit;
    float u, v, distance;
  };
  // u is the weight of p1 and v that of p2, and a hit needs both at zero or above with a sum of at
  // most 1. "beside" fails with 0.75 + 0.75 = 1.5, while "slanted" hits an edge with u = 0 and
  // still counts.
  const row rows[] = {
      {"front", {0.25f, 0.5f, -2}, {0, 0, 1}, true, 0.25f, 0.5f, 2},
      {"back side counts too", {0.25f, 0.5f, 3}, {0, 0, -1}, true, 0.25f, 0.5f, 3},
      {"distance in units of dir", {0.25f, 0.5f, -2}, {0, 0, 4}, true, 0.25f, 0.5f, 0.5f},
      {"corner p1", {1, 0, -1}, {0, 0, 1}, true, 1, 0, 1},
      {"slanted", {-1, 0.5f, -1}, {1, 0, 1}, true, 0, 0.5f, 1},
      {"beside", {0.75f, 0.75f, -1}, {0, 0, 1}, false, 0, 0, 0},
      {"negative u", {-0.1f, 0.5f, -1}, {0, 0, 1}, false, 0, 0, 0},
      {"behind origin", {0.25f, 0.25f, 1}, {0, 0, 1}, false, 0, 0, 0},
      {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0}, false, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    float u = -9, v = -9, distance = -9;
    ASSERT_EQ(intersect_tri(p0, p1, p2, r.pos, r.dir, &u, &v, &distance), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(u, r.u, tolerance);
    EXPECT_NEAR(v, r.v, tolerance);
    EXPECT_NEAR(distance, r.distance, tolerance);
    // The hit is found twice, from the weights on the triangle and by going along the ray, and the
    // two must agree. Distance counts lengths of dir: from z = -2 with a dir of length 4 it is
    // 0.5.
    vec3 on_triangle = p0 + u * (p1 - p0) + v * (p2 - p0);
    EXPECT_TRUE(near_vec3(on_triangle, r.pos + distance * r.dir));
  }
}

TEST(math_ray, bound_probes) {
  const vec3 lo{-1, -1, -1}, hi{1, 1, 1};
  struct row {
    const char* name;
    vec3 pos, dir;
    bool box, sphere;  // box lo..hi; sphere at the origin, radius 1
  };
  // "box corner only" tells the two probes apart: (0.9, 0.9) is within 1 on each axis, but about
  // 1.27 from the ray's closest point to the centre. The "away" row shows that bounds behind the
  // start do not count.
  const row rows[] = {
      {"straight at", {0, 0, -5}, {0, 0, 1}, true, true},
      {"away", {0, 0, -5}, {0, 0, -1}, false, false},
      {"from inside", {0.5f, 0, 0}, {0, 0, -1}, true, true},
      {"box corner only", {0.9f, 0.9f, -5}, {0, 0, 1}, true, false},
      {"axis-parallel outside", {2, 0, -5}, {0, 0, 1}, false, false},
      {"diagonal", {-5, -5, -5}, {1, 1, 1}, true, true},
      {"passes by", {-5, 3, 0}, {1, 0, 0}, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(box_bound_probe(lo, hi, r.pos, r.dir), r.box);
    EXPECT_EQ(sphere_bound_probe({0, 0, 0}, 1, r.pos, r.dir), r.sphere);
  }
}

// Positions inside larger vertices, as vertex buffers hold them.
struct test_vertex {
  vec3 position;
  vec3 normal;
  // No transform should touch this field; it is there to show a write that runs past the vector or
  // uses the wrong stride.
  uint32_t colour;
};

TEST(math_arrays, strided_transforms_and_bounds) {
  std::vector<test_vertex> vertices = {
      {{1, 2, 3}, {0, 1, 0}, 0xAABBCCDDu},
      {{-4, 0, 1}, {1, 0, 0}, 0x11223344u},
      {{2, -6, 5}, {0, 0, 1}, 0x55667788u},
  };
  mat4 m = mat4_multiply(mat4_rotation_y(0.6f), mat4_translation(1, 2, 3));
  std::vector<test_vertex> moved = vertices;
  // The transforms take the count last, after the matrix, while the bounds functions below take it
  // before the stride. Both are plain integers, so a swap would compile.
  vec3_transform_coord_array(&moved[0].position, sizeof(test_vertex), &vertices[0].position,
                             sizeof(test_vertex), m, vertices.size());
  // Source and destination are the same array here, so this also covers transforming in place.
  vec3_transform_normal_array(&moved[0].normal, sizeof(test_vertex), &moved[0].normal,
                              sizeof(test_vertex), m, moved.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_TRUE(near_vec3(moved[i].position, vec3_transform_coord(vertices[i].position, m)));
    EXPECT_TRUE(near_vec3(moved[i].normal, vec3_transform_normal(vertices[i].normal, m)));
    EXPECT_EQ(moved[i].colour, vertices[i].colour);
  }
  // Packed output from strided input.
  std::vector<vec3> packed(vertices.size());
  // An output stride of 0 means tightly packed vectors, not writing each result to the same place.
  vec3_transform_coord_array(packed.data(), 0, &vertices[0].position, sizeof(test_vertex), m,
                             vertices.size());
  EXPECT_TRUE(near_vec3(packed[2], moved[2].position));

  vec3 lo, hi;
  ASSERT_TRUE(compute_bounding_box(&vertices[0].position, vertices.size(), sizeof(test_vertex), lo, hi));
  EXPECT_TRUE(near_vec3(lo, {-4, -6, 1}, 0));
  EXPECT_TRUE(near_vec3(hi, {2, 2, 5}, 0));
  vec3 centre;
  float radius = 0;
  ASSERT_TRUE(compute_bounding_sphere(&vertices[0].position, vertices.size(), sizeof(test_vertex),
                                      centre, radius));
  // The centre is the mean of the points, not the middle of their box: x is (1 - 4 + 2) / 3 =
  // -1/3. The radius then reaches the point farthest from it, (2, -6, 5), about 5.59 away.
  EXPECT_TRUE(near_vec3(centre, {-1.0f / 3, -4.0f / 3, 3}));
  EXPECT_NEAR(radius, vec3_length(vec3_subtract({2, -6, 5}, centre)), tolerance);

  // No points: nothing to bound, and nothing is read.
  lo = {9, 9, 9};
  EXPECT_FALSE(compute_bounding_box(&vertices[0].position, 0, sizeof(test_vertex), lo, hi));
  EXPECT_FALSE(compute_bounding_sphere(nullptr, 3, 0, centre, radius));
  EXPECT_EQ(lo.x, 9);
}

TEST(math_transform, project_and_unproject) {
  math_viewport viewport{100, 50, 800, 600, 0, 1};
  mat4 world = mat4_translation(0, 0, 5);
  mat4 view = mat4_look_at_lh({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  mat4 projection = mat4_perspective_fov_lh(h, 800.0f / 600.0f, 1, 100);
  // The point straight ahead lands in the middle of the viewport; up is up
  // the screen (smaller y).
  vec3 centre = vec3_project({0, 0, 0}, viewport, &projection, &view, &world);
  // The middle of the viewport includes its offset: 100 + 800 / 2 = 500 across and 50 + 600 / 2 =
  // 350 down.
  EXPECT_NEAR(centre.x, 500, 1e-3f);
  EXPECT_NEAR(centre.y, 350, 1e-3f);
  vec3 above = vec3_project({0, 1, 0}, viewport, &projection, &view, &world);
  EXPECT_LT(above.y, 350);
  // Identity matrices: clip space straight to pixels.
  vec3 corner = vec3_project({-1, 1, 0.5f}, viewport, nullptr, nullptr, nullptr);
  EXPECT_TRUE(near_vec3(corner, {100, 50, 0.5f}));

  const vec3 points[] = {{0, 0, 0}, {3, -2, 10}, {-7, 4, 40}};
  for (vec3 p : points) {
    vec3 pixel = vec3_project(p, viewport, &projection, &view, &world);
    vec3 back;
    ASSERT_TRUE(vec3_unproject(back, pixel, viewport, &projection, &view, &world));
    // The allowance grows with distance because perspective squeezes far depths together near 1,
    // and the way back magnifies rounding. For the last point, about 41 from the origin, it is
    // roughly 0.04.
    EXPECT_TRUE(near_vec3(back, p, 1e-3f * (1 + vec3_length(p))));
  }
  mat4 flat = mat4_scaling(1, 0, 1);
  vec3 untouched{1, 2, 3};
  // A zero y scale makes the combined matrix impossible to invert, so the call must fail and leave
  // its output alone.
  EXPECT_FALSE(vec3_unproject(untouched, {0, 0, 0}, viewport, &flat, nullptr, nullptr));
  EXPECT_EQ(untouched.y, 2);
}

TEST(math_vector, cross_normalize_and_bounds) {
  // Left-handed or not, x cross y is z; the handedness is in how it is drawn.
  EXPECT_TRUE(near_vec3(vec3_cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0));
  EXPECT_FLOAT_EQ(vec2_ccw({1, 0}, {0, 1}), 1);
  EXPECT_TRUE(near_vec3(vec3_normalize({3, 0, 4}), {0.6f, 0, 0.8f}));
  // A vector of no length stays zero instead of becoming NaN through 0 / 0.
  EXPECT_TRUE(near_vec3(vec3_normalize({0, 0, 0}), {0, 0, 0}, 0));
  EXPECT_FLOAT_EQ(vec2_length(vec2_normalize({-5, 12})), 1);
  EXPECT_FLOAT_EQ(vec4_length({1, 2, 2, 4}), 5);
  EXPECT_TRUE(near_vec3(vec3_minimize({1, 5, -2}, {3, -1, 0}), {1, -1, -2}, 0));
  EXPECT_TRUE(near_vec3(vec3_maximize({1, 5, -2}, {3, -1, 0}), {3, 5, 0}, 0));
  EXPECT_TRUE(near_vec3(vec3_lerp({0, 0, 0}, {2, 4, 6}, 0.25f), {0.5f, 1, 1.5f}));
  vec4 a{1, 2, 0, 1}, b{0, 1, 3, -1}, c{2, 0, 1, 1};
  vec4 d = vec4_cross(a, b, c);
  EXPECT_NEAR(vec4_dot(d, a), 0, tolerance);
  EXPECT_NEAR(vec4_dot(d, b), 0, tolerance);
  EXPECT_NEAR(vec4_dot(d, c), 0, tolerance);
  // A zero vector would pass the three dot products above, so the length is checked as well.
  EXPECT_GT(vec4_length(d), 1);
  color4 mixed = color_lerp({0, 0, 0, 1}, {1, 0.5f, 0, 0}, 0.5f);
  EXPECT_FLOAT_EQ(mixed.g, 0.25f);
  // Alpha is blended like the other channels, from 1 to 0, so halfway gives 0.5.
  EXPECT_FLOAT_EQ(mixed.a, 0.5f);
  EXPECT_FLOAT_EQ(color_modulate({0.5f, 1, 1, 1}, {0.5f, 0, 1, 1}).r, 0.25f);
  EXPECT_FLOAT_EQ(color_scale({0.5f, 1, 1, 1}, 2).r, 1);
}

TEST(math_half_float, known_values_and_round_trip) {
  struct row {
    float f;
    uint16_t half;
  };
  // The largest finite half is 65504 and the next step would be 65536. The midpoint, 65520, is a
  // tie that goes to infinity, while 65519 still rounds down. Near 1 the steps are 1/1024, so
  // 0x1.006p0 lies midway between 0x3C01 and 0x3C02 and goes up to the even one.
  const row rows[] = {
      {0.0f, 0x0000},       {-0.0f, 0x8000},      {1.0f, 0x3C00},
      {-2.0f, 0xC000},      {0.1f, 0x2E66},       {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},   {65520.0f, 0x7C00},   {1e9f, 0x7C00},
      {INFINITY, 0x7C00},   {-INFINITY, 0xFC00},  {0x1p-24f, 0x0001},
      {0x1p-25f, 0x0000},         // half the smallest subnormal: ties to even
      {0x1.8p-25f, 0x0001},       // above half rounds up
      {0x1p-14f, 0x0400},         // smallest normal
      {0x1.004p0f, 0x3C01},       {0x1.002p0f, 0x3C00},  // tie rounds to even
      {0x1.006p0f, 0x3C02},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.f);
    // Comparing the bits rather than the values keeps -0.0 apart from 0.0.
    EXPECT_EQ(float32_to_16(r.f), r.half);
  }
  EXPECT_TRUE(std::isnan(float16_to_32(float32_to_16(NAN))));
  // Every finite half value survives the trip through float.
  for (uint32_t bits = 0; bits < 0x10000u; ++bits) {
    uint16_t half = static_cast<uint16_t>(bits);
    // An exponent of all ones with any mantissa bit set is a NaN, whose exact bits need not
    // survive. Infinities have an empty mantissa and stay in the loop.
    if ((half & 0x7C00u) == 0x7C00u && (half & 0x3FFu)) continue;  // NaN
    ASSERT_EQ(float32_to_16(float16_to_32(half)), half) << std::hex << bits;
  }
  // Each value fits a half exactly, so the trip through the arrays must return the same bytes and
  // memcmp is fair.
  const float in[3] = {1, -0.5f, 1024};
  uint16_t halves[3];
  float out[3];
  float32_to_16_array(halves, in, 3);
  float16_to_32_array(out, halves, 3);
  EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
}

}  // namespace

// At most one full turn is added or taken away: 3 pi + 0.5 comes back as pi + 0.5, still outside
// the range. Callers must wrap after each small change and not let turns pile up.
TEST(math_angles, wrap_angle_corrects_once) {
  struct angle_case {
    float in, out;
  };
  const float pi = 3.14159265f;
  const angle_case cases[] = {
      {0.0f, 0.0f}, {pi + 0.5f, -pi + 0.5f}, {-pi - 0.5f, pi - 0.5f}, {3 * pi + 0.5f, pi + 0.5f}, {1.0f, 1.0f},
  };
  for (const angle_case& c : cases) EXPECT_NEAR(wrap_angle(c.in), c.out, 1e-5) << c.in;
}
