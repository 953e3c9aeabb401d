// The boat's default tree and its built-in model: steady speed against the
// hull's wave resistance, helm, astern, thrusters, prop walk and the
// waterline step with its splash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/globals.h"
#include "ocean_sky/wake.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_models.h"
#include "vehicle/vehicle_models.h"

namespace {

constexpr float two_pi = 6.2831853f;
constexpr int thruster_slot = 22;

struct model_boat_test : world_test {
  void SetUp() override {
    world_test::SetUp();
    // The still surface lies at height 0, so a boat placed at y = 0 starts at the waterline.
    g_fixture.sea = 0;
  }
};

// Walks the tree below root depth first and counts exact name matches. The root itself is not
// counted, and a null root gives 0.
int count_named(const rigid_body* root, const char* name) {
  int n = 0;
  for (const rigid_body* e = root ? root->first_child : nullptr; e; e = e->next_sibling) {
    if (std::strcmp(e->name, name) == 0) ++n;
    n += count_named(e, name);
  }
  return n;
}

// The boat propeller's efficiency at axial speed a, as the motor looks it
// up in its table.
float propeller_efficiency(const rigid_body& m, float a) {
  // Finds the first entry that reaches a and returns 0.05 times its index: a match at entry 12
  // means 0.6. The search starts at entry 2, so the result is at least 0.1, and a speed beyond the
  // last entry gives 1.
  for (int j = 2; j < 20; ++j)
    if (m.efficiency_table[static_cast<size_t>(j)] >= a) return 0.05f * static_cast<float>(j);
  return 1;
}

}  // namespace

TEST(hull_wave_factor, is_one_at_rest_four_and_a_half_at_hull_speed_and_two_planing) {
  // The hump's tail at rest is 3.5 x e to the -20, about 7e-9, so the factor is 1 for all
  // practical purposes.
  EXPECT_FLOAT_EQ(hull_wave_factor(0), 1 + 3.5f * std::exp(-20.0f));
  EXPECT_FLOAT_EQ(hull_wave_factor(1), 4.5f);
  // Just below hull speed the value has to agree with the one at hull speed, so the drag has no
  // jump there.
  EXPECT_NEAR(hull_wave_factor(0.9999f), 4.5f, 1e-3f);
  EXPECT_NEAR(hull_wave_factor(2), 2, 1e-6f);
}

TEST(hull_speed, takes_a_length_below_one_metre_as_one_metre) {
  // The speed of a wave as long as the hull: 8 m gives about 3.53 m/s.
  EXPECT_FLOAT_EQ(hull_speed(8), std::sqrt(8 * 9.81f / two_pi));
  EXPECT_FLOAT_EQ(hull_speed(0), hull_speed(1));
  // Without the lower limit a negative length would put a negative number under the root and give
  // no number at all.
  EXPECT_TRUE(std::isfinite(hull_speed(-3)));
}

TEST_F(model_boat_test, builder_makes_the_tree_the_model_drives) {
  auto v = make_motor_boat();
  // The fatal checks come before the pointers are followed, so a branch that was not built fails
  // the test instead of crashing it.
  ASSERT_NE(v->main_element, nullptr);
  EXPECT_EQ(v->element_count, 0);  // built, not read: the built-in model runs
  EXPECT_FLOAT_EQ(v->waterline_height, 0.7f);  // a quarter of the 2.8 m beam
  EXPECT_FLOAT_EQ(v->reference_speed, std::sqrt(8 * 9.81f / two_pi));
  EXPECT_FLOAT_EQ(v->total_weight, 2500 * 9.81f);
  // Counted through the whole tree, so it holds wherever under the root the builder hangs the
  // points.
  EXPECT_EQ(count_named(v->main_element, "body_point"), 15);
  ASSERT_NE(v->vert_stab, nullptr);
  ASSERT_NE(v->hull_element, nullptr);
  ASSERT_NE(v->horiz_body, nullptr);
  ASSERT_NE(v->horiz_stab, nullptr);
  ASSERT_NE(v->motors[0], nullptr);
  ASSERT_NE(v->crew_mass_element, nullptr);
  ASSERT_NE(v->tow_cable, nullptr);
  ASSERT_NE(v->hook_cable, nullptr);
  EXPECT_STREQ(v->hull_element->name, "vert_body");
  EXPECT_EQ(v->hull_element->control, control_hull);
  EXPECT_EQ(v->vert_stab->control, control_rudder);
  EXPECT_EQ(v->motors[0]->control, control_engine);
  EXPECT_TRUE(v->hull_element->is_hydro);
  EXPECT_FLOAT_EQ(v->vert_stab->wing_sur, 0.1f * v->body_area);
  // The thrust limit is the boat's own weight, 24525 N. It matters at low speed, where power
  // divided by speed would grow without bound.
  EXPECT_FLOAT_EQ(v->motors[0]->max_thrust, v->total_weight);
  EXPECT_TRUE(v->crew_mass_element->not_saved);
  EXPECT_FLOAT_EQ(v->crew_mass_element->mass, v->crew_mass);
}

TEST_F(model_boat_test, catamaran_twin_engines_and_hydrofoils) {
  auto v = build_model_vehicle(vehicle_boat, {{-3, -0.5f, -5}, {3, 1.5f, 5}},
                               [](vehicle& b) {
                                 b.mass = 4000;
                                 b.boat_length = 10;
                                 b.boat_alt = 0.4f;
                                 b.boat_cgy = 0.4f;
                                 b.has_catamaran = 1;
                                 b.has_engine = 1;
                                 b.twin_throttles = 1;
                                 b.motor_hp = 200;
                                 b.num_props = 1;
                                 b.hydro_cruise = 30;
                                 b.hydro_alt = 1;
                               },
                               {});
  EXPECT_FLOAT_EQ(v->waterline_height, 0.6f);  // a tenth of the 6 m beam
  // One point fewer than the single hull's 15.
  EXPECT_EQ(count_named(v->main_element, "body_point"), 14);
  ASSERT_NE(v->hull_element_2, nullptr);
  ASSERT_NE(v->vert_stab_2, nullptr);
  ASSERT_NE(v->body_drag_2, nullptr);
  // Each hull takes half of the area, so the two together have the same wetted area as one hull.
  EXPECT_FLOAT_EQ(v->hull_element->wing_sur, 0.5f * v->body_area);
  EXPECT_FLOAT_EQ(v->hull_element_2->wing_sur, 0.5f * v->body_area);
  // With twin throttles slot 0 stays empty and the engines sit in slots 1 and 2, right then left.
  // Code that goes through the motors has to allow for the gap.
  EXPECT_EQ(v->motors[0], nullptr);
  ASSERT_NE(v->motors[1], nullptr);
  ASSERT_NE(v->motors[2], nullptr);
  EXPECT_FLOAT_EQ(v->motors[1]->motor_hp, 100);
  EXPECT_GT(v->motors[1]->local.m[3][0], 0);  // the right engine
  EXPECT_LT(v->motors[2]->local.m[3][0], 0);
  EXPECT_EQ(count_named(v->main_element, "hydro_wing"), 4);
  // 30 knots is about 15.4 m/s.
  const float cruise = 30 / 1.945f;
  // Looks only among the root's direct children and stops at the first foil, or at null when there
  // is none.
  rigid_body* foil = v->main_element->first_child;
  while (foil && std::strcmp(foil->name, "hydro_wing") != 0) foil = foil->next_sibling;
  ASSERT_NE(foil, nullptr);
  // About 0.165 square metres for each of the four foils. Together they carry the 39240 N at
  // cruise with a lift coefficient of 0.5.
  EXPECT_FLOAT_EQ(foil->wing_sur, 4000 * 9.81f / (1000 * cruise * cruise));
  EXPECT_FLOAT_EQ(foil->wing_al0, 0.05f);
  EXPECT_TRUE(foil->is_hydro);
}

TEST_F(model_boat_test, full_throttle_settles_where_thrust_meets_hull_and_air_drag) {
  auto v = make_motor_boat();
  v->throttle = 1;
  // Long enough for the boat to climb over the wave hump and stop accelerating.
  run(*v, 90);
  const rigid_body& hull = *v->hull_element;
  const rigid_body& fin = *v->vert_stab;
  const rigid_body& motor = *v->motors[0];
  // The balance below uses water's density of 1000 for hull and fin, which holds only while both
  // are immersed.
  ASSERT_TRUE(hull.in_water);
  ASSERT_FLOAT_EQ(hull.density, 1000);
  ASSERT_TRUE(fin.in_water);
  const float air = v->horiz_body->density;
  // Taken as the run left it, since the waterline step changes it with the immersion of the bow.
  const float factor = v->wave_drag_factor;
  const float power = 150 * 745.7f;
  // Thrust left over at speed s: engine power times propeller efficiency over speed, less water
  // and air drag. The wave factor and the waterline factor weigh on the hull only, not on the fin.
  // The two air surfaces count with a drag coefficient of 1.
  auto surplus = [&](float s) {
    const float k = hull_wave_factor(s / v->reference_speed);
    const float water = 0.5f * 1000 * s * s * (hull.wing_sur * hull.wing_cd0 * k * factor + fin.wing_sur * fin.wing_cd0);
    const float drag = 0.5f * air * s * s * (v->horiz_body->wing_sur + v->horiz_stab->wing_sur);
    return power * propeller_efficiency(motor, s) / s - water - drag;
  };
  float lo = 1, hi = 40;
  // Bisection keeps lo where thrust still wins and hi where drag does. Sixty halvings of the 39
  // m/s span go well past what a float can tell apart, so lo ends at the balance speed.
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (lo + hi);
    (surplus(mid) > 0 ? lo : hi) = mid;
  }
  EXPECT_GT(v->speed, v->reference_speed);  // over the hump
  EXPECT_NEAR(v->speed, lo, 0.03f * lo);
  EXPECT_NEAR(v->rpm, 4000, 40);
}

TEST_F(model_boat_test, helm_over_turns_to_starboard_at_a_steady_rate) {
  auto v = make_motor_boat();
  v->throttle = 0.8f;
  v->stick_x = 0.5f;
  run(*v, 20);
  // Compared with the rate five seconds later: a steady turn may differ by a tenth at most.
  const float early = v->turn_rate;
  run(*v, 5);
  EXPECT_GT(v->turn_rate, 0.02f);
  EXPECT_NEAR(v->turn_rate, early, 0.1f * std::fabs(early));
  // The rudder takes half of the applied helm and deflection_yaw the same amount with the opposite
  // sign. The applied value is used because it need not equal stick_x.
  EXPECT_FLOAT_EQ(v->vert_stab->deflection, 0.5f * v->applied_stick_x);
  EXPECT_FLOAT_EQ(v->deflection_yaw, -0.5f * v->applied_stick_x);
}

TEST_F(model_boat_test, lever_below_the_middle_goes_astern) {
  auto v = make_motor_boat();
  v->throttle = 0.2f;
  run(*v, 10);
  // The lever's 0 to 1 maps to -1 to 1 with neutral in the middle, so 0.2 asks for 0.6 astern.
  EXPECT_FLOAT_EQ(v->motors[0]->throttle, 2 * 0.2f - 1);
  EXPECT_LT(v->speed, -0.5f);
  v->throttle = 0.5f;
  run(*v, 0.1f);
  EXPECT_FLOAT_EQ(v->motors[0]->throttle, 0);
}

TEST_F(model_boat_test, prop_walk_grows_astern_and_yields_to_props_on_the_helm) {
  auto v = make_motor_boat();
  v->prop_walk = 0.2f;
  const float levers[] = {1, 0.5f, 0};
  // The yaw follows prop_walk x (1 - lever) squared: nothing at full ahead, a quarter of 0.2 at
  // neutral, all of it at full astern.
  const float yaws[] = {0, -0.05f, -0.2f};
  for (int i = 0; i < 3; ++i) {
    v->throttle = levers[i];
    model_boat(*v);
    EXPECT_NEAR(v->motors[0]->yaw, yaws[i], 1e-6f) << "lever " << levers[i];
  }
  v->attach_props = 1;
  v->thrust_angle = 0.4f;
  v->applied_stick_x = 0.5f;
  v->throttle = 0;
  model_boat(*v);
  // With the propellers on the helm the yaw is -0.4 x 0.5. Adding the full-astern walk of -0.2 to
  // it would give -0.4, so the helm replaces the walk.
  EXPECT_FLOAT_EQ(v->motors[0]->yaw, -0.2f);
}

TEST_F(model_boat_test, prop_walk_at_full_astern_turns_the_boat) {
  auto v = make_motor_boat();
  v->prop_walk = 0.3f;
  v->throttle = 0;
  run(*v, 15);
  EXPECT_GT(std::fabs(v->turn_rate), 0.01f);
  // The same boat without prop walk, 50 m to the side, shows that the turn comes from the walk and
  // not from the tree itself.
  auto straight = make_motor_boat({50, 0, 0});
  straight->throttle = 0;
  run(*straight, 15);
  EXPECT_LT(std::fabs(straight->turn_rate), 0.1f * std::fabs(v->turn_rate));
}

TEST_F(model_boat_test, thrusters_act_above_a_tenth_for_200_ms) {
  auto v = make_motor_boat();
  v->engine_on = 0;
  // Exactly at the threshold: a tenth is still inside the dead band and neither pushes nor sounds.
  v->bow_thruster = v->stern_thruster = 0.1f;
  model_boat(*v);
  EXPECT_EQ(v->main_element->external_left, 0);
  EXPECT_EQ(sound_plays(thruster_slot), 0);
  v->bow_thruster = 0.11f;
  v->stern_thruster = 0;
  model_boat(*v);
  // 200 ms of simulated time, of which the model's own step has run.
  EXPECT_NEAR(v->main_element->external_left + g_world.frame_time, 0.2f, 1e-5f);
  // One percent of the weight at full lever, 245.25 N. At 0.11 that is about 27 N, and its torque
  // uses an arm of 4 m, half of the 8 m hull.
  const float p = 1 * 0.01f * v->total_weight;
  EXPECT_NEAR(vec3_length(v->main_element->external_force), p * 0.11f, 1e-3f);
  EXPECT_NEAR(vec3_length(v->main_element->external_torque), p * 0.11f * 4, 1e-2f);
  EXPECT_EQ(sound_plays(thruster_slot), 1);
}

TEST_F(model_boat_test, bow_thruster_turns_the_boat_at_rest) {
  auto v = make_motor_boat();
  v->engine_on = 0;
  run(*v, 2);
  const float heading = v->heading;
  v->bow_thruster = 1.5f;
  run(*v, 10);
  // Wrapped so that a heading passing the end of its range still gives the small angle turned. The
  // thruster should turn the boat without driving it off, hence the speed check after it.
  EXPECT_GT(std::fabs(wrap_angle(v->heading - heading)), 0.1f);
  EXPECT_LT(std::fabs(v->speed), 0.5f);
}

TEST_F(model_boat_test, splash_needs_more_than_the_threshold_and_three_seconds) {
  auto v = make_motor_boat();
  v->frame->set_position(0, 0, 0);
  v->frame->update_world();
  // With a relax rate of 0 the bow offset stays at 0, so the immersion worked out below holds
  // through the repeated steps.
  v->relax_rate = 0;
  v->bow_offset = 0;
  v->pitch = 0;
  v->waterline_height = 0.5f;  // immersion (0 - (0 - 0.5)) / 0.5 = 1
  // Immersion equal to the threshold makes no splash: it has to be exceeded.
  v->splash_threshold = 1;
  waterline_step(*v, true);
  EXPECT_EQ(sound_plays(sound_slot_splash), 0);
  EXPECT_FLOAT_EQ(v->wave_drag_factor, 1);
  v->splash_threshold = 0.99f;
  waterline_step(*v, true);
  EXPECT_EQ(sound_plays(sound_slot_splash), 1);
  EXPECT_EQ(v->next_splash_time, g_world.now_ms + 3000);
  // One millisecond short of the pause, so no second sound. The two added below make 3001 ms and
  // let it through.
  g_world.now_ms += 2999;
  waterline_step(*v, true);
  EXPECT_EQ(sound_plays(sound_slot_splash), 1);
  g_world.now_ms += 2;
  waterline_step(*v, true);
  EXPECT_EQ(sound_plays(sound_slot_splash), 2);
  // The pause is long over and the bow still deep, so only the false argument can hold this splash
  // back.
  g_world.now_ms += 5000;
  waterline_step(*v, false);  // the model's own condition
  EXPECT_EQ(sound_plays(sound_slot_splash), 2);
}

TEST_F(model_boat_test, waterline_rows_and_wave_drag_factor) {
  auto v = make_motor_boat();
  // The stern wake starts where the bow meets the water.
  ASSERT_EQ(create_wake(v->effects_frame, &v->stern_wake), S_OK);
  // Every row gets a value of its own, so the bow offset tells which row was picked: 10 is row 0
  // and 12.55 is row 255.
  for (int i = 0; i < 256; ++i) v->hull_outline[static_cast<size_t>(i)] = 10 + 0.01f * static_cast<float>(i);
  // A rate of 1 takes the new values over in a single step, with no blending to allow for.
  v->relax_rate = 1;
  v->pitch = 0;
  v->wave_resitance = 2;
  struct row_case {
    float sea;
    float bow;
  } cases[] = {{-100, 10}, {100, 12.55f}};
  // A sea far below or far above would point outside the 256 rows, so these cases show the row
  // held at the first and the last.
  for (const row_case& c : cases) {
    g_fixture.sea = c.sea;
    waterline_step(*v, true);
    EXPECT_FLOAT_EQ(v->bow_offset, c.bow) << "sea " << c.sea;
    EXPECT_FLOAT_EQ(v->stern_wake->forward_offset, c.bow) << "sea " << c.sea;
  }
  // A bow 100 m under is deeper than twice the waterline height, where it
  // digs in no further: the factor stops at 2 x (2 - 1) + 1.
  EXPECT_FLOAT_EQ(v->wave_drag_factor, 3);
  // Below that the factor follows the immersion: 1.5 gives 2 x 0.5 + 1.
  g_fixture.sea = v->frame->world_position().y - 0.5f + 1.5f * v->waterline_height;
  waterline_step(*v, true);
  EXPECT_NEAR(v->wave_drag_factor, 2, 1e-4f);
  // Bow lifted clear: the factor stops at a half.
  g_fixture.sea = -100;
  waterline_step(*v, true);
  EXPECT_FLOAT_EQ(v->wave_drag_factor, 0.5f);
}

TEST_F(model_boat_test, crashed_boat_and_a_sea_of_no_number_keep_bow_and_factor) {
  auto v = make_motor_boat();
  v->bow_offset = 1.25f;
  v->wave_drag_factor = 1.5f;
  // At full rate any update would replace both values at once, so finding them unchanged proves
  // the step was skipped.
  v->relax_rate = 1;
  v->crashed = 1;
  waterline_step(*v, true);
  EXPECT_FLOAT_EQ(v->bow_offset, 1.25f);
  EXPECT_FLOAT_EQ(v->wave_drag_factor, 1.5f);
  v->crashed = 0;
  // A sea height that is no number must not reach the two fields: each is blended from its own
  // last value, so it could never recover.
  g_surface_services.sea_surface_height = [](float, float) { return std::numeric_limits<float>::quiet_NaN(); };
  waterline_step(*v, true);
  EXPECT_FLOAT_EQ(v->bow_offset, 1.25f);
  EXPECT_FLOAT_EQ(v->wave_drag_factor, 1.5f);
}

TEST_F(model_boat_test, hull_drag_at_rest_is_the_plain_coefficient_times_the_factor) {
  auto v = make_motor_boat();
  v->engine_on = 0;
  v->speed = 0;
  v->wave_drag_factor = 1.2f;
  model_boat(*v);
  // The step above ran with the speed 0 and the factor given.
  const float k = hull_wave_factor(0);
  // The element already has its plain wing_cd0, so only the part above it is extra. With k about 1
  // that is 0.2 times the coefficient.
  EXPECT_NEAR(v->hull_element->extra_drag, v->hull_element->wing_cd0 * (k * 1.2f - 1), 1e-7f);
}

TEST_F(model_boat_test, crew_weight_follows_the_viewpoint) {
  auto v = make_motor_boat();
  v->view_frame->set_position(1, 1, -2);
  v->relax_rate = 0.1f;
  model_boat(*v);
  const mat4& m = v->crew_mass_element->local;
  // The crew mass moves a tenth of the way from the origin to the eye at (1, 1, -2) in one step.
  EXPECT_NEAR(m.m[3][0], 0.1f, 1e-6f);
  EXPECT_NEAR(m.m[3][1], 0.1f, 1e-6f);
  EXPECT_NEAR(m.m[3][2], -0.2f, 1e-6f);
  EXPECT_EQ(v->brake, 0);
}

TEST_F(model_boat_test, twin_engines_take_their_own_levers_and_azipods_and_read_back_both) {
  auto v = build_model_vehicle(vehicle_boat, {{-1.6f, -0.8f, -5}, {1.6f, 1, 5}},
                               [](vehicle& b) {
                                 b.mass = 4000;
                                 b.boat_length = 10;
                                 b.boat_alt = b.boat_cgy = 0.5f;
                                 b.has_engine = 1;
                                 b.engine_type = engine_boat;
                                 b.twin_throttles = 1;
                                 b.has_azipods = 1;
                                 b.motor_hp = 200;
                                 b.prop_diam = 0.5f;
                                 b.rpm_max = 3000;
                                 b.rpm_min = 600;
                                 b.engine_on = 1;
                                 b.mixture = 1;
                               },
                               {});
  v->throttle_right = 1;
  // On the boat's lever 0.75 means half ahead, 2 x 0.75 - 1, which the left engine shows below.
  v->throttle_left = 0.75f;
  v->azipod_right = 0.3f;
  v->azipod_left = -0.2f;
  run(*v, 5);
  // Slot 1 is the right engine and slot 2 the left, so a swap of levers or pods would show in
  // these four checks.
  EXPECT_FLOAT_EQ(v->motors[1]->throttle, 1);
  EXPECT_FLOAT_EQ(v->motors[2]->throttle, 0.5f);
  EXPECT_FLOAT_EQ(v->motors[1]->yaw, 0.3f);
  EXPECT_FLOAT_EQ(v->motors[2]->yaw, -0.2f);
  EXPECT_FLOAT_EQ(v->rpm_1, v->motors[1]->rpm);
  EXPECT_FLOAT_EQ(v->rpm_2, v->motors[2]->rpm);
  EXPECT_GT(v->rpm_1, v->rpm_2);
  // The vehicle has one fuel gauge, which shows the mean of the two engines.
  EXPECT_FLOAT_EQ(v->fuel_left, 0.5f * (v->motors[1]->fuel_left + v->motors[2]->fuel_left));
  EXPECT_EQ(v->engine_on, 1);
}
