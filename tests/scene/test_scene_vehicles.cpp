/*
 * Checks how the scene adds, removes and selects vehicles, where the camera goes as a result,
 * which instrument panel is chosen and loaded, and when the cursor hides. Vehicles sit without
 * gaps in g_scene.vehicles, and a removal moves the last one into the freed slot, so indexes and
 * pointers held elsewhere have to follow. The camera is the scene itself: its parent is set while
 * it rides a vehicle, and its target while it chases one. Many tests select first and then remove,
 * toggle or detach, looking for stale pointers or the wrong view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_scene.h"
#include "support_update.h"
#include "dynamics/rigid_body.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"

namespace {

class scene_vehicles_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
  }
  static void add(std::initializer_list<const char*> folders) {
    // ASSERT_TRUE returns from this helper, not from the test that called it. After a failed load
    // the test runs on with fewer vehicles.
    for (const char* f : folders) ASSERT_TRUE(g_scene.add_vehicle(f)) << f;
  }
  static std::string name_at(int i) { return g_scene.vehicles[static_cast<size_t>(i)]->vehicle_name; }
};

TEST_F(scene_vehicles_test, at_most_twenty_three_vehicles_and_a_failed_load_leaves_no_trace) {
  // The failed load comes first, on an empty scene, so a count or slot left behind would show at
  // once.
  EXPECT_FALSE(g_scene.add_vehicle("broken"));
  EXPECT_EQ(g_scene.vehicle_count, 0);
  EXPECT_EQ(g_scene.vehicles[0], nullptr);
  for (int i = 0; i < 23; ++i) ASSERT_TRUE(g_scene.add_vehicle(("tug" + std::to_string(i)).c_str()));
  // An empty list after the refused call shows that the limit is checked before any loading
  // starts.
  g_calls.clear();
  EXPECT_FALSE(g_scene.add_vehicle("tug23"));
  EXPECT_TRUE(g_calls.empty()) << "the 24th is refused before it is built";
  EXPECT_EQ(g_scene.vehicle_count, 23);
  EXPECT_EQ(g_scene.vehicles[23], nullptr);
  EXPECT_EQ(g_scene.vehicles[22]->vehicle_index, 22);
}

TEST_F(scene_vehicles_test, removing_moves_the_last_vehicle_into_the_gap) {
  add({"a", "b", "c"});
  struct remove_case {
    int32_t index;
    std::vector<std::string> left;
  };
  // The cases run one after another on the same scene. Removing 0 from a, b, c moves c into the
  // gap and gives c, b. The last case removes from an empty scene and must be ignored.
  const remove_case cases[] = {
      {3, {"a", "b", "c"}},  // out of range: ignored
      {-1, {"a", "b", "c"}},
      {0, {"c", "b"}},
      {1, {"c"}},
      {0, {}},
      {0, {}},
  };
  for (const remove_case& c : cases) {
    g_scene.remove_vehicle(c.index);
    ASSERT_EQ(g_scene.vehicle_count, static_cast<int32_t>(c.left.size())) << c.index;
    for (size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(name_at(static_cast<int>(i)), c.left[i]);
      // The stored index has to match the slot after a move, since a vehicle knows its place by
      // it.
      EXPECT_EQ(g_scene.vehicles[i]->vehicle_index, static_cast<int32_t>(i));
    }
  }
}

TEST_F(scene_vehicles_test, removing_the_vehicle_the_camera_rides_frees_the_camera_first) {
  add({"a", "b"});
  g_scene.select_vehicle(1, 0);
  ASSERT_EQ(g_scene.parent, g_scene.vehicles[1]->view_frame);
  g_scene.remove_vehicle(1);
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(g_world.picked_frame, nullptr) << "no pointer into the freed frames is left";
  // Walks the frame tree once more after the removal, which a leftover link to the removed vehicle
  // would disturb.
  g_scene.update_world();  // the camera no longer points into the freed frames
}

TEST_F(scene_vehicles_test, selecting_places_the_camera_by_mode) {
  struct mode_case {
    int32_t mode;
    bool on_board;
    bool look_at;
  };
  // Zero and below put the camera on board. Mode 1 chases without turning towards the vehicle, and
  // 2 and above look at it. The values -3 and 7 show that the ranges are open at both ends.
  const mode_case cases[] = {
      {-3, true, false}, {0, true, false}, {1, false, false}, {2, false, true}, {7, false, true},
  };
  for (const mode_case& c : cases) {
    // Each mode starts from a fresh world, because a camera already on board would ignore the next
    // selection.
    reset_world_for_update();
    record_neighbours();
    add({"tug", "plane"});
    g_scene.select_vehicle(0, c.mode);
    vehicle* v = g_scene.vehicles[0];
    EXPECT_EQ(g_scene.own_vehicle, v) << c.mode;
    EXPECT_EQ(v->is_user_vehicle, 1);
    EXPECT_EQ(g_scene.parent != nullptr, c.on_board) << c.mode;
    EXPECT_EQ(v->inside_view != 0, c.on_board) << c.mode;
    if (!c.on_board) {
      EXPECT_EQ(g_scene.target, v->view_frame);
      EXPECT_FLOAT_EQ(g_scene.chase_distance, 10.0f) << "a 6 m vehicle is chased from 10 m";
      EXPECT_EQ(g_scene.look_at_target, c.look_at);
    }
  }
}

TEST_F(scene_vehicles_test, selection_edge_cases) {
  g_scene.select_vehicle(-1, 0);
  EXPECT_EQ(g_scene.own_vehicle, nullptr) << "no vehicle to pick";

  add({"a", "b", "c"});
  g_scene.vehicles[0]->frame->camera_distance = 300;
  g_scene.vehicles[1]->frame->camera_distance = 50;
  g_scene.vehicles[2]->frame->camera_distance = 50;
  // Index -1 asks for the nearest vehicle by camera_distance. Vehicles 1 and 2 tie at 50, and the
  // lower slot wins.
  g_scene.select_vehicle(-1, 1);
  EXPECT_EQ(g_scene.own_vehicle, g_scene.vehicles[1]) << "the nearest, the first of a tie";

  // Frees the camera before the next part, which first boards vehicle 2 and then shows that
  // choosing vehicle 0 has no effect.
  g_scene.attach_camera(false);
  g_scene.select_vehicle(2, 0);
  g_scene.select_vehicle(0, 0);
  EXPECT_EQ(g_scene.own_vehicle, g_scene.vehicles[2]) << "while riding a vehicle nothing is selected";

  auto* pilot = new ejector;
  g_scene.vehicles[0]->frame->add_child(pilot);
  pilot->owned = true;
  g_scene.vehicles[0]->ejector = pilot;
  // Unlike select_vehicle, this one works while the camera is riding. From slot 2 of three it goes
  // round to slot 0, whose ejected pilot then takes the place of the vehicle as target, at 20 m.
  g_scene.select_next_vehicle(0);
  EXPECT_EQ(g_scene.own_vehicle, g_scene.vehicles[0]) << "the next one wraps round";
  EXPECT_EQ(g_scene.target, static_cast<frame*>(pilot)) << "an ejected pilot is chased";
  EXPECT_FLOAT_EQ(g_scene.chase_distance, 20.0f);
  EXPECT_EQ(g_scene.parent, nullptr);
}

TEST_F(scene_vehicles_test, a_boat_holds_the_camera_upright_when_asked) {
  add({"tug", "plane"});
  for (uint8_t upright : {0, 1}) {
    g_app.camera_upright = upright;
    // Each selection starts from a free camera, so heading_only comes from this choice and not
    // from the one before.
    g_scene.attach_camera(false);
    g_scene.select_vehicle(0, 1);
    EXPECT_EQ(g_scene.heading_only, upright == 1);
    g_scene.attach_camera(false);
    g_scene.select_vehicle(1, 1);
    EXPECT_FALSE(g_scene.heading_only) << "not for an airplane";
  }
}

TEST_F(scene_vehicles_test, the_camera_leaves_the_vehicle_where_it_was) {
  add({"tug"});
  vehicle* v = g_scene.vehicles[0];
  v->frame->set_rotation(0.5f, 0, 0);
  v->frame->set_position(100, 2, 50);
  g_scene.select_vehicle(0, 0);
  // Read while still aboard, as the position to compare with once the camera has left its parent
  // and its coordinates are no longer relative to the vehicle.
  const vec3 seen_from = g_scene.world_position();
  // True leaves the vehicle but keeps chasing it, so the own vehicle stays. False, used further
  // down, gives up the own vehicle and the target as well.
  g_scene.attach_camera(true);
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(g_scene.target, v->view_frame);
  EXPECT_EQ(g_scene.own_vehicle, v) << "chasing keeps the own vehicle";
  EXPECT_NEAR(g_scene.world_x(), seen_from.x, 1e-4);
  EXPECT_NEAR(g_scene.world_z(), seen_from.z, 1e-4);

  g_scene.attach_camera(false);
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(v->is_user_vehicle, 0);
  EXPECT_EQ(g_scene.target, nullptr);

  g_scene.select_vehicle(0, 0);
  g_scene.attach_camera(false);
  // The camera takes over the vehicle's heading of 0.5, and the pointer's look heading holds the
  // same angle with the opposite sign.
  EXPECT_NEAR(frame_heading(&g_scene), 0.5f, 1e-4) << "free, facing as it faced aboard";
  EXPECT_NEAR(g_scene.pointer.look_heading, -0.5f, 1e-4);
}

TEST_F(scene_vehicles_test, the_view_toggle_goes_chase_outside_chase_and_never_back_aboard) {
  add({"tug"});
  g_scene.select_vehicle(0, 0);
  // The first toggle starts on board and lands in the chase view. From there the calls alternate
  // between two outside views, told apart by look_at_target.
  for (bool chase : {true, false, true, false}) {
    g_scene.toggle_camera_view();
    EXPECT_EQ(g_scene.parent, nullptr);
    EXPECT_EQ(g_scene.target, g_scene.vehicles[0]->frame);
    EXPECT_EQ(!g_scene.look_at_target, chase);
  }
}

TEST(default_panels, by_type_and_equipment) {
  struct panel_case {
    int32_t type;
    uint8_t engines_more_than_one, sails, azipods;
    const char* file;
  };
  // For a boat, azipods come before twin engines, and twin engines before sails, so the second row
  // gets the twin panel although it has sails. Types 13 and -1 match no panel and give null, while
  // a missing vehicle gets the compass.
  const panel_case cases[] = {
      {vehicle_boat, 1, 0, 1, "panels\\boat_azipod.cfg"},
      {vehicle_boat, 1, 1, 0, "panels\\boat_twin.cfg"},
      {vehicle_boat, 0, 1, 0, "panels\\sail.cfg"},
      {vehicle_boat, 0, 0, 0, "panels\\boat.cfg"},
      {vehicle_airplane, 1, 0, 0, "panels\\twin.cfg"},
      {vehicle_airplane, 0, 0, 0, "panels\\plane.cfg"},
      {vehicle_ultralight, 1, 0, 0, "panels\\twin.cfg"},
      {vehicle_ultralight, 0, 0, 0, "panels\\ultralight.cfg"},
      {vehicle_hang_glider, 0, 0, 0, "panels\\hang_glider.cfg"},
      {vehicle_balloon, 0, 0, 0, "panels\\balloon.cfg"},
      {vehicle_submarine, 0, 0, 0, "panels\\sub.cfg"},
      {13, 0, 0, 0, nullptr},
      {-1, 0, 0, 0, nullptr},
  };
  for (const panel_case& c : cases) {
    vehicle v;
    v.type = c.type;
    v.twin_throttles = c.engines_more_than_one;
    v.has_sails = c.sails;
    v.has_azipods = c.azipods;
    const char* file = default_panel_file(&v);
    if (c.file)
      EXPECT_STREQ(file, c.file) << c.type;
    else
      EXPECT_EQ(file, nullptr) << c.type;
  }
  EXPECT_STREQ(default_panel_file(nullptr), "panels\\compass.cfg");
}

TEST_F(scene_vehicles_test, a_panel_file_is_read_once_and_a_missing_one_is_tried_again) {
  temp_work_folder folder;
  EXPECT_FALSE(g_scene.load_panel("panels\\bridge.cfg"));
  EXPECT_NE(std::string(g_app.log_text).find("Failed to load panels\\bridge.cfg"), std::string::npos);
  // Each value stands before its key, separated by spaces, tabs or line ends. The number 3 becomes
  // the name panel_3.
  folder.write("panels/bridge.cfg",
               "3 panel_number\n0.5 panel_scale\n-0.2\tpanel_x 0.1 panel_y 2 panel_z\n0.1 panel_alfa 0.2 panel_beta "
               "0.3 panel_gama\n");
  ASSERT_TRUE(g_scene.load_panel("panels\\bridge.cfg")) << "the failure was not remembered as the panel";
  // A reference, so the later checks of p.name see what the reloads did to the scene's own panel.
  const panel& p = g_scene.panel;
  EXPECT_STREQ(p.name, "panel_3");
  EXPECT_FLOAT_EQ(p.scale, 0.5f);
  EXPECT_FLOAT_EQ(p.x, -0.2f);
  EXPECT_FLOAT_EQ(p.y, 0.1f);
  EXPECT_FLOAT_EQ(p.z, 2.0f);
  EXPECT_FLOAT_EQ(p.alfa, 0.1f);
  EXPECT_FLOAT_EQ(p.beta, 0.2f);
  EXPECT_FLOAT_EQ(p.gama, 0.3f);
  EXPECT_EQ(p.gauge_sources[gs_speed], &g_scene.panel_values[0]) << "no own vehicle: the free camera's values";
  EXPECT_EQ(p.gauge_sources[gs_camera_east], &g_world.camera_east);

  // New content under the same path. The scene remembers the path it loaded last, so the call
  // succeeds without reading the file again.
  folder.write("panels/bridge.cfg", "Wheelhouse panel_name\n");
  EXPECT_TRUE(g_scene.load_panel("panels\\bridge.cfg"));
  EXPECT_STREQ(p.name, "panel_3") << "the same file is not read twice";
  // A null path returns false and also forgets the remembered file, so the next load reads the new
  // content.
  ASSERT_TRUE(g_scene.load_panel(nullptr) == false);
  EXPECT_TRUE(g_scene.load_panel("panels\\bridge.cfg"));
  EXPECT_STREQ(p.name, "Wheelhouse");
}

TEST_F(scene_vehicles_test, the_cursor_hides_three_seconds_after_the_last_move) {
  struct cursor_step {
    int32_t now_ms;
    bool move;
    uint8_t shown;
  };
  // The last move is at 1000, so the cursor is still shown at 3999 and hidden at 4000. It stays
  // hidden until the move at 9500, which starts a new three seconds ending at 12500.
  const cursor_step steps[] = {
      {1000, true, 1}, {3999, false, 1}, {4000, false, 0}, {9000, false, 0}, {9500, true, 1}, {12500, false, 0},
  };
  for (const cursor_step& s : steps) {
    // The clock is set before the message, so that the move is stamped with this step's time.
    g_world.now_ms = s.now_ms;
    if (s.move) g_scene.pointer.on_message(nullptr, WM_MOUSEMOVE, 0, 0);
    g_scene.update_cursor();
    EXPECT_EQ(g_scene.cursor_shown, s.shown) << s.now_ms;
  }
}

}  // namespace

namespace {

class vehicle_removal_test : public scene_vehicles_test {};

TEST_F(vehicle_removal_test, removing_a_vehicle_the_camera_chases_and_another_tows_leaves_no_pointer_to_it) {
  add({"tug", "barge", "plane"});
  vehicle* tug = g_scene.vehicles[0];
  vehicle* barge = g_scene.vehicles[1];
  barge->main_element = new rigid_body;
  barge->main_element->kind = element_body;
  rigid_body* bollard = barge->main_element->add_point(0, 1, -3, element_point, "bollard");
  tug->main_element = new rigid_body;
  tug->main_element->kind = element_body;
  // The tow cable sits below a frame element and not directly under the tug's body, so clearing it
  // takes a search through the whole element tree.
  rigid_body* frame_node = tug->main_element->add_element(element_frame, "aft");
  rigid_body* tow = frame_node->add_element(element_cable, "tow_cable");
  tow->attached_body = bollard;
  tow->attached_frame = barge->frame;
  rigid_body* bumper = tug->main_element->add_element(element_bumper, "bumper");
  // A link to the barge's root body, where the tow cable holds one of its points. Both have to be
  // cleared.
  bumper->attached_body = barge->main_element;
  rigid_body* own_line = tug->main_element->add_element(element_cable, "own");
  own_line->attached_body = frame_node;  // its own tree: kept

  g_scene.select_vehicle(1, 1);  // chasing the barge
  ASSERT_EQ(g_scene.target, barge->view_frame);
  // deck_vehicle counts from 1 with 0 for none, while current_vehicle_index counts from 0 with -1
  // for none. Both name the barge here, in slot 1.
  g_world.deck_vehicle = 2;
  g_world.current_vehicle_index = 1;
  g_world.selected_element = bollard;

  // The barge goes and the plane moves from slot 2 into slot 1. Links to the barge are cleared,
  // and the tug's line to its own element stays.
  g_scene.remove_vehicle(1);
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(g_scene.target, nullptr);
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(tow->attached_body, nullptr);
  EXPECT_EQ(tow->attached_frame, nullptr);
  EXPECT_EQ(bumper->attached_body, nullptr);
  EXPECT_EQ(own_line->attached_body, frame_node);
  EXPECT_EQ(g_world.deck_vehicle, 0);
  EXPECT_EQ(g_world.current_vehicle_index, -1);
  EXPECT_EQ(g_world.selected_element, nullptr);
  EXPECT_EQ(g_scene.vehicles[1]->vehicle_name, std::string("plane"));

  // The vehicle moved into the gap keeps its deck and current indexes.
  ASSERT_TRUE(g_scene.add_vehicle("dinghy"));
  // Both name the dinghy in slot 2, by their different counting. When the tug leaves slot 0 the
  // dinghy moves there, so 3 becomes 1 and 2 becomes 0.
  g_world.deck_vehicle = 3;
  g_world.current_vehicle_index = 2;
  g_scene.select_vehicle(2, 0);  // riding the dinghy
  g_scene.remove_vehicle(0);
  EXPECT_EQ(g_world.deck_vehicle, 1);
  EXPECT_EQ(g_world.current_vehicle_index, 0);
  // The camera keeps its parent through the move, because the vehicle changed its slot and not its
  // address.
  EXPECT_EQ(g_scene.parent, g_scene.vehicles[0]->view_frame) << "the dinghy moved into slot 0";
  g_scene.remove_vehicle(0);
  EXPECT_EQ(g_scene.parent, nullptr) << "the camera left the vehicle it rode";
  g_scene.update_world();
  // The deck and current indexes are globals, so they go back to their values for none.
  g_world.deck_vehicle = 0;
  g_world.current_vehicle_index = -1;
}

}  // namespace
