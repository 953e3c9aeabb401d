#pragma once
#include <array>

#include "platform/math/math_types.h"

// Vertices of the heads-up heading tape, built before the program starts.
struct heading_tape_table {
  std::array<vec3, 4> corners{};
};
