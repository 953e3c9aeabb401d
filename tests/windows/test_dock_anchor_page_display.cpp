// The docking panel's pixels on the GL device at 1280 x 720 (Xvfb and
// llvmpipe): a docked boat's hull symbol in white over the bezel, its
// stretched line's square orange and its slack line's square yellow.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "../gui/support_gui_display.h"
#include "support_page_display.h"
#include "support_windows.h"
#include "windows/sim_pages.h"

namespace {

struct dock_page_display : page_display_test {
  void SetUp() override {
    open("dock_page_display");
    if (IsSkipped() || HasFatalFailure()) return;
    own_the_boat();
  }
  // The page's origin sits at (1, 0.62) in root units: its top right corner
  // on the screen's.
  rgb at_page(float x, float y) const { return at(1.0f, 0.62f, x, y); }
};

TEST_F(dock_page_display, a_docked_boat_shows_a_white_hull_and_orange_and_yellow_lines) {
  boat->apply_dock_flags(0x3);
  ASSERT_NE(boat->dock_lines[0], nullptr);
  ASSERT_NE(boat->dock_lines[1], nullptr);
  boat->dock_lines[0]->line_length = boat->dock_lines[0]->rest_length + 1;  // stretched
  boat->dock_lines[1]->line_length = boat->dock_lines[1]->rest_length - 1;  // slack
  gui root;
  root.kind = wk_panel;
  root.open_page(dock_anchor_page);
  ASSERT_NE(root.find_page(dock_anchor_page), nullptr);
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  const rgb hull = at_page(0.0f, 0.0f);
  EXPECT_GT(hull.r, 170);
  EXPECT_NEAR(hull.r, hull.g, 8);
  EXPECT_NEAR(hull.r, hull.b, 8);
  const rgb bezel = at_page(0.0f, -0.2f);
  EXPECT_LT(bezel.r, 100) << "the dark bezel beside the hull";
  const rgb line_1 = at_page(0.31f, 0.3f);
  EXPECT_GT(line_1.r, 230);
  EXPECT_NEAR(line_1.g, 128, 12);
  EXPECT_LT(line_1.b, 30);
  const rgb line_2 = at_page(0.31f, -0.3f);
  EXPECT_GT(line_2.r, 230);
  EXPECT_GT(line_2.g, 225);
  EXPECT_LT(line_2.b, 30);
  const rgb no_line = at_page(-0.36f, 0.3f);  // point 3
  EXPECT_LT(no_line.r, 100);
  root.clear();
}

}  // namespace
