#pragma once
// A box of textured particles that travels with the camera: rain, hail or
// snow falling around it, or bubbles rising under water. Particles never
// die: a fixed set moves with the wind (or the current under water) and its
// fall speed and is wrapped around inside the box, and the box follows the
// camera. Vertex positions are relative to the box's anchor, the
// translation of `world`.
#include <cstdint>

#include "platform/math/math_types.h"

class gfx_texture;
class gfx_vertex_buffer;

// Vertices of one object: 1024 of position and one texture pair.
constexpr int32_t rain_vertex_capacity = 1024;

struct rain_vertex {
  float x, y, z;
  float u, v;
};

class rain {
 public:
  mat4 world;
  vec3 previous_centre;
  vec3 centre;
  // 1: a particle is a quad of two triangles; 0: one triangle.
  uint8_t quad_layout = 0;
  int32_t vertex_count = 0;
  float fall_speed = 0;  // m/s down; negative rises
  float ahead = 0;       // m of the box centre in front of the camera
  float half_size = 1;   // m, half the box edge
  float particle_size = 0.2f;  // m, a sprite's edge
  gfx_vertex_buffer* vertex_buffer = nullptr;
  gfx_texture* texture = nullptr;

  rain();
  virtual ~rain();
  rain(const rain&) = delete;
  rain& operator=(const rain&) = delete;

  // Creates and fills the buffer and takes the texture (when a path is
  // given) from the texture cache as brightness-alpha on white. False when
  // the buffer cannot be made.
  bool init_device_objects(const char* texture_path);
  // 0..1 of the particles; a value that is not a number shows none.
  void set_intensity(float x);
  float intensity() const { return static_cast<float>(vertex_count) / static_cast<float>(rain_vertex_capacity); }
  void shift(float dx, float dy, float dz);
  void update();
  void render();
  void release();
  // Construction values again, device objects gone.
  void reset();
};
