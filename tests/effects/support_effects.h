#pragma once
// A null graphics device with draw recording as the application's device,
// a fresh world and application, and a camera whose position the test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/globals.h"
#include "effects/coloured_vertex.h"
#include "platform/gfx/gfx.h"

struct effects_test : ::testing::Test {
  gfx_device* device = nullptr;
  mat4 camera = mat4_identity();
  void SetUp() override;
  void TearDown() override;
  void place_camera(float x, float y, float z);
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
};

// The vertices of a recorded user-memory draw as coloured vertices.
std::vector<coloured_vertex> drawn_vertices(const gfx_recorded_draw& d);

// A mono 16-bit 22050 Hz sound file of `frames` samples of a sine of this
// amplitude and phase step a sample.
std::vector<uint8_t> tone_wave_file(uint32_t frames, double amplitude, double step);
