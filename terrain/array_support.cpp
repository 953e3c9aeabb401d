// The scatter, sway and draw order the array and the mesh array share.
#include "terrain/array_support.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "scene_graph/frame.h"

namespace array_support {

// Takes two draws from the generator, phase then scale. Sine and cosine share one phase, so the
// pair starts on a circle of radius 0.5; the scale runs from 1.25 for a draw of 0 down to 0.75 for
// a draw of 1.
void draw_element_traits(const element_tables& t, int32_t i) {
  const size_t k = static_cast<size_t>(i);
  const float phase = unit_random() * full_turn;
  t.sway_sin[k] = 0.5f * std::sin(phase);
  t.scale[k] = 1.0f + 0.25f * (1.0f - 2.0f * unit_random());
  t.sway_cos[k] = 0.5f * std::cos(phase);
  t.entries[k] = {i, 0};
}

int32_t scatter_on_levelled_ground(const element_tables& t, int32_t count, float radius, vec3 origin, float height,
                                   bool discard_wet) {
  const float sea = world_sea_level();
  for (int32_t i = 0; i < count;) {
    vec3& p = t.positions[static_cast<size_t>(i)];
    p.x = radius * (1.0f - 2.0f * unit_random());
    p.z = radius * (1.0f - 2.0f * unit_random());
    float g = 0;
    g_world.ground_altitude_levelled(p.x + origin.x, p.z + origin.z, &g, height);
    p.y = g - origin.y;
    // The index stays while the count falls, so the next pass overwrites this slot and the loop
    // ends even if all the ground is wet: 10 asked with 3 wet leaves 7, in slots 0 to 6.
    if (sea > g && discard_wet) {
      --count;
      continue;
    }
    draw_element_traits(t, i);
    ++i;
  }
  return count;
}

float element_box(const vec3* positions, int32_t count, float height, vec3* lo, vec3* hi) {
  constexpr float start = 1000000.0f;
  vec3 a{start, start, start}, b{-start, -start, -start};
  for (int32_t i = 0; i < count; ++i) {
    const vec3 p = positions[static_cast<size_t>(i)];
    a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
    b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
  }
  b.y += height;
  *lo = a;
  *hi = b;
  return vec3_length(b - a);
}

void advance_sway(const element_tables& t, int32_t drawn, float k) {
  for (int32_t j = 0; j < drawn; ++j) {
    const size_t e = static_cast<size_t>(t.entries[static_cast<size_t>(j)].element);
    // The sine step below must use this new cosine; with the old one each step would lengthen the
    // pair and the sway would grow without end.
    t.sway_cos[e] -= k * t.sway_sin[e];
    t.sway_sin[e] += k * t.sway_cos[e];
  }
}

void sort_by_view_depth(const element_tables& t, int32_t drawn, vec3 origin, const mat4& view) {
  for (int32_t i = 0; i < drawn; ++i) {
    array_sort_entry& e = t.entries[static_cast<size_t>(i)];
    // Positions stay where they are; only the entries move in the sort, each carrying its element
    // index.
    e.depth = transform_point_z(origin + t.positions[static_cast<size_t>(e.element)], view);
  }
  sort_farthest_first(t.entries, drawn);
}

}  // namespace array_support
