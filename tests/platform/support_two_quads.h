#pragma once
// The picture of the buffer tests: on a 32 x 32 target, the left half red
// and the right half a colour of the test's choice, as two quads of
// pre-transformed vertices drawn as four triangles from 16-bit indices.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"

struct quad_vertex {
  float x, y, z, rhw;
  uint32_t colour;
};
constexpr uint32_t quad_fvf = FVF_XYZRHW | FVF_DIFFUSE;
constexpr uint32_t two_quads_vertex_bytes = 8 * sizeof(quad_vertex);
constexpr std::array<uint16_t, 12> two_quads_indices = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
constexpr uint32_t two_quads_index_bytes = sizeof two_quads_indices;

// The 8 vertices: 0..3 the left quad, 4..7 the right one in `right_colour`.
std::array<quad_vertex, 8> two_quads_vertices(uint32_t right_colour);
// An index buffer of the quads, written through one lock of the whole
// buffer; null (and a failed expectation) when the device refuses it.
gfx_index_buffer* make_two_quads_indices(gfx_device* device, uint32_t usage, uint32_t pool);
// Clears the target to black, draws the quads unlit without depth test or
// culling, unbinds the buffers and returns the target's pixels.
std::vector<uint32_t> draw_two_quads(gfx_device* device, gfx_vertex_buffer* vb, gfx_index_buffer* ib);
