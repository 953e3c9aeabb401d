#pragma once
// What the models draw over themselves as the sea-floor caustics in the
// render pass without shadows (`shadow_mode` 2): the projection of the
// caustics picture from camera space, the caustics material and the
// current picture of the wave sequence. The world sets it for each frame;
// while it holds no picture the models draw no caustics.
#include "platform/gfx/gfx_types.h"

class gfx_texture;

struct caustics_pass {
  mat4 texture_matrix;
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
  gfx_texture* picture = nullptr;
};

caustics_pass& model_caustics();
