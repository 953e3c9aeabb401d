// A text field drawn on the GL device (Xvfb and llvmpipe) at 1280 x 720 and
// worked as the user works it: the vehicle designer's name field pressed
// with the pointer inside its name, then the keys as the window system
// sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "support_gui.h"
#include "support_gui_display.h"

namespace {

constexpr uint32_t field_view_width = 1280, field_view_height = 720;

class text_field_display : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.open_for_test("text_field_display", field_view_width, field_view_height)) return;
    device = display.device;
    folder.make_folder("vehicles");
    folder.make_folder("components");
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
    g_gui.open = 1;
    g_gui.kind = wk_menu_bar;
  }
  void TearDown() override {
    g_gui.close();
    g_gui.clear();
    g_gui.handler = nullptr;
    g_gui.kind = wk_dialog;
    g_gui_context.reset();
    display.close();
    unregister_class("text_field_display");
  }
  void draw() {
    ASSERT_TRUE(draw_gui_and_read_back(device, field_view_width, field_view_height, &pixels));
  }
  // The viewport pixel of a point of a window, through its last transforms.
  static void pixel_of(const gui_window& w, float x, float y, int* px, int* py) {
    mat4 to_root;
    ASSERT_TRUE(mat4_inverse(to_root, w.pick_inverse));
    const float rx = x * to_root.m[0][0] + y * to_root.m[1][0] + to_root.m[3][0];
    const float ry = x * to_root.m[0][1] + y * to_root.m[1][1] + to_root.m[3][1];
    *px = static_cast<int>(std::lround(field_view_width * (1 + rx) / 2));
    *py = static_cast<int>(std::lround(field_view_height * (1 - ry) / 2));
  }
  static void key(int32_t code) {
    g_gui.on_key_message(nullptr, WM_KEYDOWN, static_cast<wparam>(code), 0);
    if (code == VK_BACK) g_gui.on_key_message(nullptr, WM_CHAR, static_cast<wparam>(code), 0);
    g_gui.on_key_message(nullptr, WM_KEYUP, static_cast<wparam>(code), 0);
  }
  static void type(const char* text) {
    for (const char* c = text; *c; ++c) g_gui.on_key_message(nullptr, WM_CHAR, static_cast<wparam>(*c), 0);
  }

  gui_display_device display;
  gfx_device* device = nullptr;
  work_folder folder;
  std::vector<uint32_t> pixels;
};

// The name field shows "new_vehicle_00"; a press inside the name puts the
// caret there, End takes it past the last character, and Backspace then
// empties the field for the name the user types.
TEST_F(text_field_display, a_press_inside_the_name_then_end_and_backspace_replace_the_whole_name) {
  g_gui.open_page(new_vehicle_page);
  gui_window* page = g_gui.find_page(new_vehicle_page);
  ASSERT_NE(page, nullptr);
  gui_rect* name = gui_driver::find(*page, rk_edit);
  ASSERT_NE(name, nullptr);
  const std::string first = name->get_text();
  ASSERT_EQ(first, "new_vehicle_00");

  // The columns the name's letters take: the field drawn with and without it.
  g_gui.update_transforms(g_world.view_2d_matrix);
  draw();
  const std::vector<uint32_t> written = pixels;
  name->set_text("");
  draw();
  const std::vector<uint32_t> blank = pixels;
  name->set_text(first.c_str());
  float x1, y1, x2, y2;
  name->shown_corners(x1, y1, x2, y2);
  int left = 0, top = 0, right = 0, bottom = 0;
  pixel_of(*page, x1, y1, &left, &bottom);
  pixel_of(*page, x2, y2, &right, &top);
  int first_column = static_cast<int>(field_view_width), last_column = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, static_cast<int>(field_view_height)); ++y)
    for (int x = std::max(left, 0); x < std::min(right, static_cast<int>(field_view_width)); ++x) {
      const size_t i = static_cast<size_t>(y) * field_view_width + static_cast<size_t>(x);
      if (written[i] == blank[i]) continue;
      first_column = std::min(first_column, x);
      last_column = std::max(last_column, x);
    }
  ASSERT_GT(last_column, first_column + 20) << "the name is drawn in its field";

  // A press a third into the name, as the user's was.
  const int at_x = first_column + (last_column - first_column) / 3, at_y = (top + bottom) / 2;
  g_gui.mouse_move(at_x, at_y, 0);
  g_gui.mouse_down(at_x, at_y, MK_LBUTTON);
  g_gui.mouse_up();
  draw();
  ASSERT_TRUE(g_gui_context.edit_mode);
  const int32_t pressed_at = g_gui_context.caret;
  EXPECT_GT(pressed_at, 0) << "the caret stands under the pointer";
  EXPECT_LT(pressed_at, static_cast<int32_t>(first.size())) << "the caret stands under the pointer";

  key(VK_END);
  EXPECT_EQ(g_gui_context.caret, static_cast<int32_t>(first.size())) << "End takes the caret past the name";
  for (size_t i = 0; i < first.size(); ++i) key(VK_BACK);
  type("my_boat");
  draw();
  EXPECT_STREQ(name->get_text(), "my_boat");
  key(VK_HOME);
  EXPECT_EQ(g_gui_context.caret, 0) << "Home takes it before the first letter";
}

}  // namespace
