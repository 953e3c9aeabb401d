/*
 * Loads the control pictures onto a null device, checks their pixel sizes, and then checks that
 * rects of the knob and picture button kinds point at the textures held by g_gui_context instead
 * of having their own. The device must be in g_app before load_bitmaps, and the pictures are
 * released before the device.
 */
#include <gtest/gtest.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_resources.h"
#include "support_gui.h"

namespace {

TEST(gui_bitmaps, control_pictures_load_once_per_device_and_are_shared) {
  gui_driver driver;
  set_headless(true);
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(640, 480, &device), S_OK);
  g_app.device = device;
  g_gui_context.load_bitmaps();
  ASSERT_NE(g_gui_context.knob_bitmap, nullptr);
  struct size_case {
    gfx_texture* texture;
    uint32_t width, height;
  };
  const size_case sizes[] = {
      {g_gui_context.knob_bitmap, 128, 128},
      {g_gui_context.button_bitmaps[0], 256, 64},
      {g_gui_context.pressed_button_bitmaps[0], 256, 64},
      {g_gui_context.button_bitmaps[1], 210, 140},
      {g_gui_context.button_bitmaps[3], 210, 140},
      {g_gui_context.pressed_button_bitmaps[2], 212, 143},
  };
  for (const size_case& c : sizes) {
    ASSERT_NE(c.texture, nullptr);
    gfx_surface_desc desc;
    c.texture->get_level_desc(0, &desc);
    EXPECT_EQ(desc.width, c.width);
    EXPECT_EQ(desc.height, c.height);
  }
  {
    // The window lives in its own block so that its rects, which point at the shared textures, are
    // gone before release_bitmaps.
    gui_window w;
    w.reset(0, 0, 1, 1, wk_panel);
    // Rects 0 and 1 are the knobs. Rects 2 to 5 take the button kinds in the order of the bitmap
    // arrays, so rect 2 uses index 0 and rect 5 index 3.
    for (int32_t kind : {rk_knob, rk_knob, rk_picture_button_white, rk_picture_button_dark, rk_picture_button_mid,
                         rk_picture_button_light}) {
      w.add_rect();
      w.last_rect()->set_kind(0, 0, 0.2f, 0.2f, kind);
    }
    // Two knobs share one picture; each button kind has its pair.
    EXPECT_EQ(w.rect_at(0)->texture, g_gui_context.knob_bitmap);
    EXPECT_EQ(w.rect_at(1)->texture, g_gui_context.knob_bitmap);
    EXPECT_EQ(w.rect_at(2)->pressed_texture, g_gui_context.pressed_button_bitmaps[0]);
    EXPECT_EQ(w.rect_at(3)->texture, g_gui_context.button_bitmaps[1]);
    EXPECT_EQ(w.rect_at(4)->texture, g_gui_context.button_bitmaps[2]);
    EXPECT_EQ(w.rect_at(5)->pressed_texture, g_gui_context.pressed_button_bitmaps[3]);
  }
  g_gui_context.release_bitmaps();
  EXPECT_EQ(g_gui_context.knob_bitmap, nullptr);
  g_app.device = nullptr;
  device->release();
}

}  // namespace
