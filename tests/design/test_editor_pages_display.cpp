#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/designer_views.h"
#include "design/editor_page_parts.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/gfx/gfx_system.h"
#include "platform/win/win.h"
#include "support_scenery_designer.h"

namespace {

constexpr uint32_t editor_view_side = 256;
constexpr const char* editor_window_class = "editor_pages_display";
constexpr int32_t side = 64;

// The elevation editor as the GUI root of a 256 x 256 GL window, over a
// 64 x 64 matrix of 30 m cells: sea at -20 m in the south half, land at
// 60 m in the north half, the camera looking straight down on the coast
// at cell (32, 32) with north up the screen.
class editor_pages_display_test : public scenery_designer_test {
 protected:
  void SetUp() override {
    scenery_designer_test::SetUp();
    std::string why;
    if (!open_designer_window(editor_window_class, editor_view_side, why)) GTEST_SKIP() << why;
    g_overlay.base_text_scale_x = editor_view_side / 640.0f;
    g_overlay.base_text_scale_y = editor_view_side / 480.0f;
    g_designer.grid_cols = g_designer.grid_rows = 40;
    std::vector<int16_t> h(side * side, -20);
    std::fill(h.begin() + side * side / 2, h.end(), int16_t{60});
    write_scenery(side, side, h, 0.0, side * 30.0 / 111120.0);
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Design");
    set_editor_camera(32, 32, 10, 1, editor_lowest_pitch, 0);
    root.set_page(elevation_editor_page);
  }
  void TearDown() override {
    root.close();
    root.clear();
    root.handler = nullptr;
    g_overlay.mouse_buttons = 0;
    editor_camera = {};
    close_designer_window(editor_window_class);
    scenery_designer_test::TearDown();
  }

  // The page's own drawing read back, top row first, as 0xRRGGBB.
  std::vector<uint32_t> picture() {
    gfx_device* device = g_app.device;
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    // The GUI's 2D pass: GUI units to clip coordinates.
    const mat4 view = mat4_scaling(1.0f / g_overlay.base_text_scale_x, 1.0f / g_overlay.base_text_scale_y, 1.0f);
    const mat4 identity = mat4_identity();
    device->set_transform(TS_VIEW, &view);
    device->set_transform(TS_PROJECTION, &identity);
    device->set_transform(TS_WORLD, &identity);
    device->set_render_state(RS_CULLMODE, CULL_NONE);
    device->set_render_state(RS_ZENABLE, 0);
    root.handler(&root, event_draw);
    device->end_scene();
    return read_back_square(editor_view_side);
  }
  static uint32_t at(const std::vector<uint32_t>& p, uint32_t x, uint32_t y) {
    return p[static_cast<size_t>(y) * editor_view_side + x];
  }

  gui root;
};

uint32_t red_of(uint32_t c) { return c >> 16 & 0xFF; }
uint32_t green_of(uint32_t c) { return c >> 8 & 0xFF; }
uint32_t blue_of(uint32_t c) { return c & 0xFF; }

TEST_F(editor_pages_display_test, the_relief_shows_land_and_sea_in_their_colours) {
  const std::vector<uint32_t> p = picture();
  for (uint32_t y : {60u, 100u}) {
    const uint32_t land = at(p, 128, y);
    EXPECT_GT(green_of(land), 60u) << "land at y " << y << ": " << std::hex << land;
    EXPECT_LT(blue_of(land), 20u) << "land at y " << y << ": " << std::hex << land;
  }
  for (uint32_t y : {200u, 230u}) {
    const uint32_t sea = at(p, 128, y);
    EXPECT_GT(blue_of(sea), 2 * red_of(sea) + 40) << "sea at y " << y << ": " << std::hex << sea;
  }
}

TEST_F(editor_pages_display_test, an_add_stroke_changes_the_ground_under_the_pointer) {
  (void)picture();  // places the grid's camera
  gui_rect* add = root.rect_slot(0, slot_add);
  ASSERT_NE(add, nullptr);
  add->checked = 1;
  root.pressed = root.index_of(add) + 1;
  root.handler(&root, event_click);
  // A press on the view 40 pixels above the centre: on the land.
  root.pressed = 1;
  root.pointer_in_window[0] = 0;
  root.pointer_in_window[1] = 40.0f / 128.0f * g_overlay.base_text_scale_y;
  const std::vector<uint32_t> before = picture();
  g_overlay.mouse_buttons = 1;
  for (int i = 0; i < 4; ++i) root.handler(&root, event_press);
  const std::vector<uint32_t> after = picture();
  EXPECT_NE(at(after, 128, 88), at(before, 128, 88)) << std::hex << at(before, 128, 88);
  EXPECT_EQ(at(after, 128, 200), at(before, 128, 200)) << "the sea far from the stroke";
}

TEST_F(editor_pages_display_test, the_status_text_shows_on_the_page_whatever_the_verbose_setting) {
  g_app.use_verbose = 1;
  const std::vector<uint32_t> before = picture();
  g_world.set_status_text("Height bitmaps written");
  const std::vector<uint32_t> after = picture();
  EXPECT_STREQ(g_world.status_text, "") << "taken by the page";
  // The message's band under the heading strip, 0.22 to 0.32 below the top.
  int32_t changed = 0, elsewhere = 0;
  for (uint32_t y = 0; y < editor_view_side; ++y)
    for (uint32_t x = 0; x < editor_view_side; ++x) {
      const bool differs = at(after, x, y) != at(before, x, y);
      (y >= 50 && y <= 80 ? changed : elsewhere) += differs;
    }
  EXPECT_GT(changed, 1000);
  EXPECT_EQ(elsewhere, 0);
}

}  // namespace
