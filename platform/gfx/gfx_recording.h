#pragma once
// Recorded draw calls. A device with recording on keeps, for every draw, the
// primitive type and count, the vertex format, the vertices the draw reads
// (as bytes, decodable to floats), its indices, and the state it was drawn
// with, so that drawing code can be checked against exact vertex tables
// without a display. Recording works on GL devices and on null devices alike.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/gfx_resources.h"

class gfx_base_texture;
class gfx_surface;
class gfx_shader;

enum class gfx_draw_kind : uint32_t {
  primitive = 1,          // draw_primitive from the stream source
  indexed = 2,            // draw_indexed_primitive from stream source and index buffer
  primitive_up = 3,       // draw_primitive_up from user memory
  indexed_up = 4,         // draw_indexed_primitive_up from user memory
};

// One vertex decoded from its format; absent parts keep their defaults
// (diffuse opaque white, specular 0, like the fixed-function pipeline).
struct gfx_decoded_vertex {
  vec4 position;  // w = rhw for pre-transformed vertices, 1 otherwise
  vec3 normal;
  float point_size = 0;
  uint32_t diffuse = 0xFFFFFFFFu;
  uint32_t specular = 0;
  std::array<vec4, 8> tex{};
  // Vertex blending: the weights the vertex carries (unused ones 0) and its
  // four palette indices, index k in byte k.
  std::array<float, 4> blend_weights{};
  uint32_t blend_indices = 0;
};

struct gfx_recorded_draw {
  gfx_draw_kind kind = gfx_draw_kind::primitive;
  uint32_t primitive_type = 0;
  uint32_t primitive_count = 0;
  uint32_t fvf = 0;
  uint32_t stride = 0;
  // The draw's own arguments as the caller gave them.
  int32_t base_vertex = 0;
  uint32_t start_vertex = 0, min_index = 0, num_vertices = 0, start_index = 0;
  // Vertices the draw reads: from user memory, or from the stream source
  // starting at its first vertex (start_vertex, or base_vertex + min_index).
  std::vector<uint8_t> vertices;
  uint32_t vertex_count = 0;
  // Indices as given (16-bit ones widened), relative to the first recorded
  // vertex: index i of the draw reads vertices[indices[i] - first] where
  // first is min_index (indexed draws).
  std::vector<uint32_t> indices;
  uint32_t index_size = 0;  // 0, 2 or 4
  // State at the draw.
  std::array<uint32_t, render_state_count> render_states{};
  std::array<std::array<uint32_t, texture_stage_state_count>, 4> stage_states{};
  std::array<std::array<uint32_t, sampler_state_count>, 4> sampler_states{};
  std::array<const gfx_base_texture*, 4> textures{};
  mat4 world, view, projection;
  // The blend palette (world matrices 0 ..) while RS_VERTEXBLEND is on;
  // empty otherwise.
  std::vector<mat4> blend_matrices;
  std::array<mat4, 4> texture_transforms;
  gfx_material material;
  uint32_t enabled_lights = 0;  // bit i: light index i enabled (indices 0..31)
  const gfx_shader* vertex_shader = nullptr;
  const gfx_shader* pixel_shader = nullptr;
  const gfx_surface* render_target = nullptr;
  gfx_viewport viewport;
  // Instances the draw makes (draw_indexed_primitive_instanced), 1 for
  // every other draw; the instanced draws, of one instance too, also keep
  // the vertex program constants, where the instances find what tells them
  // apart.
  uint32_t instance_count = 1;
  std::vector<vec4> vs_constants;
  // The per-instance stream of draw_primitive_up_instanced (empty for
  // every other draw).
  std::vector<gfx_instance> instances;
  // The values of the effect parameters the draw's programs read, when
  // they come from an effect (empty otherwise).
  std::vector<gfx_param> effect_params;

  // Vertex i of the recorded vertices (0 .. vertex_count - 1), decoded.
  gfx_decoded_vertex vertex(uint32_t i) const;
  // The vertices in drawing order: indices resolved for indexed draws.
  std::vector<gfx_decoded_vertex> expanded() const;
};

// Upper bound of recorded draws; later draws are counted but not kept.
constexpr uint32_t max_recorded_draws = 65536;
