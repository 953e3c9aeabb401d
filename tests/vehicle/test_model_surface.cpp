// The submarine's ballast, the car's drive, brakes and steering, and the
// hot-air balloon's burner, each on its example vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_models.h"
#include "vehicle/vehicle_models.h"

namespace {

struct model_surface_test : world_test {
  void SetUp() override {
    world_test::SetUp();
    g_fixture.sea = 0;
  }
};

// Speed where f(s) changes sign from positive, by halving [lo, hi].
template <typename F>
float crossing(F f, float lo, float hi) {
  // f must be positive at lo and not at hi. Each pass keeps that and halves the gap: from 0.5 and
  // 40 the first middle is 20.25. Sixty passes are more than a float can resolve, and lo, the side
  // where f is still positive, is the answer.
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (lo + hi);
    (f(mid) > 0 ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

// ---------------------------------------------------------------- submarine

TEST_F(model_surface_test, submarine_tree_has_twelve_ballast_points_first) {
  auto v = make_submarine();
  int n = 0;
  // Only the first twelve children are looked at, so their place in the tree matters; a shorter
  // list is caught by the count after the loop.
  for (const rigid_body* e = v->main_element->first_child; e && n < 12; e = e->next_sibling, ++n) {
    EXPECT_STREQ(e->name, "body_point");
    EXPECT_EQ(e->control, control_ballast);
    EXPECT_FLOAT_EQ(e->radius, v->boat_alt);
  }
  EXPECT_EQ(n, 12);
  ASSERT_NE(v->horiz_stab, nullptr);
  EXPECT_EQ(v->horiz_stab->control, control_elevator);
  EXPECT_EQ(v->vert_stab->control, control_rudder);
  EXPECT_STREQ(v->horiz_body->name, "horiz_body");
  EXPECT_EQ(v->crew_mass_element, nullptr);
}

TEST_F(model_surface_test, ballast_caps_the_hull_points_and_stops_at_its_ends) {
  auto v = make_submarine();
  g_world.sub_steps = 0;
  struct level_case {
    float level, flow, expected;
  } cases[] = {{0.5f, -1, 0.5f - 0.1f * 0.02f}, {0.001f, -1, 0}, {0.999f, 1, 1}, {0, 0, 0}};
  for (const level_case& c : cases) {
    v->buoyancy_level = c.level;
    v->ballast_flow = c.flow;
    model_sub(*v);
    EXPECT_NEAR(v->buoyancy_level, c.expected, 1e-6f);
    int n = 0;
    for (const rigid_body* e = v->main_element->first_child; e && n < 12; e = e->next_sibling, ++n)
      EXPECT_FLOAT_EQ(e->max_float, c.expected * 0.25f * v->total_weight);
  }
}

TEST_F(model_surface_test, submarine_dives_when_flooded_and_surfaces_when_blown) {
  auto v = make_submarine();
  run(*v, 10);
  const float surfaced = v->frame->world_position().y;
  v->control_held[held_ballast] = 1;
  v->ballast_flow = -1;
  run(*v, 8);  // the tanks down to a fifth: below the neutral third
  v->ballast_flow = 0;
  EXPECT_LT(v->buoyancy_level, 1.0f / 3);
  run(*v, 30);
  const float dived = v->frame->world_position().y;
  EXPECT_LT(dived, surfaced - 5);
  v->ballast_flow = 1;
  // Blowing brings the level from 0.2 to 1 in 8 s; the rest of the minute is for the climb.
  run(*v, 60);
  EXPECT_FLOAT_EQ(v->buoyancy_level, 1);
  EXPECT_GT(v->frame->world_position().y, surfaced - 1);
}

// The low threshold leaves the decision to the level alone: 0.5 stays silent and 0.6 sounds.
TEST_F(model_surface_test, submarine_with_half_full_tanks_throws_no_splash) {
  auto v = make_submarine();
  v->splash_threshold = -100;  // any immersion
  g_world.sub_steps = 0;
  v->buoyancy_level = 0.5f;
  model_sub(*v);
  EXPECT_EQ(sound_plays(sound_slot_splash), 0);
  v->buoyancy_level = 0.6f;
  model_sub(*v);
  EXPECT_EQ(sound_plays(sound_slot_splash), 1);
}

// ---------------------------------------------------------------- car

TEST_F(model_surface_test, car_steers_by_the_square_law_and_reverses) {
  auto v = make_car();
  g_world.sub_steps = 0;
  ASSERT_NE(v->nose_gear, nullptr);
  ASSERT_NE(v->nose_gear_2, nullptr);
  v->applied_stick_x = -0.5f;
  v->throttle = 0.7f;
  v->engine_reverse = 1;
  model_car(*v);
  // The stick is squared with its sign kept, -0.5 becoming -0.25, for both front wheels. The hull
  // deflection below stays linear in the stick.
  EXPECT_FLOAT_EQ(v->nose_gear->yaw, -0.25f * v->steer_angle);
  EXPECT_FLOAT_EQ(v->nose_gear_2->yaw, -0.25f * v->steer_angle);
  EXPECT_FLOAT_EQ(v->motors[0]->throttle, -0.7f);
  EXPECT_FLOAT_EQ(v->hull_element->deflection, -0.5f * v->wing_alm);
  EXPECT_EQ(v->nose_gear->control, control_steer);
  EXPECT_EQ(v->main_gear_left->control, control_brake);
}

// Here the car stands on ground, not water: the sea is put far below, and the car starts at a
// height of 0.75 and gets 3 s to settle before a test body runs.
struct car_on_ground : model_surface_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    model_surface_test::SetUp();
    g_fixture.ground = 0;
    g_fixture.sea = -100;
    v = make_car({0, 0.75f, 0});
    run(*v, 3);
  }
  float rolling() const { return v->main_gear_left->kw; }
  float drag(float s) const {
    const rigid_body& d = *v->hull_element;
    return 0.5f * d.density * s * s * d.wing_sur * d.wing_cd0;
  }
};

TEST_F(car_on_ground, full_throttle_settles_on_the_drive_law) {
  v->throttle = 1;
  run(*v, 60);
  const float power = v->motor_hp * 745.7f;
  const float weight = v->total_weight;
  const float expected = crossing(
      [&](float s) {
        // The push is full up to 20, half at 22.5 and gone at 25; past that it turns against the
        // car. Dividing power by at least 1 keeps the force finite near rest. The top speed is
        // where push less drag and rolling resistance crosses 0.
        const float grip = std::clamp((25 - s) / 5, -1.0f, 1.0f);
        return grip * power / std::max(s, 1.0f) - drag(s) - rolling() * weight;
      },
      0.5f, 40);
  EXPECT_NEAR(v->speed, expected, 0.03f * expected);
}

TEST_F(car_on_ground, braking_slides_at_g_times_rolling_plus_brake_friction) {
  v->throttle = 1;
  run(*v, 8);
  v->engine_on = 0;
  v->throttle = 0;
  v->control_held[held_brake] = 1;
  v->brake = 1;
  // The first 0.2 s let the braking settle before the 0.5 s that are measured. The car must still
  // be rolling at the end of them, or the mean deceleration would come out too low.
  run(*v, 0.2f);
  const float s0 = v->speed;
  run(*v, 0.5f);
  const float s1 = v->speed;
  ASSERT_GT(s1, 2);
  const float mean = 0.5f * (s0 + s1);
  const float expected = 9.81f * (rolling() + 1) + drag(mean) / v->mass;
  EXPECT_NEAR((s0 - s1) / 0.5f, expected, 0.05f * expected);
  EXPECT_FLOAT_EQ(v->main_gear_left->brake_friction, 1);
}

TEST_F(car_on_ground, reverse_drives_backwards) {
  v->engine_reverse = 1;
  v->throttle = 0.5f;
  run(*v, 5);
  EXPECT_LT(v->speed, -2);
}

// ---------------------------------------------------------------- balloon

TEST_F(model_surface_test, balloon_tree_has_its_envelope_in_the_lift_slot) {
  auto v = make_hot_air_balloon();
  ASSERT_NE(v->horiz_body, nullptr);
  EXPECT_EQ(v->horiz_body->kind, element_balloon);
  EXPECT_EQ(v->horiz_body->control, control_flow);
  EXPECT_TRUE(v->horiz_body->is_hot_air);
  EXPECT_FLOAT_EQ(v->horiz_body->volume, 2500);
  EXPECT_FLOAT_EQ(v->horiz_body->broken_volume, 625);
  ASSERT_NE(v->vert_stab, nullptr);
  EXPECT_FLOAT_EQ(v->vert_stab->local.m[3][2], v->wing_span);
  EXPECT_EQ(v->horiz_stab, nullptr);
  // The stick does nothing to a hot-air balloon.
  g_world.sub_steps = 0;
  v->applied_stick_x = 1;
  model_balloon(*v);
  EXPECT_EQ(v->vert_stab->deflection, 0);
}

TEST_F(model_surface_test, burner_warms_the_envelope_lifts_off_at_the_buoyant_temperature_and_sinks_after) {
  g_fixture.ground = 0;
  g_fixture.sea = -100;
  auto v = make_hot_air_balloon({0, 1.05f, 0});
  run(*v, 3);
  ASSERT_TRUE(v->on_ground);
  const rigid_body& e = *v->horiz_body;
  const float start = v->gas_temperature;
  v->control_held[held_ballast] = 1;
  v->ballast_flow = -1;  // burner on
  run(*v, 2);
  EXPECT_NEAR(v->gas_temperature - start, 2 * (v->input_rate - v->output_rate), 0.05f);
  // Buoyancy, volume x density x g x (1 - T / Tgas), is set equal to the weight and solved for
  // Tgas, then turned from kelvin to Celsius. With T = 288 and a weight 0.2 of the displaced
  // air's, Tgas = 288 / 0.8 = 360 K, or 87 degrees.
  const float t_star =
      e.temperature / (1 - v->total_weight / (v->volume * e.density * 9.81f)) - 273;
  // Off the ground once the basket's points carry nothing: the springs
  // still reach down a little while the balloon starts to rise.
  auto ground_reaction = [&] {
    float n = 0;
    for (const rigid_body* p = v->main_element->first_child; p; p = p->next_sibling)
      if (p->kind == element_point) n += p->force.y;
    return n;
  };
  int frames = 0;
  // The bound of 20000 frames, 400 s, ends the loop if the balloon does not lift, and the
  // assertion after it then fails.
  while (ground_reaction() > 0 && frames < 20000) {
    run(*v, 0.02f);
    ++frames;
  }
  ASSERT_LE(ground_reaction(), 0);
  const float per_frame = (v->input_rate - v->output_rate) * 0.02f;
  EXPECT_NEAR(v->gas_temperature, t_star, 2 * per_frame);
  run(*v, 2);
  EXPECT_FALSE(v->on_ground);
  EXPECT_GT(v->vertical_speed, 0);
  v->ballast_flow = 0;  // burner off: the envelope cools at its output rate
  float highest = 0;
  // The envelope is still hot when the burner goes off, so the balloon climbs on before it sinks.
  // Steps of 1 s catch the peak that one long run would hide.
  for (int s = 0; s < 150; ++s) {
    run(*v, 1);
    highest = std::max(highest, v->frame->world_position().y);
  }
  EXPECT_GT(highest, 10);
  EXPECT_LT(v->frame->world_position().y, highest - 5);  // back down
  EXPECT_LT(v->gas_temperature, t_star);
}
