#pragma once
// Small pieces the array and the mesh array share when they scatter and sort
// their elements.
#include <cstdint>
#include <memory>
#include <new>

#include "platform/random.h"

namespace array_support {

// 2 pi as the scatter draws it.
constexpr float full_turn = 6.2831855f;
// The draw order is refreshed at most this often, plus a millisecond a metre.
constexpr int32_t sort_interval_ms = 200;

// Uniform in 0..1.
inline float unit_random() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

// A zero-filled table of n entries; empty when memory runs out.
template <class T>
std::unique_ptr<T[]> zeroed(int32_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]());
}

}  // namespace array_support
