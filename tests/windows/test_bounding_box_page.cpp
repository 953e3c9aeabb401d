// The bounding box editor on a hand-made boat with a model: the corner list
// and the view frame on the chosen corner, a slider moving a corner, Reset,
// Load and Save with box.cfg, the viewpoints kept by Load, and the overlay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

// Runs the bounding box page against a boat whose model box spans (-1, 0, -3) to (1, 2, 3),
// calling the page handler directly with draw and child-changed events. A draw fills the list and
// puts the boat's view frame on the chosen corner. From then on the view frame carries the edit:
// sliders move it, and its position ends up in the box. Tests therefore draw once before they
// choose a row, hold a slider or press a button.
class bounding_box_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    folder.make_folder("vehicles/Panel Boat");
    // The view frame is a child of the model frame, so its local position can be compared directly
    // with the box corners.
    create_frame(boat->model_frame, &boat->view_frame, "view_frame");
    ASSERT_EQ(create_hierarchy(boat->model_frame, &model), S_OK);
    boat->model = model;
    model->box_min = {-1, 0, -3};
    model->box_max = {1, 2, 3};
    g_world.real_frame_time = 0.1f;
    g_world.box_window_open = 0;
  }
  void TearDown() override {
    // Drawing the page leaves the global scene target on this boat's view frame; clearing it keeps
    // that pointer out of the next test.
    g_scene.target = nullptr;
    g_world.box_window_open = 0;
    vehicle_panel_test::TearDown();
  }
  gui_window* list() { return page->child_slot(1, 1); }
  gui_window* slider(int32_t axis) { return page->child_slot(0, axis + 1); }
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_mid, text); }
  void draw() { bounding_box_page(page, event_draw); }
  void choose(int32_t row) {
    list()->select_list_item(row);
    page->set_active_child(list());
    bounding_box_page(page, event_child_changed);
  }
  // Each draw counts as one frame of 0.1 s with the slider held at the value; the closing
  // child-changed event, with the slider as active child, is the release.
  void hold_and_release(int32_t axis, float value, int frames) {
    slider(axis)->set_slider_value(value);
    for (int i = 0; i < frames; ++i) draw();
    page->set_active_child(slider(axis));
    bounding_box_page(page, event_child_changed);
  }
  float eye_x() const { return boat->view_frame->local_x(); }

  work_folder folder;
  hierarchy* model = nullptr;
};

TEST_F(bounding_box_page_test, the_first_draw_lists_the_corners_and_puts_the_eye_on_the_maximum_behind_the_boat) {
  open(bounding_box_page);
  draw();
  EXPECT_EQ(list_rows(*list()), (std::vector<std::string>{"Box Minimum", "Box Maximum"}));
  EXPECT_EQ(list()->selected_list_index(), 1);
  EXPECT_FLOAT_EQ(eye_x(), 1);
  EXPECT_FLOAT_EQ(boat->view_frame->local_z(), 3);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Bounding Box - Panel Boat"), nullptr);
  EXPECT_EQ(g_scene.target, boat->view_frame) << "the chase view";
  EXPECT_EQ(g_world.box_window_open, 1);
  bounding_box_page(page, event_close);
  EXPECT_EQ(g_world.box_window_open, 0);
}

// Full deflection moves 10 m/s, so ten draws of 0.1 s take x from -1 to 9. The release puts the
// slider back to its centre, 127.5, which means no movement.
TEST_F(bounding_box_page_test, the_x_slider_at_its_end_for_a_second_moves_the_chosen_corner_10_m) {
  open(bounding_box_page);
  draw();
  choose(0);
  EXPECT_FLOAT_EQ(eye_x(), -1) << "on the minimum corner";
  hold_and_release(0, 255, 10);
  EXPECT_NEAR(model->box_min.x, 9, 1e-4f);
  EXPECT_FLOAT_EQ(model->box_max.x, 1);
  EXPECT_FLOAT_EQ(slider(0)->slider_value(), 127.5f);
  list()->select_list_item(-1);
  // With the slider centred nothing moves, so the -0.5 expected in the box can come only from the
  // view frame's own position.
  boat->view_frame->set_position(-2, -0.5f, -4);
  hold_and_release(1, 127.5f, 1);
  EXPECT_FLOAT_EQ(model->box_min.y, -0.5f) << "no row: the minimum";
}

TEST_F(bounding_box_page_test, save_writes_box_cfg_reset_deletes_it_and_load_keeps_the_viewpoints) {
  open(bounding_box_page);
  draw();
  model->box_max = {1.5f, 2.5f, 3.5f};
  click(button("Save Box"));
  ASSERT_TRUE(folder.exists("vehicles/Panel Boat/box.cfg"));
  // These viewpoints are set after the save, so a Load that replaced them with other values would
  // show. The zeroed maximum in turn proves that the corner comes back from the file.
  boat->view_count = 3;
  boat->view_index = 2;
  boat->views[2] = {4, 5, 6};
  model->box_max = {};
  click(button("Load Box"));
  EXPECT_FLOAT_EQ(model->box_max.y, 2.5f);
  EXPECT_EQ(boat->view_count, 3);
  EXPECT_EQ(boat->view_index, 2);
  EXPECT_FLOAT_EQ(boat->views[2].z, 6);
  draw();
  EXPECT_EQ(list()->selected_list_index(), 1) << "set again after a button";
  EXPECT_FLOAT_EQ(eye_x(), 1.5f);
  click(button("Reset Box"));
  EXPECT_FALSE(folder.exists("vehicles/Panel Boat/box.cfg"));
}

TEST_F(bounding_box_page_test, without_a_model_the_page_is_empty_and_changes_nothing) {
  boat->model = nullptr;
  open(bounding_box_page);
  draw();
  EXPECT_EQ(list()->list_item_count(), 0);
  EXPECT_EQ(g_world.box_window_open, 0);
  click(button("Save Box"));
  EXPECT_FALSE(folder.exists("vehicles/Panel Boat/box.cfg"));
  // The fixture keeps its own pointer to the model, so the test can take it off the boat and put
  // it back to see the list follow on the next draw.
  boat->model = model;
  draw();
  EXPECT_EQ(list()->list_item_count(), 2);
  boat->model = nullptr;
  draw();
  EXPECT_EQ(list()->list_item_count(), 0) << "the model went away";
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Bounding Box"), nullptr);
  boat->model = model;
}

// Save says in the status line whether box.cfg was written.
TEST_F(bounding_box_page_test, save_says_whether_box_cfg_was_written) {
  open(bounding_box_page);
  draw();
  // The first text is expected when the file is written, the second when writing fails.
  EXPECT_EQ(save_reports(button("Save Box"), "box.cfg"),
            (std::pair<std::string, std::string>{"Box saved", "box.cfg could not be written"}));
}

}  // namespace
