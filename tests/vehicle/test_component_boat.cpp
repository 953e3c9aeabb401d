// A boat built on the vehicle designer's pages from the sample components,
// as a user builds one: "Create a new vehicle" with the hull, "Add Comp"
// of the engine (and of the rudder) and "Save Vehicle"; then loaded and
// driven as the sample fleet is driven, on a still sea.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../gui/support_gui.h"
#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "tools/datagen/sample_components.h"

namespace {

// The keys' commands: the engine, the lever a step ahead, the helm a step
// to starboard or to port.
constexpr int32_t engine_command = 17;
constexpr int32_t throttle_up_command = 36;
constexpr int32_t helm_port_command = 45;
constexpr int32_t helm_starboard_command = 47;
constexpr float degrees_per_radian = 57.29578f;

struct component_boat_test : data_tree_test {
  std::unique_ptr<vehicle> v;

  void SetUp() override {
    data_tree_test::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(write_sample_components(root));
    ASSERT_TRUE(fs_create_directories(root + "/vehicles"));
  }
  void release_vehicles() override {
    if (v) v->release();
    v.reset();
  }
  // The vehicle folder as the pages leave it: the new vehicle's hull, then
  // the components added and saved.
  static void build(const char* name, std::initializer_list<const char*> added) {
    std::string why;
    ASSERT_TRUE(make_new_vehicle_folder(name, 10, "body_hull", &why)) << why;
    vehicle built;
    ASSERT_TRUE(built.load(name, 0));
    for (const char* component : added) built.add_component(component, 0, 0, 0);
    ASSERT_EQ(built.component_count, static_cast<int32_t>(added.size()) + 1);
    built.write_components();
    built.release();
  }
  // Loaded afresh and put on the sea with a full tank.
  void launch(const char* name) {
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(name, 0));
    v->set_fuel(-1);
    v->frame->set_position(0, 0, 0);
    v->frame->update_world();
    v->sync_body_from_frame();
  }
};

}  // namespace

TEST_F(component_boat_test, a_hull_with_the_engine_drives_and_looks_from_above_the_water) {
  build("Skiff", {"engine_prop"});
  if (HasFatalFailure()) return;
  launch("Skiff");
  if (HasFatalFailure()) return;
  run(*v, 5);
  ASSERT_TRUE(v->in_water);
  EXPECT_NEAR(v->frame->world_y(), 0, 1.0f) << "afloat";

  v->on_key(engine_command);
  EXPECT_STREQ(g_world.status_text, "Engine ON");
  v->throttle = 1;
  run(*v, 20);
  EXPECT_EQ(v->engine_on, 1) << "the status box says what the key said";
  EXPECT_GT(v->rpm, 1000.0f);
  EXPECT_GT(v->speed, 2.0f);
  EXPECT_GT(vec3_length(v->frame->world_position()), 40.0f) << "it went somewhere";

  // Each of its views looks from above the water.
  const int32_t views = std::max(v->view_count, 1);
  for (int32_t i = 0; i < views; ++i) {
    if (v->view_count > 0) v->select_view(i);
    v->frame->update_world();
    EXPECT_GT(v->view_frame->world_y(), g_fixture.sea + 0.5f) << "view " << i;
  }
}

namespace {

// The designer's two pages on a root of their own, over the still sea: the
// new vehicle stands where the camera stands.
struct designed_boat_test : component_boat_test {
  gui_driver driver;
  gui_window root;
  int32_t indexed = 0;

  void SetUp() override {
    component_boat_test::SetUp();
    if (HasFatalFailure()) return;
    indexed = g_world.vehicle_index_count;
    root.kind = wk_menu_bar;
    g_scene.reset_transform();
    g_scene.set_position(0, 3, 0);
    g_scene.update_world();
  }
  void release_vehicles() override {
    root.clear();
    g_world.components_window_open = 0;
    g_scene.own_vehicle = nullptr;
    g_scene.target = nullptr;
    g_scene.remove_all_vehicles();
    g_world.vehicle_index_count = indexed;
    g_scene.reset_transform();
    g_scene.update_world();
    component_boat_test::release_vehicles();
  }
  gui_window* open(page_handler handler) {
    root.open_page(handler);
    return root.find_page(handler);
  }
  // The row of that text chosen in the page's lists, as a press on it
  // (scrolled into view) chooses it.
  static void press_row(gui_window* page, const char* text) {
    gui_window* list = nullptr;
    gui_rect* row = gui_driver::find(*page, rk_row, text, &list);
    ASSERT_NE(row, nullptr) << text;
    const std::vector<std::string> rows = list_rows(*list);
    const auto at = std::find(rows.begin(), rows.end(), text);
    ASSERT_NE(at, rows.end()) << text;
    list->select_list_item(static_cast<int32_t>(at - rows.begin()));
    page->set_active_child(list);
    page->handler(page, event_child_pressed);
  }
  void press_button(gui_window* page, const char* text) {
    gui_rect* button = gui_driver::find(*page, rk_button, text);
    ASSERT_NE(button, nullptr) << text;
    driver.click(root, *page, *button);
  }
  // The keys' command pressed so many times.
  static void press_key(vehicle& boat, int32_t command, int times) {
    for (int i = 0; i < times; ++i) boat.on_key(command);
  }
  // Degrees the boat turns over the seconds, to starboard positive.
  static float turn_over(vehicle& boat, float seconds) {
    const float before = boat.heading;
    float turned = 0, last = before;
    const int steps = static_cast<int>(seconds);
    for (int i = 0; i < steps; ++i) {
      run(boat, 1);
      turned += std::remainder(boat.heading - last, 6.2831853f);
      last = boat.heading;
    }
    return turned * degrees_per_radian;
  }
};

}  // namespace

// The user's way: Create a new vehicle, the type Boat and the hull; Next;
// on Add Vehicle Components the Hydro type's rudder and the Engine type's
// engine, Save Vehicle. Loaded afresh, the boat floats, the lever takes it
// ahead, and the helm turns it either way in open water.
TEST_F(designed_boat_test, a_boat_of_the_sample_components_floats_answers_the_lever_and_turns_on_its_helm) {
  gui_window* page = open(new_vehicle_page);
  ASSERT_NE(page, nullptr);
  const std::string name = gui_driver::find(*page, rk_edit)->get_text();
  press_row(page, "Boat");
  press_row(page, "body_hull");
  press_button(page, "Next >>");
  ASSERT_NE(g_scene.own_vehicle, nullptr) << "the new vehicle is the user's";
  EXPECT_EQ(g_overlay.gui_command, 37) << "the components page comes next";
  g_overlay.gui_command = 0;

  page = open(vehicle_components_page);
  ASSERT_NE(page, nullptr);
  page->handler(page, event_frame);
  press_row(page, "Hydro");
  press_row(page, "hydro_rudder");
  press_button(page, "Add Comp");
  page->handler(page, event_frame);
  press_row(page, "Engine");
  press_row(page, "engine_prop");
  press_button(page, "Add Comp");
  page->handler(page, event_frame);
  EXPECT_EQ(list_rows(*page->child_slot(0, 2)), (std::vector<std::string>{"body_hull", "hydro_rudder", "engine_prop"}));
  press_button(page, "Save Vehicle");
  root.clear();
  g_world.components_window_open = 0;

  launch(name.c_str());
  if (HasFatalFailure()) return;
  run(*v, 5);
  ASSERT_TRUE(v->in_water);
  EXPECT_NEAR(v->frame->world_y(), 0, 1.0f) << "afloat";

  press_key(*v, engine_command, 1);
  press_key(*v, throttle_up_command, 10);
  EXPECT_FLOAT_EQ(v->throttle, 1) << "the lever full ahead";
  const float straight = turn_over(*v, 15);
  EXPECT_GT(v->speed, 2.0f) << "under way";
  EXPECT_LT(std::fabs(straight), 10.0f) << "the helm amidships holds its course";

  press_key(*v, helm_starboard_command, 20);
  EXPECT_FLOAT_EQ(v->stick_x, 1) << "the helm hard to starboard";
  const float to_starboard = turn_over(*v, 10);
  EXPECT_GT(to_starboard, 45.0f) << "turned to starboard";
  press_key(*v, helm_port_command, 40);
  const float to_port = turn_over(*v, 10);
  EXPECT_LT(to_port, -45.0f) << "turned to port";
  EXPECT_LT(v->frame->world_y(), 1.0f);
  EXPECT_GT(v->frame->world_y(), -1.0f) << "afloat all the while";
}
