#pragma once
// The ocean wave model. It is the base part of the scene's terrain.
#include <cstdint>

struct sea {
  // Settings [use_tiles] (the tiled regular sea instead of the view-adaptive
  // mesh) and [use_displacement] (bow waves displace the adaptive mesh).
  uint8_t use_tiles = 1;
  uint8_t use_displacement = 0;
  // Share of the wind's waves, 0.25 to 1: lowered while land lies upwind.
  float wave_factor = 1.0f;
  // Distance from the camera of the bow wave chosen to raise the sea, m;
  // set far before the vehicles offer theirs each frame.
  float wave_source_distance = 1000000.0f;

  // The sea surface without the water effect (the view from under water).
  void render();
};
