#pragma once
// A null graphics device with draw recording as the application's device,
// with fresh world and application state, for the sky drawing tests; and
// the vertices of a buffer or a recorded draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"

struct sky_device_test : ::testing::Test {
  gfx_device* device = nullptr;
  void SetUp() override;
  void TearDown() override;
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
};

// The first `count` records of a vertex buffer, as the given vertex type.
template <typename vertex>
std::vector<vertex> buffer_vertices(gfx_vertex_buffer* buffer, int32_t count) {
  std::vector<vertex> out;
  void* bits = nullptr;
  if (!buffer || count <= 0 || buffer->lock(0, 0, &bits, 0) != S_OK || !bits) return out;
  out.resize(static_cast<size_t>(count));
  std::memcpy(out.data(), bits, sizeof(vertex) * out.size());
  buffer->unlock();
  return out;
}
