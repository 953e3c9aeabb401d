// Pixels of the message box and the menu bar on the GL device (Xvfb and
// llvmpipe) at 1280 x 720 and 1920 x 1080: the widest boxes stay inside the
// screen with their buttons and bubble, and a menu's entries show while the
// pointer is over its title.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "support_gui_display.h"

namespace {

struct menu_rgb {
  int r, g, b;
};

struct screen_size {
  uint32_t width, height;
};

class menu_display : public ::testing::TestWithParam<screen_size> {
 protected:
  void SetUp() override {
    width = GetParam().width;
    height = GetParam().height;
    if (!display.open_for_test("menu_display", width, height)) return;
    device = display.device;
    g_app.color_scheme = 0;
    std::strcpy(g_app.product_name, "Marivane");
    g_gui_context.reset();
    g_gui_context.load_bitmaps();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    root.fit_to_viewport();
    g_overlay.use_font_set_a();
  }
  void TearDown() override {
    root.clear();
    g_gui_context.release_bitmaps();
    display.close();
  }

  // Draws the window as the GUI pass would, over black, and reads it back.
  void draw(gui_window& w) {
    begin_gui_pass(device);
    w.dirty = 1;
    w.update_transforms(g_world.view_2d_matrix);
    w.draw();
    device->end_scene();
    read_back();
  }
  void read_back() {
    ASSERT_TRUE(read_back_frame(device, width, height, &pixels));
  }
  // Pixel of a point in root units (one unit 320 pixels across, 240 up).
  int px(float x) const { return std::clamp(static_cast<int>(std::floor(320.0f * x + width / 2.0f)), 0, static_cast<int>(width) - 1); }
  int py(float y) const { return std::clamp(static_cast<int>(std::floor(height / 2.0f - 240.0f * y)), 0, static_cast<int>(height) - 1); }
  menu_rgb at(int x, int y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
  static bool black(menu_rgb c) { return c.r < 12 && c.g < 12 && c.b < 12; }
  int lit_pixels(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += !black(at(x, y));
    return n;
  }
  // Pixels of a bright blue or orange, the marks in the bubbles.
  int mark_pixels(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const menu_rgb c = at(x, y);
        n += (c.b > 150 && c.r < 80) || (c.r > 180 && c.g > 80 && c.g < 140 && c.b < 60);
      }
    return n;
  }

  uint32_t width = 0, height = 0;
  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
  gui root;
};

TEST_P(menu_display, the_widest_boxes_stay_inside_the_screen_with_their_buttons) {
  const float w = g_overlay.base_text_scale_x;
  root.kind = wk_menu_bar;
  for (int32_t kind : {0, 1, 7, 9}) {
    SCOPED_TRACE(kind);
    root.message_box(nullptr, "Wide", std::string(255, 'W').c_str(), kind, 0, "Check");
    gui_window* box = root.find_page(message_page);
    ASSERT_NE(box, nullptr);
    draw(*box);
    const float x1 = box->frame_rect[0], x2 = box->frame_rect[2];
    EXPECT_GE(x1, -w);
    EXPECT_LE(x2, w);
    const int mid = py(0.0f);
    // The box reaches nearly to both edges, and the screen's outermost
    // columns stay clear.
    EXPECT_FALSE(black(at(px(x1) + 3, mid)));
    EXPECT_FALSE(black(at(px(x2) - 3, mid)));
    EXPECT_TRUE(black(at(0, mid)));
    EXPECT_TRUE(black(at(static_cast<int>(width) - 1, mid)));
    // Every button is drawn on the screen.
    for (int32_t i = 0; i < box->rect_count; ++i) {
      const gui_rect* r = box->rect_at(i);
      if (r->kind != rk_picture_button_white) continue;
      EXPECT_GE(px(r->x1), 0);
      EXPECT_LT(px(r->x2), static_cast<int>(width));
      EXPECT_GT(lit_pixels(px(r->x1), py(r->y2), px(r->x2), py(r->y1)), 0) << r->get_text();
    }
    // The bubble's mark shows in its icon.
    const gui_rect* icon = box->find_rect_by_kind(rk_picture);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->texture, nullptr);
    EXPECT_GT(mark_pixels(px(icon->x1), py(icon->y2), px(icon->x2), py(icon->y1)), 10);
  }
}

TEST_P(menu_display, a_menu_shows_its_entries_only_while_the_pointer_is_over_it) {
  root.set_page(main_menu_bar);
  ASSERT_EQ(root.kind, wk_menu_bar);
  gui_window* help = root.child_at(6);
  const gui_rect* title = root.rect_at(2 + 6);
  const gui_rect* about = help->rect_at(3);
  ASSERT_STREQ(about->get_text(), "About");
  auto region_lit = [&](const gui_rect* r) { return lit_pixels(px(r->x1) + 2, py(r->y2) + 2, px(r->x2) - 2, py(r->y1) - 2); };
  draw(root);
  EXPECT_EQ(region_lit(title), 0);
  EXPECT_EQ(region_lit(about), 0);
  // The pointer over the Help title, in clip coordinates.
  const float cx = (title->x1 + title->x2) * 0.5f / g_overlay.base_text_scale_x;
  const float cy = (title->y1 + title->y2) * 0.5f / g_overlay.base_text_scale_y;
  root.update_transforms(g_world.view_2d_matrix);
  ASSERT_TRUE(root.hover(cx, cy));
  draw(root);
  EXPECT_GT(region_lit(title), 20);
  EXPECT_GT(region_lit(about), 20);
  // Away from the bar, the menu closes again.
  root.hover(0.0f, 0.0f);
  draw(root);
  EXPECT_EQ(region_lit(about), 0);
}

INSTANTIATE_TEST_SUITE_P(screens, menu_display,
                         ::testing::Values(screen_size{1280, 720}, screen_size{1920, 1080}),
                         [](const ::testing::TestParamInfo<screen_size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
