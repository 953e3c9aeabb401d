#pragma once
// The sky with its clouds and precipitation, in the least form the scene's
// start-up and frame render call: it holds the light record the shaders
// use and the weather fields a situation sets, and draws nothing yet. The
// clear colour of the frame (the world's sky colour) shows where the sky
// dome will be.
#include <cstdint>

#include "platform/gfx/gfx_types.h"

// A particle emitter drawn around the camera: rain, hail, snow, or the
// bubbles seen under water. Nothing is drawn while it is empty.
struct rain {
  int32_t intensity = 0;
  void render();
};

// The cloud layer and its puffs.
struct clouds {
  float cover = 0;  // fraction of the sky, 0..1
  void render();
};

struct sky {
  // The sun (or moon) light; the world's `sun_light` points here once the
  // sky is loaded.
  gfx_light light_record;
  struct clouds clouds;
  struct rain rain, hail, snow, bubbles;
  int32_t thunder = 0;  // a lightning bolt is drawn while set

  sky();
  // Loads the sky's textures, colour map, meshes, clouds, stars and the
  // four emitters.
  void load();
  // The dome, sun, moon and stars: plain (fixed function) or with the sky
  // shaders.
  void render(bool plain);
  void render_shaded();
  void render_lightning();
  // Per frame in the near world: weather, clouds and precipitation, then
  // the lighting.
  void update();
  // Sun and moon for the time of day, the light, fog and sky colours and
  // the far clipping distance.
  void update_lighting();
};
