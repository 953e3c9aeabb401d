/*
 * Exercises what happens to a vehicle between reading its elements and using them: listing the
 * tree, deriving totals and named slots from it, computing inertia, editing the tree, and choosing
 * view positions. The tests hang elements under a main body by hand, call list_elements to flatten
 * the tree, and then classify_elements, which works out the vehicle's totals and element pointers.
 * Several tests lend the vehicle objects from their own stack, and such pointers must be dropped
 * before the vehicle is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_vehicle.h"

namespace {

// A body of `mass` kg as the main element and its list. A vehicle without
// frames is not released as a loaded one: each test clears the elements it
// gave.
rigid_body* give_body(vehicle& v, float mass) {
  // The body is allocated on the heap and handed to the vehicle, and clear_elements later leaves
  // main_element null.
  v.main_element = new rigid_body;
  v.main_element->kind = element_body;
  v.main_element->mass = mass;
  v.element_count = 0;
  return v.main_element;
}

rigid_body* wing(rigid_body* parent, int32_t control, float area, float alm) {
  // The control code also picks the element's name, so it must be a valid index into
  // control_code_words.
  rigid_body* w = parent->add_element(element_wing, control_code_words[control]);
  w->control = control;
  w->wing_sur = area;
  w->wing_alm = alm;
  return w;
}

}  // namespace

// Builds one airplane with an element of each kind that matters, then classifies it twice to show
// which surfaces count as lifting area and that the totals are worked out afresh each time.
TEST(vehicle_setup, an_airplane_is_classified_from_its_elements) {
  auto v = std::make_unique<vehicle>();
  v->type = vehicle_airplane;
  rigid_body* body = give_body(*v, 300);
  wing(body, control_wingl, 8, 0.2f);
  wing(body, control_wingr, 8, 0.25f);
  wing(body, control_flap, 1, 0.3f);
  rigid_body* spoiler = wing(body, control_spoiler, 5, 0.9f);
  rigid_body* fin = wing(body, control_rudder, 4, 0.9f);
  fin->set_orientation(0, 0, 1.5707964f);  // standing up
  rigid_body* wheel = body->add_point(0, -1.25f, 1, element_wheel, "nose");
  rigid_body* motor_a = body->add_element(element_motor, "left");
  rigid_body* motor_b = body->add_element(element_motor, "right");
  motor_a->fuel_time = 500;
  // Listing comes before classifying here and in the other tests that classify, since the elements
  // were just added to the tree and the list does not hold them yet.
  v->list_elements(body);
  v->classify_elements();
  EXPECT_FLOAT_EQ(v->mass, 300);
  // The weight is 300 kg times 9.81, which gives 2943 N.
  EXPECT_FLOAT_EQ(v->total_weight, 2943);
  // The counted area is 8 + 8 + 1 = 17: both wings and the flap, without the spoiler's 5 and the
  // fin's 4.
  EXPECT_FLOAT_EQ(v->wing_sur, 17) << "the spoiler and the upright fin add no area";
  // The value comes from the right wing. The flap's 0.3 and the spoiler's 0.9 do not displace it,
  // nor does the fin while it stands upright.
  EXPECT_FLOAT_EQ(v->wing_alm, 0.25f);
  // The root of 2943 / 10.2 is about 16.99, which replaces the 10 a new vehicle starts with.
  EXPECT_NEAR(v->reference_speed, std::sqrt(2943.0f / 10.2f), 1e-4);
  EXPECT_EQ(v->has_flaps, 1);
  EXPECT_EQ(v->has_brakes, 1);
  EXPECT_EQ(v->has_engine, 1);
  EXPECT_EQ(v->twin_throttles, 1) << "two motors";
  EXPECT_EQ(v->motors[0], motor_a);
  EXPECT_EQ(v->motors[1], motor_b);
  // Classifying fills the tank from fuel_time. It also gives the motors and the wheel their
  // control codes, which the test never sets.
  EXPECT_FLOAT_EQ(motor_a->fuel_left, 500);
  EXPECT_EQ(motor_a->control, control_engine);
  EXPECT_EQ(wheel->control, control_brake);
  EXPECT_FLOAT_EQ(wheel->rest_height, -1.25f);
  (void)spoiler;

  // The same fin rolled flat lifts.
  fin->set_orientation(0, 0, 0);
  // The stale 10 must not be added to: the new area is 8 + 8 + 1 + 4 = 21, not 31.
  v->wing_sur = 10;
  v->classify_elements();
  EXPECT_FLOAT_EQ(v->wing_sur, 21);
  EXPECT_FLOAT_EQ(v->wing_alm, 0.9f);
  v->clear_elements();
}

TEST(vehicle_setup, a_boat_keeps_its_reference_speed_and_the_first_sails_and_hull) {
  auto v = std::make_unique<vehicle>();
  rigid_body* body = give_body(*v, 1000);
  rigid_body* main_a = wing(body, control_main, 20, 0.3f);
  wing(body, control_main, 10, 0.3f);
  rigid_body* spin = wing(body, control_spin, 30, 0.3f);
  rigid_body* hull = body->add_element(element_drag, "hull");
  hull->wing_sur = 2;
  rigid_body* cable = body->add_element(element_cable, "tow");
  v->list_elements(body);
  v->classify_elements();
  EXPECT_FLOAT_EQ(v->reference_speed, 10) << "a boat's is the hull's, not the wing's";
  // The second mainsail does not displace the first one added.
  EXPECT_EQ(v->main_sail_element, main_a);
  EXPECT_EQ(v->spin_element, spin);
  EXPECT_FALSE(spin->active) << "the spinnaker is down";
  EXPECT_EQ(v->hull_element, hull);
  EXPECT_EQ(v->tow_cable, cable);
  EXPECT_EQ(v->has_sails, 1);
  EXPECT_EQ(v->twin_throttles, 0);
  v->clear_elements();
}

// Each moment is mass / 12 times the square of the sum of the two extents across its axis. The
// airplane's box measures 4 by 3 by 12, so xx uses (3 + 12)² = 225, yy (4 + 12)² = 256 and zz (4 +
// 3)² = 49. The boat takes 4 for its height too, which gives 256, 256 and 64. Summing the squares
// instead would give other numbers, such as 160 for 4 and 12.
TEST(vehicle_setup, inertia_from_the_box_squares_the_sum_of_the_extents) {
  struct box_case {
    int32_t type;
    vec3 lo, hi;
    float xx, yy, zz;
  };
  const box_case cases[] = {
      // A boat: the height counts as the width.
      {vehicle_boat, {-2, -1.5f, -6}, {2, 1.5f, 6}, 1000 * 256 / 12.0f, 1000 * 256 / 12.0f, 1000 * 64 / 12.0f},
      {vehicle_airplane, {-2, -1.5f, -6}, {2, 1.5f, 6}, 1000 * 225 / 12.0f, 1000 * 256 / 12.0f, 1000 * 49 / 12.0f},
      // Thinner than a metre counts as a metre.
      {vehicle_car, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 1000 * 4 / 12.0f, 1000 * 4 / 12.0f, 1000 * 4 / 12.0f},
  };
  for (const box_case& c : cases) {
    auto v = std::make_unique<vehicle>();
    v->type = c.type;
    v->mass = 1000;
    // The body starts at 5 kg so that the check for 1000 below proves that the vehicle's mass is
    // copied into it.
    give_body(*v, 5);
    hierarchy model;
    model.box_min = c.lo;
    model.box_max = c.hi;
    v->model = &model;
    v->set_inertia_from_box();
    EXPECT_FLOAT_EQ(v->main_element->mass, 1000);
    EXPECT_NEAR(v->main_element->i_xx, c.xx, 1e-2);
    EXPECT_NEAR(v->main_element->i_yy, c.yy, 1e-2);
    EXPECT_NEAR(v->main_element->i_zz, c.zz, 1e-2);
    // The model is declared after the vehicle and so is destroyed first, which would leave the
    // vehicle holding a dangling pointer.
    v->model = nullptr;
    v->clear_elements();
  }
}

TEST(vehicle_setup, removing_an_element_keeps_the_tree_and_the_list_in_order) {
  auto v = std::make_unique<vehicle>();
  rigid_body* body = give_body(*v, 100);
  rigid_body* sub = body->add_element(element_frame, "sub");
  rigid_body* inner = sub->add_element(element_point, "inner");
  rigid_body* after = body->add_element(element_cable, "after");
  rigid_body* last = body->add_element(element_hook, "last");
  v->list_elements(body);
  // The list is depth first: body, sub, inner, after, last at indexes 0 to 4. That puts inner
  // right before after in the list although sub is its sibling in the tree.
  ASSERT_EQ(v->element_count, 5);
  v->classify_elements();
  ASSERT_EQ(v->tow_cable, after);

  // "after" follows the sub-frame's last descendant in the list: it is
  // unlinked from its real previous sibling, and its slot cleared.
  v->selected_element = 3;
  v->remove_element();
  EXPECT_EQ(v->element_count, 4);
  EXPECT_EQ(sub->next_sibling, last);
  EXPECT_EQ(inner->next_sibling, nullptr);
  EXPECT_EQ(v->tow_cable, nullptr);
  EXPECT_EQ(v->element_list[3], last);

  // A sub-frame's children take its place.
  v->selected_element = 1;
  v->remove_element();
  EXPECT_EQ(body->first_child, inner);
  EXPECT_EQ(inner->next_sibling, last);
  EXPECT_EQ(inner->parent, body);
  EXPECT_EQ(v->element_list[1], inner);
  EXPECT_EQ(v->element_count, 3);

  v->selected_element = 0;  // the main element stays
  v->remove_element();
  v->selected_element = 3;  // out of range
  v->remove_element();
  EXPECT_EQ(v->element_count, 3);

  v->clear_elements();
  EXPECT_EQ(v->main_element, nullptr);
  EXPECT_EQ(v->hook_cable, nullptr);
  EXPECT_EQ(v->element_count, 0);
}

TEST(vehicle_setup, views_and_dock_points_out_of_range_fall_back_to_the_camera) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(create_frame(nullptr, &v->frame, "mass_frame"));
  ASSERT_TRUE(create_frame(v->frame, &v->view_frame, "view_frame"));
  v->camera_x = 1;
  v->camera_y = 2;
  v->camera_z = 3;
  v->add_view_position();
  // The vehicle has no views yet because is_user_vehicle is still 0, and the call is simply
  // ignored.
  EXPECT_EQ(v->view_count, 0) << "only the user's vehicle keeps views";
  v->is_user_vehicle = 1;
  for (float x : {10.0f, 20.0f, 30.0f}) {
    v->view_frame->set_position(x, 0, 0);
    v->add_view_position();
  }
  ASSERT_EQ(v->view_count, 3);
  v->select_view(1);
  EXPECT_FLOAT_EQ(v->view_frame->local_x(), 20);
  EXPECT_EQ(v->view_index, 1);
  // With three views, index 5 is out of range: the frame goes to the camera at (1, 2, 3) and the
  // index returns to 0.
  v->select_view(5);
  EXPECT_FLOAT_EQ(v->view_frame->local_x(), 1);
  EXPECT_FLOAT_EQ(v->view_frame->local_z(), 3);
  EXPECT_EQ(v->view_index, 0);
  v->remove_view_position(0);
  EXPECT_EQ(v->view_count, 2);
  // The later views move down to close the gap, so the one at 20 is now first.
  EXPECT_FLOAT_EQ(v->views[0].x, 20);
  v->remove_view_position(7);
  EXPECT_EQ(v->view_count, 2);
  for (int i = 0; i < 70; ++i) v->add_view_position();
  // Two views plus 70 attempts would make 72, but the count stops at 63 and further calls add
  // nothing.
  EXPECT_EQ(v->view_count, 63);

  v->dock_points[15] = {5, 6, 7};
  v->view_dock_point(15);
  EXPECT_FLOAT_EQ(v->view_frame->local_x(), 5);
  // Dock point 15 is accepted and 16 is not, so the view falls back to the camera.
  v->view_dock_point(16);
  EXPECT_FLOAT_EQ(v->view_frame->local_x(), 1);
  EXPECT_FLOAT_EQ(v->view_frame->local_y(), 2);

  rigid_body line_a, line_b;
  v->dock_lines[0] = &line_a;
  v->dock_lines[9] = &line_b;
  EXPECT_EQ(v->dock_line_mask(), (1 << 0) | (1 << 9));
  // The two lines live on this stack and are destroyed before the vehicle, so it must not keep
  // pointers to them.
  v->dock_lines.fill(nullptr);
}
