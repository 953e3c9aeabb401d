// The array's least form: its fields and the element layout of its creators.
#include "terrain/array.h"

#include <algorithm>

#include "scene_graph/owned_frames.h"

array::array() {
  type = frame_type_array;
  set_name("array");
}

bool array::load(const char* look) {
  set_name(look);
  return false;
}

void array::set_color(int32_t r, int32_t g, int32_t b, int32_t a) {
  auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  colour = byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

bool array::reserve_elements(int32_t n) {
  if (n < 0) return false;
  // The creators bound n (65,536 elements at most), so the growth is small.
  if (element_positions.size() < static_cast<size_t>(n)) element_positions.resize(static_cast<size_t>(n));
  return true;
}

void array::center_on_elements() {
  const int32_t n = std::clamp(element_count, 0, static_cast<int32_t>(element_positions.size()));
  if (n == 0) return;
  vec3 c{};
  for (int32_t i = 0; i < n; ++i) c = c + element_positions[static_cast<size_t>(i)];
  c = c * (1.0f / static_cast<float>(n));
  for (int32_t i = 0; i < n; ++i) element_positions[static_cast<size_t>(i)] = element_positions[static_cast<size_t>(i)] - c;
  set_position(local_x() + c.x, local_y() + c.y, local_z() + c.z);
}

hresult create_array(frame* parent, array** out) { return create_owned_frame(parent, out); }
