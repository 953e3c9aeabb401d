// The aircraft models: the light airplane's take-off run and climb, stick
// shaping, the tail wheel, the helicopter's collective and tail rotor, the
// autogyro's pre-rotator, and the para wing's canopy and the foot-launched
// run on small trees made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_models.h"
#include "vehicle/vehicle_models.h"

namespace {

// An engine pitched by minus this points straight up, and a tail rotor yawed by minus this pushes
// sideways.
constexpr float half_pi = 1.5707963f;

struct model_aircraft_test : world_test {
  void SetUp() override {
    world_test::SetUp();
    // Ground at 0 and the sea 100 m below it keep water out of both the take-off run and the tests
    // placed at 500 m.
    g_fixture.ground = 0;
    g_fixture.sea = -100;
  }
};

// A type's vehicle with frames and a bare main element; the test hangs
// the elements it needs under it.
std::unique_ptr<vehicle> bare(int32_t type) {
  auto v = std::make_unique<vehicle>();
  v->type = type;
  v->mass = 100;
  // Written out by hand as 100 kg x 9.81, because no builder derives it here. The foot-launched
  // run is later measured against it.
  v->total_weight = 981;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  auto* root = new rigid_body;
  root->kind = element_body;
  root->mass = 100;
  v->main_element = root;
  // Brings the root's world placement up to date before a test hangs elements under it.
  root->update_world(nullptr);
  return v;
}

}  // namespace

TEST_F(model_aircraft_test, airplane_tree_has_its_wings_tail_side_area_and_gear) {
  auto v = make_light_airplane({0, 1.3f, 0});
  // The speed at which 0.6 x v x v x 16 equals the weight, 16 being the whole wing area, twice the
  // 8 checked for one half below.
  EXPECT_FLOAT_EQ(v->reference_speed, std::sqrt(v->total_weight / (0.6f * 16)));
  ASSERT_NE(v->left_wing, nullptr);
  ASSERT_NE(v->right_wing, nullptr);
  EXPECT_FLOAT_EQ(v->left_wing->wing_sur, 8);
  EXPECT_EQ(v->left_wing->control, control_wingl);
  EXPECT_EQ(v->right_wing->control, control_wingr);
  EXPECT_FLOAT_EQ(v->horiz_stab->local.m[3][2], -5.5f);  // half the span behind
  EXPECT_FLOAT_EQ(v->horiz_stab->wing_sur, 0.2f * 16);
  EXPECT_STREQ(v->hull_element->name, "vert_area");
  EXPECT_FLOAT_EQ(v->hull_element->wing_cla, 2.5f);
  EXPECT_EQ(v->nose_gear->control, control_nosew);
  EXPECT_EQ(v->main_gear_left->control, control_brake);
  EXPECT_FLOAT_EQ(v->motors[0]->prop_wash, 1);
  EXPECT_EQ(v->motors[0]->control, control_engine);
}

TEST_F(model_aircraft_test, take_off_run_leaves_the_ground_where_the_wings_carry_the_weight_then_climbs) {
  auto v = make_light_airplane({0, 1.3f, 0});
  // Two seconds at idle let the airplane settle on its gear, so the run starts from rest on the
  // ground.
  run(*v, 2);
  ASSERT_TRUE(v->on_ground);
  v->throttle = 1;
  int frames = 0;
  // Steps of 0.02 s, so that the speed is read close to the moment of lift-off. The cap of 6000
  // steps, or 120 s, ends the loop when the airplane stays down, and the assertion after it then
  // fails.
  while (v->on_ground && frames < 6000) {
    run(*v, 0.02f);
    ++frames;
  }
  ASSERT_FALSE(v->on_ground);
  // Both wing halves at the rolling attitude: the rigging angle and no
  // deflection (flaps and spoilers up, stick centred).
  const rigid_body& w = *v->left_wing;
  const float alpha = w.wing_al0 + v->pitch;
  // For small angles this is close to wing_cla x alpha, since half the sine of twice an angle is
  // about the angle itself.
  const float cl = 0.5f * w.wing_cla * std::sin(2 * alpha);
  // Solves weight = 0.5 x density x v x v x area x cl for v. The area is 2 x wing_sur because each
  // half carries only its own share.
  const float lift_off = std::sqrt(v->total_weight / (0.5f * w.density * 2 * w.wing_sur * cl));
  EXPECT_NEAR(v->speed, lift_off, 0.05f * lift_off);
  run(*v, 5);
  EXPECT_GT(v->vertical_speed, 0.5f);
  EXPECT_FALSE(v->crashed);
}

TEST_F(model_aircraft_test, stick_shaping_softens_with_dynamic_pressure) {
  auto v = make_light_airplane({0, 500, 0});
  // With no sub-steps the single call is looked at for the controls it sets, not for motion.
  g_world.sub_steps = 0;
  // At twice the reference speed p is 1.36, so a stick at 0.5 becomes 0.5 to the power 1.36,
  // divided by 1.36, about 0.286. At the reference speed p would be 0.68, below 1, and the stick
  // stays as it is.
  const float p = 1.225f * 2 / 1.8f;
  struct shaping_case {
    float speed;
    int32_t selected;
    uint8_t autopilot;
    float expected;
  } cases[] = {{2, 0, 0, std::pow(0.5f, p) / p}, {1, 0, 0, 0.5f}, {2, 31, 0, 0.5f}, {2, 0, 1, 0.5f}};
  for (const shaping_case& c : cases) {
    v->speed = c.speed * v->reference_speed;
    v->air_density = 1.225f;
    v->selected_control = c.selected;
    v->auto_pilot_on = c.autopilot;
    // Set again for each row, because the model writes the shaped value back into the same fields.
    v->stick_x = 0.5f;
    v->stick_y = -0.5f;
    v->rudder = 0.5f;
    model_airplane(*v);
    EXPECT_NEAR(v->stick_x, c.expected, 1e-5f) << c.speed;
    EXPECT_NEAR(v->stick_y, -c.expected, 1e-5f) << c.speed;
    EXPECT_NEAR(v->rudder, c.expected, 1e-5f) << c.speed;
  }
}

TEST_F(model_aircraft_test, tail_wheel_steers_against_the_rudder) {
  auto v = make_light_airplane({0, 1.3f, 0});
  g_world.sub_steps = 0;
  v->applied_rudder = 0.5f;
  model_airplane(*v);
  EXPECT_FLOAT_EQ(v->nose_gear->yaw, 0.5f * 0.5f);
  // A negative z puts the wheel behind, where the same rudder needs the opposite wheel angle to
  // swing the nose the same way: 0.25 becomes -0.25.
  v->nose_gear_z = -4;
  model_airplane(*v);
  EXPECT_FLOAT_EQ(v->nose_gear->yaw, -0.5f * 0.5f);
}

TEST_F(model_aircraft_test, flaps_spoilers_and_gear_shift_the_wings) {
  auto v = make_light_airplane({0, 500, 0});
  g_world.sub_steps = 0;
  v->flaps_lever = 0.5f;
  v->spoilers_lever = 1;
  v->al_spoilers = -0.05f;
  v->has_gear = 1;
  v->gear_down = 1;
  v->applied_stick_x = 0.2f;
  v->beta = 0.1f;
  model_airplane(*v);
  // The shift both halves share: half of the full flap angle, less 0.05 for spoilers fully out.
  const float dal = 0.5f * v->al_flaps - 0.05f;
  const float dcd = 0.5f * v->cd_flaps + v->cd_spoilers + v->cd_gear;
  // Stick to the right adds 0.02 to the left half and takes 0.02 from the right, evenly about the
  // shared shift, so the left wing rises.
  EXPECT_FLOAT_EQ(v->left_wing->deflection, dal + 0.02f);
  EXPECT_FLOAT_EQ(v->right_wing->deflection, dal - 0.02f);
  EXPECT_FLOAT_EQ(v->left_wing->extra_drag, dcd);
  EXPECT_FLOAT_EQ(v->right_wing->stall_shift, dal + 0.01f);
}

TEST_F(model_aircraft_test, vectored_thrust_points_up_and_fires_reaction_control_at_any_height) {
  auto v = make_light_airplane({0, 500, 0});
  g_world.sub_steps = 0;
  v->has_vector = 1;
  v->flaps_lever = 1;
  v->stick_y = 0.5f;
  v->stick_x = 0.2f;  // exactly the dead band: nothing
  v->speed = 0;
  // Only the change made by the one call counts, so the rate before it is kept for comparison.
  const vec3 before = v->main_element->angular_velocity;
  model_airplane(*v);
  // The flaps lever turns the nozzle here: fully down gives the whole quarter turn.
  EXPECT_NEAR(v->motors[0]->pitch, -half_pi, 1e-6f);
  // The kick is a fixed 0.2 per second once the stick is beyond the dead band. It does not grow
  // with the stick, so 0.5 gives the same as 0.21 would.
  EXPECT_NEAR(v->main_element->angular_velocity.x - before.x, -0.2f * g_world.frame_time, 1e-6f);
  EXPECT_NEAR(v->main_element->angular_velocity.z - before.z, 0, 1e-6f);
  EXPECT_EQ(sound_plays(21), 1);
}

TEST_F(model_aircraft_test, helicopter_collective_tail_rotor_and_gauges) {
  auto v = build_model_vehicle(vehicle_helicopter, {{-1, -1, -4}, {1, 1.5f, 3}},
                               [](vehicle& h) {
                                 h.mass = 1200;
                                 h.rotor_radius = 5;
                                 h.rotor_alm = 0.2f;
                                 h.engine_on = 1;
                               },
                               {0, 1.3f, 0});
  ASSERT_NE(v->rotor_element, nullptr);
  ASSERT_NE(v->tail_rotor, nullptr);
  EXPECT_FLOAT_EQ(v->wing_sur, 3.14159265f * 25);
  // The inertia of a thin rod turning about one end, mass x radius squared / 3, with the radius of
  // 5.
  EXPECT_FLOAT_EQ(v->rotor_element->i_yy, v->rotor_mass * 25 / 3);
  EXPECT_TRUE(v->rotor_element->rotor_powered);
  EXPECT_NEAR(v->tail_rotor->yaw, -half_pi, 1e-6f);
  g_world.sub_steps = 0;
  v->rotor_speed = 20;
  v->throttle = 0.5f;
  v->applied_rudder = -0.5f;
  v->applied_stick_y = 0.5f;
  model_helicopter(*v);
  // Collective is rotor_alm times the lever: 0.2 x 0.5.
  EXPECT_FLOAT_EQ(v->rotor_element->deflection, 0.1f);
  // The tail rotor turns five times as fast as the main one: 5 x 20.
  EXPECT_FLOAT_EQ(v->tail_rotor->rotor_speed, 100);
  EXPECT_FLOAT_EQ(v->tail_rotor->deflection, -0.1f);
  EXPECT_FLOAT_EQ(v->rotor_tilt_pitch, v->rotor_tilt * 0.5f);
  EXPECT_FLOAT_EQ(v->rotor_element->pitch, -v->rotor_tilt_pitch);
  // Rotor speed times the radius of 5 is the tip speed. At 100 m/s the gauge shows half of
  // rpm_max, and 200 m/s would show all of it.
  EXPECT_FLOAT_EQ(v->rpm, v->rotor_speed * 0.005f * 5 * v->rpm_max);
}

TEST_F(model_aircraft_test, autogyro_pre_rotator_gives_a_tenth_of_the_power_until_spool_speed) {
  auto v = bare(vehicle_autogyro);
  v->has_engine = 1;
  v->engine_on = 1;
  v->on_ground = 1;
  v->throttle = 1;
  v->motor_hp = 100;
  v->spool_rpm = 200;
  v->rotor_element = v->main_element->add_point(0, 2, 0, element_mrotor, "main_rotor");
  g_world.sub_steps = 0;
  struct rotor_case {
    float speed, torque;
  } cases[] = {{0, 0.1f * 100 * 745.7f}, {0.5f, 0.1f * 100 * 745.7f}, {10, 0.1f * 100 * 745.7f / 10},
               {200 * 0.10471976f, 0}};
  for (const rotor_case& c : cases) {
    // Vehicle and rotor element get the same speed, so the result doesn't hang on which of them is
    // read.
    v->rotor_speed = c.speed;
    v->rotor_element->rotor_speed = c.speed;
    v->on_ground = 1;
    model_autogyro(*v);
    EXPECT_NEAR(v->torque, c.torque, 1e-2f) << c.speed;
  }
  // At rest on the ground this speed gave the full torque, so the zero below comes from being
  // airborne alone.
  v->rotor_speed = 0;
  v->on_ground = 0;
  model_autogyro(*v);
  EXPECT_EQ(v->torque, 0);
}

// One per real second, at the real simulation rate and at the top one.
TEST_F(model_aircraft_test, unloaded_canopy_folds_at_one_per_second) {
  for (const float rate : {1.0f, 1024.0f}) {
    SCOPED_TRACE(rate);
    auto v = bare(vehicle_para_glider);
    v->control_bar = v->main_element->add_point(0, 8, 0, element_frame, "canopy");
    v->left_wing = v->control_bar->add_point(-2, 0, 0, element_wing, "left_wing");
    g_world.sub_steps = 0;
    g_world.real_frame_time = 0.02f;
    // At rate 1024 the simulated step is 20.48 s while the real one stays 0.02 s. Folding by
    // simulated time would collapse the canopy in one step.
    g_world.frame_time = rate * g_world.real_frame_time;
    model_para_glider(*v);
    // One step covers 0.02 of the way from open, 0, to fully folded, minus a quarter turn.
    EXPECT_NEAR(v->canopy_angle, -half_pi * 0.02f, 1e-6f);
    v->control_bar->force = {0, 50, 0};  // just carrying
    model_para_glider(*v);
    // Under load the canopy opens by the same rule, 0.02 of what is still folded: -0.03142 becomes
    // about -0.03079.
    const float folded = -half_pi * 0.02f;
    EXPECT_NEAR(v->canopy_angle, folded - folded * 0.02f, 1e-6f);
  }
}

TEST_F(model_aircraft_test, foot_launched_run_needs_wheels) {
  auto v = bare(vehicle_hang_glider);
  v->hook_cable = v->main_element->add_point(0, 0, 0, element_hook, "hook_cable");
  v->takeoff_run = 1;
  v->main_element->wheel_contact = true;
  g_world.sub_steps = 0;
  v->has_skids = 1;
  model_hang_glider(*v);
  EXPECT_EQ(v->hook_cable->external_left, 0);
  // Nothing else changes between the two calls, so the request in takeoff_run has to outlast the
  // refused one.
  v->has_skids = 0;
  model_hang_glider(*v);
  EXPECT_FLOAT_EQ(v->hook_cable->external_left, 0.2f);
  // A quarter of 981 N, so 245.25 N, pushed for 0.2 s at a time and renewed by each call.
  EXPECT_NEAR(vec3_length(v->hook_cable->external_force), 0.25f * v->total_weight, 1e-3f);
  // Losing contact ends the run for good by clearing the request.
  v->main_element->wheel_contact = false;
  model_hang_glider(*v);
  EXPECT_EQ(v->takeoff_run, 0);
}
