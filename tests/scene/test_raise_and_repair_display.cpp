// Island Flight as the program starts it: the trainer dived into the
// island breaks and comes to rest; Page Up, twice, through the key table
// as the window passes it on, lifts it 100 ft each time and repairs it:
// the whole tree intact, not frozen, not crashed, level, and flying on:
// a wreck lifted with no airspeed and its engine stopped by the crash would
// only fall and break again where it lands, "Broken" back within seconds.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t repair_step_ms = 16;
// Frames the stalled trainer may take to fall, break and come to rest.
constexpr int longest_fall = 4000;
// m: one press of the key.
constexpr float raise_step = 30.48f;
// Frames after the repair, hands off: some 10 s.
constexpr int flight_after_repair = 625;

struct raise_and_repair_display : world_window_test {
  raise_and_repair_display() : world_window_test("raise_and_repair_display", true) {}
};

// Every node of the tree from `n` on is intact and none is frozen.
bool tree_intact(const rigid_body* n) {
  for (; n; n = n->next_sibling)
    if (n->broken || n->frozen || !tree_intact(n->first_child)) return false;
  return true;
}

TEST_F(raise_and_repair_display, page_up_twice_lifts_the_crashed_trainer_and_repairs_it) {
  if (!start_world("situations\\Island Flight.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  use_fixed_frame_clock(repair_step_ms);
  vehicle* v = g_scene.own_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->type, vehicle_airplane);
  ASSERT_NE(v->main_element, nullptr);

  // Stick forward, engine off: it dives into the island and breaks.
  for (int f = 0; f < longest_fall && !v->main_element->frozen; ++f) {
    v->engine_on = 0;
    v->stick_y = -1;
    g_scene.update();
  }
  ASSERT_TRUE(v->main_element->frozen) << "the wreck comes to rest";
  ASSERT_TRUE(v->main_element->broken);
  ASSERT_TRUE(v->crashed);

  const float rest = v->frame->world_y();
  for (int press = 0; press < 2; ++press) {
    g_scene.handle_window_message(g_app.main_window, WM_KEYDOWN, VK_PRIOR, 0);
    g_scene.update();
  }
  EXPECT_TRUE(tree_intact(v->main_element)) << "broken or frozen nodes are left";
  EXPECT_FALSE(v->crashed);
  EXPECT_NEAR(v->roll, 0.0f, 0.05f);
  EXPECT_NEAR(v->pitch, 0.0f, 0.05f);
  EXPECT_GT(v->frame->world_y(), rest + 1.9f * raise_step);

  for (int f = 0; f < flight_after_repair; ++f) {
    // The user flies it away: full power, the stick a little back.
    v->stick_y = 0.3f;
    v->throttle = 1;
    g_scene.update();
    ASSERT_TRUE(tree_intact(v->main_element)) << "broken again " << f * repair_step_ms << " ms after the repair";
    ASSERT_FALSE(v->crashed) << f * repair_step_ms << " ms after the repair";
  }
  EXPECT_NE(v->engine_on, 0) << "the repaired trainer flies under power";
  EXPECT_GT(v->frame->world_y(), rest + raise_step) << "it flies, it does not fall";
}

}  // namespace
