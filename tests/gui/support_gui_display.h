#pragma once
// A real window and GL device for the GUI's pixel tests (Xvfb, llvmpipe):
// the GUI pass's states over a black frame and the frame read back.
#include <cstdint>
#include <vector>

#include "platform/win/win.h"

struct gfx_device;

enum class display_open { ok, no_display, no_device, failed };

struct gui_display_device {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  // A popup window of the size with a device on it, made the program's
  // device. The class name keeps one test's windows apart from another's.
  display_open open(const char* class_name, uint32_t width, uint32_t height);
  // The same in a fixture's SetUp: true when it opened; else the test has
  // failed (no window or device system) or is skipped (no display or GL
  // device), and SetUp returns.
  bool open_for_test(const char* class_name, uint32_t width, uint32_t height);
  // Gives back the fonts' textures, the device and the window.
  void close();
};

// Clears to black, begins the scene and sets what the GUI pass sets: alpha
// blending, no depth, no lighting or culling, the 2-D view.
void begin_gui_pass(gfx_device* device);
// The back buffer's pixels, row by row (X8R8G8B8); false when it could not
// be read.
bool read_back_frame(gfx_device* device, uint32_t width, uint32_t height, std::vector<uint32_t>* pixels);
// Draws the whole GUI as the GUI pass would, fully faded in, over black,
// and reads it back; false when it could not be read.
bool draw_gui_and_read_back(gfx_device* device, uint32_t width, uint32_t height, std::vector<uint32_t>* pixels);
