// The scenery selection map's pixels on the GL device at 1280 x 720 (Xvfb
// and llvmpipe): a scenery's map picture shows inside its extents through
// the map shader's colours, and nothing of it outside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "../gui/support_gui.h"
#include "platform/image/image.h"
#include "support_page_display.h"
#include "windows/scenery_maps.h"

namespace {

void map_host(gui_window* w, int event) {
  if (event != event_build) return;
  w->clear();
  w->open = 1;
  w->reset(-1.3f, -1.3f, 1.3f, 1.3f, wk_panel);
  w->open_page(scenery_map_page);
}

struct scenery_map_display : page_display_test {
  void SetUp() override {
    open("scenery_map_display");
    if (IsSkipped() || HasFatalFailure()) return;
    g_world.load_shaders();
    saved_count = g_world.scenery_count;
  }
  void TearDown() override {
    g_world.scenery_count = saved_count;
    g_situation = situation();
    page_display_test::TearDown();
  }
  work_folder folder;
  int32_t saved_count = 0;
};

TEST_F(scenery_map_display, the_pictures_water_shows_in_the_shaders_blue_inside_the_extents) {
  ASSERT_NE(g_world.map_picture_shader, nullptr);
  // Blue 128 lies in the band the shader turns into its water blend; the
  // unshaded texel would read (200, 50, 128).
  image picture;
  ASSERT_EQ(image_create(picture, image_resource_type::texture, FMT_X8R8G8B8, 64, 64, 1, 1), S_OK);
  for (size_t i = 0; i + 3 < picture.bytes.size(); i += 4) {
    picture.bytes[i] = 128;
    picture.bytes[i + 1] = 50;
    picture.bytes[i + 2] = 200;
    picture.bytes[i + 3] = 255;
  }
  folder.make_folder("scenery/Pic");
  ASSERT_EQ(image_write_file("scenery/Pic/map.jpg", picture, image_file_format::jpg, 95), S_OK);
  std::snprintf(g_world.scenery_names[0].data(), index_name_size, "%s", "Pic");
  g_world.left_map_x[0] = 4;
  g_world.lower_map_y[0] = 52;
  g_world.right_map_x[0] = 6;
  g_world.upper_map_y[0] = 54;
  g_world.scenery_order[0] = 0;
  g_world.scenery_count = 1;
  g_situation = situation();
  g_situation.map_zoom = 100;
  g_situation.camera_east = 5;
  g_situation.camera_north = 53;

  gui root;
  root.kind = wk_panel;
  root.open_page(map_host);
  gui_window* host = root.find_page(map_host);
  ASSERT_NE(host, nullptr);
  gui_window* page = host->find_last_child_by_kind(wk_panel);
  ASSERT_NE(page, nullptr);
  page->handler(page, event_reshown);
  ASSERT_EQ(g_situation.scenery_index, 1);
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  // The map rect fills -0.85 .. 0.85 by -1 .. 1 of the host; 100 x 2 units
  // cover 360 degrees up, 0.85 x that across: the scenery spans about
  // +-0.47 across and +-0.56 up round the centre.
  const float ox = page->world.m[3][0], oy = page->world.m[3][1];
  for (const auto& p : {std::pair{0.2f, 0.3f}, std::pair{-0.3f, -0.4f}}) {
    const rgb inside = at(ox, oy, p.first, p.second);
    EXPECT_NEAR(inside.r, 82, 14) << p.first << ", " << p.second;
    EXPECT_NEAR(inside.g, 195, 14);
    EXPECT_GT(inside.b, 235);
  }
  for (const auto& p : {std::pair{0.7f, 0.0f}, std::pair{0.0f, 0.8f}}) {
    const rgb outside = at(ox, oy, p.first, p.second);
    EXPECT_FALSE(std::abs(outside.r - 82) < 20 && std::abs(outside.g - 195) < 20) << p.first << ", " << p.second;
  }
  page->handler(page, event_close);
  root.clear();
}

}  // namespace
