// The weapons panel's pixels on the GL device at 1280 x 720 (Xvfb and
// llvmpipe): three stations on a boat, the station area dark green, the
// selected station's mark filled bright green and another's only outlined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/globals.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "../gui/support_gui_display.h"
#include "support_windows.h"
#include "windows/sim_pages.h"

namespace {

constexpr uint32_t view_width = 1280, view_height = 720;

struct rgb {
  int r, g, b;
};

struct weapons_page_display : ::testing::Test {
  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
  std::unique_ptr<vehicle> boat;

  void SetUp() override {
    switch (display.open("weapons_page_display", view_width, view_height)) {
      case display_open::ok:
        break;
      case display_open::failed:
        FAIL() << "no window or device system";
      default:
        GTEST_SKIP() << "no display or GL device";
    }
    device = display.device;
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
    if (!g_scene.objects) create_frame(nullptr, &g_scene.objects, "objects");
    boat = make_panel_vehicle();
    // Three stations along the centre line: 2 m forward, amidships, 2 m aft.
    for (int32_t j = 0; j < 3; ++j) {
      auto* w = new weapon;
      std::snprintf(w->name, sizeof w->name, "Gun %d", j);
      w->max_rounds = 50;
      w->station_offset = {0, 0, 2.0f - 2.0f * static_cast<float>(j)};
      boat->weapon_stations[static_cast<size_t>(j)] = w;
    }
    boat->station_count = 3;
    boat->selected_station = 1;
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
    display.close();
  }
  // Pixel of a point of the page: its origin sits at (1.25, 0.72) in root
  // units (top right corner 0.01 under the screen's), one unit 320 pixels
  // across and 240 up.
  rgb at_page(float x, float y) const {
    const int px = static_cast<int>(std::floor(320.0f * (x + 1.25f) + 640.0f));
    const int py = static_cast<int>(std::floor(360.0f - 240.0f * (y + 0.72f)));
    const uint32_t p = pixels[static_cast<size_t>(py) * view_width + static_cast<size_t>(px)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
};

TEST_F(weapons_page_display, three_stations_on_dark_green_with_the_selected_mark_filled) {
  gui root;
  root.kind = wk_panel;
  root.open_page(weapons_page);
  ASSERT_NE(root.find_page(weapons_page), nullptr);
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  // The area's lower left, beside the plan and under the lines.
  const rgb area = at_page(-0.6f, -0.65f);
  EXPECT_NEAR(area.g, 80, 12);
  EXPECT_LT(area.r, 20);
  EXPECT_LT(area.b, 20);
  // Station 0, selected, 2 m forward of the middle of a 6 m boat: a third
  // of the way from the area's centre to its top. Sampled off the label.
  const float cx = -0.165f, cy = -0.025f + 0.675f * 2.0f / 3.0f;
  const rgb selected = at_page(cx + 0.015f, cy - 0.025f);
  EXPECT_GT(selected.g, 150);
  EXPECT_LT(selected.r, 60);
  // Station 2, 2 m aft and not selected: outlined only, its inside as the
  // plan under it (not the bright fill).
  const rgb unselected = at_page(cx + 0.015f, -0.025f - 0.45f - 0.025f);
  EXPECT_LT(unselected.g, 150);
  root.clear();
}

}  // namespace
