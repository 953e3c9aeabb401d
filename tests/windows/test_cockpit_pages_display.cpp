// The HUD page's pixels on the GL device at 1280 x 720 (Xvfb and llvmpipe):
// a picture of three bands, red 1, red 0 and red about 0.5, drawn through the
// page's green shader over black.
#include <gtest/gtest.h>

#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "../gui/support_gui_display.h"
#include "support_page_display.h"
#include "windows/cockpit_pages.h"

namespace {

struct hud_page_display : page_display_test {
  void SetUp() override {
    open("hud_page_display");
    if (IsSkipped() || HasFatalFailure()) return;
    g_world.lazy_pictures_tried = 0;
    g_world.load_shaders();
    own_the_boat();
  }
  void TearDown() override {
    g_world.release_resources();
    page_display_test::TearDown();
  }
};

TEST_F(hud_page_display, red_one_is_clear_red_zero_opaque_green_and_red_half_saturated_half_clear) {
  ASSERT_NE(g_world.hud_pixel_shader, nullptr);
  gfx_texture* picture = g_world.hud_picture();
  ASSERT_NE(picture, nullptr);
  gfx_locked_rect r;
  ASSERT_EQ(picture->lock_rect(0, &r, nullptr, 0), S_OK);
  // Left third white (red 1), middle black (red 0), right red 16 of 31.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint16_t texel = x < 213 ? 0xFFFF : x < 426 ? 0x0000 : 0x8000;
      std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + 2 * x, &texel, 2);
    }
  picture->unlock_rect(0);

  gui root;
  root.kind = wk_panel;
  root.open_page(hud_page);
  ASSERT_NE(root.find_page(hud_page), nullptr);
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  const rgb clear = at(0, 0, -0.67f, 0.2f);
  EXPECT_LT(clear.g, 8) << "red 1: the black behind shows";
  const rgb green = at(0, 0, 0, 0.2f);
  EXPECT_LT(green.r, 8);
  EXPECT_GT(green.g, 247) << "red 0: full green";
  EXPECT_LT(green.b, 8);
  // Red 16/31: green 2 (1 - r) = 0.97 at alpha 0.48 over black.
  const rgb half = at(0, 0, 0.67f, 0.2f);
  EXPECT_NEAR(half.g, 0.968f * 0.484f * 255.0f, 10);
  EXPECT_LT(half.r, 8);
  gfx_pixel_shader* left = nullptr;
  device->get_pixel_shader(&left);
  EXPECT_EQ(left, nullptr) << "no pixel shader left selected";
  root.clear();
}

}  // namespace
