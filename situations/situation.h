#pragma once
#include <cstdint>

// The parsed situation record that the scene applies.
struct situation {
  int32_t vehicle_count = 0;
};
