#pragma once
// The order every draw walks the grids in: the outer tiles row by row
// without the centre one (the land patches cover it), then the land patches
// row by row, all of them or only those at full resolution (step 1).
#include "terrain/terrain.h"

enum class patch_walk { land_only, full_resolution_only, tiles_and_land };

template <class patch_fn>
void walk_patches(terrain& land, patch_walk which, patch_fn draw) {
  if (which == patch_walk::tiles_and_land && land.outer_tiles) {
    const int32_t t = land.tiles_per_side, centre = (t - 1) / 2;
    for (int32_t i = 0; i < t; ++i)
      for (int32_t j = 0; j < t; ++j)
        if (i != centre || j != centre) draw(land.outer_tiles[static_cast<size_t>(i * t + j)]);
  }
  if (!land.land_patches) return;
  const int32_t n = land.patches_per_side;
  for (int32_t k = 0; k < n * n; ++k) {
    terrain_patch& p = land.land_patches[static_cast<size_t>(k)];
    if (which != patch_walk::full_resolution_only || p.step < 2) draw(p);
  }
}
