#pragma once
// The plants, bushes and the sign of Sample Bay: the array rules its
// scenery.txt carries (grass on the grass texture, pines on the forest
// texture), and the looks they and the ground decals show.
#include <cstdint>
#include <string>

namespace sample_bay {

// Texture rule indices of the sample's scenery.txt (the order the map
// generator tries them in is the table's order in sample_world.cpp).
constexpr int grass_texture = 2;
constexpr int forest_texture = 5;

// One array rule: element size (m), the half side of the field that
// follows the camera (m), elements, texture rule index and the look.
struct array_rule_data {
  float width, height, array_size, elements;
  int texture;
  const char* look;
};

// Grass clumps big enough to be seen from the harbour across the basin,
// and pines through the impostor of their model (common\pine.x: rule names
// are plain file names, found along the resource search path). The fields
// reach from the harbour to the meadows and the forest behind the houses;
// the elements fade out towards the edge.
inline constexpr array_rule_data array_rules[] = {
    {1.6f, 1.1f, 500.0f, 5000.0f, grass_texture, "grass.dds"},
    {7.0f, 12.0f, 1000.0f, 5000.0f, forest_texture, "pine.x"},
};

inline uint32_t texture_bit(int rule) { return 1u << static_cast<uint32_t>(rule); }

}  // namespace sample_bay

// Writes common\pine.x, the grass pictures (grass.dds and its night
// variant grass_n.dds) and the decal pictures (a sign, bushes) under `run`;
// false (with a message on stderr) when a file cannot be written.
bool write_sample_bay_array_looks(const std::string& run);
