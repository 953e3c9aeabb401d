// The attitude indicator on the screen in Island Flight, read back: the
// Trainer Plane flown in a right bank shows its horizon turned the other
// way, higher on the right of the picture than on the left.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"
#include "windows/cockpit_pages.h"

namespace {

struct cockpit_painters_display : world_window_test {
  cockpit_painters_display() : world_window_test("cockpit_painters_display", true) {}
};

// Ground of the painted picture (brown: red well over blue) against its sky
// (blue well over red), after the 16-bit texture and the screen.
bool ground_pixel(uint32_t p) {
  const int r = static_cast<int>(p >> 16) & 0xFF, b = static_cast<int>(p & 0xFF);
  return r > b + 40;
}
bool sky_pixel(uint32_t p) {
  const int r = static_cast<int>(p >> 16) & 0xFF, b = static_cast<int>(p & 0xFF);
  return b > r + 60;
}

// Where the horizon crosses a column of the page (window units): the
// height of the first ground pixel under sky, from the top down.
float horizon_height(const std::vector<uint32_t>& pixels, const gui_window& w, float x) {
  bool sky_seen = false;
  for (float y = 0.95f; y > -0.95f; y -= 0.002f) {
    const uint32_t p = window_pixel(pixels, w, x, y);
    if (sky_pixel(p)) sky_seen = true;
    if (sky_seen && ground_pixel(p)) return y;
  }
  return NAN;
}

TEST_F(cockpit_painters_display, a_right_bank_of_the_plane_turns_the_attitude_indicators_horizon_left) {
  if (!start_world("situations\\Island Flight.txt")) GTEST_SKIP() << "no GL device";
  vehicle* v = g_scene.own_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->type, vehicle_airplane) << "the situation's Trainer Plane";
  // Over the island at its height, heading on, the right wing 0.4 rad down.
  v->place(frame_heading(v->frame), 0, -0.4f, true);

  g_gui.open_page(attitude_page, 0);
  gui_window* w = g_gui.find_page(attitude_page);
  ASSERT_NE(w, nullptr);
  attitude_next_paint = 0;
  for (int i = 0; i < 3; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  // Still banked right as the picture was painted (the vehicle keeps the
  // bank with this sign).
  const float bank = v->roll;
  ASSERT_GT(bank, 0.3f);
  ASSERT_LT(bank, 0.5f);
  const std::vector<uint32_t> pixels = back_buffer_pixels();
  const float left = horizon_height(pixels, *w, -0.5f), right = horizon_height(pixels, *w, 0.5f);
  ASSERT_FALSE(std::isnan(left) || std::isnan(right)) << "sky over ground in both columns";
  EXPECT_GT(right, left) << "the horizon stands higher on the right";
  // The picture's 640 x 480 pixels span 2 x 2 window units.
  EXPECT_NEAR(right - left, 320.0f * std::tan(bank) / 240.0f, 0.06f);
  g_gui.close_page(attitude_page);
}

}  // namespace
