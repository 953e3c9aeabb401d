#pragma once
// The clouds around the camera: up to 4096 puffs (camera-facing quads
// scattered over a square around the camera, in the middle of a layer of
// the cloud thickness above the cloud base) and a flat textured layer at the
// cloud base. The cover decides how many puffs exist and which layer picture
// is used. Both drift with the wind, follow the camera without jumps and
// curve down with the earth. Distances in metres.
#include <array>
#include <cstdint>

#include "ocean_sky/cloud_puff_outline.h"
#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"

class gfx_texture;
class gfx_vertex_buffer;

constexpr int32_t cloud_puff_capacity = 4096;
constexpr int32_t cloud_texture_count = 8;
// Layer pictures "graphics\clouds1.dds" to "clouds8.dds".
constexpr int32_t cloud_layer_texture_count = 8;
constexpr int32_t cloud_layer_vertex_capacity = 2400;

struct cloud_puff {
  float x, y, z;   // from the anchor; y is the earth's curvature drop
  float seed;      // index + 0.1: picks the puff's picture
  float sort_key;  // -5..5: decides which puffs a cover shows
  float distance;  // from the camera at the last update
};

struct cloud_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Position, normal, colour and two texture pairs (only the first written).
struct cloud_layer_vertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u0, v0, u1, v1;
};

class cloud_layer {
 public:
  mat4 world;  // translation: x, z the drift, y the cloud base
  int32_t texture_number = 0;  // 0..8, 0 for no picture
  int32_t vertex_count = 0;
  float cell = 40000.0f;  // m
  float repeat = 1.0f;    // picture repeats per cell
  gfx_material material;
  gfx_vertex_buffer* vertex_buffer = nullptr;
  gfx_texture* texture = nullptr;

  cloud_layer();
  ~cloud_layer();
  cloud_layer(const cloud_layer&) = delete;
  cloud_layer& operator=(const cloud_layer&) = delete;

  void build();
  // The picture for a cover 0..1; a cover that is not a number counts as 0.
  void set_cover(float cover);
  float texture_fraction() const { return static_cast<float>(texture_number) / 8.0f; }
  void update();
  void scroll(float dx, float dz);
  void shift(float dx, float dy, float dz);
  void render();
  void release();
};

class clouds {
 public:
  cloud_layer layer;
  mat4 world;  // translation: the puff set's anchor
  int32_t puff_count = 0;
  float extent = 25000.0f;    // half the puff square's edge
  float thickness = 1000.0f;  // never below 1 m
  float cover = 0;            // 0..1
  std::array<cloud_puff, cloud_puff_capacity> puffs{};
  std::array<cloud_vertex, 6> puff_quad{};
  gfx_material puff_material;
  std::array<gfx_texture*, cloud_texture_count> puff_textures{};
  // Frame clock of the next distance sort, ms.
  int32_t next_sort_ms = 0;

  clouds();
  virtual ~clouds();
  clouds(const clouds&) = delete;
  clouds& operator=(const clouds&) = delete;

  void load();
  void set_cover(float c);
  float get_cover() const { return cover; }
  void set_thickness(float t);
  void set_extent(float e);
  void update();
  void render();
  void shift_origin(float dx, float dy, float dz);
  void release();
  // Construction values again, device objects gone.
  void reset();
  // How many puffs the last render drew (for the tests and the benchmark).
  int32_t puffs_drawn = 0;
  // The part of each puff picture that can show, read at load; a picture
  // without outlines is drawn as its whole square.
  std::array<puff_outline_set, cloud_texture_count> puff_outlines{};
  // The sampler's mip level reach for a puff's square of `width` x
  // `height` pixels on the screen: the last outline level its samples
  // can read.
  int32_t puff_outline_level(const puff_outline_set& set, float width, float height) const;
};
