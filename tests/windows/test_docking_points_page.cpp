// The docking points editor on a hand-made boat: sixteen rows whatever the
// vehicle, the view frame on the chosen point, a slider storing into it (and
// into nothing before a row is chosen), and cables.cfg written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

// Choosing a row moves the view frame to that point, the sliders move the frame during the draws,
// and a slider's release stores the frame's place in the point.
class docking_points_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    folder.make_folder("vehicles/Panel Boat");
    // Hung under the model frame, so its local position compares directly with dock_points.
    create_frame(boat->model_frame, &boat->view_frame, "view_frame");
    // A fixed 0.1 s makes the slider's travel countable: ten draws are one second.
    g_world.real_frame_time = 0.1f;
    g_world.dock_window_open = 0;
  }
  void TearDown() override {
    g_scene.target = nullptr;
    g_world.dock_window_open = 0;
    vehicle_panel_test::TearDown();
  }
  gui_window* list() { return page->child_slot(1, 1); }
  gui_window* slider(int32_t axis) { return page->child_slot(0, axis + 1); }
  void draw() { docking_points_page(page, event_draw); }
  // Selecting a row is not enough. The page receives the same event from the list and the sliders
  // and tells them apart by the active child, which has to be set first.
  void choose(int32_t row) {
    list()->select_list_item(row);
    page->set_active_child(list());
    docking_points_page(page, event_child_changed);
  }
  void release(int32_t axis) {
    page->set_active_child(slider(axis));
    docking_points_page(page, event_child_changed);
  }

  work_folder folder;
};

// Rows count from 0 and labels from 1, so row 8 is index 8 of dock_points. Nothing is chosen on
// opening.
TEST_F(docking_points_page_test, sixteen_rows_and_row_8_is_dock_point_9) {
  open(docking_points_page);
  draw();
  const auto rows = list_rows(*list());
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], "Point - 1");
  EXPECT_EQ(rows[15], "Point - 16");
  EXPECT_EQ(list()->selected_list_index(), -1);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Dock Points - Panel Boat"), nullptr);
  EXPECT_EQ(g_world.dock_window_open, 1);
  choose(8);
  EXPECT_FLOAT_EQ(boat->view_frame->local_z(), boat->dock_points[8].z);
  EXPECT_FLOAT_EQ(boat->view_frame->local_x(), boat->dock_points[8].x);
}

TEST_F(docking_points_page_test, a_release_stores_into_the_chosen_point_and_before_a_choice_into_none) {
  open(docking_points_page);
  draw();
  // A copy, so that later stores into the boat do not change the values they are compared with.
  const auto before = boat->dock_points;
  // Away from the points on purpose: a store without a chosen row would leave a 3 in some x.
  boat->view_frame->set_position(3, 4, 5);
  release(0);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(boat->dock_points[i].x, before[i].x) << "no row yet";
  choose(8);
  slider(2)->set_slider_value(0);
  // With the slider at 0 the frame moves -10 m a second, so ten draws of 0.1 s take 10 m off z.
  for (int i = 0; i < 10; ++i) draw();
  release(2);
  EXPECT_NEAR(boat->dock_points[8].z, before[8].z - 10, 1e-4f);
  EXPECT_FLOAT_EQ(boat->dock_points[8].x, before[8].x);
}

TEST_F(docking_points_page_test, save_writes_cables_cfg_and_refills_the_list_without_a_choice) {
  open(docking_points_page);
  draw();
  choose(0);
  boat->view_frame->set_position(1.25f, 0.5f, 2.75f);
  // The y slider is released, yet the file shows all three coordinates: a release stores the whole
  // point.
  release(1);
  click(gui_driver::find(*page, rk_picture_button_mid, "Save positions"));
  const std::string text = file_text("vehicles/Panel Boat/cables.cfg");
  EXPECT_EQ(text.substr(0, text.find('\n')), " 1.25  0.50  2.75");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  draw();
  EXPECT_EQ(list()->list_item_count(), 16);
  EXPECT_EQ(list()->selected_list_index(), -1);
  own(nullptr);
  draw();
  EXPECT_EQ(list()->list_item_count(), 0);
  EXPECT_EQ(g_world.dock_window_open, 0);
  docking_points_page(page, event_close);
}

// "Save positions" says in the status line whether cables.cfg was written.
TEST_F(docking_points_page_test, save_says_whether_cables_cfg_was_written) {
  open(docking_points_page);
  draw();
  // The first text belongs to a save that works, the second to one that fails.
  EXPECT_EQ(save_reports(gui_driver::find(*page, rk_picture_button_mid, "Save positions"), "cables.cfg"),
            (std::pair<std::string, std::string>{"Dock points saved", "cables.cfg could not be written"}));
}

}  // namespace
