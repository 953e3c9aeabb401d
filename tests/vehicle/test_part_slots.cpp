/*
 * Binds the named frames of a vehicle's model and components to numbered part slots, and ties
 * wheel parts to the wheel elements of its dynamics. The slot tests build small scenes in memory,
 * hang them under the vehicle's body frame and call bind_part_slots before they look at a slot.
 * Wheel matching needs more in a fixed order: parts bound, elements added, the elements listed,
 * then match_wheel_slots. The last test leaves the slots aside and checks that the rigid body
 * takes its position from the frame.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "dynamics/rigid_body.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_vehicle.h"

namespace {

// A model whose parts are frames of these names, side by side in this order
// at the given x, m.
hierarchy* model_of(std::initializer_list<const char*> names, float spacing = 0) {
  x_scene s;
  float x = 0;
  for (const char* n : names) {
    x_add_frame(s, n, x_none, mat4_translation(x, 0, 0));
    x += spacing;
  }
  auto* h = new hierarchy;
  h->owned = true;
  // Loading through load_scene gives the parts the name handling of a real model: "SailBL" goes in
  // and "sailbl" comes out, which the name checks below rely on.
  EXPECT_TRUE(h->load_scene(s));
  return h;
}

// Gives every test a vehicle with a mass frame and a body frame below it; the tests add the model,
// components and dynamics they need.
struct part_slots_test : vehicle_test {
  std::unique_ptr<vehicle> v = std::make_unique<vehicle>();
  void SetUp() override {
    vehicle_test::SetUp();
    ASSERT_TRUE(create_frame(nullptr, &v->frame, "mass_frame"));
    ASSERT_TRUE(create_frame(v->frame, &v->model_frame, "body_frame"));
  }
  void TearDown() override {
    // The vehicle goes before the base fixture is taken down, so its destructor still runs in the
    // world it was made in.
    v.reset();
    vehicle_test::TearDown();
  }
  hierarchy* add_component(std::initializer_list<const char*> names) {
    hierarchy* h = model_of(names);
    v->model_frame->add_child(h);
    // Being a child of the body frame does not make a hierarchy a component; the array and its
    // count do, and they have to grow together.
    v->components[static_cast<size_t>(v->component_count++)] = h;
    return h;
  }
  const char* slot_part(int slot) {
    const frame* f = v->part_slots[static_cast<size_t>(slot)];
    // An empty slot reads as "", so a test can compare names without dereferencing null.
    return f ? f->name : "";
  }
};

}  // namespace

// One part may fill several slots: "sailbl" contains "sailb" and stands before the plain "sailb",
// so it takes slot 101 as well as its own slot 104.
TEST_F(part_slots_test, slots_are_filled_by_the_first_part_whose_name_contains_the_text) {
  v->model = model_of({"Hull", "SailBL", "sailb", "pitch_lever", "ppitch", "doorl_p", "pdoorl"});
  v->model_frame->add_child(v->model);
  v->bind_part_slots();
  EXPECT_STREQ(slot_part(101), "sailbl") << "the first part containing \"sailb\"";
  EXPECT_STREQ(slot_part(104), "sailbl");
  EXPECT_STREQ(slot_part(86), "pitch_lever") << "\"pitch\" passes over \"ppitch\"";
  EXPECT_STREQ(slot_part(85), "ppitch");
  EXPECT_STREQ(slot_part(126), "doorl_p");
  EXPECT_STREQ(slot_part(128), "pdoorl");
  EXPECT_STREQ(slot_part(0), "");
  EXPECT_STREQ(part_slot_name(125), "spin");
  EXPECT_EQ(part_slot_name(140), nullptr);
}

// Equal names from several components spread over the slots of a group: the three "srotor" parts
// land in 40, 32 and 36, in the order the components were added. A name without a group keeps its
// first part, and later ones get no slot.
TEST_F(part_slots_test, components_merge_by_the_slot_groups) {
  const frame* first_elevator = add_component({"elevatorl", "srotor", "doorl"});
  const frame* second_elevator = add_component({"elevatorl", "srotor", "doorl"});
  add_component({"srotor"});
  v->bind_part_slots();
  EXPECT_EQ(v->part_slots[0], first_elevator->children[0]);
  EXPECT_EQ(v->part_slots[1], second_elevator->children[0]) << "elevatorr was still empty";
  EXPECT_EQ(v->part_slots[40], v->components[0]->children[1]);
  EXPECT_EQ(v->part_slots[32], v->components[1]->children[1]);
  EXPECT_EQ(v->part_slots[36], v->components[2]->children[0]);
  EXPECT_EQ(v->part_slots[126], first_elevator->children[2]) << "doors have no group: the first is kept";
  for (frame* f : v->part_slots) EXPECT_NE(f, second_elevator->children[2]);

  // With elevatorr taken the second elevatorl goes on in its group.
  v->component_count = 0;
  // The earlier hierarchies still hang under the body frame; they are only taken off the component
  // list, so the second binding starts from the new components alone.
  v->components.fill(nullptr);
  add_component({"elevatorl", "elevatorr"});
  const frame* third = add_component({"elevatorl"});
  v->bind_part_slots();
  EXPECT_EQ(v->part_slots[2], third->children[0]);
}

// A tie needs an element of the wheel kind, horizontally nearest and within a metre. "near" is 2 m
// below the parts but only 0.3 m and 0.2 m away across, so wheel1 and wheel2 share it, while
// wheel3 at 5 m stays untied.
TEST_F(part_slots_test, wheel_parts_turn_with_the_nearest_wheel_within_a_metre) {
  // Wheel parts 1 to 3 at x = 0, 0.1 and 5 m.
  v->model = model_of({"wheel1", "wheel2"}, 0.1f);
  v->model_frame->add_child(v->model);
  hierarchy* far = model_of({"wheel3"});
  far->set_position(5, 0, 0);
  v->model->add_child(far);
  v->frame->update_world();
  v->bind_part_slots();
  v->main_element = new rigid_body;
  v->main_element->kind = element_body;
  // 1.2 m from every part; then 0.3 m from wheel1 and 0.2 m from wheel2,
  // two metres lower (height does not count).
  rigid_body* distant = v->main_element->add_point(1.2f, 0, 0.0f, element_wheel, "distant");
  rigid_body* near = v->main_element->add_point(0.3f, -2, 0, element_wheel, "near");
  // This point sits exactly on wheel1, closer than any wheel element, and must lose because of its
  // kind.
  rigid_body* point = v->main_element->add_point(0, 0, 0, element_point, "not a wheel");
  v->list_elements(v->main_element);
  v->match_wheel_slots(v->element_list.data(), v->element_count);
  EXPECT_EQ(v->part_slots[93]->linked_element, near);
  EXPECT_EQ(v->part_slots[94]->linked_element, near);
  EXPECT_EQ(v->part_slots[95]->linked_element, nullptr);
  (void)distant;
  (void)point;
  // Moved away, the wheels are untied on the next matching.
  near->move_by(10, 0, 0);
  v->match_wheel_slots(v->element_list.data(), v->element_count);
  EXPECT_EQ(v->part_slots[93]->linked_element, nullptr);
}

// Each way of deleting the wheel element has to clear linked_element in the part, since the part
// belongs to the model and outlives the element.
TEST_F(part_slots_test, a_wheel_part_lets_go_of_its_element_when_the_element_goes) {
  enum class removal { all_elements, the_element, its_component };
  for (removal how : {removal::all_elements, removal::the_element, removal::its_component}) {
    SCOPED_TRACE(static_cast<int>(how));
    // SetUp ran only once, so each round builds its own vehicle and frames.
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(create_frame(nullptr, &v->frame, "mass_frame"));
    ASSERT_TRUE(create_frame(v->frame, &v->model_frame, "body_frame"));
    v->model = model_of({"wheel1"});
    v->model_frame->add_child(v->model);
    v->frame->update_world();
    v->bind_part_slots();
    // The component the wheel element came with; the wheel part is the
    // vehicle's own.
    add_component({"srotor"});
    v->main_element = new rigid_body;
    v->main_element->kind = element_body;
    rigid_body* wheel = v->main_element->add_point(0, -1, 0, element_wheel, "wheel");
    // The link and selected_component below use the same number, 1, for the only component, so
    // removing that component takes the wheel with it.
    wheel->component_link = 1;
    v->list_elements(v->main_element);
    v->match_wheel_slots(v->element_list.data(), v->element_count);
    ASSERT_EQ(v->part_slots[93]->linked_element, wheel);

    switch (how) {
      case removal::all_elements: v->clear_elements(); break;
      case removal::the_element:
        v->selected_element = 1;
        v->remove_element();
        break;
      case removal::its_component:
        v->selected_component = 1;
        v->remove_component();
        break;
    }
    ASSERT_NE(v->part_slots[93], nullptr) << "the part itself stays";
    EXPECT_EQ(v->part_slots[93]->linked_element, nullptr) << "the part animation would read freed memory";
  }
}

// Hiding goes through `active`. Indices -1 and 140 lie just outside the table on either side and
// must be ignored, like an empty slot.
TEST_F(part_slots_test, hiding_a_part_and_an_empty_slot) {
  v->model = model_of({"spin"});
  v->model_frame->add_child(v->model);
  v->bind_part_slots();
  v->set_part_visible(125, false);
  EXPECT_FALSE(v->part_slots[125]->active) << "the visibility pass rewrites `visible` every frame";
  v->set_part_visible(125, true);
  EXPECT_TRUE(v->part_slots[125]->active);
  v->set_part_visible(0, false);  // empty: nothing happens
  v->set_part_visible(-1, false);
  v->set_part_visible(140, false);
  EXPECT_EQ(v->part_slots[0], nullptr);
}

TEST_F(part_slots_test, the_body_follows_the_frame_after_the_origin_moves) {
  v->main_element = new rigid_body;
  v->frame->set_position(100, 2, -50);
  v->sync_body_matrices();
  // Row 3 of the matrix holds the translation.
  EXPECT_FLOAT_EQ(v->main_element->world.m[3][0], 100);
  EXPECT_FLOAT_EQ(v->main_element->world.m[3][2], -50);
}
