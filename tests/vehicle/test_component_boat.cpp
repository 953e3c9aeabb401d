// A boat built on the vehicle designer's pages from the sample components,
// as a user builds one: "Create a new vehicle" with the hull, "Add Comp"
// of the engine and "Save Vehicle"; then loaded and driven as the sample
// fleet is driven, on a still sea.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/globals.h"
#include "design/vehicle_designer.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "tools/datagen/sample_components.h"

namespace {

// The engine key's command.
constexpr int32_t engine_command = 17;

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
