#pragma once
// The ocean wave model. It is the base part of the scene's terrain.
#include <cstdint>

struct sea {
  // Settings [use_tiles] (the tiled regular sea instead of the view-adaptive
  // mesh) and [use_displacement] (bow waves displace the adaptive mesh).
  uint8_t use_tiles = 1;
  uint8_t use_displacement = 0;

  // The sea surface without the water effect (the view from under water).
  void render();
};
