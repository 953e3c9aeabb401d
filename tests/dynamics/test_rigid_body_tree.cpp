/*
 * Checks the tree that a vehicle is built from: how nodes are linked, placed, broken, given
 * springs, picked and freed. A parent reaches its children through first_child and next_sibling,
 * and a child's position is given relative to the parent but read back in world coordinates.
 * Deleting a node frees everything below it, while a detached node hands its children to its old
 * parent and belongs to the caller. Several calls work on a node together with its descendants and
 * later siblings, so the tests start them at root.first_child.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/math/math.h"
#include "scene_graph/watch_ref.h"
#include "support_allocation_count.h"
#include "support_dynamics.h"

namespace {

using rigid_body_tree = dynamics_test;

// Returns the names in sibling order and checks each child's parent link on the way, so every
// comparison of names also proves the links. It uses EXPECT because gtest's ASSERT macros do not
// compile in a function that returns a value.
std::vector<std::string> child_names(const rigid_body& parent) {
  std::vector<std::string> names;
  for (const rigid_body* c = parent.first_child; c; c = c->next_sibling) {
    names.push_back(c->name);
    EXPECT_EQ(c->parent, &parent) << c->name;
  }
  return names;
}

TEST_F(rigid_body_tree, a_new_node_carries_the_constructor_values) {
  rigid_body n;
  EXPECT_EQ(n.kind, element_end);
  EXPECT_EQ(n.control, control_none);
  EXPECT_TRUE(n.active);
  EXPECT_FLOAT_EQ(n.mass, 100);
  EXPECT_FLOAT_EQ(n.i_yy, 1000);
  EXPECT_FLOAT_EQ(n.kt, 20000);
  EXPECT_FLOAT_EQ(n.motion_level, 1);
  EXPECT_FLOAT_EQ(n.bumper_range, 5);
  EXPECT_FLOAT_EQ(n.rotor_axis_before.y, 1);
  EXPECT_TRUE(mat4_is_identity(n.local));
  EXPECT_GE(n.broken_cla, 0);
  EXPECT_LE(n.broken_cla, 3);
  // The word tables are indexed by the enum values, so a new kind or control code must go into
  // both at the same place.
  EXPECT_STREQ(element_kind_words[element_wheel], "wheel");
  EXPECT_STREQ(control_code_words[control_hull], "hull");
}

TEST_F(rigid_body_tree, children_keep_their_order_and_carry_their_placement) {
  rigid_body root;
  root.set_position(10, 0, 0);
  rigid_body* a = root.add_point(1, 2, 3, element_point, "a");
  rigid_body* b = root.add_element(element_wing, "b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a->kind, element_point);
  // World position: the root's 10 plus the child's own 1.
  EXPECT_FLOAT_EQ(a->position.x, 11);
  EXPECT_FLOAT_EQ(a->position.z, 3);
  EXPECT_EQ(a->root(), &root);
  // A given velocity reaches the subtree and the following siblings.
  const vec3 v{1, 2, 3};
  root.update_world(&v);
  EXPECT_FLOAT_EQ(b->velocity.z, 3);
  EXPECT_FLOAT_EQ(a->velocity.y, 2);
}

// Under the root: e, n, l; n holds c1 and c2. Detaching n leaves the earlier
// sibling, n's children and the later sibling, in that order.
TEST_F(rigid_body_tree, detach_puts_the_children_between_the_earlier_and_later_siblings) {
  rigid_body root;
  root.add_element(element_point, "e");
  rigid_body* n = root.add_element(element_frame, "n");
  root.add_element(element_point, "l");
  n->add_element(element_wheel, "c1");
  n->add_element(element_wheel, "c2");
  n->detach();
  // c1 and c2 take n's place in the list instead of going to its end.
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"e", "c1", "c2", "l"}));
  EXPECT_EQ(n->parent, nullptr);
  // The links must be cleared: deleting n frees whatever still hangs below it, and c1 and c2 now
  // belong to the root.
  EXPECT_EQ(n->first_child, nullptr);
  EXPECT_EQ(n->next_sibling, nullptr);
  delete n;
  // A root stays as it is.
  root.detach();
  EXPECT_EQ(child_names(root).size(), 4u);
}

TEST_F(rigid_body_tree, detach_and_delete_removes_only_that_node) {
  rigid_body root;
  rigid_body* n = root.add_element(element_frame, "n");
  n->add_element(element_point, "c");
  root.add_element(element_point, "l");
  // Takes the address of the pointer so that it can set the caller's copy to null. A second call
  // on that null pointer does nothing and also returns 0.
  EXPECT_EQ(rigid_body::detach_and_delete(&n), 0);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"c", "l"}));
  EXPECT_EQ(rigid_body::detach_and_delete(&n), 0);
}

// What others keep of a vehicle's nodes (a line of another vehicle tied to
// one, the designer's selection) reads null before anything under the node
// is freed: no holder can reach a node that is half gone.
TEST_F(rigid_body_tree, the_references_to_a_node_read_null_before_its_elements_go) {
  // Shared with the callback through its void pointer. The blocks are kept as bare addresses, to
  // be compared and never read through, since the nodes are on their way out.
  struct freeing {
    const void* hull_block = nullptr;
    const void* keel_block = nullptr;
    watch_ref<rigid_body> to_root, to_hull;
    int elements_freed = 0;
    int freed_while_watched = 0;
  } seen;
  auto* root = new rigid_body;
  rigid_body* hull = root->add_element(element_frame, "hull");
  seen.hull_block = hull;
  seen.keel_block = hull->add_element(element_point, "keel");
  seen.to_root = root;
  seen.to_hull = hull;
  // The lambda captures nothing so that it converts to a plain function pointer; its state travels
  // in the second argument.
  watch_frees(
      [](const void* block, void* context) {
        auto& s = *static_cast<freeing*>(context);
        // Other memory is freed during the delete as well; only the hull and the keel count, hence
        // the expected 2.
        if (block != s.hull_block && block != s.keel_block) return;
        ++s.elements_freed;
        if (s.to_root || s.to_hull) ++s.freed_while_watched;
      },
      &seen);
  delete root;
  // The hook comes off before the checks, which may free memory of their own, and before seen goes
  // out of scope.
  watch_frees(nullptr, nullptr);
  EXPECT_EQ(seen.elements_freed, 2);
  EXPECT_EQ(seen.freed_while_watched, 0) << "a reference still read the root or the hull as its elements were freed";
  EXPECT_EQ(seen.to_root, nullptr);
  EXPECT_EQ(seen.to_hull, nullptr);
}

TEST_F(rigid_body_tree, set_orientation_keeps_the_position) {
  rigid_body root;
  root.set_position(1, 2, 3);
  rigid_body* p = root.add_point(0, 0, 1, element_point, "nose");
  // The nose sits 1 ahead along z. After the quarter turn that offset points along x, so it moves
  // from (1, 2, 4) to (2, 2, 3).
  root.set_orientation(0.5f * math_pi, 0, 0);
  EXPECT_FLOAT_EQ(root.yaw, 0.5f * math_pi);
  EXPECT_FLOAT_EQ(root.position.x, 1);
  // Yawed a quarter turn to the right, the nose points east.
  EXPECT_NEAR(p->position.x, 2, 1e-5);
  EXPECT_NEAR(p->position.z, 3, 1e-5);
}

TEST_F(rigid_body_tree, breaking_swaps_the_broken_values_once) {
  rigid_body root;
  rigid_body* wheel = root.add_element(element_wheel, "w");
  // With 0 the sink time may fall anywhere from -20 to 20; a value such as the 12.5 of the next
  // test is found again exactly.
  root.set_broken(true, 0);
  for (rigid_body* n : {&root, wheel}) {
    EXPECT_TRUE(n->broken);
    EXPECT_FLOAT_EQ(n->kw, 0.5f);
    EXPECT_FLOAT_EQ(n->wing_cd0, 0.25f);
    EXPECT_GE(n->sink_time, -20);
    EXPECT_LE(n->sink_time, 20);
  }
  const float sink = wheel->sink_time;
  // Breaking a broken tree must change nothing: a second swap would bring back the intact kw of
  // 0.01 on a wheel still marked broken, and the 7 would replace its sink time.
  root.set_broken(true, 7);
  EXPECT_FLOAT_EQ(wheel->sink_time, sink);
  EXPECT_FLOAT_EQ(wheel->kw, 0.5f);
  root.set_broken(false, 0);
  EXPECT_FLOAT_EQ(wheel->kw, 0.01f);
  EXPECT_FALSE(wheel->broken);
}

TEST_F(rigid_body_tree, broken_value_is_the_largest_sink_clock) {
  rigid_body root;
  root.add_element(element_point, "a")->add_element(element_point, "b");
  root.add_element(element_point, "c");
  root.frozen = true;
  root.set_broken(true, 12.5f);
  // Breaking also wakes a frozen body.
  EXPECT_FALSE(root.frozen);
  EXPECT_FLOAT_EQ(root.broken_value(nullptr), 12.5f);
  // The argument is a maximum to start from: 20 beats the tree's 12.5 and is returned.
  float running = 20;
  EXPECT_FLOAT_EQ(root.broken_value(&running), 20);
  // Set two levels down, so the search has to go through the whole tree.
  root.first_child->first_child->sink_time = 30;
  EXPECT_FLOAT_EQ(root.broken_value(nullptr), 30);
}

TEST_F(rigid_body_tree, hull_springs_set_contact_elements_only) {
  rigid_body root;
  rigid_body* p = root.add_element(element_point, "p");
  rigid_body* b = root.add_element(element_bumper, "b");
  rigid_body* w = root.add_element(element_wing, "w");
  rigid_body* deep = root.add_element(element_frame, "f")->add_element(element_wheel, "deep");
  // Starts at the first child and reaches its later siblings and their children, including the
  // wheel inside the frame.
  root.first_child->set_hull_springs(1000, 0.2f, 1, 0);  // n = 0 counts as one point
  EXPECT_FLOAT_EQ(p->kt, 10 * 1000 / 0.2f);
  EXPECT_FLOAT_EQ(p->kd, 2.5f * 1000 / 0.2f);
  EXPECT_FLOAT_EQ(deep->kt, p->kt);
  // A bumper gets softer springs than a point: half the kt of 50000 and 0.4 of the kd of 12500.
  EXPECT_FLOAT_EQ(b->kt, 25000);
  EXPECT_FLOAT_EQ(b->kd, 5000);
  EXPECT_FLOAT_EQ(p->wkt, 10000);
  EXPECT_FLOAT_EQ(p->max_thrust, 25000);
  EXPECT_FLOAT_EQ(p->max_float, 5000);
  EXPECT_FLOAT_EQ(p->max_land, 1);
  EXPECT_FLOAT_EQ(p->wkf, 0);
  // A wing is no contact element, so it keeps the constructor's 20000.
  EXPECT_FLOAT_EQ(w->kt, 20000);
  // No depth would be an infinite spring: a centimetre at least.
  root.first_child->set_hull_springs(1000, 0, 0, 4);
  EXPECT_FLOAT_EQ(p->kt, 2.5f * 1000 / 0.01f);
  EXPECT_FLOAT_EQ(p->wkt, 2.5f * 1000 / 0.01f);
  EXPECT_TRUE(std::isfinite(p->kd));
}

TEST_F(rigid_body_tree, gear_springs_by_floats) {
  rigid_body root;
  rigid_body* p = root.add_element(element_wheel, "p");
  root.first_child->set_gear_springs(500, 0.2f, true);
  EXPECT_FLOAT_EQ(p->radius, 0.2f);
  EXPECT_FLOAT_EQ(p->kt, 2.5f * 500 / 0.2f);
  EXPECT_FLOAT_EQ(p->kf, 0.5f);
  EXPECT_FLOAT_EQ(p->wkt, 12.5f * 500);
  // The same wheel is set again, so the values for wheels must replace those for floats.
  root.first_child->set_gear_springs(500, 0.2f, false);
  EXPECT_FLOAT_EQ(p->kf, 1.5f);
  EXPECT_FLOAT_EQ(p->wkw, 0.1f);
  EXPECT_FLOAT_EQ(p->max_land, 1);
  // A gear without radius (a car whose wheel height reads 0) springs as one
  // of a centimetre.
  root.first_child->set_gear_springs(500, 0, false);
  // Only the divisor is raised to a centimetre; the stored radius stays 0. The spring becomes
  // 125000 and the damping 25000.
  EXPECT_FLOAT_EQ(p->radius, 0);
  EXPECT_FLOAT_EQ(p->kt, 2.5f * 500 / 0.01f);
  EXPECT_FLOAT_EQ(p->kd, 0.5f * 500 / 0.01f);
}

TEST_F(rigid_body_tree, pick_prefers_children_and_later_siblings) {
  rigid_body root;
  rigid_body* a = root.add_point(0, 0, 10, element_point, "a");
  rigid_body* b = root.add_point(0, 0.5f, 20, element_point, "b");
  rigid_body* far = root.add_point(0, 5, 30, element_point, "far");
  rigid_body* out = nullptr;
  float d = -1;
  // A ray along +z from the origin passes every node but `far`.
  ASSERT_TRUE(root.pick_by_ray({0, 0, 1}, {0, 0, 0}, &out, &d));
  // The ray runs straight through a, yet b wins although it lies 0.5 off and farther away: order
  // in the tree goes before closeness. The distance returned is the one from the ray, not the 20
  // along it.
  EXPECT_EQ(out, b);
  EXPECT_FLOAT_EQ(d, 0.5f);
  (void)a;
  (void)far;
  // From a height of 10 even far, the closest node, is 5 away from the ray, which is too much for
  // a hit.
  EXPECT_FALSE(root.pick_by_ray({0, 0, 1}, {0, 10, 0}, &out, &d));
}

TEST_F(rigid_body_tree, mass_properties_that_are_not_positive_keep_the_defaults) {
  rigid_body root;
  root.set_name("skiff");
  // Each value is judged by itself: the bad mass and i_yy keep their defaults while i_xx and i_zz
  // are still taken.
  root.set_mass_properties(0, 500, -1, 2000);
  EXPECT_FLOAT_EQ(root.mass, 100);
  EXPECT_FLOAT_EQ(root.i_xx, 500);
  EXPECT_FLOAT_EQ(root.i_yy, 1000);
  EXPECT_FLOAT_EQ(root.i_zz, 2000);
  const std::string log = g_app.log_text;
  EXPECT_NE(log.find("Body skiff: mass 0 is not positive, keeping 100"), std::string::npos) << log;
  EXPECT_NE(log.find("Body skiff: i_yy -1 is not positive, keeping 1000"), std::string::npos) << log;
}

}  // namespace
