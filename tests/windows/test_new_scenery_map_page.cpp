// The new-scenery area map hosted as the "Scenery Design" page hosts it: the
// working scenery found by the designer's name, its corner handles picked
// and dragged in the scenery index, pans elsewhere, and a name that matches
// no entry.
#include <gtest/gtest.h>

#include <cstdio>

#include "design/scenery_design.h"
#include "support_scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

// Alpha-first colours of the corner handles: red for the picked one, yellow for the rest. The
// tests count draws by colour, so these must match what the page uses.
constexpr uint32_t handle_picked = 0xA0FF0000u;
constexpr uint32_t handle_other = 0xA0FFFF00u;

// Only the build event sets anything up; other events return early, so the hosted page is not
// rebuilt under the test.
void area_host(gui_window* w, int event) {
  if (event != event_build) return;
  w->clear();
  w->open = 1;
  w->set_frame(-1.3f, -1.3f, 1.3f, 1.3f, wk_dialog);
  w->open_page(new_scenery_map_page);
}

class new_scenery_map_page_test : public scenery_map_test {
 protected:
  // The index holds Wide first and Thin second, so the name set here has to resolve to
  // scenery_index 2 and to slot 1 of the extent arrays. The designer state is global and is reset
  // both here and in TearDown, or a picked corner would carry over.
  void SetUp() override {
    scenery_map_test::SetUp();
    std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "Thin");
    g_designer.area_drag = area_drag_state{};
    g_designer.area_drag.changed = 0;
    // A scenery 0.01 degrees wide: at zoom 100 its west and east corners lie
    // within one press tolerance of each other.
    set_index({{"Wide", 0, 40, 10, 50}, {"Thin", 5, 43, 5.01f, 43.5f}});
  }
  void TearDown() override {
    std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "New_Scenery");
    g_designer.area_drag = area_drag_state{};
    g_designer.area_drag.changed = 0;
    scenery_map_test::TearDown();
  }
  // Zoom and camera are set before the page is opened, and v is centred on the same place, so
  // presses given in degrees land where the page draws them.
  void open_map(float zoom) {
    g_situation.map_zoom = zoom;
    g_situation.camera_east = 5;
    g_situation.camera_north = 43.2f;
    root.open_page(area_host);
    page = root.find_page(area_host)->find_last_child_by_kind(wk_panel);
    ASSERT_NE(page, nullptr);
    page->handler(page, event_reshown);
    page->handler(page, event_frame);
    v = view_centred_on(5, 43.2f);
  }
  scenery_map_view v;
};

// At 5.004 the western corner is 0.004 degrees away and the eastern 0.006, yet 2 wins over 1 and 4
// wins in the north: the higher-numbered corner is taken, not the nearer.
TEST_F(new_scenery_map_page_test, a_press_near_both_southern_corners_of_a_narrow_entry_picks_corner_2) {
  open_map(100);
  ASSERT_EQ(g_situation.scenery_index, 2);
  press_at(v, 5.004f, 43.0f);
  EXPECT_EQ(g_designer.area_drag.corner, 2);
  press_at(v, 5.004f, 43.5f);
  EXPECT_EQ(g_designer.area_drag.corner, 4);
  EXPECT_EQ(drawn_in(handle_picked), 1);
  EXPECT_EQ(drawn_in(handle_other), 3);
}

TEST_F(new_scenery_map_page_test, dragging_corner_4_moves_east_and_north_only) {
  open_map(6000);
  press_at(v, 5.01f, 43.5f);
  ASSERT_EQ(g_designer.area_drag.corner, 4);
  drag_to(v, 5.03f, 43.52f);
  EXPECT_EQ(g_designer.area_drag.changed, 1);
  EXPECT_NEAR(g_designer.area_drag.longitude, 5.03f, 1e-3f);
  EXPECT_NEAR(g_world.right_map_x[1], 5.03f, 1e-3f);
  EXPECT_NEAR(g_world.upper_map_y[1], 43.52f, 1e-3f);
  EXPECT_FLOAT_EQ(g_world.left_map_x[1], 5.0f);
  EXPECT_FLOAT_EQ(g_world.lower_map_y[1], 43.0f);
  // Past the opposite edge the extents are not reordered.
  press_at(v, 5.0f, 43.0f);
  ASSERT_EQ(g_designer.area_drag.corner, 1);
  // The east edge now stands near 5.03, so a west edge dragged to 5.1 passes it.
  drag_to(v, 5.1f, 43.0f);
  EXPECT_GT(g_world.left_map_x[1], g_world.right_map_x[1]);
}

TEST_F(new_scenery_map_page_test, a_press_away_from_the_corners_pans_and_leaves_the_extents) {
  open_map(6000);
  press_at(v, 5.02f, 43.25f);
  EXPECT_EQ(g_designer.area_drag.corner, 0);
  drag_to(v, 5.03f, 43.26f);
  EXPECT_EQ(g_designer.area_drag.changed, 0);
  EXPECT_FLOAT_EQ(g_world.right_map_x[1], 5.01f);
  float east = 0, north = 0;
  // Dragging by 0.01 each way moves the centre from (5, 43.2) to (4.99, 43.19). Seen from there
  // the marker must still be at 5.02, the place first pressed.
  marker_position(view_centred_on(4.99f, 43.19f), *map_rect(page), &east, &north);
  EXPECT_NEAR(east, 5.02f, 1e-3f);
}

TEST_F(new_scenery_map_page_test, a_name_that_matches_no_entry_draws_no_handles) {
  std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "thin");
  open_map(100);
  EXPECT_EQ(g_situation.scenery_index, 0) << "names are compared exactly";
  EXPECT_EQ(drawn_in(handle_other) + drawn_in(handle_picked), 0);
  press_at(v, 5.0f, 43.0f);
  EXPECT_EQ(g_designer.area_drag.corner, 0);
}

}  // namespace
