#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_elements.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265f;

struct autopilot_test : world_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    world_test::SetUp();
    v = make_vehicle(vehicle_boat);
    v->auto_pilot_on = 1;
  }
  void TearDown() override {
    g_app.loop_waypoints = 0;
    g_scene.own_vehicle = nullptr;
    world_test::TearDown();
  }
  // Own waypoint i at world (x, z) metres; returns its degrees.
  void waypoint(int i, float x, float z) {
    // The terrain's mapping is linear near the origin: find degrees by two
    // probes.
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    g_world.geo_to_world(0, 0, &x0, &z0);
    g_world.geo_to_world(0.01f, 0.01f, &x1, &z1);
    v->waypoint_east[static_cast<size_t>(i)] = 0.01f * (x - x0) / (x1 - x0);
    v->waypoint_north[static_cast<size_t>(i)] = 0.01f * (z - z0) / (z1 - z0);
    v->waypoint_count = std::max(v->waypoint_count, i + 1);
  }
  void frame_at(float x, float z) {
    v->frame->set_position(x, 0, z);
    v->frame->update_world();
  }
  // The waypoint step with the frame at (x, z).
  void step_at(float x, float z) {
    frame_at(x, z);
    autopilot_step(*v);
  }
};

}  // namespace

TEST_F(autopilot_test, the_pid_rate_keeps_its_value_in_a_paused_frame_and_the_sum_its_limit) {
  g_world.frame_time = 0.1f;
  g_world.sim_rate = 1;
  autopilot_pid(*v, 0, 1, 1, 0, 0, 1.5f);
  EXPECT_FLOAT_EQ(v->ap_error_rate[0], 10);
  // Paused: the clock's simulated step is 0.
  g_world.sim_rate = 0;
  g_world.frame_time = 0;
  const float out = autopilot_pid(*v, 0, 2, 1, 1, 1, 1.5f);
  EXPECT_FLOAT_EQ(v->ap_error_rate[0], 10);
  EXPECT_TRUE(std::isfinite(out));
  g_world.sim_rate = 1;
  g_world.frame_time = 0.1f;
  for (int i = 0; i < 100; ++i) autopilot_pid(*v, 0, 3, 1, 0, 1, 1.5f);
  EXPECT_FLOAT_EQ(v->ap_error_sum[0], 1.5f);
  EXPECT_FLOAT_EQ(v->scratch, 3) << "the previous error";
}

TEST_F(autopilot_test, a_heading_error_of_three_radians_is_taken_as_one_and_a_half) {
  v->ap_flags = ap_hdg;
  v->heading = 0;
  v->ap_heading = 3;
  autopilot_boat(*v);
  EXPECT_FLOAT_EQ(v->ap_error[0], 1.5f);
  EXPECT_TRUE(v->control_held[held_stick_x]);
  // Once the error stands still, the rudder is hard over toward it.
  autopilot_boat(*v);
  EXPECT_FLOAT_EQ(v->stick_x, 1);
}

TEST_F(autopilot_test, the_boat_holds_its_speed_with_throttle_and_brake) {
  v->ap_flags = ap_alt;
  v->engine_on = 1;
  v->ap_altitude = 5;
  v->speed = 2;
  autopilot_boat(*v);
  EXPECT_GT(v->throttle, 0);
  EXPECT_FLOAT_EQ(v->brake, 0);
  v->speed = 9;
  v->clear_controls();
  autopilot_boat(*v);
  // Faster than the speed it holds, a boat's lever comes back to stop in
  // its middle, and no further.
  EXPECT_FLOAT_EQ(v->throttle, 0.5f);
  EXPECT_GT(v->brake, 0);
  EXPECT_LE(v->brake, v->gear_max_kf);
}

// A boat's lever stops it in the middle. Holding a speed ahead the
// autopilot takes the lever back to stop and no further, however fast the
// boat goes; holding one astern, forward to stop and no further.
TEST_F(autopilot_test, a_boat_holding_a_speed_keeps_its_lever_short_of_the_other_way) {
  struct row {
    float held, speed;
  };
  const row rows[] = {{3, 3.3f}, {3, 2}, {3, 9}, {-2, -2.5f}, {-2, -1}, {-2, -6}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "held " << r.held << " m/s at " << r.speed << " m/s");
    v = make_vehicle(vehicle_boat);
    v->auto_pilot_on = 1;
    v->engine_on = 1;
    v->ap_flags = ap_alt;
    v->ap_altitude = r.held;
    v->speed = r.speed;
    autopilot_boat(*v);
    if (r.held > 0)
      EXPECT_GE(v->throttle, 0.5f) << "never astern";
    else
      EXPECT_LE(v->throttle, 0.5f) << "never ahead";
  }
}

// An avoidance turn holds for three seconds of the vehicle's motion,
// whatever the rate: frames of the real 100 ms at x1, x16 and the top rate.
// Counted on the frame clock, it held 48 s of motion at x16 and over five
// minutes at the top rate, and a vehicle kept on the turn far off its route.
TEST_F(autopilot_test, an_avoidance_hold_runs_out_in_the_vehicles_own_time_at_every_rate) {
  struct row {
    float rate;
    int frames;
  };
  const row rows[] = {{1, 30}, {16, 2}, {1024, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.rate);
    g_world.sim_rate = r.rate;
    g_world.frame_time = 0.1f * r.rate;
    v->ap_flags = ap_hdg | ap_col;
    v->ap_hold_left = 3.0f;
    int frames = 0;
    while (autopilot_avoid_terrain(*v) && frames < 1000) {
      update_state(*v);
      g_world.now_ms += 100;
      ++frames;
    }
    EXPECT_EQ(frames, r.frames);
  }
  g_world.sim_rate = 1;
  g_world.frame_time = 0.1f;
}

TEST_F(autopilot_test, a_sailing_boat_pointing_into_the_wind_sails_close_hauled_on_its_side) {
  v->has_sails = 1;
  v->auto_sail_on = 1;
  v->engine_on = 0;
  v->upwind_angle = 0.7f;
  g_world.wind_direction = 0;  // blowing toward north: upwind is south, pi
  struct case_row {
    float heading, expected;
  };
  for (const case_row& r : {case_row{pi - 0.3f, pi - 0.7f}, {-pi + 0.3f, 0.7f - pi}}) {
    v->heading = r.heading;
    v->ap_heading = 0;
    ASSERT_TRUE(autopilot_upwind_limit(*v));
    EXPECT_NEAR(wrap_angle(v->ap_heading - r.expected), 0, 1e-5f) << r.heading;
  }
  v->heading = pi - 0.8f;
  EXPECT_FALSE(autopilot_upwind_limit(*v)) << "outside the no-go zone";
  v->engine_on = 1;
  v->heading = pi;
  EXPECT_FALSE(autopilot_upwind_limit(*v)) << "under engine";
}

TEST_F(autopilot_test, a_car_with_a_negative_target_engages_reverse) {
  v->type = vehicle_car;
  v->auto_sail_on = 0;
  v->ap_flags = ap_alt;
  v->engine_on = 1;
  v->ap_altitude = -3;
  v->forward_speed = 0;
  autopilot_car(*v);
  autopilot_car(*v);
  EXPECT_TRUE(v->engine_reverse);
  EXPECT_GT(v->throttle, 0);
  v->ap_altitude = 3;
  autopilot_car(*v);
  EXPECT_FALSE(v->engine_reverse);
}

TEST_F(autopilot_test, a_rigid_tow_bar_steers_the_car_toward_its_tie_even_without_autopilot) {
  v->type = vehicle_car;
  v->auto_pilot_on = 0;
  v->tow_cable = add_line(*v, 0, 0, 2, element_cable, "tow_cable");
  v->tow_cable->rigid_line = true;
  frame post;
  post.set_position(10, 0, 10);
  post.update_world();
  v->tow_cable->attached_frame = &post;
  v->heading = 0;
  autopilot_car(*v);
  EXPECT_GT(v->stick_x, 0.5f);
  EXPECT_TRUE(v->control_held[held_stick_x]);
  v->tow_cable->attached_frame = nullptr;
}

TEST_F(autopilot_test, an_aircraft_banks_within_its_limit_by_speed) {
  v->type = vehicle_airplane;
  v->ap_flags = ap_hdg;
  v->reference_speed = 30;
  v->heading = 0;
  v->ap_heading = 2;
  v->roll = 0;
  struct case_row {
    float speed, limit;
  };
  for (const case_row& r : {case_row{30, 0.5f}, {60, 0.7f * std::acos(0.25f)}}) {
    v->speed = r.speed;
    v->clear_controls();
    autopilot_aircraft(*v);
    EXPECT_NEAR(v->ap_error[0], r.limit, 1e-5f) << r.speed;
  }
}

TEST_F(autopilot_test, an_aircraft_far_below_its_target_climbs_at_full_throttle_then_cruises) {
  v->type = vehicle_airplane;
  v->ap_flags = ap_alt;
  v->engine_on = 1;
  v->reference_speed = 30;
  v->speed = 60;
  v->ap_altitude = 1000;
  v->altitude = 800;
  v->pitch = 0;
  v->throttle = 0.5f;
  autopilot_aircraft(*v);
  EXPECT_NEAR(v->ap_error[1], 0.5f - 0.3f * 0.5f, 1e-5f) << "the climb pitch";
  EXPECT_GT(v->throttle, 0.5f) << "toward full";
  v->altitude = 950;
  v->clear_controls();
  autopilot_aircraft(*v);
  EXPECT_NEAR(v->ap_error[1], 0.25f * 50 / 60, 1e-5f) << "the proportional cruise pitch";
}

TEST_F(autopilot_test, engage_mode_takes_a_max_g_of_zero_as_six) {
  v->type = vehicle_airplane;
  v->attack_mode = 1;
  v->auto_pilot_on = 0;
  v->max_g = 0;
  v->reference_speed = 30;
  v->speed = 30;
  autopilot_aircraft(*v);
  EXPECT_FLOAT_EQ(v->max_g, 6);
  EXPECT_TRUE(std::isfinite(v->stick_y));
  EXPECT_NE(std::strstr(g_app.log_text, "max_g"), nullptr);
}

TEST_F(autopilot_test, a_waypoint_counts_as_reached_within_fifty_metres_once_the_distance_grows) {
  waypoint(0, 0, 100);
  waypoint(1, 0, 500);
  v->waypoint_index = 1;
  v->speed = 10;
  // Passing at 40 m abeam.
  v->waypoint_distance = 45;
  step_at(40, 100);
  EXPECT_EQ(v->waypoint_index, 1);
  step_at(41, 101);
  EXPECT_EQ(v->waypoint_index, 2);

  // Passing at 60 m does not count.
  v->waypoint_index = 1;
  v->waypoint_distance = 65;
  step_at(60, 100);
  step_at(61, 101);
  EXPECT_EQ(v->waypoint_index, 1);
}

TEST_F(autopilot_test, the_last_waypoint_ends_the_list_or_starts_it_again) {
  waypoint(0, 0, 100);
  waypoint(1, 0, 200);
  g_scene.own_vehicle = v.get();
  for (bool loop : {false, true}) {
    g_app.loop_waypoints = loop;
    v->waypoint_index = 2;
    v->waypoint_distance = 30;
    step_at(0, 180);
    step_at(0, 221);
    EXPECT_EQ(v->waypoint_index, loop ? 1 : 0);
    EXPECT_STREQ(g_world.status_text, "Destination reached");
  }
  v->waypoint_index = 0;
  v->ap_heading = 1.25f;
  autopilot_step(*v);
  EXPECT_FLOAT_EQ(v->waypoint_bearing, 1.25f);
  EXPECT_FLOAT_EQ(v->waypoint_distance, 15240);

  v->waypoint_index = 1;
  v->waypoint_distance = 30;
  step_at(0, 80);
  step_at(0, 121);
  EXPECT_EQ(v->waypoint_index, 2) << v->waypoint_distance << " " << v->scratch;
  EXPECT_STREQ(g_world.status_text, "Wpt A reached");
}

TEST_F(autopilot_test, one_waypoint_anticipates_the_turn_to_the_right) {
  waypoint(0, 0, 100);
  v->model_size = 10;
  v->waypoint_index = 1;
  v->waypoint_distance = 1000;
  step_at(0, 0);
  EXPECT_NEAR(v->waypoint_bearing, 5.0f / 100.0f, 1e-3f);
}

TEST_F(autopilot_test, an_index_past_a_shrunk_list_is_bounded_to_it) {
  waypoint(0, 0, 100);
  waypoint(1, 0, 300);
  v->waypoint_index = 40;
  v->waypoint_distance = 1000;
  step_at(0, 0);
  EXPECT_EQ(v->waypoint_index, 2);
  EXPECT_NEAR(v->waypoint_distance, 300, 1);
}

// A peer's record or a script may leave any number in the index: one below
// the first waypoint names none, with the vehicle's own list or the shared
// one in use.
TEST_F(autopilot_test, an_index_before_the_first_waypoint_names_none) {
  for (bool own_list : {true, false}) {
    for (int32_t index : {-1, -100000000, INT32_MIN}) {
      SCOPED_TRACE(std::to_string(index) + (own_list ? " own list" : " shared list"));
      v->waypoint_count = 0;
      g_world.shared_waypoint_count = 0;
      if (own_list) {
        waypoint(0, 0, 100);
        waypoint(1, 0, 300);
      } else {
        g_world.shared_waypoint_count = 2;
        g_world.shared_waypoints[0] = {0.01f, 0.01f, 0};
        g_world.shared_waypoints[1] = {0.02f, 0.01f, 0};
      }
      v->waypoint_index = index;
      v->ap_heading = 0.5f;
      step_at(0, 0);
      EXPECT_EQ(v->waypoint_index, 0);
      EXPECT_FLOAT_EQ(v->waypoint_distance, 15240);
      EXPECT_FLOAT_EQ(v->waypoint_bearing, 0.5f);
    }
  }
  g_world.shared_waypoint_count = 0;
}

TEST_F(autopilot_test, the_motor_boat_holds_heading_and_speed_across_the_wind) {
  give_motor_boat_elements(*v);
  g_fixture.wind = {8, 0, 0};
  v->ap_flags = ap_alt | ap_hdg;
  v->ap_heading = 0.5f;
  v->ap_altitude = 5;
  run(*v, 90);
  float worst_heading = 0, worst_speed = 0, largest_sum = 0;
  for (int i = 0; i < 60; ++i) {
    run(*v, 0.5f);
    worst_heading = std::max(worst_heading, std::fabs(wrap_angle(v->heading - 0.5f)));
    worst_speed = std::max(worst_speed, std::fabs(v->speed - 5));
    largest_sum = std::max(largest_sum, std::fabs(v->ap_error_sum[0]));
  }
  EXPECT_LT(worst_heading, 0.06f) << "within a few degrees";
  EXPECT_LT(worst_speed, 0.5f);
  EXPECT_LE(largest_sum, 1.5f);
}
