#pragma once
// Fixture of the overlay and font tests: a null graphics device with draw
// recording as the application's device, and helpers to read recorded draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/overlay.h"
#include "platform/gfx/gfx_device.h"

struct null_device_fixture : ::testing::Test {
  gfx_device* device = nullptr;
  void SetUp() override;
  void TearDown() override;
  // A fresh null device of this back-buffer (and viewport) size.
  void use_viewport(uint32_t width, uint32_t height);
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
};

// The same with a fresh overlay, made after the device and gone before it.
struct overlay_fixture : null_device_fixture {
  std::unique_ptr<overlay> o;
  void SetUp() override;
  void TearDown() override;
};

// x, y and colour of every vertex of a recorded draw, in drawing order.
struct flat_vertex {
  float x, y;
  uint32_t colour;
};
std::vector<flat_vertex> flat_vertices(const gfx_recorded_draw& draw);
