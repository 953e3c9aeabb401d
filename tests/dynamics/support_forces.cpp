/*
 * Builds a root with one element for the force tests, sets the pair in motion and reads back axes
 * and log lines. Its fixture wraps the dynamics one, which must be set up first and torn down
 * last.
 */
#include "support_forces.h"

#include <cstring>

#include "app/globals.h"

void forces_test::SetUp() {
  dynamics_test::SetUp();
  g_app.real_effects = 0;
}

void forces_test::TearDown() {
  g_app.real_effects = 0;
  dynamics_test::TearDown();
}

element_tree make_element_tree(int32_t kind, vec3 at, vec3 offset, float yaw) {
  element_tree t;
  t.root = std::make_unique<rigid_body>();
  t.root->kind = element_frame;
  t.root->set_name("fixture");
  t.root->set_position(at.x, at.y, at.z);
  t.element = t.root->add_point(offset.x, offset.y, offset.z, kind, "element");
  if (yaw != 0) t.element->set_orientation(yaw, 0, 0);
  return t;
}

void set_moving(element_tree& t, vec3 velocity) {
  t.root->update_world(&velocity);
  // Cleared after update_world, so the element's accumulators are zero whatever that call did to
  // them.
  t.element->force = t.element->torque = {};
}

vec3 right_axis(const rigid_body& n) { return {n.world.m[0][0], n.world.m[0][1], n.world.m[0][2]}; }
vec3 up_axis(const rigid_body& n) { return {n.world.m[1][0], n.world.m[1][1], n.world.m[1][2]}; }
vec3 forward_axis(const rigid_body& n) { return {n.world.m[2][0], n.world.m[2][1], n.world.m[2][2]}; }

int log_count(const char* text) {
  int count = 0;
  // Resumes one character past each match, so overlapping matches count too.
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + 1, text)) ++count;
  return count;
}
