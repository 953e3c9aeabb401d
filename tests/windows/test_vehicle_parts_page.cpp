// The vehicle parts panel on a hand-made vehicle: the twelve rows with and
// without a vehicle, Open All and Close All, a chosen row, paused
// animations, and the window's scale and corner at two screen heights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

using rows = std::vector<std::string>;

// Works the panel through its two white buttons, its check button and its list, then compares the
// list's texts with the fields of the fixture's boat. The boat outlives own(nullptr), so a test
// can still check that it was left alone.
class parts_page_test : public vehicle_panel_test {
 protected:
  gui_window* list() { return page->child_slot(1, 1); }
  rows texts() { return list_rows(*list()); }
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_white, text); }
  // Selecting a row is not enough for the page to act: the list must also be the active child when
  // the change event arrives, as the handler is given only the page and the event.
  void choose(int32_t row) {
    list()->select_list_item(row);
    page->set_active_child(list());
    vehicle_parts_page(page, event_child_changed);
  }
};

// The states are mixed so that neighbouring rows differ in wording, and animations 0 and 3 alone
// are on. A row that read another part's field would tend to show the wrong word.
TEST_F(parts_page_test, rows_name_each_part_by_its_state_or_neutrally_without_a_vehicle) {
  boat->gear_down = 1;
  boat->cable_down = 0;
  boat->hook_down = 1;
  boat->doors_open = 1;
  boat->slide_door_open = 0;
  boat->sweep_door_open = 1;
  boat->folded = 0;
  boat->animation_on = {1, 0, 0, 1, 0};
  open(vehicle_parts_page);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "VEHICLE PARTS"), nullptr);
  EXPECT_EQ(texts(), (rows{"Gear Down", "Cable Up", "Hook Down", "Door Open", "Pdoor Closed", "Sweep Open", "Fold Off",
                           "Anim 0 On", "Anim 1 Off", "Anim 2 Off", "Anim 3 On", "Anim 4 Off"}));
  // The page is dropped and opened again, so the neutral texts come from a list filled with no own
  // vehicle.
  root.clear();
  own(nullptr);
  open(vehicle_parts_page);
  EXPECT_EQ(texts(), (rows{"Gear Up/Down", "Cable Up/Down", "Hook Up/Down", "Door Open/Close", "Pdoor Open/Close",
                           "Sweep Open/Close", "Fold Open/Close", "Anim 0 On/Off", "Anim 1 On/Off", "Anim 2 On/Off",
                           "Anim 3 On/Off", "Anim 4 On/Off"}));
  click(button("Open All"));
  choose(3);
  EXPECT_EQ(boat->gear_down, 1) << "no own vehicle: nothing changes";
  EXPECT_EQ(boat->doors_open, 1);
}

// Gear is the odd one out: opening everything sets gear_down to 0 while the other parts and the
// animations go to 1. Close All gives the exact reverse.
TEST_F(parts_page_test, open_all_raises_the_gear_and_opens_the_rest_close_all_the_opposite) {
  open(vehicle_parts_page);
  // Drops the sounds recorded so far, so that played(6) below answers for the button click.
  forget_sounds();
  // The gear, then every other part and the five animations.
  auto parts = [&] {
    // Seven parts followed by five animations give twelve values in the order of the list's rows,
    // with the gear first.
    std::vector<int> out{boat->gear_down,       boat->cable_down,      boat->hook_down, boat->doors_open,
                         boat->slide_door_open, boat->sweep_door_open, boat->folded};
    out.insert(out.end(), boat->animation_on.begin(), boat->animation_on.end());
    return out;
  };
  click(button("Open All"));
  EXPECT_EQ(parts(), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(texts().front(), "Gear Up");
  EXPECT_TRUE(played(6));
  click(button("Close All"));
  EXPECT_EQ(parts(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(texts().front(), "Gear Down");
}

// Rows 0 to 6 are the parts and the animations start at row 7, so row 8 is animation 8 - 7 = 1.
// Choosing it flips the state and changes the row's text, yet the selection must survive that, and
// a second choice of the same row flips it back.
TEST_F(parts_page_test, row_eight_flips_animation_one_and_stays_selected) {
  open(vehicle_parts_page);
  choose(8);
  EXPECT_EQ(boat->animation_on[1], 1);
  EXPECT_EQ(texts()[8], "Anim 1 On");
  EXPECT_EQ(list()->selected_list_index(), 8);
  choose(8);
  EXPECT_EQ(boat->animation_on[1], 0);
  EXPECT_EQ(texts()[8], "Anim 1 Off");
  choose(3);
  EXPECT_EQ(boat->doors_open, 1);
  EXPECT_EQ(texts()[3], "Door Open");
}

TEST_F(parts_page_test, paused_animations_resume_on_any_change) {
  open(vehicle_parts_page);
  click(button("Pause Animations"));
  EXPECT_EQ(boat->animations_running, 0);
  EXPECT_TRUE(button("Pause Animations")->checked);
  // Row 0 is the gear, so a change that has nothing to do with animations still sets them running
  // and clears the check mark.
  choose(0);
  EXPECT_EQ(boat->animations_running, 1);
  EXPECT_FALSE(button("Pause Animations")->checked);
  // Paused by someone else: the page shows it when it fills the list.
  boat->animations_running = 0;
  root.clear();
  open(vehicle_parts_page);
  EXPECT_TRUE(button("Pause Animations")->checked);
  // The buttons count as a change too, not just a chosen row.
  click(button("Close All"));
  EXPECT_EQ(boat->animations_running, 1);
}

// The scale is height / 780, so the two heights give 1 and 2. Both widths are 4/3 of the height,
// 1040 and 2080, which makes the two text scales equal: 1.625 at the lower height and 3.25 at the
// higher.
TEST_F(parts_page_test, the_window_keeps_its_share_of_the_height_in_the_top_right_corner) {
  for (const uint32_t height : {780u, 1560u}) {
    SCOPED_TRACE(height);
    gfx_device* tall = nullptr;
    ASSERT_EQ(gfx_create_null_device(height * 4 / 3, height, &tall), S_OK);
    g_app.device = tall;
    g_overlay.base_text_scale_x = static_cast<float>(height * 4 / 3) / 640.0f;
    g_overlay.base_text_scale_y = static_cast<float>(height) / 480.0f;
    open(vehicle_parts_page);
    const float s = static_cast<float>(height) / 780.0f;
    EXPECT_FLOAT_EQ(parts_page_scale, s);
    EXPECT_NEAR(page->local.m[0][0], s, 1e-5f);
    EXPECT_NEAR(page->local.m[1][1], s, 1e-5f);
    // The offsets from the corner grow with the scale. At 780 the page's x is 1.625 - 0.3 = 1.325
    // and its y 1.625 - 1.08 = 0.545; at 1560 they are 2.65 and 1.09.
    EXPECT_NEAR(page->local.m[3][0] + 0.3f * s, g_overlay.base_text_scale_x, 1e-5f);
    EXPECT_NEAR(page->local.m[3][1] + 1.08f * s, g_overlay.base_text_scale_y, 1e-5f);
    // The order matters: the page goes while the device it was opened on still exists, then g_app
    // gets the fixture's device back, and only then is the tall one released, so the global does
    // not point at a released device.
    root.clear();
    g_app.device = device;
    tall->release();
  }
}

}  // namespace
