/*
 * These tests put a vehicle together from components, each a model file with an elements file
 * beside it, and check that the parts stay in step. Reading the components file, or calling
 * add_component, fills the vehicle's lists of components, elements and flames and hangs the
 * elements under one main element. Lists are indexed from 0, while component numbers start at 1
 * and 0 marks the main element. Later tests move, remove, clear and save components, and try input
 * that must be refused. The last one adds up the forces on a boat made of the sample hull.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "panels/panel.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_vehicle.h"
#include "tools/datagen/sample_components.h"

namespace {

// Each test gets a vehicle named Yawl with its frames, its own components folder and the shared
// one. The base SetUp has to run first because the folders are made under its root, and the
// vehicle is released before the base TearDown runs.
struct components_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    vehicle_test::SetUp();
    std::filesystem::create_directories(root + "/vehicles/Yawl/components");
    std::filesystem::create_directories(root + "/components");
    v = make("Yawl");
    give_frames(*v);
  }
  void TearDown() override {
    v.reset();
    vehicle_test::TearDown();
  }
  // A component model with one part of that name, and its elements file.
  void component(const std::string& folder, const char* name, const char* part, const std::string& elements) {
    // The model is a single frame without a parent, at the origin. Its name is what
    // bind_part_slots later goes by.
    x_scene s;
    x_add_frame(s, part, x_none, mat4_translation(0, 0, 0));
    ASSERT_TRUE(x_write_scene_file((folder + "\\" + name + ".x").c_str(), s, x_write_format::text));
    // Any folder other than "components" is taken as the Yawl's own. The assertion above returns
    // only from this helper, so a failed model file marks the test as failed but doesn't stop it.
    write(std::string(folder == "components" ? "components/" : "vehicles/Yawl/components/") + name + ".cfg",
          elements);
  }
  // Gives the tests a fixed layout to index into: element 0 is the main one, 1 the hull's drag, 2
  // the mast's wing, 3 its motor and 4 the keel's mass. Each component has one flame, so flame 0
  // belongs to the hull, 1 to the mast and 2 to the keel. The three lines of the components file
  // also differ in form: a name alone, spaces and tabs.
  void three_components() {
    component("vehicles\\Yawl\\components", "hull", "rudderl",
              "drag\t[element]\n2\t[wing_sur]\n1\t[flame_active]\n");
    component("vehicles\\Yawl\\components", "mast", "sailb",
              "wing\t[element]\nmain\t[control]\nmotor\t[element]\n1\t[flame_active]\n");
    component("components", "keel", "rudderr", "mass\t[element]\n500\t[mass]\n1\t[flame_active]\n");
    write("vehicles/Yawl/components.cfg",
          "// vehicle components file\n// component name, x, y, z\n\nhull\nmast 0 0 1\nkeel\t0.5\t-1\t0\n");
    v->read_components();
  }
  // Counts the elements that carry this component number; 0 asks for the main element.
  int32_t links_of(int32_t component) {
    int32_t n = 0;
    for (int32_t i = 0; i < v->element_count; ++i) n += v->element_list[static_cast<size_t>(i)]->component_link == component;
    return n;
  }
};

}  // namespace

TEST_F(components_test, the_components_file_assembles_the_vehicle_from_its_parts) {
  // The vehicle has a model of its own before the components are read, so the checks below can
  // show that the assembled one takes its place and doesn't hang beside it.
  ASSERT_EQ(create_hierarchy(v->model_frame, &v->model), S_OK);
  hierarchy* own_model = v->model;
  (void)own_model;
  three_components();
  ASSERT_EQ(v->component_count, 3);
  EXPECT_STREQ(v->components[0]->name, "hull");
  EXPECT_STREQ(v->components[2]->name, "keel") << "from the shared components folder";
  EXPECT_EQ(v->components[0]->parent, v->model) << "the components are the model now";
  EXPECT_EQ(v->model->parent, v->model_frame);
  EXPECT_EQ(v->model_frame->child_count, 4) << "pilot, view and smoke frames and the new model";
  EXPECT_FLOAT_EQ(v->components[0]->local_z(), 0) << "a name alone is put at the origin";
  EXPECT_FLOAT_EQ(v->components[2]->local_x(), 0.5f);

  // One unnamed main element, then each component's elements, numbered and
  // moved by its offset.
  ASSERT_EQ(v->element_count, 5);
  EXPECT_STREQ(v->main_element->name, "");
  EXPECT_EQ(links_of(0), 1);
  EXPECT_EQ(links_of(1), 1);
  EXPECT_EQ(links_of(2), 2);
  EXPECT_EQ(links_of(3), 1);
  const rigid_body* keel = v->element_list[4];
  // Row 3 of the matrix holds the translation, so these are the keel's x and y offsets from the
  // components file.
  EXPECT_FLOAT_EQ(keel->local.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(keel->local.m[3][1], -1);
  EXPECT_FLOAT_EQ(v->mass, 500 + 100) << "the keel and the unnamed body, classified";
  ASSERT_EQ(v->flame_count, 3);
  // The second flame has index 1 and belongs to component 2, the mast.
  EXPECT_EQ(v->flame_components[1], 2);
  EXPECT_FLOAT_EQ(v->flames[1]->local_z(), 1) << "moved with its component";
  EXPECT_EQ(v->flames[2]->component_number, 3);

  v->bind_part_slots();
  ASSERT_NE(v->part_slots[4], nullptr);
  EXPECT_STREQ(v->part_slots[4]->name, "rudderl");
}

TEST_F(components_test, a_65th_component_is_refused) {
  component("components", "block", "block", "mass\t[element]\n");
  // add_component is called directly here, without read_components, so the test has to supply the
  // main element that the new elements are attached to.
  v->main_element = new rigid_body;
  v->main_element->kind = element_body;
  v->element_list[0] = v->main_element;
  v->element_count = 1;
  for (int i = 0; i < 64; ++i) v->add_component("block", 0, 0, static_cast<float>(i));
  ASSERT_EQ(v->component_count, 64);
  // 64 components with one element each, and the main element.
  ASSERT_EQ(v->element_count, 65);
  v->add_component("block", 0, 0, 64);
  EXPECT_EQ(v->component_count, 64);
  EXPECT_EQ(v->element_count, 65) << "nothing of it read";
  EXPECT_TRUE(log_has("Too many components on Yawl"));
}

TEST_F(components_test, removing_component_2_of_3_renumbers_the_third_and_clears_its_slots) {
  three_components();
  rigid_body* hull = v->element_list[1];
  rigid_body* keel = v->element_list[4];
  // Elements 2 and 3 are both the mast's. They are also reached through these named slots, which
  // must not keep pointing at them once they are gone.
  ASSERT_EQ(v->main_sail_element, v->element_list[2]);
  ASSERT_EQ(v->motors[0], v->element_list[3]);
  v->bind_part_slots();
  ASSERT_NE(v->part_slots[101], nullptr) << "the mast's sail";
  flame* keel_flame = v->flames[2];

  // Counted from 1, so 2 picks the mast at components[1]. The selection drops back to 0
  // afterwards.
  v->selected_component = 2;
  v->remove_component();
  EXPECT_EQ(v->selected_component, 0);
  ASSERT_EQ(v->component_count, 2);
  EXPECT_STREQ(v->components[1]->name, "keel");
  // The mast takes two of the five elements with it, and the keel moves from index 4 to 2. Its
  // pointer stays the same, but its component number has to fall from 3 to 2.
  ASSERT_EQ(v->element_count, 3);
  EXPECT_EQ(v->element_list[1], hull);
  EXPECT_EQ(v->element_list[2], keel);
  EXPECT_EQ(keel->component_link, 2);
  // The main element's children: the hull, the default lines, the keel.
  int children = 0;
  // The loop rejects a child that should be gone, and the count catches one that was lost: hull,
  // keel and the two cables make 4.
  for (rigid_body* c = v->main_element->first_child; c; c = c->next_sibling) {
    EXPECT_TRUE(c == hull || c == keel || c == v->tow_cable || c == v->hook_cable) << c->name;
    ++children;
  }
  EXPECT_EQ(children, 4) << "the tree closed over the gap";
  EXPECT_EQ(v->main_sail_element, nullptr) << "slots of removed elements are cleared at once";
  EXPECT_EQ(v->motors[0], nullptr);
  EXPECT_EQ(v->part_slots[101], nullptr);
  ASSERT_EQ(v->flame_count, 2);
  EXPECT_EQ(v->flames[1], keel_flame);
  EXPECT_EQ(v->flame_components[1], 2);
  EXPECT_EQ(keel_flame->component_number, 2);
  EXPECT_EQ(v->effects_frame->child_count, 2);

  // After the removal only numbers 1 and 2 exist, so 3 must leave the list alone.
  v->selected_component = 3;
  v->remove_component();
  EXPECT_EQ(v->component_count, 2) << "out of range";
}

TEST_F(components_test, the_moved_component_is_saved_with_two_decimals_and_none_deletes_the_file) {
  three_components();
  v->selected_component = 1;
  // Moves the selected component, here the first, and not the last one in the list. Its element
  // and its flame have to shift by the same amount.
  v->move_last_component(0.5f, 0, 0);
  EXPECT_FLOAT_EQ(v->element_list[1]->local.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(v->flames[0]->local_x(), 0.5f);
  // This 0.5 is the keel's own offset from the file; had it moved too, it would be 1.
  EXPECT_FLOAT_EQ(v->element_list[4]->local.m[3][0], 0.5f) << "the keel stays";
  v->write_components();
  // The file is written in one form whatever the input looked like, so the hull, which came in as
  // a bare name, now has three numbers.
  EXPECT_EQ(contents("vehicles/Yawl/components.cfg"),
            "// vehicle components file\n// component name, x, y, z\n\n"
            "hull\t0.50\t0.00\t0.00\nmast\t0.00\t0.00\t1.00\nkeel\t0.50\t-1.00\t0.00\n");

  v->clear_components();
  EXPECT_EQ(v->component_count, 0);
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->flame_count, 0);
  EXPECT_EQ(v->effects_frame->child_count, 0);
  ASSERT_NE(v->main_element, nullptr);
  EXPECT_NE(v->main_element->first_child, nullptr) << "the elements stay in the tree";
  // With no components left, writing removes the file, so the next load doesn't find an empty
  // list.
  v->write_components();
  EXPECT_FALSE(std::filesystem::exists(root + "/vehicles/Yawl/components.cfg"));
}

TEST_F(components_test, a_component_brings_its_pilot_and_panel_to_where_it_sits) {
  component("components", "cabin", "seat",
            "mass\t[element]\nbob\t[pilot_name]\n0.5\t[pilot_x]\n0.25\t[pilot_y]\n"
            "dash\t[panel_name]\n0.1\t[panel_x]\n0.9\t[panel_z]\n");
  v->main_element = new rigid_body;
  v->main_element->kind = element_body;
  v->element_list[0] = v->main_element;
  v->element_count = 1;
  v->add_component("cabin", 1, 2, 3);
  ASSERT_EQ(v->component_count, 1);
  // The component's place is added to what its elements file gives: 1 + 0.5, 2 + 0.25, and 3 + 0
  // for the missing z. The panel is placed the same way, with x at 1 + 0.1 and z at 3 + 0.9.
  EXPECT_FLOAT_EQ(v->pilot_frame->local_x(), 1.5f);
  EXPECT_FLOAT_EQ(v->pilot_frame->local_y(), 2.25f);
  EXPECT_FLOAT_EQ(v->pilot_frame->local_z(), 3);
  EXPECT_EQ(v->pilot_frame->component_number, 1) << "removing the component takes its pilot";
  EXPECT_STREQ(v->pilot_name, "") << "loaded once";
  ASSERT_NE(v->panel, nullptr);
  EXPECT_STREQ(v->panel->name, "dash");
  EXPECT_FLOAT_EQ(v->panel->x, 1.1f);
  EXPECT_FLOAT_EQ(v->panel->y, 2);
  EXPECT_FLOAT_EQ(v->panel->z, 3.9f);
}

TEST_F(components_test, clearing_the_components_deletes_the_smokes_too) {
  write("vehicles/Yawl/smokes.cfg", "2 [smokes_num]\n1 [smoke_x] 1.5 [smoke_s]\n-1 [smoke_x] 1.5 [smoke_s]\n");
  ASSERT_TRUE(v->read_smokes());
  ASSERT_EQ(v->smoke_count, 2);
  ASSERT_EQ(v->effects_frame->child_count, 2);
  v->clear_components();
  EXPECT_EQ(v->smoke_count, 0);
  // Goes through the whole array, as a pointer left behind would not show in the count.
  for (const smoke* s : v->smokes) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(v->effects_frame->child_count, 0);
}

TEST_F(components_test, component_names_that_are_no_plain_names_are_refused) {
  component("components", "keel", "rudderr", "mass\t[element]\n");
  // The first three lines fail for different reasons: a path in the name, a number too large for a
  // float, and too many characters. Each costs one log line and is skipped, so the plain "keel" at
  // the end is still added.
  write("vehicles/Yawl/components.cfg", "../keel 1 2 3\nkeel 1 1e999 0\n" + std::string(130, 'k') + "\nkeel\n");
  v->read_components();
  EXPECT_EQ(v->component_count, 1);
  EXPECT_EQ(log_lines(), 3);
  EXPECT_TRUE(log_has("Component name refused"));
  EXPECT_TRUE(log_has("Number out of range"));
  EXPECT_TRUE(log_has("Line too long"));
}

// With no list to read, the vehicle's own elements file supplies the main element directly.
TEST_F(components_test, without_a_components_file_the_elements_file_is_read) {
  write("vehicles/Yawl/elements.cfg", "body\t[element]\n700\t[mass]\n");
  v->read_components();
  EXPECT_EQ(v->component_count, 0);
  ASSERT_NE(v->main_element, nullptr);
  EXPECT_FLOAT_EQ(v->main_element->mass, 700);
}

TEST_F(components_test, a_boat_of_the_sample_hull_alone_floats_upright) {
  ASSERT_TRUE(write_sample_components(root));
  ASSERT_EQ(create_hierarchy(v->model_frame, &v->model), S_OK);
  // As the new-vehicle page writes it.
  write("vehicles/Yawl/components.cfg",
        "// vehicle components file\n// component name, x, y, z\n\nbody_hull\t0.00\t0.00\t0.00\n");
  v->read_components();
  ASSERT_EQ(v->component_count, 1);
  // Weight of every element against the hull's float points: their spring
  // gives the draught below them, which must leave the deck of the hull's
  // model dry; they stand fore and aft, port and starboard of the origin
  // where the hull's mass lies, and can carry the weight together.
  float weight = 0, stiffness = 0, carried = 0, lowest_point = 1e9f;
  int fore = 0, aft = 0, port = 0, starboard = 0;
  for (int32_t i = 0; i < v->element_count; ++i) {
    const rigid_body* e = v->element_list[static_cast<size_t>(i)];
    // Weight is summed over all elements, the main one included, before the filter below narrows
    // the rest to the hull's float points.
    weight += 9.81f * e->mass;
    if (e->kind != element_point || e->component_link != 1) continue;
    stiffness += e->wkt;
    carried += e->max_float;
    const float x = e->local.m[3][0], y = e->local.m[3][1], z = e->local.m[3][2];
    lowest_point = std::min(lowest_point, y);
    // A point exactly on the centre line counts for neither side, so it can't stand in for a
    // missing one.
    fore += z > 0;
    aft += z < 0;
    starboard += x > 0;
    port += x < 0;
  }
  // Stops the test before the division by stiffness below.
  ASSERT_GT(stiffness, 0) << "no float points";
  EXPECT_GT(carried, weight);
  // Weight over stiffness is how deep the points sink. With the lowest point at -0.5 and a draught
  // of 0.3, the water would stand at -0.2, which must be below the top of the hull's box.
  EXPECT_LT(lowest_point + weight / stiffness, v->components[0]->box_max.y) << "the deck goes under";
  EXPECT_GE(fore, 1);
  EXPECT_GE(aft, 1);
  EXPECT_GE(port, 1);
  EXPECT_GE(starboard, 1);
}
