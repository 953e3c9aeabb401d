// The generated fleet with its parts files: each boat shows one set of
// rudders, and every one of them turns; the sloop's sails are translucent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "support_vehicle.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_fleet_parts.h"

namespace {

// A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a half-written
// fleet.
struct fleet_parts_test : vehicle_test {
  void SetUp() override {
    vehicle_test::SetUp();
    g_app.controls_delay = 0;
    g_app.hide_water = 0;
    g_world.current_vehicle_folder[0] = 0;
    ASSERT_TRUE(write_sample_fleet(root));
    ASSERT_TRUE(write_sample_fleet_parts(root));
  }
};

// Frames under `f` (itself included) whose name holds `text`.
int frames_named(const frame* f, const char* text) {
  if (!f) return 0;
  // The match is a case-sensitive substring and counts once per frame. A null frame counts as
  // zero, so a vehicle without a model gives 0 rather than a crash.
  int n = std::strstr(f->name, text) ? 1 : 0;
  for (int32_t i = 0; i < f->child_count; ++i) n += frames_named(f->children[i], text);
  return n;
}

// The wanted matrix is built from the slot's rest matrix, not from its last pose, so turns must
// not add up over calls. The slot has to be filled, as its pointer is used unchecked.
void expect_turned(const vehicle& v, int slot, float angle) {
  const mat4 want = mat4_rotation_y(angle) * v.part_rest_matrices[static_cast<size_t>(slot)];
  const mat4& got = v.part_slots[static_cast<size_t>(slot)]->local;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5) << "slot " << slot << " [" << r << "][" << c << "]";
}

}  // namespace

TEST_F(fleet_parts_test, every_rudder_a_boat_shows_turns_with_the_helm) {
  struct boat_case {
    const char* folder;
    int rudders;  // slots 4 .. 4 + rudders - 1 filled, the rest of 4..7 empty
  } cases[] = {{sample_motor_boat_folder, 1}, {"Day Sloop", 2}};
  for (const boat_case& c : cases) {
    auto v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(c.folder, 0)) << c.folder;
    // Comparing two truth values catches a surplus rudder as well as a missing one: with one
    // rudder, slot 4 must be filled and 5 to 7 empty.
    for (int s = 4; s < 8; ++s) EXPECT_EQ(v->part_slots[static_cast<size_t>(s)] != nullptr, s < 4 + c.rudders) << c.folder << " slot " << s;
    // Every rudder in the model is one of the animated ones.
    EXPECT_EQ(frames_named(v->model, "rudder"), c.rudders) << c.folder;
    v->deflection_yaw = 0.3f;
    // Setting the clock relative to the vehicle's own stamp gives a 100 ms step whatever the time
    // was at loading.
    g_world.now_ms = v->parts_animated_at + 100;
    v->animate_parts();
    for (int s = 4; s < 4 + c.rudders; ++s) expect_turned(*v, s, 0.3f);
  }
}

TEST_F(fleet_parts_test, the_sloops_sails_draw_with_the_translucent_subsets) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Day Sloop", 0));
  for (int s : {101, 104, 113, 125}) {
    // The cast gives null for an empty slot and for a frame that is not a mesh, so one check
    // covers both.
    const auto* sail = dynamic_cast<const mesh*>(v->part_slots[static_cast<size_t>(s)]);
    ASSERT_NE(sail, nullptr) << s;
    // Without this check an empty material list would pass, since the loop below would test
    // nothing.
    ASSERT_FALSE(sail->materials.empty()) << s;
    for (const gfx_material& m : sail->materials) EXPECT_TRUE(is_half_transparent(m.diffuse.a)) << s;
  }
}

TEST_F(fleet_parts_test, the_launchs_cabin_door_swings_open_and_its_ladder_runs_as_animation_one) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load(sample_motor_boat_folder, 0));
  frame* door = v->part_slots[126];
  ASSERT_NE(door, nullptr) << "the door slot";
  ASSERT_NE(v->animation_models[0], nullptr) << "the ladder";
  EXPECT_GT(v->animation_models[0]->anim_length, 1.0f);
  // A copy, because the door's local matrix is compared with it after the animation has run.
  const mat4 shut = door->local;
  v->doors_open = 1;
  v->animation_on[0] = 1;
  for (int i = 0; i < 20; ++i) {
    // The stamp is read again on each pass, so each call sees 100 ms: 20 calls make 2 s.
    g_world.now_ms = v->parts_animated_at + 100;
    v->animate_parts();
  }
  // For an unscaled door that starts unrotated, this element is the sine of the angle up to its
  // sign, so 0.5 means over 30 degrees either way.
  EXPECT_GT(std::fabs(door->local.m[1][2] - shut.m[1][2]), 0.5f) << "turned about x";
  EXPECT_GT(v->anim_position[0], 0.5f);
}
