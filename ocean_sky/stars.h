#pragma once
// The star field: up to 2048 stars of the catalogue "graphics\star_map.txt",
// each a small textured square on a sphere of radius 10 around the camera,
// turned to the sidereal time and latitude by the sky's lighting, with a
// brightness and a number shown that follow the darkness of the sky and the
// fog above the camera.
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"

class gfx_texture;
class gfx_vertex_buffer;

struct star_vertex {
  float x, y, z;
  float u, v;
};

class stars {
 public:
  int32_t star_count = 0;
  int32_t star_vertex_count = 0;  // 6 per star shown
  int32_t max_shown = 1024;       // stars shown at full brightness
  float size_scale = 0.00015f;
  float radius = 10.0f;
  mat4 world;  // set by the sky's lighting
  gfx_material material;
  gfx_vertex_buffer* vertex_buffer = nullptr;
  gfx_texture* texture = nullptr;

  stars();
  virtual ~stars();
  stars(const stars&) = delete;
  stars& operator=(const stars&) = delete;

  // False when the buffer cannot be made; a missing catalogue leaves no
  // stars and is no failure.
  bool load();
  void set_color(float r, float g, float b, float a);
  void render();
  void release();
};
