/*
 * Builds light aircraft from short configuration texts and checks the element tree that results:
 * names, kinds, parents, places and controls, and the vehicle fields that point into it. The
 * fixture's built() reads a text, gives the vehicle its frames and has it build itself; named()
 * then finds an element by walking the tree, and check() compares it with one table row. Many
 * expected places are fractions of the span or rotor radius, so a row follows from the settings
 * above it. Further tests rebuild a vehicle, load elements from a file and feed the sizing
 * functions zero, negative and NaN values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_vehicle.h"
#include "vehicle/vehicle_build.h"

namespace {

constexpr float half_pi = 1.5707963f;

// Appends e, its descendants and its later siblings, a parent before its children and one branch
// to its end before the next. The n given to named() counts in this order, so a change here shifts
// which of several equal names a table row means.
void collect(rigid_body* e, std::vector<rigid_body*>& out) {
  for (; e; e = e->next_sibling) {
    out.push_back(e);
    collect(e->first_child, out);
  }
}

// The root is added by itself, since collect() would also go on to the root's own siblings.
// Without a main element the list is empty.
std::vector<rigid_body*> tree_of(const vehicle& v) {
  std::vector<rigid_body*> out;
  if (v.main_element) {
    out.push_back(v.main_element);
    collect(v.main_element->first_child, out);
  }
  return out;
}

// The n-th element of that name in tree order.
rigid_body* named(const vehicle& v, const char* name, int n = 0) {
  // The count goes down on a name match only, because && does not evaluate n-- otherwise. For
  // "horiz_body" with n = 1 the first match leaves n at 0 and is passed over, and the second is
  // returned.
  for (rigid_body* e : tree_of(v))
    if (std::string(e->name) == name && n-- == 0) return e;
  return nullptr;
}

// Reads the translation row of the local matrix, so the place is relative to the parent: the
// autogyro's rotor points are given from the main rotor, not from the body.
vec3 at(const rigid_body* e) { return {e->local.m[3][0], e->local.m[3][1], e->local.m[3][2]}; }

struct light_builders_test : vehicle_test {
  std::unique_ptr<vehicle> built(int32_t type, const std::string& settings = "") {
    auto v = read("light", std::string(vehicle_type_word(type)) + " [type]\n" + settings);
    give_frames(*v);
    v->type = type;
    // Set before the build, so that a motor element is made whatever the settings say.
    v->has_engine = 1;
    v->build_by_type();
    return v;
  }
};

struct expected_element {
  const char* name;
  int n;
  int32_t kind;
  const char* parent;
  vec3 position;
  int32_t control;
};

void check(const vehicle& v, const expected_element& x) {
  const rigid_body* e = named(v, x.name, x.n);
  // A failed ASSERT leaves this function but not the test that called it, so the remaining rows of
  // a table are still checked.
  ASSERT_NE(e, nullptr) << x.name << " " << x.n;
  EXPECT_EQ(e->kind, x.kind) << x.name;
  if (x.parent) {
    ASSERT_NE(e->parent, nullptr) << x.name;
    EXPECT_STREQ(e->parent->name, x.parent) << x.name;
  }
  EXPECT_NEAR(at(e).x, x.position.x, 1e-4f) << x.name << " " << x.n;
  EXPECT_NEAR(at(e).y, x.position.y, 1e-4f) << x.name << " " << x.n;
  EXPECT_NEAR(at(e).z, x.position.z, 1e-4f) << x.name << " " << x.n;
  EXPECT_EQ(e->control, x.control) << x.name << " " << x.n;
}

}  // namespace

TEST_F(light_builders_test, hang_glider_and_trike_hang_their_wing_on_the_control_bar) {
  for (int32_t type : {vehicle_hang_glider, vehicle_trike}) {
    auto v = built(type, "10 [wing_span]\n2 [wing_height]\n14 [wing_sur]\n0.07 [wing_al0]\n");
    const float b = 10, hw = 2;
    ASSERT_NE(v->main_element, nullptr);
    EXPECT_EQ(v->main_element->kind, element_body);
    EXPECT_STREQ(v->main_element->name, "light");
    EXPECT_FLOAT_EQ(v->main_element->i_xx, v->mass * b * b / 16);
    EXPECT_EQ(v->has_control_bar, 1);
    // With b = 10 and hw = 2 the bar stands at (0, 2, 0.5) and the wings 2.5 m to either side of
    // it. The gear places are read from the vehicle, as the text sets none, and the sign of
    // nose_gear_z decides between nose and tail wheel control.
    const expected_element table[] = {
        {"control_bar", 0, element_frame, "light", {0, hw, 0.25f * hw}, control_weight},
        {"body_point", 0, element_point, "control_bar", {-0.5f * b, 0, -0.1f * b}, control_none},
        {"body_point", 4, element_point, "control_bar", {0, hw, 0}, control_none},
        {"left_wing", 0, element_wing, "control_bar", {-0.25f * b, 0, 0}, control_wingr},
        {"right_wing", 0, element_wing, "control_bar", {0.25f * b, 0, 0}, control_wingl},
        {"horiz_stab", 0, element_wing, "control_bar", {0, 0, -b}, control_canard},
        {"vert_stab", 0, element_wing, "control_bar", {0, 0, -0.5f * b}, control_none},
        {"prop_motor", 0, element_motor, "light", {0, 0, 0}, control_engine},
        {"nose_gear", 0, element_wheel, "light", {0, v->nose_gear_y, v->nose_gear_z},
         v->nose_gear_z > 0 ? control_nosew : control_tailw},
        {"main_gear", 0, element_wheel, "light", {-v->main_gear_x, v->main_gear_y, v->main_gear_z}, control_brake},
        {"bumper_point", 0, element_bumper, "light", {0, 0, 0}, control_none},
    };
    for (const expected_element& x : table) check(*v, x);
    EXPECT_EQ(v->left_wing, named(*v, "left_wing"));
    EXPECT_EQ(v->control_bar, named(*v, "control_bar"));
    // The area of 14 gives 7 to a wing half and a tenth, 1.4, to the horizontal stabiliser.
    EXPECT_FLOAT_EQ(v->left_wing->wing_sur, 0.5f * 14);
    EXPECT_FLOAT_EQ(v->left_wing->wing_al0, 0.07f);
    EXPECT_TRUE(v->left_wing->positive_cl);
    EXPECT_FLOAT_EQ(v->left_wing->yaw, -0.25f);
    EXPECT_FLOAT_EQ(v->horiz_stab->wing_sur, 0.1f * 14);
    EXPECT_FLOAT_EQ(v->vert_stab->roll, half_pi);
    // The speed at which 0.6 * area * speed squared equals the weight; the divisor here is 8.4.
    EXPECT_FLOAT_EQ(v->reference_speed, std::sqrt(v->mass * 9.81f / (0.6f * 14)));
    // Three bumpers forward; none aft on an air vehicle.
    EXPECT_EQ(named(*v, "bumper_point", 3), nullptr);
  }
}

TEST_F(light_builders_test, para_glider_and_paraplane_fly_a_canopy_whose_middle_wing_keeps_no_slot) {
  for (int32_t type : {vehicle_para_glider, vehicle_paraplane}) {
    auto v = built(type, "8 [wing_span]\n20 [wing_sur]\n");
    const float b = 8;
    // The canopy stands one span, 8 m, above the body and 0.8 m back, and its wings are placed
    // from the canopy, 2 m to either side.
    const expected_element table[] = {
        {"harness", 0, element_point, "light", {0, -v->nose_gear_y, 0}, control_none},
        {"canopy", 0, element_frame, "light", {0, b, -0.1f * b}, control_parawing},
        {"left_wing", 0, element_wing, "canopy", {-0.25f * b, 0, 0}, control_wingr},
        {"right_wing", 0, element_wing, "canopy", {0.25f * b, 0, 0}, control_wingl},
        {"middle_wing", 0, element_wing, "canopy", {0, 0, 0}, control_none},
        {"vert_stab", 0, element_wing, "light", {0, 0, -0.25f * b}, control_none},
        {"horiz_stab", 0, element_wing, "light", {0, 0, -0.25f * b}, control_none},
    };
    for (const expected_element& x : table) check(*v, x);
    EXPECT_EQ(v->horiz_stab, named(*v, "horiz_stab"));
    EXPECT_FLOAT_EQ(named(*v, "left_wing")->roll, 0.5f);
    EXPECT_FLOAT_EQ(named(*v, "right_wing")->roll, -0.5f);
    EXPECT_FLOAT_EQ(v->left_wing->wing_sur, 10);
  }
}

TEST_F(light_builders_test, the_autogyro_turns_a_free_rotor_and_keeps_rudder_on_its_fin) {
  auto v = built(vehicle_autogyro, "4 [rotor_radius]\n0.25 [rotor_chord]\n2.2 [rotor_height]\n60 [rotor_mass]\n");
  const float r = 4;
  const expected_element table[] = {
      {"main_rotor", 0, element_mrotor, "light", {0, 2.2f, 0}, control_mrotor},
      {"rotor_point", 0, element_point, "main_rotor", {-r, 0, 0}, control_none},
      {"rotor_point", 3, element_point, "main_rotor", {0, 0, r}, control_none},
      {"horiz_stab", 0, element_wing, "light", {0, 0, -r}, control_none},
      {"vert_stab", 0, element_wing, "light", {0, 0, -r}, control_rudder},
      {"body_drag", 0, element_drag, "light", {0, 0, 0}, control_none},
      {"tail_wheel", 0, element_wheel, "light", {0, 0, -r}, control_none},
      {"prop_motor", 0, element_motor, "light", {0, 0, 0}, control_engine},
  };
  for (const expected_element& x : table) check(*v, x);
  // The inertia of a rod turning about its end: 60 * 16 / 3 = 320.
  EXPECT_FLOAT_EQ(v->rotor_element->i_yy, 60 * r * r / 3);
  EXPECT_FLOAT_EQ(v->rotor_element->r_blade, r);
  EXPECT_FALSE(v->rotor_element->rotor_powered);
  // Radius times chord, 4 * 0.25 = 1. The vehicle's own wing_sur below is the whole rotor disc,
  // about 50.3.
  EXPECT_FLOAT_EQ(v->horiz_stab->wing_sur, r * 0.25f);
  EXPECT_FLOAT_EQ(v->horiz_stab->wing_alm, 1);
  EXPECT_FLOAT_EQ(v->wing_sur, 3.14159265f * r * r);
  EXPECT_FLOAT_EQ(v->main_element->i_xx, v->mass * r * r / 4);
  EXPECT_EQ(v->hull_element, named(*v, "body_drag"));
}

TEST_F(light_builders_test, a_rotor_radius_of_0_is_taken_as_half_a_metre_for_the_reference_speed) {
  auto v = built(vehicle_autogyro, "0 [rotor_radius]\n");
  EXPECT_TRUE(std::isfinite(v->reference_speed));
  // pi * 0.5 * 0.5, so the area comes from the raised radius. An area of 0 as a divisor would
  // leave the reference speed infinite.
  EXPECT_FLOAT_EQ(v->wing_sur, 3.14159265f * 0.25f);
  EXPECT_TRUE(log_has("Rotor radius"));
  EXPECT_EQ(log_lines(), 1);
}

TEST_F(light_builders_test, the_gas_balloon_carries_its_envelope_in_the_lift_body_slot) {
  auto v = built(vehicle_balloon, "0 [is_hot_air]\n300 [volume]\n20 [body_area]\n0.4 [body_cd]\n");
  ASSERT_NE(v->main_element, nullptr);
  // Two elements share the name horiz_body, the first a wing and the second the envelope, so n
  // tells the rows apart; the slot must hold the second.
  const expected_element table[] = {
      {"body_point", 0, element_point, "light", {0, 0, 0}, control_none},
      {"vert_stab", 0, element_wing, "light", {0, 0, 0}, control_rudder},
      {"vert_body", 0, element_wing, "light", {0, 0, 0}, control_none},
      {"horiz_stab", 0, element_wing, "light", {0, 0, 0}, control_elevator},
      {"horiz_body", 0, element_wing, "light", {0, 0, 0}, control_none},
      {"horiz_body", 1, element_balloon, "light", {0, 0, 0}, control_flow},
  };
  for (const expected_element& x : table) check(*v, x);
  EXPECT_EQ(v->horiz_body, named(*v, "horiz_body", 1));
  EXPECT_FLOAT_EQ(v->horiz_body->volume, 300);
  // A quarter of the 300. The fin's 2 below is a tenth of the body area of 20.
  EXPECT_FLOAT_EQ(v->horiz_body->broken_volume, 75);
  EXPECT_FALSE(v->horiz_body->is_hot_air);
  EXPECT_FLOAT_EQ(v->vert_stab->wing_sur, 2);
  EXPECT_EQ(v->hull_element, named(*v, "vert_body"));
}

TEST_F(light_builders_test, a_rebuild_carries_rotor_speed_engine_speed_and_velocity) {
  auto v = built(vehicle_autogyro);
  v->rotor_speed = 31;
  v->rpm = 4200;
  v->fuel_left = 1234;
  v->velocity = {1, 2, 3};
  // The second build has to hand the running state set above to the new elements. They are looked
  // up again through the vehicle's slots, not through pointers kept from the first build.
  v->build_by_type();
  ASSERT_NE(v->rotor_element, nullptr);
  EXPECT_FLOAT_EQ(v->rotor_element->rotor_speed, 31);
  // A build fills the tanks before the running state is carried over.
  EXPECT_FLOAT_EQ(v->rotor_element->fuel_left, v->fuel_time);
  ASSERT_NE(v->motors[0], nullptr);
  EXPECT_FLOAT_EQ(v->motors[0]->rpm, 4200);
  EXPECT_FLOAT_EQ(v->main_element->velocity.z, 3);
}

TEST_F(light_builders_test, without_an_engine_no_motor_is_made_and_its_slot_stays_empty) {
  auto v = read("light", "hang_glider [type]\n");
  give_frames(*v);
  v->has_engine = 0;
  v->build_by_type();
  EXPECT_EQ(named(*v, "prop_motor"), nullptr);
  EXPECT_EQ(v->motors[0], nullptr);
}

TEST_F(light_builders_test, the_elements_file_wins_and_a_bad_one_falls_back_to_the_defaults) {
  auto v = read("light", "hang_glider [type]\n");
  give_frames(*v);
  write("vehicles/light/elements.cfg", "body [element]\n900 [mass]\n");
  v->load_elements_or_build();
  ASSERT_NE(v->main_element, nullptr);
  // The control bar comes from the hang glider's builder and not from this file, so its absence
  // shows that the file was used, and its presence below that the defaults were built.
  EXPECT_EQ(named(*v, "control_bar"), nullptr);
  write("vehicles/light/elements.cfg", "wing [element]\n");
  v->load_elements_or_build();
  ASSERT_NE(v->main_element, nullptr);
  EXPECT_NE(named(*v, "control_bar"), nullptr);
}

TEST_F(light_builders_test, slots_by_role_name_the_vehicle_fields) {
  auto v = built(vehicle_hang_glider);
  // element_slot() returns the address of a vehicle field, hence the dereference. An index outside
  // the roles gives null, and element_role_count is the first one past the end.
  EXPECT_EQ(*v->element_slot(role_main), v->main_element);
  EXPECT_EQ(*v->element_slot(role_sub_frame), v->control_bar);
  EXPECT_EQ(*v->element_slot(role_motor_1), v->motors[0]);
  EXPECT_EQ(v->element_slot(element_role_count), nullptr);
  EXPECT_EQ(v->element_slot(-1), nullptr);
}

TEST(sail_and_gain, divisors_of_the_builders_stay_bounded) {
  // The divisor is bounded below at 0.01: 1.5 / 0.01 = 150, while 1.5 / 0.5 = 3 is unaffected. NaN
  // must take the bound too; it compares false with every number, so a plain less-than test would
  // let it through.
  EXPECT_FLOAT_EQ(sail_lift_slope(1.5f, 0), 150);
  EXPECT_FLOAT_EQ(sail_lift_slope(1.5f, 0.5f), 3);
  EXPECT_FLOAT_EQ(sail_lift_slope(1.5f, std::nanf("")), 150);
  EXPECT_FLOAT_EQ(derived_autopilot_gain(1, 0, 100, 100, 1, 1, 1), 1);
  EXPECT_FLOAT_EQ(derived_autopilot_gain(1, -5, 100, 100, 1, 1, 1), 1);
  // m = 12, boxes of 1 m: f = i_xx / 4, g = i_yy / 4.
  EXPECT_FLOAT_EQ(derived_autopilot_gain(1, 12, 8, 20, 1, 1, 1), 2);
  // Without inertia f and g are both 0 and the gain ends at 0.1, not 0. In the line above f is 2
  // and g is 5.
  EXPECT_FLOAT_EQ(derived_autopilot_gain(1, 12, 0, 0, 1, 1, 1), 0.1f);
  EXPECT_FLOAT_EQ(rotorcraft_radius(0), 0.5f);
  EXPECT_FLOAT_EQ(rotorcraft_radius(std::nanf("")), 0.5f);
  EXPECT_FLOAT_EQ(rotorcraft_radius(3), 3);
}
