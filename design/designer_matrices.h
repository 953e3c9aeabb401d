#pragma once
#include "platform/math/math_types.h"

// The view, projection and combined matrices of the scenery designer.
struct designer_matrix_set {
  mat4 view;
  mat4 projection;
  mat4 view_projection;
  designer_matrix_set() {
    for (int i = 0; i < 4; ++i) view.m[i][i] = projection.m[i][i] = view_projection.m[i][i] = 1.0f;
  }
};
