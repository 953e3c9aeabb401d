#pragma once
// Small pieces the array and the mesh array share when they scatter, sway
// and sort their elements.
#include <cstdint>
#include <memory>
#include <new>

#include "platform/math/math.h"
#include "platform/random.h"
#include "terrain/array.h"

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

// The element tables of an array or a mesh array, borrowed for one call;
// each holds at least as many entries as the call walks.
struct element_tables {
  array_sort_entry* entries = nullptr;
  float* sway_sin = nullptr;
  float* scale = nullptr;
  float* sway_cos = nullptr;
  vec3* positions = nullptr;
};

// Phase, height scale and draw-order entry of element i from the shared
// generator, in the order the scatter draws them.
void draw_element_traits(const element_tables& t, int32_t i);
// Scatters `count` elements within plus or minus `radius` of `origin`
// (world m) in x and z, each on the levelled ground with the drop `height`,
// relative to the origin, with its traits. With `discard_wet`, an element
// whose ground lies below the sea is drawn again in its place and the count
// shrinks. Returns the elements kept.
int32_t scatter_on_levelled_ground(const element_tables& t, int32_t count, float radius, vec3 origin, float height,
                                   bool discard_wet);
// The box of the first `count` positions with `height` added on top
// (+-1000000 when there are none); returns the length of its diagonal.
float element_box(const vec3* positions, int32_t count, float height, vec3* lo, vec3* hi);
// Advances the oscillators of the first `drawn` entries' elements by
// k = frame time x sway rate (c first, then s with the new c).
void advance_sway(const element_tables& t, int32_t drawn, float k);
// The view depth of the first `drawn` entries' elements, then the entries
// farthest first.
void sort_by_view_depth(const element_tables& t, int32_t drawn, vec3 origin, const mat4& view);

}  // namespace array_support
