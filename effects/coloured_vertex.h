#pragma once
// The vertex of flames, trails and particle quads: a position, a diffuse
// colour (ARGB) and one texture coordinate pair, 24 bytes, drawn from user
// memory through the fixed-function pipeline.
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"

struct coloured_vertex {
  vec3 position;
  uint32_t colour = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(coloured_vertex) == 24);

constexpr uint32_t coloured_vertex_fvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
