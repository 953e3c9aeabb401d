// The weapons panel's pixels on the GL device at 1280 x 720 (Xvfb and
// llvmpipe): three stations on a boat, the station area dark green, the
// selected station's mark filled bright green and another's only outlined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/globals.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "../gui/support_gui_display.h"
#include "support_page_display.h"
#include "support_windows.h"
#include "windows/sim_pages.h"

namespace {

struct weapons_page_display : page_display_test {
  void SetUp() override {
    open("weapons_page_display");
    if (IsSkipped() || HasFatalFailure()) return;
    // Three stations along the centre line: 2 m forward, amidships, 2 m aft.
    for (int32_t j = 0; j < 3; ++j) {
      auto* w = new weapon;
      std::snprintf(w->name, sizeof w->name, "Gun %d", j);
      w->max_rounds = 50;
      w->station_offset = {0, 0, 2.0f - 2.0f * static_cast<float>(j)};
      boat->weapon_stations[static_cast<size_t>(j)] = w;
    }
    boat->station_count = 3;
    boat->selected_station = 1;
    own_the_boat();
  }
  // The page's origin sits at (1.25, 0.72) in root units: its top right
  // corner 0.01 under the screen's.
  rgb at_page(float x, float y) const { return at(1.25f, 0.72f, x, y); }
};

TEST_F(weapons_page_display, three_stations_on_dark_green_with_the_selected_mark_filled) {
  gui root;
  root.kind = wk_panel;
  root.open_page(weapons_page);
  ASSERT_NE(root.find_page(weapons_page), nullptr);
  begin_gui_pass(device);
  root.dirty = 1;
  root.draw();
  device->end_scene();
  ASSERT_TRUE(read_back_frame(device, view_width, view_height, &pixels));
  // The area's lower left, beside the plan and under the lines.
  const rgb area = at_page(-0.6f, -0.65f);
  EXPECT_NEAR(area.g, 80, 12);
  EXPECT_LT(area.r, 20);
  EXPECT_LT(area.b, 20);
  // Station 0, selected, 2 m forward of the middle of a 6 m boat: a third
  // of the way from the area's centre to its top. Sampled off the label.
  const float cx = -0.165f, cy = -0.025f + 0.675f * 2.0f / 3.0f;
  const rgb selected = at_page(cx + 0.015f, cy - 0.025f);
  EXPECT_GT(selected.g, 150);
  EXPECT_LT(selected.r, 60);
  // Station 2, 2 m aft and not selected: outlined only, its inside as the
  // plan under it (not the bright fill).
  const rgb unselected = at_page(cx + 0.015f, -0.025f - 0.45f - 0.025f);
  EXPECT_LT(unselected.g, 150);
  root.clear();
}

}  // namespace
