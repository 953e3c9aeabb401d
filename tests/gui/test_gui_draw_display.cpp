// GUI pixels on the GL device at 1280 x 720 (Xvfb and llvmpipe): a dialog's
// caption blended over black in two colour schemes, its outline and its
// text, and the bevel of a button turning over when pressed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "support_gui_display.h"

namespace {

constexpr uint32_t view_width = 1280, view_height = 720;

struct rgb {
  int r, g, b;
};

struct gui_display : ::testing::Test {
  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;

  void SetUp() override {
    if (!display.open_for_test("gui_display", view_width, view_height)) return;
    device = display.device;
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
  }
  void TearDown() override {
    g_app.color_scheme = 0;
    display.close();
  }

  // Draws the window as the GUI pass would, over black, and reads it back.
  void draw(gui_window& w) {
    begin_gui_pass(device);
    w.dirty = 1;
    w.draw();
    device->end_scene();
    read_back();
  }
  void read_back() {
    ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  }
  // Pixel of a point in root units (one unit 320 pixels across, 240 up).
  static int px(float x) { return static_cast<int>(std::floor(320.0f * x + 640.0f)); }
  static int py(float y) { return static_cast<int>(std::floor(360.0f - 240.0f * y)); }
  rgb at(int x, int y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * view_width + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
  static bool white(rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; }
  static bool black(rgb c) { return c.r < 20 && c.g < 20 && c.b < 20; }
  int white_pixels(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += white(at(x, y));
    return n;
  }
};

TEST_F(gui_display, a_caption_is_blended_with_its_scheme_outlined_and_lettered_inside) {
  struct scheme_case {
    int scheme;
    rgb fill;
    int alpha;
  };
  const scheme_case cases[] = {{0, {47, 75, 138}, 225}, {6, {80, 80, 80}, 205}};
  for (const scheme_case& c : cases) {
    SCOPED_TRACE(c.scheme);
    g_app.color_scheme = c.scheme;
    gui_window page;
    page.set_frame(-1.0f, -0.5f, 1.0f, 0.5f, wk_dialog);
    page.set_caption("CAPTION");
    draw(page);
    // The caption spans y 0.42 to 0.5; its text starts at the left, its
    // boxes sit at the right: a point between them.
    const rgb fill = at(px(0.5f), py(0.46f));
    EXPECT_NEAR(fill.r, c.fill.r * c.alpha / 255, 2);
    EXPECT_NEAR(fill.g, c.fill.g * c.alpha / 255, 2);
    EXPECT_NEAR(fill.b, c.fill.b * c.alpha / 255, 2);
    // The lower edge of the caption is outlined black.
    bool outline = false;
    for (int y = py(0.42f) - 1; y <= py(0.42f) + 1; ++y) outline = outline || black(at(px(-0.5f), y));
    EXPECT_TRUE(outline);
    // White letters inside the caption, none above it.
    EXPECT_GT(white_pixels(px(-0.98f), py(0.5f) + 2, px(0.8f), py(0.42f) - 1), 20);
    EXPECT_EQ(white_pixels(px(-1.0f), py(0.9f), px(1.0f), py(0.5f) - 2), 0);
  }
}

TEST_F(gui_display, a_pressed_button_turns_its_bevel_over) {
  gui_window page;
  page.kind = wk_panel;
  page.add_rect();
  gui_rect* button = page.last_rect();
  button->set_kind(-0.5f, -0.2f, 0.5f, 0.2f, rk_button);
  button->framed = 0;
  // Rows just inside the upper and lower edges.
  auto edge = [this](float y, bool want_white) {
    for (int row = py(y) - 1; row <= py(y) + 1; ++row) {
      const rgb c = at(px(0.0f), row);
      if (want_white ? white(c) : black(c)) return true;
    }
    return false;
  };
  draw(page);
  EXPECT_TRUE(edge(0.2f, true)) << "raised: white above";
  EXPECT_TRUE(edge(-0.2f, false)) << "raised: black below";
  page.pressed = 1;
  draw(page);
  EXPECT_TRUE(edge(0.2f, false)) << "sunken: black above";
  EXPECT_TRUE(edge(-0.2f, true)) << "sunken: white below";
}

}  // namespace
