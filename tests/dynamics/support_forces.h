#pragma once
// Fixture trees for the element forces: a root that does not weigh (kind
// frame) or does (kind body), with one element under it, in the world of
// support_dynamics (flat ground at 0, no sea unless a test sets one, no
// wind).
#include <memory>

#include "dynamics/rigid_body.h"
#include "platform/math/math.h"
#include "support_dynamics.h"

// The dynamics world with the settings' real effects off.
struct forces_test : dynamics_test {
  void SetUp() override;
  void TearDown() override;
};

struct element_tree {
  std::unique_ptr<rigid_body> root;
  rigid_body* element = nullptr;
};

// The root at `at`, level; the element of `kind` at `offset` in the root's
// axes, turned by yaw (about y) when given.
element_tree make_element_tree(int32_t kind, vec3 at, vec3 offset = {}, float yaw = 0);

// Root and element moving together at `velocity`, accumulators cleared, as
// the sub-step leaves them before an element's force routine runs.
void set_moving(element_tree& t, vec3 velocity);

// The element's world axes.
vec3 right_axis(const rigid_body& n);
vec3 up_axis(const rigid_body& n);
vec3 forward_axis(const rigid_body& n);

// How often the log holds `text`.
int log_count(const char* text);
