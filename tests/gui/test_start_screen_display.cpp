// Start-screen pixels on the GL device (Xvfb and llvmpipe) at 1280 x 720 and
// 1920 x 1080: the white name-and-version label at the top right and the
// five buttons of the left column inside the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

struct start_screen_size {
  uint32_t width, height;
};

class start_screen_display : public ::testing::TestWithParam<start_screen_size> {
 protected:
  void SetUp() override {
    width = GetParam().width;
    height = GetParam().height;
    if (!display.open_for_test("start_screen_display", width, height)) return;
    device = display.device;
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    std::snprintf(g_app.product_name, sizeof g_app.product_name, "%s", "Marivane");
    std::snprintf(g_app.version_text, sizeof g_app.version_text, "%s", "1.0");
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
    g_gui.set_page(start_screen);
  }
  void TearDown() override {
    g_gui.close();
    g_gui.clear();
    g_gui.handler = nullptr;
    g_gui.kind = wk_dialog;
    g_app.at_start_screen = 0;
    display.close();
    unregister_class("start_screen_display");
  }

  void draw() {
    // Fully faded in, as after the first second.
    ASSERT_TRUE(draw_gui_and_read_back(device, width, height, &pixels));
  }
  // Pixel columns and rows of a rect in root units.
  int px(float x) const { return static_cast<int>(std::floor((x / g_overlay.base_text_scale_x + 1.0f) * width / 2)); }
  int py(float y) const {
    return static_cast<int>(std::floor((1.0f - y / g_overlay.base_text_scale_y) * height / 2));
  }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)]; }
  static int brightness(uint32_t p) { return std::min({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}); }
  // Pixels of the rect that are near white and much lighter than in the
  // other picture: the letters of a white text, antialiased edges left out.
  int whitened_pixels(const gui_rect& r, const std::vector<uint32_t>& other) const {
    int n = 0;
    for (int y = py(r.y2); y < py(r.y1); ++y)
      for (int x = px(r.x1); x < px(r.x2); ++x) {
        const uint32_t p = at(x, y);
        n += brightness(p) > 170 && brightness(p) > brightness(other[static_cast<size_t>(y) * width + x]) + 60;
      }
    return n;
  }
  // Pixels of the rect that differ from the same place of another picture.
  int changed_pixels(const gui_rect& r, const std::vector<uint32_t>& other) const {
    int n = 0;
    for (int y = py(r.y2); y < py(r.y1); ++y)
      for (int x = px(r.x1); x < px(r.x2); ++x) n += at(x, y) != other[static_cast<size_t>(y) * width + x];
    return n;
  }

  uint32_t width = 0, height = 0;
  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
};

TEST_P(start_screen_display, the_label_is_white_and_the_five_buttons_stand_inside_the_screen) {
  const float W = g_overlay.base_text_scale_x, H = g_overlay.base_text_scale_y;
  EXPECT_FLOAT_EQ(W, width / 640.0f);
  EXPECT_FLOAT_EQ(H, height / 480.0f);
  gui_rect* label = nullptr;
  std::vector<gui_rect*> buttons;
  for (int32_t i = 0; i < g_gui.rect_count; ++i) {
    gui_rect* r = g_gui.rect_at(i);
    if (r->kind == rk_label) label = r;
    if (r->kind == rk_button) buttons.push_back(r);
  }
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(buttons.size(), 5u);
  label->visible = 0;
  draw();
  const std::vector<uint32_t> without_label = pixels;
  label->visible = 1;
  draw();
  EXPECT_GT(whitened_pixels(*label, without_label), 40) << "the name and version in white";
  for (const gui_rect* b : buttons) {
    EXPECT_GE(px(b->x1), 0);
    EXPECT_LE(px(b->x2), static_cast<int>(width));
    EXPECT_GE(py(b->y2), 0);
    EXPECT_LE(py(b->y1), static_cast<int>(height));
  }
  // Without the buttons the column shows only the picture behind them.
  const std::vector<uint32_t> with_buttons = pixels;
  for (gui_rect* b : buttons) b->visible = 0;
  draw();
  for (const gui_rect* b : buttons) {
    const int area = (px(b->x2) - px(b->x1)) * (py(b->y1) - py(b->y2));
    EXPECT_GT(changed_pixels(*b, with_buttons), area / 4) << b->get_text();
  }
}

INSTANTIATE_TEST_SUITE_P(sizes, start_screen_display,
                         ::testing::Values(start_screen_size{1280, 720}, start_screen_size{1920, 1080}),
                         [](const ::testing::TestParamInfo<start_screen_size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
