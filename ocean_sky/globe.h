#pragma once
// The earth seen from high above: above the globe altitude the scene shows a
// textured spherical cap of the earth around the point below the camera,
// rebuilt at most once a second, under a bright atmosphere ring on the
// horizon. The whole globe is shrunk by `scale` about the camera so that it
// stays inside the far plane. Distances in metres, angles in radians.
#include <array>
#include <cstdint>

#include "platform/math/math_types.h"

class gfx_texture;
class gfx_vertex_buffer;
class gfx_vertex_shader;
class gfx_pixel_shader;

// Earth textures in stage order: colour, relief (a du/dv bump map), night,
// clouds, smoke (cloud puffs), ripples, mask (white over water) and lights.
constexpr int globe_texture_count = 8;
constexpr int32_t globe_vertex_capacity = 14406;
constexpr int32_t ring_vertex_capacity = 888;
// Grid points of the largest cap: 2n + 1 with n = 24.
constexpr int32_t globe_grid_capacity = 49;

struct globe_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

struct ring_vertex {
  float x, y, z;
  uint32_t colour;
};

class globe {
 public:
  mat4 globe_matrix;
  mat4 ring_matrix;
  std::array<gfx_texture*, globe_texture_count> textures{};
  gfx_vertex_buffer* globe_buffer = nullptr;
  gfx_vertex_buffer* ring_buffer = nullptr;
  gfx_vertex_shader* globe_vertex_shader = nullptr;
  gfx_vertex_shader* ring_vertex_shader = nullptr;
  gfx_pixel_shader* globe_pixel_shader = nullptr;
  uint8_t textures_loaded = 0;
  int32_t triangle_count = 0;
  int32_t last_build = 0;  // frame clock, ms
  int32_t ring_vertex_count = 0;
  float centre_distance = 0;   // |camera altitude| + radius
  float horizon_angle = 0;     // at the earth's centre, below-camera point to horizon
  float horizon_distance = 0;  // camera to horizon
  float radius = 6366707.0f;
  float scaled_radius = 0;
  float scale = 0;
  // The grid of the last rebuild: n (cells 2n x 2n) and which rows were
  // pulled to a pole.
  int32_t half_cells = 0;
  std::array<uint8_t, globe_grid_capacity> row_clamped{};

  globe();
  ~globe();
  globe(const globe&) = delete;
  globe& operator=(const globe&) = delete;

  // Buffers, the ring and the shaders.
  void init_device_objects();
  void load_shaders();
  void fill_ring();
  // Loads the eight earth textures with the start-up screen's lines.
  void load_earth_textures();
  // Per frame above the globe altitude: the textures once, the cap at most
  // once a second.
  void update();
  void build_cap();
  void set_shader_constants();
  void render_globe();
  void render_atmosphere();
  // Only the earth textures; they load again on the next update at altitude.
  void release_textures();
  // Buffers, textures and shaders.
  void release();
};
