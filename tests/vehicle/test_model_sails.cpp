// Sail trim, the spinnaker and the drawn sail variants; a sloop sailing on
// a beam reach, head to wind and before the wind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_models.h"
#include "vehicle/vehicle_models.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr int chuter_slot = 8;
constexpr int flutter_slot = 23;

// The vehicle keeps only raw frame pointers in part_slots, so the fixture's parts vector owns the
// frames. It outlives the vehicle, which is a local of the test body.
struct model_sails_test : world_test {
  std::vector<std::unique_ptr<frame>> parts;
  void SetUp() override {
    world_test::SetUp();
    g_fixture.sea = 0;
  }
  // Sail parts in slots 101 to 125, all shown.
  void give_sail_parts(vehicle& v) {
    for (int s = 101; s <= 125; ++s) {
      parts.push_back(std::make_unique<frame>());
      v.part_slots[static_cast<size_t>(s)] = parts.back().get();
      v.part_rest_matrices[static_cast<size_t>(s)] = mat4_identity();
    }
  }
  static bool shown(const vehicle& v, int slot) { return v.part_slots[static_cast<size_t>(slot)]->active; }
};

}  // namespace

// The trim target is the sideslip less 0.2, on the opposite side: 1.0 gives -0.8. The main sail
// stands at 0.5, on the sideslip's own side, so it is first mirrored to -0.5 and then moves a
// tenth of the way, to -0.53. The jib is already to lee and only eases, from -0.3 to -0.35.
TEST_F(model_sails_test, automatic_trim_jumps_sides_and_eases_towards_the_lee) {
  auto v = make_yacht();
  v->sideslip = 1.0f;
  v->relax_rate = 0.1f;
  v->main_sail_angle = 0.5f;
  v->jib_sail_angle = -0.3f;
  v->trim_sails(true);
  EXPECT_NEAR(v->main_sail_angle, -0.5f + (-0.8f + 0.5f) * 0.1f, 1e-6f);
  EXPECT_NEAR(v->jib_sail_angle, -0.3f + (-0.8f + 0.3f) * 0.1f, 1e-6f);
}

// At zero sideslip the target is 0, and relax_rate 1 would take both sails there in one step. They
// stop short at their own limits, 0.05 for the main sail and the 0.1 set here for the jib, both on
// the positive side.
TEST_F(model_sails_test, dead_ahead_the_sails_stop_at_their_least_angle) {
  auto v = make_yacht();
  v->almin_sails = 0.1f;
  v->sideslip = 0;
  v->relax_rate = 1;
  v->main_sail_angle = 0.4f;
  v->jib_sail_angle = -0.4f;
  v->trim_sails(true);
  EXPECT_FLOAT_EQ(v->main_sail_angle, 0.05f);
  EXPECT_FLOAT_EQ(v->jib_sail_angle, 0.1f);
  v->relax_rate = 0.5f;
  v->jib_sail_angle = -0.4f;
  v->trim_sails(true);
  EXPECT_FLOAT_EQ(v->jib_sail_angle, -0.2f);
}

TEST_F(model_sails_test, manual_rule_collapses_sails_forward_of_the_beam_only) {
  auto v = make_yacht();
  struct sail_case {
    float sideslip, angle, expected;
  } cases[] = {
      {0.5f, 0.8f, 0.05f},    // eased beyond the wind
      {0.5f, 0.3f, 0.05f},    // standing to windward
      {0.5f, -0.3f, -0.3f},   // drawing
      {2.0f, 1.0f, 1.0f},     // wind aft of the beam: limits only
      {2.0f, 1.6f, 1.5f},
  };
  for (const sail_case& c : cases) {
    v->sideslip = c.sideslip;
    v->main_sail_angle = c.angle;
    v->trim_sails(false);
    EXPECT_FLOAT_EQ(v->main_sail_angle, c.expected) << c.sideslip << " " << c.angle;
  }
}

// Automatic trim would mirror both sails to -0.8 and bring them halfway to -0.3, giving -0.55. The
// main sail instead keeps 0.8 exactly, and the jib collapses to 0.05 as under the manual rule,
// although trim_sails is called with true.
TEST_F(model_sails_test, selected_main_sheet_stops_automatic_trim_for_both) {
  auto v = make_yacht();
  v->selected_control = 31;
  v->sideslip = 0.5f;
  v->relax_rate = 0.5f;
  v->main_sail_angle = 0.8f;  // held by hand beyond the wind
  v->jib_sail_angle = 0.8f;
  v->trim_sails(true);
  EXPECT_FLOAT_EQ(v->main_sail_angle, 0.8f);
  EXPECT_FLOAT_EQ(v->jib_sail_angle, 0.05f);
}

TEST_F(model_sails_test, spinnaker_is_set_before_the_wind_and_struck_after) {
  auto v = make_yacht();
  give_sail_parts(*v);
  v->spinnaker_up = 0;
  v->relax_rate = 0.1f;
  v->sideslip = pi;
  v->trim_sails(true);
  EXPECT_EQ(v->spinnaker_up, 1);
  EXPECT_FLOAT_EQ(v->jib_sail, 0);
  EXPECT_TRUE(shown(*v, 125));
  EXPECT_TRUE(v->spin_element->active);
  EXPECT_EQ(sound_plays(chuter_slot), 1);
  // The wind has not changed, so the spinnaker stays up and the count must stay at 1: the sound
  // belongs to the moment of setting, not to every call.
  v->trim_sails(true);
  EXPECT_EQ(sound_plays(chuter_slot), 1);
  v->sideslip = 2.0f;  // cos 2 = -0.42: the wind has come forward
  v->trim_sails(true);
  EXPECT_EQ(v->spinnaker_up, 0);
  EXPECT_FLOAT_EQ(v->jib_sail, 1);
  EXPECT_FALSE(shown(*v, 125));
  EXPECT_FALSE(v->spin_element->active);
}

TEST_F(model_sails_test, without_a_spinnaker_part_it_is_never_set) {
  auto v = make_yacht();
  v->sideslip = pi;
  v->trim_sails(true);
  EXPECT_EQ(v->spinnaker_up, 0);
  EXPECT_EQ(sound_plays(chuter_slot), 0);
}

// The rows close in on the conditions. Airspeed 6 sounds and 5 does not; sideslip -0.2 sounds and
// 0.25 does not, so the side is ignored; one half-set sail is enough, while two lowered sails stay
// silent.
TEST_F(model_sails_test, flutter_head_to_wind_in_a_breeze) {
  auto v = make_yacht();
  struct flutter_case {
    float airspeed, sideslip, main, jib;
    int plays;
  } cases[] = {{6, 0.1f, 1, 1, 1}, {5, 0.1f, 1, 1, 0}, {6, 0.25f, 1, 1, 0}, {6, -0.2f, 0, 0.5f, 1}, {6, 0, 0, 0, 0}};
  for (const flutter_case& c : cases) {
    g_sounds.clear();
    v->airspeed = c.airspeed;
    v->sideslip = c.sideslip;
    v->main_sail = c.main;
    v->jib_sail = c.jib;
    v->trim_sails(false);
    EXPECT_EQ(sound_plays(flutter_slot), c.plays) << c.airspeed << " " << c.sideslip;
  }
}

// The side value is wrapped to one turn about 0. First 1 + 3.14 + 0.5 = 4.64 wraps to -1.64 and
// shows 107 to 109; then 1 + 3.14 - 2 = 2.14 stays positive and shows 104 to 106. The jib is at 0,
// so 122 to 124 replace its other variants.
TEST_F(model_sails_test, side_variants_follow_the_side_each_sail_stands_on) {
  auto v = make_yacht();
  give_sail_parts(*v);
  v->main_sail = 1;
  v->jib_sail = 0;
  v->sideslip = 1.0f;
  v->main_sail_angle = 0.5f;  // side value wrap(1 + pi + 0.5) < 0
  v->apply_sail_states();
  for (int s : {101, 102, 103, 107, 108, 109}) EXPECT_TRUE(shown(*v, s)) << s;
  for (int s : {104, 105, 106, 110, 111, 112}) EXPECT_FALSE(shown(*v, s)) << s;
  for (int s : {122, 123, 124}) EXPECT_TRUE(shown(*v, s)) << s;
  for (int s = 113; s <= 121; ++s) EXPECT_FALSE(shown(*v, s)) << s;
  EXPECT_FLOAT_EQ(v->jib_element->lift_factor, 0);
  v->main_sail_angle = -2.0f;  // side value wrap(1 + pi - 2) > 0
  v->apply_sail_states();
  for (int s : {104, 105, 106}) EXPECT_TRUE(shown(*v, s)) << s;
  for (int s : {107, 108, 109}) EXPECT_FALSE(shown(*v, s)) << s;
}

TEST_F(model_sails_test, apply_sail_states_reaches_listed_sail_elements) {
  auto v = make_yacht();
  v->element_count = 2;
  v->element_list[0] = v->main_sail_element;
  v->element_list[1] = v->jib_element;
  v->main_sail = 0.25f;
  v->jib_sail = 0.75f;
  v->apply_sail_states();
  EXPECT_FLOAT_EQ(v->main_sail_element->lift_factor, 0.25f);
  EXPECT_FLOAT_EQ(v->jib_element->lift_factor, 0.75f);
  v->element_count = 0;
  v->element_list.fill(nullptr);
}

TEST_F(model_sails_test, beam_reach_sails_to_lee_heels_to_lee_and_makes_way) {
  auto v = make_yacht();
  v->auto_sail_on = 1;
  g_fixture.wind = {-6, 0, 0};  // from the east, on the starboard beam
  run(*v, 60);
  EXPECT_GT(v->speed, 0.5f);
  // The same law as in the trim test, worked from the sideslip the boat has reached: 1.2 would
  // give -1.0. The clamp keeps the size between 0 and a right angle.
  const float expected = -std::min(std::max(std::fabs(v->sideslip) - 0.2f, 0.0f), pi / 2) * vehicle_sign(v->sideslip);
  EXPECT_NEAR(v->main_sail_angle, expected, 0.05f);
  EXPECT_NEAR(v->jib_sail_angle, expected, 0.05f);
  EXPECT_LT(v->main_sail_angle * v->sideslip, 0);  // the lee side
  // Heeled away from the wind: the mast leans west, downwind.
  EXPECT_GT(vec3_dot(v->model_frame->up_axis(), vec3{-1, 0, 0}), 0.01f);
  EXPECT_GT(v->main_sail_drive, 0);
  EXPECT_FALSE(v->crashed);
}

TEST_F(model_sails_test, head_to_wind_the_sails_go_slack_and_the_boat_stops) {
  auto v = make_yacht();
  v->auto_sail_on = 1;
  g_fixture.wind = {-6, 0, 0};
  // The reach comes first to give a speed and a forward push to measure the slack sails against.
  run(*v, 40);
  const float under_way = v->speed;
  ASSERT_GT(under_way, 0.5f);
  auto sail_push = [&] { return vec3_dot(v->main_sail_element->force, v->model_frame->world_forward()); };
  const float pushing = sail_push();
  ASSERT_GT(pushing, 0);
  g_sounds.clear();
  // From dead ahead, kept there as the boat turns.
  for (int i = 0; i < 300; ++i) {
    // 300 rounds of 0.1 s make 30 s. At heading 0 this wind is {0, 0, -8}, straight against the
    // bow; a fixed wind would come onto one side as the boat turns, and the sails could fill.
    g_fixture.wind = -8.0f * vec3{std::sin(v->heading), 0, std::cos(v->heading)};
    run(*v, 0.1f);
  }
  EXPECT_NEAR(std::fabs(v->main_sail_angle), v->almin_sailb, 0.02f);
  EXPECT_NEAR(std::fabs(v->jib_sail_angle), v->almin_sails, 0.02f);
  EXPECT_LT(sail_push(), 0.1f * pushing);
  EXPECT_LT(std::fabs(v->speed), 0.3f * under_way);
  EXPECT_GT(sound_plays(flutter_slot), 0);
}

TEST_F(model_sails_test, before_the_wind_the_spinnaker_replaces_the_jib) {
  auto v = make_yacht();
  give_sail_parts(*v);
  v->auto_sail_on = 1;
  g_fixture.wind = {0, 0, 6};  // from dead astern
  run(*v, 5);
  EXPECT_EQ(v->spinnaker_up, 1);
  EXPECT_FLOAT_EQ(v->jib_sail, 0);
  EXPECT_FLOAT_EQ(v->jib_element->lift_factor, 0);
  EXPECT_TRUE(v->spin_element->active);
  run(*v, 20);
  EXPECT_GT(v->speed, 0.5f);
}

TEST_F(model_sails_test, sloop_tree_carries_main_jib_and_spinnaker) {
  auto v = make_yacht();
  ASSERT_NE(v->main_sail_element, nullptr);
  ASSERT_NE(v->jib_element, nullptr);
  ASSERT_NE(v->spin_element, nullptr);
  EXPECT_EQ(v->main_sail_element->control, control_main);
  EXPECT_EQ(v->jib_element->control, control_jib);
  EXPECT_EQ(v->spin_element->control, control_spin);
  EXPECT_EQ(v->spin_element->kind, element_drag);
  EXPECT_FALSE(v->spin_element->active);
  EXPECT_FLOAT_EQ(v->main_sail_element->wing_sur, v->sur_sailb);
  EXPECT_FLOAT_EQ(v->jib_element->wing_sur, v->sur_sails);
  // The lift slope is the one that reaches clmax_sailb at the angle wing_alm.
  EXPECT_FLOAT_EQ(v->main_sail_element->wing_cla, v->clmax_sailb / v->wing_alm);
  // Masts stand at half the box's height; the main sail aft of the jib.
  EXPECT_FLOAT_EQ(v->main_sail_element->local.m[3][1], 3);
  EXPECT_LT(v->main_sail_element->local.m[3][2], v->jib_element->local.m[3][2]);
  // A sailing boat keeps no sail-less drag body in the tail slot.
  EXPECT_EQ(v->horiz_stab, nullptr);
  EXPECT_EQ(v->motors[0], nullptr);
}
