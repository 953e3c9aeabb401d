#pragma once
// Small models for the part tests: box-shaped part files and a model whose
// named parts stand at given places.
#include <initializer_list>
#include <string>

#include "platform/math/math_types.h"

struct hierarchy;
class frame;

struct named_part {
  const char* name;
  vec3 position;
};

// A .x file (data-tree path) holding one box from `lo` to `hi` in one
// colour (A8R8G8B8).
bool write_box_model(const std::string& path, vec3 lo, vec3 hi, uint32_t colour = 0xFFC0C0C0u);
// A model of small boxes, one a named frame at its place, loaded as a child
// of `parent`; the parts' rest matrices are their translations.
hierarchy* named_parts_model(frame* parent, std::initializer_list<named_part> parts);
