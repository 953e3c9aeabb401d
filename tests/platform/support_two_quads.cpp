/*
 * Builds and draws the two-quad picture that the buffer tests compare. The vertices and indices
 * fill the caller's buffers, and draw_two_quads sets the states it depends on, draws, and reads
 * the back buffer.
 */
#include "support_two_quads.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support_gfx.h"

std::array<quad_vertex, 8> two_quads_vertices(uint32_t right_colour) {
  // Edges on pixel boundaries: Direct3D's pixel centres sit on whole numbers.
  const float m = 15.5f, r = 31.5f, b = 31.5f;
  // With centres on whole numbers, -0.5 to 15.5 covers columns 0 to 15 and 15.5 to 31.5 covers 16
  // to 31, so no pixel is shared or missed.
  return {{{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000u},
           {m, -0.5f, 0.5f, 1, 0xFFFF0000u},
           {-0.5f, b, 0.5f, 1, 0xFFFF0000u},
           {m, b, 0.5f, 1, 0xFFFF0000u},
           {m, -0.5f, 0.5f, 1, right_colour},
           {r, -0.5f, 0.5f, 1, right_colour},
           {m, b, 0.5f, 1, right_colour},
           {r, b, 0.5f, 1, right_colour}}};
}

gfx_index_buffer* make_two_quads_indices(gfx_device* device, uint32_t usage, uint32_t pool) {
  gfx_index_buffer* ib = nullptr;
  EXPECT_EQ(device->create_index_buffer(two_quads_index_bytes, usage, FMT_INDEX16, pool, &ib), S_OK);
  if (!ib) return nullptr;
  void* p = nullptr;
  EXPECT_EQ(ib->lock(0, 0, &p, 0), S_OK);
  if (p) std::memcpy(p, two_quads_indices.data(), two_quads_index_bytes);
  ib->unlock();
  return ib;
}

std::vector<uint32_t> draw_two_quads(gfx_device* device, gfx_vertex_buffer* vb, gfx_index_buffer* ib) {
  device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  device->set_render_state(RS_LIGHTING, 0);
  device->set_render_state(RS_ZENABLE, 0);
  device->set_render_state(RS_CULLMODE, CULL_NONE);
  device->set_fvf(quad_fvf);
  device->set_stream_source(0, vb, 0, sizeof(quad_vertex));
  device->set_indices(ib);
  device->begin_scene();
  device->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, 8, 0, 4);
  device->end_scene();
  // Unbound so that the device does not go on using buffers the test is about to release or lock.
  device->set_stream_source(0, nullptr, 0, 0);
  device->set_indices(nullptr);
  return gfx_read_target(device);
}
