// The Design menu's entries into the scenery editors, and the way back to
// the cruise.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "gui/main_pages.h"
#include "gui/menu_bar.h"
#include "scene_graph/frame.h"
#include "support_editor_pages.h"
#include "terrain/array.h"
#include "tests/scene/support_scenery.h"
#include "vehicle/vehicle.h"

namespace {

// The Design menu over the editor test's scenery.
class design_menu_test : public editor_page_test {
 protected:
  void choose(const char* entry) {
    root.set_page(main_menu_bar);
    gui_window* design = root.child_at(3);
    ASSERT_NE(design, nullptr);
    for (int32_t i = 0; i < design->rect_count; ++i)
      if (std::string(design->rect_at(i)->get_text()) == entry) design->pressed = i + 1;
    menu_design(design, event_click);
  }
  // A boat of the scene, its frames made, not yet the own vehicle.
  void own_boat() {
    write_file("vehicles/Launch/vehicle.cfg", "boat [type]\n1200 [mass]\n");
    boat = std::make_unique<vehicle>();
    std::snprintf(boat->vehicle_name, sizeof boat->vehicle_name, "%s", "Launch");
    ASSERT_TRUE(boat->load_vehicle_cfg());
    ASSERT_TRUE(create_frame(nullptr, &boat->frame, "mass_frame"));
    ASSERT_TRUE(create_frame(boat->frame, &boat->model_frame, "body_frame"));
    ASSERT_TRUE(create_frame(boat->model_frame, &boat->view_frame, "view_frame"));
    g_scene.vehicles[0] = boat.get();
    g_scene.vehicle_count = 1;
  }
  void TearDown() override {
    // An editor left open is told of its close while its controls stand.
    root.close();
    root.clear();
    if (boat) {
      g_scene.attach_camera(false);
      g_scene.own_vehicle = nullptr;
      g_scene.vehicles[0] = nullptr;
      g_scene.vehicle_count = 0;
      boat.reset();
    }
    g_scene.terrain.cell_size = 30.0f;
    editor_page_test::TearDown();
  }
  std::unique_ptr<vehicle> boat;
};

TEST_F(design_menu_test, elevations_saves_the_last_position_and_leaves_the_cruise_for_the_editor) {
  write_file("situations/.keep", "");
  g_app.at_start_screen = 0;
  g_world.camera_east = 0.01f;
  g_world.camera_north = 0.02f;
  choose("Elevations");
  EXPECT_TRUE(file_exists("situations/# Last Position.txt"));
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(g_overlay.gui_command, 13);
  // No scenery loaded: a degree is 111120 m, the terrain's cells 30 m.
  EXPECT_NEAR(editor_camera.target_col, 0.01f * 111120 / 30, 0.01);
  EXPECT_NEAR(editor_camera.target_row, 0.02f * 111120 / 30, 0.01);
  g_app.at_start_screen = 0;
}

TEST_F(design_menu_test, objects_takes_the_camera_off_the_own_vehicle_and_hides_the_panel) {
  own_boat();
  g_scene.select_vehicle(0, 0);
  ASSERT_EQ(g_scene.own_vehicle, boat.get());
  ASSERT_NE(g_scene.parent, nullptr);
  g_app.panel_shown = 1;
  choose("Objects");
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(g_app.panel_shown, 0);
  EXPECT_NE(root.find_page(object_design_page), nullptr);
}

// Design > Elevations, leave; Design > Textures, leave: the camera stood
// away from the own vehicle (over the quay, say), where the editors began.
TEST_F(design_menu_test, a_round_trip_through_both_editors_leaves_the_own_vehicle_where_it_was) {
  write_file("situations/.keep", "");
  own_boat();
  g_scene.own_vehicle = boat.get();
  g_scene.terrain.cell_size = cell;
  boat->frame->set_position(100, 0.5f, 200);
  boat->frame->update_world();
  const vec3 was = boat->frame->world_position();
  const vec3 origin = g_world.origin_offset;
  g_world.camera_east = 0.01f;
  g_world.camera_north = 0.02f;
  for (const char* entry : {"Elevations", "Textures"}) {
    choose(entry);
    open(std::string(entry) == "Elevations" ? elevation_editor_page : texture_editor_page);
    click(slot_exit);
    EXPECT_EQ(g_overlay.gui_command, 1) << entry;
    const vec3 at = boat->frame->world_position();
    EXPECT_EQ(at.x, was.x) << entry;
    EXPECT_EQ(at.y, was.y) << entry;
    EXPECT_EQ(at.z, was.z) << entry;
    EXPECT_EQ(g_world.origin_offset.y, origin.y) << entry;
  }
  g_app.at_start_screen = 0;
}

// Design > Elevations, heights set under the reeds with the set brush, saved,
// and out by the door: the reeds stand on the ground the editor saved, not
// on the one they grew on.
TEST_F(design_menu_test, the_vegetation_stands_on_the_ground_the_editor_leaves) {
  write_file("scenery/Design/scenery.txt",
             "1\t256\n-10000\t10000\t0\t100\t1\tland.jpg\n1\n2\t3\t100\t50\t0x1\treeds.dds\n");
  // The maps count as made: this test is about the ground.
  write_file("scenery/Design/done.txt", "maps generated sucessfully.\n");
  write_file("scenery/Design/map.jpg", "");
  write_file("scenery/Design/topo.jpg", "");
  terrain& land = g_scene.terrain;
  ASSERT_TRUE(land.load("Design"));
  land.create_arrays();
  array* reeds = land.arrays[0];
  ASSERT_NE(reeds, nullptr);
  // Over the cell the editor's view looks down on.
  reeds->set_position(32 * cell, 0, 32 * cell);
  reeds->update_world();
  reeds->scatter_elements();
  ASSERT_GT(reeds->count, 0);
  const float grown_on = reeds->positions[0].y;

  choose("Elevations");
  // Looking straight down on the reeds.
  set_editor_camera(32, 32, 10, 1, editor_lowest_pitch, 0);
  open(elevation_editor_page);
  commit(1, "8");   // "Brush Size", grid units: 240 m
  commit(2, "25");  // "Altitude Value", m
  click(slot_set);
  press_view(1);
  click(slot_save);
  // The page keeps its fields for the whole run: they go back to their
  // first values.
  commit(1, "1");
  commit(2, "0");
  click(slot_exit);
  ASSERT_EQ(g_overlay.gui_command, 1);
  const int32_t off_their_ground = elements_off_their_ground(*reeds);
  EXPECT_NE(reeds->positions[0].y, grown_on) << "the ground under them was raised";
  EXPECT_EQ(off_their_ground, 0) << "of " << reeds->count << " reeds";
  land.unload();
  g_app.at_start_screen = 0;
}

TEST_F(design_menu_test, leaving_an_editor_turns_the_view_to_the_editors_look) {
  own_boat();
  g_scene.own_vehicle = boat.get();
  leave_editor(true);
  EXPECT_FLOAT_EQ(g_scene.pointer.look_pitch, g_designer.view_pitch) << "a free camera looks down by the pitch";
  g_scene.target = boat->view_frame;
  leave_editor(true);
  EXPECT_FLOAT_EQ(g_scene.pointer.look_pitch, -g_designer.view_pitch) << "a chase camera stays above its target";
  g_scene.target = nullptr;
}

TEST_F(design_menu_test, leaving_an_editor_without_an_own_vehicle_takes_the_camera_to_the_editors_spot) {
  g_scene.terrain.cell_size = cell;
  editor_camera.target_col = 10;
  editor_camera.target_row = 20;
  g_designer.view_altitude = 2;
  leave_editor(true);
  // No scenery loaded: grid metres are world metres.
  const vec3 at = g_scene.world_position();
  EXPECT_NEAR(at.x + g_world.origin_offset.x, 10 * cell, 0.5f);
  EXPECT_NEAR(at.z + g_world.origin_offset.z, 20 * cell, 0.5f);
  EXPECT_NEAR(at.y + g_world.origin_offset.y, 2 * cell, 0.01f);
  EXPECT_EQ(g_overlay.gui_command, 1);
}

}  // namespace
