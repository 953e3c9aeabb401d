// Select Vehicles' pixels on the GL device at 1280 x 720 (Xvfb and
// llvmpipe): the picture rect shows the chosen vehicle's own vehicle.jpg.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "../gui/support_gui.h"
#include "../gui/support_gui_display.h"
#include "support_page_display.h"
#include "tools/datagen/texture_canvas.h"
#include "windows/sim_pages.h"

namespace {

// Puts a single vehicle in the index by hand, with a plain red picture in its folder, so that red
// pixels on the screen can be traced to that file.
struct select_vehicles_display : page_display_test {
  void SetUp() override {
    open("select_vehicles_display");
    // A skip or fatal failure inside open() returns from open() alone, so it is asked for here
    // before the rest of the setup runs.
    if (IsSkipped() || HasFatalFailure()) return;
    folder = std::make_unique<work_folder>();
    folder->make_folder("vehicles/Red Boat");
    image picture = make_argb_picture(420, 294);
    for (uint32_t y = 0; y < 294; ++y)
      for (uint32_t x = 0; x < 420; ++x) put_texel(picture, x, y, argb_of(0.9f, 0.1f, 0.1f));
    ASSERT_EQ(image_write_file((folder->path() + "/vehicles/Red Boat/vehicle.jpg").c_str(), picture,
                               image_file_format::jpg, 95),
              S_OK);
    g_world.vehicle_index_count = 1;
    std::snprintf(g_world.vehicle_names[0].data(), g_world.vehicle_names[0].size(), "%s", "Red Boat");
    g_world.vehicle_types[0] = 11;
  }
  void TearDown() override {
    // The index is global and would otherwise still name the boat after its folder is gone.
    g_world.vehicle_index_count = 0;
    folder.reset();
    page_display_test::TearDown();
  }
  std::unique_ptr<work_folder> folder;
};

TEST_F(select_vehicles_display, the_picture_rect_shows_the_vehicles_own_picture) {
  gui root;
  root.kind = wk_panel;
  root.open_page(select_vehicles_page);
  gui_window* page = root.find_page(select_vehicles_page);
  ASSERT_NE(page, nullptr);
  ASSERT_STREQ(page->rect_slot(1, 0)->get_text(), "Red Boat");
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  // The picture spans -0.65..0.55 across and 0.1..1.15 up in the page,
  // which sits at the screen's centre.
  for (const auto& [x, y] : {std::pair{-0.05f, 0.62f}, std::pair{-0.5f, 0.3f}, std::pair{0.4f, 1.0f}}) {
    // Red was written as 0.9, about 230 of 255, and the others as 0.1, about 26. The wide limits
    // leave room for JPEG loss and filtering.
    const rgb p = at(0, 0, x, y);
    EXPECT_GT(p.r, 180) << x << " " << y;
    EXPECT_LT(p.g, 80) << x << " " << y;
    EXPECT_LT(p.b, 80) << x << " " << y;
  }
  // This point lies 0.05 right of the picture's edge. Red minus green is tested, as a light grey
  // background has much red too; the picture itself would give about 204.
  const rgb beside = at(0, 0, 0.6f, 0.62f);
  EXPECT_LT(beside.r - beside.g, 60) << "no red beside the picture";
  root.clear();
}

}  // namespace
