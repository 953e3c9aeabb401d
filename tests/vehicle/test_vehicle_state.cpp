/*
 * Drives single vehicles through the state step and the crash check, and compares the resulting
 * numbers, sounds, effects and status text with values worked out by hand. A typical test builds a
 * vehicle with make_vehicle, sets its fields directly, calls update_state and then check_crash,
 * with touch_ground bundling that sequence for ground contacts. The crash tests read their outcome
 * partly from shared globals: g_sounds, the effects root in g_scene and the status text in
 * g_world. A test that repeats cases must therefore clear what it counts, and one that registers
 * vehicles in g_scene must take them out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "scene_graph/frame.h"
#include "support_world.h"

namespace {

using vehicle_state = world_test;

// Counts direct children of the scene's effects root. With smoke_kind true it counts smoke
// emitters, with false the other frames there. Empty slots are skipped, and a missing root counts
// as 0.
int effects_of(bool smoke_kind) {
  int n = 0;
  frame* root = g_scene.effects;
  for (int32_t i = 0; root && i < root->child_count; ++i)
    if (root->children[i] && (root->children[i]->type == frame_type_smoke) == smoke_kind) ++n;
  return n;
}

// Smoke emitters under the vehicle's effects frame.
int smokes_on(const vehicle& v) {
  // Empty child slots are skipped, but the effects frame itself must exist, as it is read without
  // a null check.
  int n = 0;
  for (int32_t i = 0; i < v.effects_frame->child_count; ++i)
    if (v.effects_frame->children[i] && v.effects_frame->children[i]->type == frame_type_smoke) ++n;
  return n;
}

// A new ground contact while sinking at `sink` m/s along the normal.
void touch_ground(vehicle& v, float sink) {
  // Downward motion is a negative sink. The contact flags are set after update_state and straight
  // before check_crash, so the check sees exactly the contact given here.
  v.velocity = {0, sink, 0};
  update_state(v);
  v.main_element->point_touchdown = true;
  v.on_ground = 1;
  check_crash(v);
}

}  // namespace

// wrap_angle adds or takes off one turn at most, so 10 becomes 3.717 and is still above pi. The
// tracking form moves a second angle by the same turn: the difference 3.5 becomes -2.783 while
// tracked goes from 0 to 6.283, which keeps a lagging value on the short way round. Zero counts as
// positive for vehicle_sign.
TEST(vehicle_helpers, wrap_clamp_sign_and_tracking) {
  EXPECT_NEAR(wrap_angle(7.0f), 7.0f - 6.2831855f, 1e-5);
  EXPECT_NEAR(wrap_angle(10.0f), 10.0f - 6.2831855f, 1e-5) << "one correction only";
  EXPECT_NEAR(wrap_angle(-4.0f), -4.0f + 6.2831855f, 1e-5);
  EXPECT_FLOAT_EQ(clamp_unit(1.5f), 1);
  EXPECT_FLOAT_EQ(clamp_unit(-3), -1);
  EXPECT_FLOAT_EQ(clamp_unit(0.25f), 0.25f);
  EXPECT_EQ(vehicle_sign(0), 1);
  EXPECT_EQ(vehicle_sign(-0.001f), -1);
  float d = 3.5f, tracked = 0;
  wrap_angle_tracking(d, tracked);
  EXPECT_NEAR(tracked, 6.2831855f, 1e-5);
  EXPECT_NEAR(d, -2.7831855f, 1e-5);
  d = -10;
  tracked = 0;
  wrap_angle_tracking(d, tracked);
  EXPECT_NEAR(d, -10 + 6.2831855f, 1e-5) << "a difference beyond 3 pi stays outside";
}

TEST_F(vehicle_state, standard_atmosphere_and_mach) {
  auto v = make_vehicle(vehicle_airplane, 0, 0, 0);
  update_state(*v);
  EXPECT_FLOAT_EQ(v->air_density, 1.225f);
  EXPECT_FLOAT_EQ(v->air_temperature, 288);
  // At 288 K, 340.2 m/s is Mach 1, and the total temperature is 288 x (1 + 0.2 x 1) = 345.6 K.
  v->speed = 340.2f;
  update_state(*v);
  EXPECT_NEAR(v->mach, 1.0f, 1e-3);
  EXPECT_NEAR(v->total_temperature, 288 * 1.2f, 0.1f);
  v->frame->set_position(0, 11000, 0);
  v->frame->update_world();
  update_state(*v);
  EXPECT_NEAR(v->air_temperature, 216.7f, 0.01f);
  // Comes to about 0.364, against 1.225 at sea level.
  EXPECT_NEAR(v->air_density, 2.06211f / std::exp(1.57688e-4f * 11000), 1e-3);
  EXPECT_NEAR(v->altitude, 11000, 1e-3);
  // The fixture's ground lies at -50 m, so height above ground is altitude plus 50. The impact
  // tests place their aircraft at -50 for the same reason.
  EXPECT_NEAR(v->height_above_ground, 11050, 1e-2);
}

// The lags and the centring run in real seconds: at the top simulation
// rate (a simulated frame 1024 times the real one of 0.02 s) as at the
// real one.
TEST_F(vehicle_state, the_controls_delay_and_self_centring) {
  struct row {
    float delay, expected;
  };
  for (const float rate : {1.0f, 1024.0f}) {
    SCOPED_TRACE(rate);
    // Only the simulated frame time is scaled. The expected values below do not depend on rate, so
    // a lag that used frame_time instead of the real time would fail on the second pass.
    g_world.frame_time = rate * g_world.real_frame_time;
    // One frame moves the applied stick from 0 toward 1 by 0.1 without delay and by 0.05 with a
    // delay of 1. The roll deflection is half the applied stick.
    for (const row& r : {row{0, 0.1f}, row{1, 0.05f}}) {
      auto v = make_vehicle(vehicle_airplane, 0, 100, 0);
      v->controls_delay = r.delay;
      v->stick_x = 1;
      v->selected_control = 1;  // held by the mouse: no centring
      update_state(*v);
      EXPECT_NEAR(v->applied_stick_x, r.expected, 1e-6) << r.delay;
      EXPECT_NEAR(v->deflection_roll, 0.5f * r.expected, 1e-6);
    }
    // Released, an aircraft's stick centres at the relax rate; a boat's
    // stays.
    for (int32_t type : {vehicle_airplane, vehicle_boat}) {
      auto v = make_vehicle(type, 0, 100, 0);
      v->stick_x = 1;
      v->rudder = -1;
      update_state(*v);
      check_crash(*v);
      // One frame takes a tenth off the aircraft's stick. The rudder starts at -1 to show that
      // centring works toward zero from the negative side too.
      const float expected = type == vehicle_boat ? 1.0f : 0.9f;
      EXPECT_NEAR(v->stick_x, expected, 1e-6) << type;
      EXPECT_NEAR(v->rudder, -expected, 1e-6) << type;
    }
  }
}

TEST_F(vehicle_state, boat_throttle_reverses_below_half_and_idles_at_a_fifth) {
  for (float throttle : {0.5f, 0.4f}) {
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    v->has_engine = 1;
    v->engine_on = 1;
    v->throttle = throttle;
    // The power follows with a lag, so 500 frames are run to let it settle before it is compared.
    for (int i = 0; i < 500; ++i) update_state(*v);
    EXPECT_NEAR(v->engine_power, 0.2f, 1e-3) << throttle;
    // Both throttles end at the same power of 0.2, so only the reverse flag tells them apart.
    // Exactly 0.5 still counts as forward.
    EXPECT_EQ(v->engine_reverse, throttle < 0.5f ? 1 : 0) << throttle;
    v->engine_on = 0;
    for (int i = 0; i < 500; ++i) update_state(*v);
    EXPECT_NEAR(v->engine_power, 0, 1e-3) << "a stopped engine decays";
  }
}

TEST_F(vehicle_state, turn_rate_and_vertical_speed_keep_their_values_over_a_frame_of_no_time) {
  auto v = make_vehicle(vehicle_airplane, 0, 100, 0);
  update_state(*v);
  v->vertical_speed = 0;
  v->frame->set_position(0, 101, 0);
  v->frame->update_world();
  update_state(*v);
  // A rise of 1 m in 0.02 s is 50 m/s, and one frame takes in a tenth of it, giving 5 m/s.
  EXPECT_NEAR(v->vertical_speed, 0.1f * 1 / 0.02f, 1e-3);
  // With no time passed, the 4 m move below would mean a division by zero. The vertical speed has
  // to stay at 5 and the turn rate finite.
  g_world.frame_time = 0;
  v->frame->set_position(0, 105, 0);
  v->frame->update_world();
  update_state(*v);
  EXPECT_NEAR(v->vertical_speed, 5, 1e-3);
  EXPECT_TRUE(std::isfinite(v->turn_rate));
}

TEST_F(vehicle_state, ground_impacts_are_graded_by_the_sink_limit) {
  struct row {
    float sink;
    float severity;  // 0: no crash
    int breaks, splashes, explosions, blasts, smokes;
  };
  // Severity is half the ratio of sink to limit: -12 against -5 gives 0.5 x 2.4 = 1.2. A sink of
  // -4 is within the limit and does nothing. The effects do not simply add up: the hardest impact
  // explodes and smokes, but has neither the break sound nor the splash of the lighter ones.
  const row rows[] = {
      {-4, 0, 0, 0, 0, 0, 0},
      {-6, 0.6f, 1, 0, 0, 0, 0},
      {-12, 1.2f, 1, 1, 0, 0, 0},
      {-24, 2.4f, 0, 0, 1, 1, 1},
  };
  for (const row& r : rows) {
    // Sounds and scene effects are shared by the rows, so both start afresh here. Otherwise the
    // counts below would include those of earlier impacts.
    g_sounds.clear();
    delete_frame(g_scene.effects);
    create_frame(nullptr, &g_scene.effects, "effects");
    auto v = make_vehicle(vehicle_airplane, 0, -50, 0);
    v->sink_max = -5;
    g_world.status_text[0] = 0;
    touch_ground(*v, r.sink);
    EXPECT_EQ(v->crashed, r.severity > 0 ? 1 : 0) << r.sink;
    if (r.severity > 0) {
      EXPECT_NEAR(v->crash_severity, r.severity, 1e-5) << r.sink;
      EXPECT_STREQ(g_world.status_text, "Ground impact - Test Boat");
      EXPECT_TRUE(v->main_element->broken);
    }
    int breaks = 0, explosions = 0;
    for (auto [slot, restart] : g_sounds) {
      if (slot == sound_slot_break) ++breaks;
      if (slot == sound_slot_explode && restart) ++explosions;
    }
    EXPECT_EQ(breaks, r.breaks) << r.sink;
    EXPECT_EQ(explosions, r.explosions) << r.sink;
    int splashes = 0, blasts = 0;
    for (int32_t i = 0; i < g_scene.effects->child_count; ++i) {
      // The cast gives null for frames that are not sprinkles and for empty slots, so both drop
      // out of the two counts.
      auto* s = dynamic_cast<sprinkle*>(g_scene.effects->children[i]);
      if (s && s->kind == sprinkle_kind_splash && s->intensity > 0) ++splashes;
      if (s && s->flash_light) ++blasts;
    }
    EXPECT_EQ(splashes, r.splashes) << r.sink;
    EXPECT_EQ(blasts, r.blasts) << r.sink;
    EXPECT_EQ(smokes_on(*v), r.smokes) << r.sink;
    EXPECT_EQ(effects_of(true), 0) << "crash smoke hangs on the vehicle";
  }
}

TEST_F(vehicle_state, the_impact_is_measured_along_a_sloping_ground) {
  g_fixture.slope_x = 1;  // 45 degrees
  auto v = make_vehicle(vehicle_airplane, 0, -50, 0);
  v->sink_max = -5;
  touch_ground(*v, -8);  // -8 / sqrt 2 along the normal: about -5.66
  EXPECT_NEAR(v->scratch, -8 / std::sqrt(2.0f), 1e-4);
  // About 0.57. Measured straight down, the same fall would give 0.8.
  EXPECT_NEAR(v->crash_severity, 0.5f * v->scratch / -5, 1e-5);
}

TEST_F(vehicle_state, a_sink_limit_of_zero_or_upward_is_taken_as_a_tenth_downward) {
  // All three limits act as -0.1: sinking at 0.05 m/s passes, and 1 m/s gives 0.5 x 1 / 0.1 = 5.
  // The first touch does not crash, so it cannot suppress the second.
  for (float limit : {0.0f, 3.0f, NAN}) {
    auto v = make_vehicle(vehicle_airplane, 0, -50, 0);
    v->sink_max = limit;
    touch_ground(*v, -0.05f);
    EXPECT_EQ(v->crashed, 0) << limit;
    touch_ground(*v, -1);
    EXPECT_EQ(v->crashed, 1) << limit;
    EXPECT_NEAR(v->crash_severity, 0.5f * -1 / -0.1f, 1e-4) << limit;
    EXPECT_TRUE(std::isfinite(v->crash_severity));
  }
}

TEST_F(vehicle_state, water_impact_gear_up_and_capsize) {
  {
    auto v = make_vehicle(vehicle_airplane, 0, 0, 0);
    v->sink_max = -5;
    v->velocity = {0, -6, 0};
    update_state(*v);
    v->main_element->water_entry = true;
    v->in_water = 1;
    check_crash(*v);
    EXPECT_STREQ(g_world.status_text, "Water impact - Test Boat");
    // The same sink of -6 against -5 gives only 0.6 on the ground.
    EXPECT_FLOAT_EQ(v->crash_severity, 1.5f);
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_EQ(g_sounds[0].first, sound_slot_splash);
  }
  {
    auto v = make_vehicle(vehicle_airplane, 0, -50, 0);
    v->has_gear = 1;
    v->gear_down = 0;
    touch_ground(*v, -1);
    EXPECT_STREQ(g_world.status_text, "Gear was up - Test Boat");
    EXPECT_FLOAT_EQ(v->crash_severity, 0.5f);
  }
  {
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    // Heeled by 1.2 rad, about 69 degrees. update_world must follow so that the state step sees
    // the new attitude.
    v->frame->set_rotation(0, 0, 1.2f);
    v->frame->update_world();
    v->in_water = 1;
    update_state(*v);
    check_crash(*v);
    EXPECT_STREQ(g_world.status_text, "Capsized - Test Boat");
    EXPECT_EQ(v->crashed, 1);
  }
}

TEST_F(vehicle_state, two_conditions_within_a_second_crash_once_and_a_reset_restores_the_tree) {
  auto v = make_vehicle(vehicle_airplane, 0, -50, 0);
  v->sink_max = -5;
  v->max_g = 6;
  // The wing load is above max_g, so this touchdown meets two crash conditions at once. The first
  // one fixes the severity at 1.5; the impact alone would have given 1.2.
  v->wing_load_factor = 8;
  touch_ground(*v, -12);
  EXPECT_EQ(v->crashed, 1);
  EXPECT_FLOAT_EQ(v->crash_severity, 1.5f) << "the wing load came first";
  EXPECT_STREQ(g_world.status_text, "Ground impact - Test Boat") << "both messages, the last one shown";
  EXPECT_EQ(v->last_crash_time, g_world.now_ms);
  // At exactly 1000 ms a new crash is still suppressed; one millisecond more lets the harder
  // impact through with its own 2.4.
  g_world.now_ms += 1000;
  touch_ground(*v, -24);
  EXPECT_FLOAT_EQ(v->crash_severity, 1.5f) << "not more than 1000 ms later";
  g_world.now_ms += 1;
  touch_ground(*v, -24);
  EXPECT_FLOAT_EQ(v->crash_severity, 2.4f);
  ASSERT_GT(smokes_on(*v), 0);

  // The values set here differ from what a reset leaves, so the checks show what it changes:
  // pitch, roll, spin and fuel are restored, while the heading of 0.7 is kept.
  v->heading = 0.7f;
  v->fuel_left = 0;
  v->frame->set_rotation(0.7f, 0.3f, 0.4f);
  v->main_element->angular_velocity = {1, 2, 3};
  v->reset_motion();
  EXPECT_EQ(v->crashed, 0);
  EXPECT_EQ(v->last_crash_time, 0);
  EXPECT_FALSE(v->main_element->broken);
  for (rigid_body* c = v->main_element->first_child; c; c = c->next_sibling) EXPECT_FALSE(c->broken);
  EXPECT_FLOAT_EQ(v->fuel_left, v->fuel_time);
  EXPECT_NEAR(frame_pitch(v->frame), 0, 1e-6);
  EXPECT_NEAR(frame_roll(v->frame), 0, 1e-6);
  EXPECT_NEAR(frame_heading(v->frame), 0.7f, 1e-5);
  EXPECT_FLOAT_EQ(vec3_length(v->main_element->angular_velocity), 0);
  EXPECT_EQ(g_world.no_origin_shift, 0);
  for (int32_t i = 0; i < v->effects_frame->child_count; ++i)
    EXPECT_TRUE(v->effects_frame->children[i]->remove_pending) << "crash smoke goes";
  // The next crash after a reset is never suppressed.
  touch_ground(*v, -12);
  EXPECT_EQ(v->crashed, 1);
}

TEST_F(vehicle_state, a_crash_puts_a_camera_riding_in_the_own_vehicle_out_to_chase_it) {
  auto own = make_vehicle(vehicle_airplane, 0, -50, 0);
  auto other = make_vehicle(vehicle_airplane, 100, -50, 0);
  own->vehicle_index = 0;
  other->vehicle_index = 1;
  // The scene holds plain pointers, while the vehicles belong to this test.
  g_scene.vehicles[0] = own.get();
  g_scene.vehicles[1] = other.get();
  g_scene.vehicle_count = 2;
  g_scene.select_vehicle(0, 0);
  ASSERT_EQ(g_scene.parent, own->view_frame) << "the camera rides in the own vehicle";

  other->crash(1.5f);
  EXPECT_EQ(g_scene.parent, own->view_frame) << "another vehicle's crash leaves the camera alone";

  own->crash(1.5f);
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(g_scene.target, own->view_frame) << "the camera chases the wreck";
  EXPECT_EQ(g_scene.own_vehicle, own.get());
  EXPECT_EQ(own->inside_view, 0);

  // Must run before the test ends, or the scene would keep pointers to vehicles destroyed with it.
  g_scene.attach_camera(false);
  g_scene.vehicles.fill(nullptr);
  g_scene.vehicle_count = 0;
}

TEST_F(vehicle_state, settling_on_a_deck_moves_with_it) {
  auto v = make_vehicle(vehicle_car, 3, 20, 4);
  g_fixture.has_deck = true;
  g_fixture.deck_height = 7;
  g_fixture.deck_velocity = {2, 0, 1};
  // The car starts at 20 m and is set down on the deck at 7 m. It takes over the deck's velocity,
  // so its speed is the square root of 2 x 2 + 1 x 1, about 2.24 m/s, though it stands still on
  // the deck.
  v->settle_on_object();
  EXPECT_EQ(v->on_deck, 1);
  EXPECT_FLOAT_EQ(v->frame->world_y(), 7);
  EXPECT_FLOAT_EQ(v->speed, std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(v->main_element->velocity.x, 2);
  EXPECT_EQ(v->parking_brake, 1);
  EXPECT_EQ(g_world.deck_skip_index, -1);
}

TEST_F(vehicle_state, the_apparent_wind_is_the_wind_met_by_the_moving_vehicle) {
  auto v = make_vehicle(vehicle_boat);
  // Heading north at 3 m/s with 4 m/s of wind blowing toward the west: the
  // air meets the boat at 5 m/s from ahead and to starboard.
  g_fixture.wind = {-4, 0, 0};
  v->velocity = {0, 0, 3};
  update_state(*v);
  // Wind minus the boat's own velocity is (-4, 0, -3), whose length is 5. The angle is turned from
  // the heading by atan2(4, 3), about 0.93 rad or 53 degrees.
  EXPECT_NEAR(v->apparent_wind_speed, 5, 1e-4f);
  EXPECT_NEAR(v->apparent_wind_angle, v->heading - std::atan2(4.0f, 3.0f), 1e-4f);
  EXPECT_EQ(v->apparent_wind_angle, v->sideslip);
}
