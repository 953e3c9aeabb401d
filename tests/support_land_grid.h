#pragma once
// A land grid loaded into the scene without a scenery's files, for what
// asks the scene's ground (loaded_ground_over_water, the world's ground
// queries). Inline: test programs of several folders and a benchmark use
// it.
#include <cmath>
#include <cstdint>

#include "app/globals.h"

// A square grid of `side` cells of `cell` m round (east, north), degrees,
// each height (whole metres over the water) given by `height(x, y)` for
// the metres east and north of the middle; the water at 0, no origin
// shift. The ground's queries give the world's outside height within the
// grid's last cell each way.
template <typename height_at>
void load_land_grid(int32_t side, float cell, float east, float north, height_at height) {
  constexpr float metres_per_degree = 111120.0f;
  terrain& t = g_scene.terrain;
  const float span = static_cast<float>(side) * cell / metres_per_degree;
  t.rows = t.cols = side;
  t.cell_size = cell;
  t.west = east - 0.5f * span;
  t.south = north - 0.5f * span;
  t.east = t.west + span;
  t.north = t.south + span;
  t.elevations.reset(new int16_t[static_cast<size_t>(side) * static_cast<size_t>(side)]);
  const float middle = 0.5f * static_cast<float>(side);
  for (int32_t row = 0; row < side; ++row)
    for (int32_t col = 0; col < side; ++col)
      t.elevations[static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(col)] =
          static_cast<int16_t>(std::lround(height((static_cast<float>(col) - middle) * cell,
                                                  (static_cast<float>(row) - middle) * cell)));
  g_world.water_level = 0;
  g_world.origin_offset = {};
}

// The scene without land again.
inline void unload_land_grid() {
  terrain& t = g_scene.terrain;
  t.elevations.reset();
  t.rows = t.cols = 0;
}
