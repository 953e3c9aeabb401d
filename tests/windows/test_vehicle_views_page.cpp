// The vehicle views page on a hand-made boat: the spring sliders and the
// rows they store into, the viewpoint list's buttons, views.cfg read back,
// the camera buttons, the list following the own vehicle, and the cross.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"
#include "windows/view_frame_editor.h"

namespace {

// Moves a boat's view frame with the page's sliders and buttons and checks what lands in the
// boat's viewpoints, the list, views.cfg and the camera. Drawing the page is what advances the eye
// by the sliders and brings list and caption in line with the own vehicle, so tests call draw()
// after a change and before they read those. A slider's release stores the eye into the selected
// row. The scene camera and the cross flag are globals, which SetUp and TearDown put back around
// each test.
class vehicle_views_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    give_view_frame(*boat);
    // A fixed frame time makes slider movement predictable: ten draws are one second.
    g_world.real_frame_time = 0.1f;
    g_world.dock_window_open = 0;
  }
  void TearDown() override {
    // The camera buttons can leave the scene camera attached to the boat's view frame or aimed at
    // it. It is detached before the base TearDown, so the global keeps no pointer into the
    // vehicle.
    if (g_scene.parent) g_scene.parent->remove_child(&g_scene);
    g_scene.target = nullptr;
    g_scene.look_at_target = false;
    g_world.dock_window_open = 0;
    vehicle_panel_test::TearDown();
  }
  // Static and given the vehicle, so that a second vehicle can get a view frame of its own, hung
  // under its model frame.
  static void give_view_frame(vehicle& v) {
    create_frame(v.model_frame, &v.view_frame, "view_frame");
    v.view_frame->set_position(0, 1.5f, 1);
  }
  gui_window* list() { return page->child_slot(1, 1); }
  // The three axis sliders sit in slots 1 to 3, hence the + 1.
  gui_window* slider(int32_t axis) { return page->child_slot(0, axis + 1); }
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_dark, text); }
  void draw() { vehicle_views_page(page, event_draw); }
  // Unlike a bare select_list_item(), this also sends the change event, which makes the eye jump
  // to the chosen viewpoint.
  void choose(int32_t row) {
    list()->select_list_item(row);
    page->set_active_child(list());
    vehicle_views_page(page, event_child_changed);
  }
  // The same event as for a chosen row; the active child tells the page that it was a slider that
  // was let go.
  void release(int32_t axis) {
    page->set_active_child(slider(axis));
    vehicle_views_page(page, event_child_changed);
  }
  // Viewpoint i gets x = i, so after a deletion or a reload the x value tells which one sits in a
  // row.
  void add_views(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      boat->view_frame->set_position(static_cast<float>(i), 1, 0);
      click(button("Add position"));
    }
  }
  vec3 eye() const { return {boat->view_frame->local_x(), boat->view_frame->local_y(), boat->view_frame->local_z()}; }
};

TEST_F(vehicle_views_page_test, a_slider_at_three_quarters_moves_a_quarter_speed_and_stores_into_its_row_on_release) {
  open(vehicle_views_page);
  add_views(3);
  draw();
  ASSERT_EQ(list_rows(*list()), (std::vector<std::string>{"Viewpoint 1", "Viewpoint 2", "Viewpoint 3"}));
  boat->view_frame->set_position(0, 1, 0);
  // 191.25 is three quarters of 255, halfway from the middle to the end. Each draw then moves the
  // eye by 0.125, and ten move it from 0 to 1.25 along x only.
  slider(0)->set_slider_value(191.25f);
  for (int i = 0; i < 10; ++i) draw();  // one second of frames
  EXPECT_NEAR(eye().x, 1.25f, 1e-4f) << "s = 0.5: 10 x 0.125 m/s";
  EXPECT_FLOAT_EQ(eye().y, 1);
  // Selected without the change event, because a jump to viewpoint 3 would overwrite the position
  // the slider has just reached.
  list()->select_list_item(2);
  release(0);
  EXPECT_FLOAT_EQ(slider(0)->slider_value(), view_slider_rest);
  EXPECT_NEAR(boat->views[2].x, 1.25f, 1e-4f);
  EXPECT_FLOAT_EQ(boat->views[1].x, 1) << "the other rows keep theirs";
  // One more draw shows that the released slider no longer moves the eye.
  draw();
  EXPECT_NEAR(eye().x, 1.25f, 1e-4f) << "back in the middle it rests";
}

TEST_F(vehicle_views_page_test, a_row_past_the_vehicles_viewpoints_or_none_stores_nothing) {
  open(vehicle_views_page);
  add_views(2);
  draw();
  // The count is lowered with no draw afterwards, so the list still has a row 1 while the boat has
  // only viewpoint 0. The release must check the boat's count, or 7 would replace the 1 in
  // views[1].
  boat->view_count = 1;  // the list still offers two rows
  boat->view_frame->set_position(7, 7, 7);
  list()->select_list_item(1);
  release(1);
  EXPECT_FLOAT_EQ(boat->views[1].x, 1) << "row 2 is no viewpoint any more";
  list()->select_list_item(-1);
  release(2);
  EXPECT_FLOAT_EQ(boat->views[0].x, 0);
}

// Calls the store function directly, without a page. A dock point needs no model but its row must
// lie from 0 to vehicle_dock_capacity - 1, whereas a box corner needs a model and takes rows
// outside 0 and 1 as well.
TEST_F(vehicle_views_page_test, the_editors_store_into_box_corners_and_dock_points_by_row) {
  boat->view_frame->set_position(4, 5, 6);
  EXPECT_FALSE(store_view_frame(*boat, view_store::box_corner, 1)) << "no model";
  EXPECT_TRUE(store_view_frame(*boat, view_store::dock_point, 8));
  EXPECT_FLOAT_EQ(boat->dock_points[8].z, 6);
  EXPECT_FALSE(store_view_frame(*boat, view_store::dock_point, -1));
  EXPECT_FALSE(store_view_frame(*boat, view_store::dock_point, vehicle_dock_capacity));
  hierarchy model;
  boat->model = &model;
  struct corner_case {
    int32_t row;
    bool maximum;
  };
  // Rows below 1 go to the minimum corner and the rest to the maximum, so -1 acts as 0 and 5 as 1.
  for (const corner_case c : {corner_case{-1, false}, corner_case{0, false}, corner_case{1, true}, corner_case{5, true}}) {
    SCOPED_TRACE(c.row);
    // Both corners start from zero each round, so the one not written can be checked for staying
    // 0.
    model.box_min = model.box_max = {};
    EXPECT_TRUE(store_view_frame(*boat, view_store::box_corner, c.row));
    EXPECT_FLOAT_EQ((c.maximum ? model.box_max : model.box_min).y, 5);
    EXPECT_FLOAT_EQ((c.maximum ? model.box_min : model.box_max).y, 0);
  }
  // The model is a local of this test, so the boat must let go of it before it is destroyed.
  boat->model = nullptr;
}

TEST_F(vehicle_views_page_test, add_stops_at_63_delete_takes_the_row_and_a_choice_jumps_there) {
  open(vehicle_views_page);
  // Two clicks more than the limit; the extra ones must add nothing.
  add_views(vehicle_view_limit + 2);
  draw();
  EXPECT_EQ(boat->view_count, vehicle_view_limit);
  EXPECT_EQ(list()->list_item_count(), vehicle_view_limit);
  list()->select_list_item(1);
  click(button("Delete position"));
  draw();
  EXPECT_EQ(list()->list_item_count(), vehicle_view_limit - 1);
  // Deleting row 1 moves the later viewpoints down one, so views[1] now has x = 2 and, further on,
  // row 4 has x = 5.
  EXPECT_FLOAT_EQ(boat->views[1].x, 2);
  list()->select_list_item(-1);
  click(button("Delete position"));
  EXPECT_EQ(boat->view_count, vehicle_view_limit - 1) << "no row: nothing deleted";
  choose(4);
  EXPECT_FLOAT_EQ(eye().x, 5);
  EXPECT_EQ(boat->view_index, 4);
}

TEST_F(vehicle_views_page_test, saved_positions_come_back_from_views_cfg) {
  work_folder folder;
  folder.make_folder("vehicles/Panel Boat");
  open(vehicle_views_page);
  add_views(3);
  click(button("Save positions"));
  ASSERT_TRUE(folder.exists("vehicles/Panel Boat/views.cfg"));
  // A second vehicle made by the same helper finds the same folder, and as it starts apart from
  // the boat its three viewpoints come from the file.
  auto other = make_panel_vehicle();
  other->read_views();
  ASSERT_EQ(other->view_count, 3);
  EXPECT_FLOAT_EQ(other->views[2].x, 2);
  EXPECT_FLOAT_EQ(other->views[2].y, 1);
}

TEST_F(vehicle_views_page_test, the_camera_buttons_put_the_camera_aboard_behind_and_chasing) {
  boat->vehicle_index = 0;
  open(vehicle_views_page);
  click(button("Pilot View"));
  EXPECT_EQ(g_scene.parent, boat->view_frame);
  EXPECT_EQ(boat->inside_view, 1);
  click(button("Chase View"));
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(g_scene.target, boat->view_frame);
  EXPECT_FALSE(g_scene.look_at_target);
  // Goes aboard again first, so Remote View has to detach a camera that is attached.
  click(button("Pilot View"));
  click(button("Remote View"));
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_NE(g_scene.target, nullptr);
  EXPECT_FALSE(g_scene.look_at_target) << "the remote view chases";
  click(button("Remote View"));
  EXPECT_FALSE(g_scene.look_at_target) << "and stays chasing";
}

TEST_F(vehicle_views_page_test, the_list_and_caption_follow_the_own_vehicle_and_closing_hides_the_cross) {
  open(vehicle_views_page);
  add_views(2);
  draw();
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Views for - Panel Boat"), nullptr);
  EXPECT_EQ(g_world.dock_window_open, 1);
  auto other = make_panel_vehicle();
  std::snprintf(other->vehicle_name, sizeof other->vehicle_name, "%s", "Launch");
  other->vehicle_index = 1;
  give_view_frame(*other);
  // Nothing tells the page that the own vehicle changed; the next draw has to notice it.
  own(other.get());
  draw();
  EXPECT_EQ(list()->list_item_count(), 0);
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Views for - Launch"), nullptr);
  own(nullptr);
  draw();
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Vehicle Views"), nullptr);
  EXPECT_EQ(g_world.dock_window_open, 0);
  // The boat becomes the own vehicle again, and its two viewpoints return to the list because they
  // are kept in the vehicle and not in the page.
  own(boat.get());
  draw();
  EXPECT_EQ(list()->list_item_count(), 2);
  EXPECT_EQ(g_world.dock_window_open, 1);
  vehicle_views_page(page, event_close);
  EXPECT_EQ(g_world.dock_window_open, 0);
}

// "Save positions" says in the status line whether views.cfg was written.
TEST_F(vehicle_views_page_test, save_says_whether_views_cfg_was_written) {
  work_folder folder;
  folder.make_folder("vehicles/Panel Boat");
  open(vehicle_views_page);
  add_views(2);
  // The pair holds the status text of a save that succeeds, then that of one that cannot write the
  // file.
  EXPECT_EQ(save_reports(button("Save positions"), "views.cfg"),
            (std::pair<std::string, std::string>{"Views saved", "views.cfg could not be written"}));
}

}  // namespace
