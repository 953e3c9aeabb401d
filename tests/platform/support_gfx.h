#pragma once
// Helpers of the graphics device tests: a small null device, a window of
// their own (tests may use SDL directly), a GL device on it, and readback of
// the back buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"

// A 64 x 64 null device, the test hooks reset before it is made.
struct null_device_test : ::testing::Test {
  gfx_device* device = nullptr;
  void SetUp() override;
  void TearDown() override;
};

struct gfx_test_context {
  void* window = nullptr;  // SDL_Window*
  gfx_device* device = nullptr;
  uint32_t width = 0, height = 0;
};

// Opens an SDL window with GL and a device of that back-buffer size with a
// D24S8 depth buffer; false (and a message) when there is no display.
bool gfx_open_test_device(uint32_t width, uint32_t height, gfx_test_context* out,
                          uint32_t multisample = MULTISAMPLE_NONE);
void gfx_close_test_device(gfx_test_context* context);
// A second window of the same kind (for presenting into several windows).
void* gfx_open_test_window(uint32_t width, uint32_t height);
void gfx_close_test_window(void* window);
// Pixels of the render target (the back buffer when null) as A8R8G8B8 words, row 0 at the top.
std::vector<uint32_t> gfx_read_target(gfx_device* device, gfx_surface* target = nullptr);
// What a window shows after a present (width x height from its top left), row 0 at the top.
std::vector<uint32_t> gfx_read_window(gfx_device* device, void* window, uint32_t width, uint32_t height);
// Channel-wise distance of two ARGB words (largest channel difference).
int gfx_color_distance(uint32_t a, uint32_t b);
