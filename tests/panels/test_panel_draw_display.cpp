// The panel's visual on the GL device (Xvfb, llvmpipe): a speed read-out's
// text on its face, the page windows it leaves undrawn and closed to the
// pointer, and a plug-in's picture on its page.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/support_gui_display.h"
#include "panels/panel.h"
#include "panels/plugin_instrument.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "support_panels.h"

namespace {

constexpr uint32_t view_width = 1280, view_height = 720;

struct panel_display : ::testing::Test {
  gui_display_device display;
  gfx_device* device = nullptr;
  std::vector<uint32_t> pixels;
  frame world_root;
  panel p;
  float speed = 10;
  mat4 kept_view;

  void SetUp() override {
    if (!display.open_for_test("panel_display", view_width, view_height)) return;
    device = display.device;
    g_gui_context.reset();
    g_overlay.transparency = 255;
    g_overlay.page_alpha = 255;
    g_gui.fit_to_viewport();
    g_overlay.use_font_set_a();
    g_app.flight_data_page_shown = 0;
    g_app.mirror_pass = 0;
    kept_view = *g_world.view_globals.view;
    *g_world.view_globals.view = mat4_identity();
    ASSERT_TRUE(create_frame(nullptr, &p.frame, "board"));
    p.gauge_sources[gs_speed] = &speed;
  }
  void TearDown() override {
    p.clear();
    world_root.release();
    g_app.flight_data_page_shown = 0;
    if (device) *g_world.view_globals.view = kept_view;
    display.close();
  }

  instrument* add(int32_t type, float x, float y) {
    auto* i = new instrument;
    i->type = type;
    std::snprintf(i->name, sizeof i->name, "type%d", type);
    i->x = x;
    i->y = y;
    i->scale = 0.3f;
    i->colour = 0xFFFFFFFFu;
    i->text_size = 3;
    EXPECT_TRUE(create_frame(p.frame, &i->frame, i->name));
    i->frame->set_position(x, y, 0);
    p.instruments[static_cast<size_t>(p.instrument_count++)] = i;
    return i;
  }

  // The board one unit in front of an orthographic view one unit high, as
  // the scene shows its default panel.
  void draw() {
    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->begin_scene();
    const mat4 projection = mat4_ortho_lh(static_cast<float>(view_width) / view_height, 1.0f, 0.01f, 100.0f);
    const mat4 identity = mat4_identity();
    device->set_transform(TS_PROJECTION, &projection);
    device->set_transform(TS_VIEW, &identity);
    device->set_transform(TS_WORLD, &p.frame->world);
    draw_panel_visual(&p);
    device->end_scene();
    ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  }
  // Pixels of the rectangle whose colour is near the packed RGB colour.
  int pixels_of(uint32_t rgb, int x1, int y1, int x2, int y2) const {
    int n = 0;
    auto near = [](uint32_t a, uint32_t b, int shift) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      return d > -24 && d < 24;
    };
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const uint32_t v = pixels[static_cast<size_t>(y) * view_width + static_cast<size_t>(x)];
        n += near(v, rgb, 16) && near(v, rgb, 8) && near(v, rgb, 0);
      }
    return n;
  }
  int lit_pixels(int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += (pixels[static_cast<size_t>(y) * view_width + static_cast<size_t>(x)] & 0xFFFFFF) > 0x404040;
    return n;
  }
};

TEST_F(panel_display, a_speed_read_out_draws_its_text_on_its_face) {
  p.frame->set_position(0, 0, 1);
  add(102, 0, 0);
  p.rebuild_pages();
  ASSERT_EQ(p.digital_count, 1);
  draw();
  // Its box: 0.1 unit either side, 0.05 up and down (720 pixels a unit).
  const int inside = lit_pixels(640 - 72, 360 - 36, 640 + 72, 360 + 36);
  EXPECT_GT(inside, 40);
  EXPECT_EQ(lit_pixels(0, 0, view_width, view_height), inside) << "nothing outside the read-out's box";

  // Nothing at all in the water's mirror pass.
  g_app.mirror_pass = 1;
  draw();
  g_app.mirror_pass = 0;
  EXPECT_EQ(lit_pixels(0, 0, view_width, view_height), 0);
}

TEST_F(panel_display, a_hud_page_stays_undrawn_while_the_hud_is_on_the_screen) {
  p.frame->set_position(0, 0, 1);
  add(204, 0, 0);
  add(206, 0.5f, 0);
  p.rebuild_pages();
  ASSERT_EQ(p.page_count, 2);
  draw();
  EXPECT_EQ(p.pages[0]->open, 1);
  EXPECT_EQ(p.pages[1]->open, 1);

  g_app.flight_data_page_shown = 1;
  draw();
  EXPECT_EQ(p.pages[0]->open, 0) << "the panel's HUD takes no pointer either";
  EXPECT_EQ(p.pages[1]->open, 1);
}

TEST_F(panel_display, a_page_behind_the_camera_is_not_drawn_and_takes_no_pointer) {
  // A board hung in the world, its pages' origins behind the view.
  world_root.add_child(p.frame, false);
  p.frame->set_position(0, 0, -5);
  add(206, 0, 0);
  p.rebuild_pages();
  ASSERT_EQ(p.page_count, 1);
  p.pages[0]->open = 1;
  draw();
  EXPECT_EQ(p.pages[0]->open, 0);
  EXPECT_EQ(lit_pixels(0, 0, view_width, view_height), 0);

  // In front of it, the same page draws.
  p.frame->set_position(0, 0, 6);
  draw();
  EXPECT_EQ(p.pages[0]->open, 1);
  EXPECT_GT(lit_pixels(0, 0, view_width, view_height), 0);
}

TEST_F(panel_display, pages_stand_on_the_board_after_the_read_outs_are_drawn) {
  // The board off the middle: the page must follow it there even though the
  // read-outs leave the identity as the world transform.
  p.frame->set_position(0.4f, 0, 1);
  add(102, 0, 0.3f);
  add(206, 0, 0);
  p.rebuild_pages();
  ASSERT_EQ(p.digital_count, 1);
  ASSERT_EQ(p.page_count, 1);
  draw();
  EXPECT_EQ(p.pages[0]->open, 1);
  // The page (0.36 unit wide at scale 0.3) about x = 0.4: 640 + 288 pixels.
  EXPECT_GT(lit_pixels(928 - 100, 360 - 40, 928 + 100, 360 + 40), 500);
}

TEST_F(panel_display, a_plugin_picture_stands_upright_on_its_page) {
  scratch_working_folder tree;
  ASSERT_TRUE(tree.enter());
  install_test_plugin("x_dll", "all_exports");
  p.frame->set_position(0, 0, 1);
  instrument* i = add(plugin_instrument_type, 0, 0);
  std::snprintf(i->name, sizeof i->name, "%s", "x_dll");
  i->scale = 0.6f;
  p.rebuild_pages();
  ASSERT_EQ(p.page_count, 1);
  g_world.now_ms = 5000;
  plugin_instrument_page(p.pages[0], event_frame);
  draw();
  p.clear();
  // The picture: 0.6 unit across and 0.45 up about the middle (720 pixels
  // a unit), red in its upper-left quarter and green in its lower-right one,
  // black elsewhere; a margin of 8 pixels left for the edges' filtering.
  const struct {
    uint32_t colour;
    int x1, y1, x2, y2;
  } quarters[] = {{0xFF0000, 432, 206, 632, 352}, {0x00FF00, 648, 368, 848, 514}, {0x000000, 648, 206, 848, 352},
                  {0x000000, 432, 368, 632, 514}};
  for (const auto& q : quarters) {
    const int area = (q.x2 - q.x1) * (q.y2 - q.y1);
    EXPECT_EQ(pixels_of(q.colour, q.x1, q.y1, q.x2, q.y2), area) << std::hex << q.colour;
  }
  EXPECT_EQ(lit_pixels(0, 0, 400, view_height), 0) << "nothing left of the picture";
  take_test_plugin_calls();
}

}  // namespace
