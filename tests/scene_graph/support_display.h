#pragma once
// Helpers of the scene-graph drawing tests under Xvfb: a visible window with
// a GL device on it, a private working folder for the files they write, and
// the back buffer read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/win/win.h"

struct display_test : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  std::filesystem::path old_dir, dir;

  // A square window `size` pixels across with a device on it (X8R8G8B8 back
  // buffer, D24S8 depth), a fresh application and world, the device in
  // g_app. Skips the test without a display or a GL device; the caller
  // returns when IsSkipped() or HasFatalFailure().
  void open_display(const char* class_name, const char* title, uint32_t size, uint32_t behaviour);
  // The cached textures, the device and the window go, the application is
  // reset and the private folder removed; safe after a skip.
  void close_display();
};

// The back buffer as `size` x `size` A8R8G8B8 texels, top row first; empty
// when it cannot be read.
std::vector<uint32_t> read_back_buffer(gfx_device* device, uint32_t size);
