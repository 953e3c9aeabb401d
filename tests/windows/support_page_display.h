#pragma once
// A 1280 x 720 GL window (Xvfb and llvmpipe) for a panel page's pixels, with
// a panel boat as the own vehicle; a test adds what its page shows before
// `own_the_boat` and reads the back buffer into `pixels`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "../gui/support_gui_display.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "support_windows.h"

struct page_display_test : ::testing::Test {
  static constexpr uint32_t view_width = 1280, view_height = 720;
  struct rgb {
    int r, g, b;
  };

  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
  std::unique_ptr<vehicle> boat;

  // Opens the window (skips without a display) and makes the boat.
  void open(const char* name) {
    if (!display.open_for_test(name, view_width, view_height)) return;
    device = display.device;
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
    if (!g_scene.objects) create_frame(nullptr, &g_scene.objects, "objects");
    boat = make_panel_vehicle();
  }
  void own_the_boat() {
    g_scene.vehicles[0] = boat.get();
    g_scene.vehicle_count = 1;
    g_scene.own_vehicle = boat.get();
  }
  void TearDown() override {
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    g_scene.own_vehicle = nullptr;
    if (boat) boat->release_weapon_stations();
    boat.reset();
    delete_frame(g_scene.objects);
    g_world.pick_until_ms = 0;
    display.close();
  }
  // Pixel of a point of a page whose origin sits at (origin_x, origin_y) in
  // root units, one unit 320 pixels across and 240 up.
  rgb at(float origin_x, float origin_y, float x, float y) const {
    const int px = static_cast<int>(std::floor(320.0f * (x + origin_x) + 640.0f));
    const int py = static_cast<int>(std::floor(360.0f - 240.0f * (y + origin_y)));
    const uint32_t p = pixels[static_cast<size_t>(py) * view_width + static_cast<size_t>(px)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
};
