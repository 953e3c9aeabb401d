// The GPS track recorder: spacing of track points by speed, the drop of the
// oldest hundred, jumps, course, the first run, a stopped clock, arrival at
// waypoints by the free camera, the own vehicle's waypoint, the stopwatch.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "navigation/gps_receiver.h"
#include "platform/math/math.h"
#include "support_gps.h"
#include "vehicle/vehicle.h"

namespace {

using gps_recorder = gps_fixture;

// Without a scenery grid a degree is 111120 m on either axis.
constexpr float metres_per_degree = 111120.0f;

// A receiver that already ran once at time 1000 at the origin.
gps_receiver started(float speed) {
  gps_receiver r;
  r.last_tick_ms = 1000;
  r.speed = speed;
  return r;
}

TEST_F(gps_recorder, track_points_are_spaced_by_speed) {
  // Runs every 100 ms at a steady speed: the first step past the spacing
  // (25 m, 100 m and 800 m) fixes the next point.
  struct row {
    float speed, spacing_passed;
  } rows[] = {{10, 26}, {100, 110}, {400, 840}};
  for (const row& c : rows) {
    gps_receiver r = started(c.speed);
    const float step = 0.1f * c.speed;
    int32_t ms = 1000;
    float z = 0;
    while (r.track_index < 2 && z < 5000) {
      z += step;
      put_camera(0, z);
      run_at(r, ms += 100);
    }
    ASSERT_EQ(r.track_index, 2) << c.speed;
    // Each entry follows the fix until the next point is made from the same
    // fix: the first two held entries lie one spacing apart.
    EXPECT_NEAR((r.track[1].y - r.track[0].y) * metres_per_degree, c.spacing_passed, 0.05f) << c.speed;
    EXPECT_FLOAT_EQ(r.track[2].y, r.track[1].y);
    EXPECT_NEAR(r.speed, c.speed, 0.01f * c.speed);
  }
}

TEST_F(gps_recorder, the_point_after_index_924_drops_the_oldest_hundred) {
  gps_receiver r = started(0);
  for (int i = 0; i < gps_track_capacity; ++i) r.track[static_cast<size_t>(i)].x = static_cast<float>(i);
  r.track_index = 924;
  r.distance_since_point = 30;
  put_camera(1, 0);
  run_at(r, 1100);
  EXPECT_EQ(r.track_index, 825);
  EXPECT_FLOAT_EQ(r.track[0].x, 100);
  EXPECT_FLOAT_EQ(r.track[823].x, 923);
  // The old live point (924, now the fix of this run) and the new one.
  EXPECT_NEAR(r.track[825].x, 1 / metres_per_degree, 1e-9f);
  EXPECT_EQ(r.track[825].colour, r.track_colour);
}

TEST_F(gps_recorder, a_jump_of_500_m_moves_only_the_fix) {
  gps_receiver r = started(5);
  r.trip_distance = 10;
  r.course = 0.3f;
  put_camera(600, 0);
  run_at(r, 1100);
  EXPECT_FLOAT_EQ(r.speed, 5);
  EXPECT_FLOAT_EQ(r.trip_distance, 10);
  EXPECT_FLOAT_EQ(r.course, 0.3f);
  EXPECT_FLOAT_EQ(r.distance_since_point, 0);
  EXPECT_FLOAT_EQ(r.east, 600 / metres_per_degree);
  EXPECT_FLOAT_EQ(r.track[0].x, r.east);
}

TEST_F(gps_recorder, the_course_follows_moves_over_a_tenth_of_a_metre) {
  struct row {
    float move, course;
  } rows[] = {{0.05f, 0.7f}, {0.2f, math_half_pi}};
  for (const row& c : rows) {
    gps_receiver r = started(0);
    put_camera(c.move, 0, 0.7f);
    run_at(r, 1100);
    EXPECT_NEAR(r.course, c.course, 1e-5f) << c.move;
    EXPECT_NEAR(r.heading, 0.7f, 1e-5f);
  }
}

// The receiver measures over the ground: a second of 3 m east and 4 m north
// reads 5 m to the trip and 5 m/s to the speed's filter however far the
// source climbs or falls in it, and a fall straight down adds nothing and
// leaves the course to the heading.
TEST_F(gps_recorder, a_climb_or_a_fall_is_no_way_over_the_ground) {
  struct row {
    const char* name;
    vec3 move;
    float trip, speed, course;
  } rows[] = {
      {"level", {3, 0, 4}, 5, 0.5f, 0.6435011f},
      {"climbing 1158 ft/min", {3, 5.8826f, 4}, 5, 0.5f, 0.6435011f},
      {"falling 2532 ft/min", {3, -12.8626f, 4}, 5, 0.5f, 0.6435011f},
      {"falling straight down", {0, -3, 0}, 0, 0, 0.7f},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    gps_receiver r = started(0);
    r.last_position = {0, 100, 0};
    g_scene.world = mat4_rotation_y(0.7f) * mat4_translation(c.move.x, 100 + c.move.y, c.move.z);
    run_at(r, 2000);
    EXPECT_NEAR(r.trip_distance, c.trip, 1e-4f);
    EXPECT_NEAR(r.distance_since_point, c.trip, 1e-4f);
    EXPECT_NEAR(r.speed, c.speed, 1e-5f);
    EXPECT_NEAR(r.course, c.course, 1e-5f);
  }
}

TEST_F(gps_recorder, the_first_run_fixes_position_and_point_only) {
  gps_receiver r;
  put_camera(300, 40);
  run_at(r, 5000);
  EXPECT_EQ(r.last_tick_ms, 5000);
  EXPECT_FLOAT_EQ(r.speed, 0);
  EXPECT_FLOAT_EQ(r.trip_distance, 0);
  EXPECT_FLOAT_EQ(r.distance_since_point, 0);
  EXPECT_FLOAT_EQ(r.east, 300 / metres_per_degree);
  EXPECT_FLOAT_EQ(r.track[0].y, 40 / metres_per_degree);
  // The next run measures from there.
  put_camera(301, 40);
  run_at(r, 6000);
  EXPECT_FLOAT_EQ(r.trip_distance, 1);
  EXPECT_NEAR(r.speed, 0.1f, 1e-5f);
}

TEST_F(gps_recorder, a_stopped_clock_holds_the_speed) {
  gps_receiver r = started(7);
  g_world.sim_rate = 0;
  put_camera(1, 0);
  run_at(r, 1100);
  EXPECT_FLOAT_EQ(r.speed, 7);
  EXPECT_TRUE(std::isfinite(r.speed));
  EXPECT_FLOAT_EQ(r.trip_distance, 1);
}

TEST_F(gps_recorder, the_free_camera_arrives_past_the_closest_approach) {
  add_shared_waypoint(0, 100);
  add_shared_waypoint(0, 300);
  gps_receiver r = started(0);
  r.active_waypoint = 1;
  int32_t ms = 1000;
  // Along x = 30, passing each waypoint 30 m abeam.
  for (float z = 0; z <= 200; z += 5) {
    put_camera(30, z);
    run_at(r, ms += 100);
    if (z <= 100) {
      EXPECT_EQ(r.active_waypoint, 1) << z;
    }
  }
  EXPECT_EQ(r.active_waypoint, 2);
  EXPECT_EQ(count_sounds(8), 1);
  for (float z = 205; z <= 400; z += 5) {
    put_camera(30, z);
    run_at(r, ms += 100);
  }
  EXPECT_EQ(r.active_waypoint, 0);
  EXPECT_EQ(count_sounds(8), 2);
}

TEST_F(gps_recorder, the_own_vehicles_next_waypoint_is_mirrored_without_arrival) {
  add_shared_waypoint(0, 100);
  add_shared_waypoint(0, 300);
  vehicle* boat = make_own_vehicle(30, 105);
  boat->waypoint_index = 1;
  gps_receiver r = started(0);
  run_at(r, 1100);
  EXPECT_EQ(r.active_waypoint, 1);
  boat->frame->world = mat4_translation(30, 0, 110);
  run_at(r, 1200);
  EXPECT_EQ(r.active_waypoint, 1);
  EXPECT_EQ(count_sounds(8), 0);
  boat->waypoint_index = 2;
  run_at(r, 1300);
  EXPECT_EQ(r.active_waypoint, 2);
  EXPECT_NEAR(r.waypoint_distance, std::sqrt(30.0f * 30.0f + 190.0f * 190.0f), 0.05f);
  EXPECT_NEAR(r.waypoint_bearing, std::atan2(-30.0f, 190.0f), 1e-4f);
  // A number beyond the list drops to none.
  boat->waypoint_index = 3;
  run_at(r, 1400);
  EXPECT_EQ(r.active_waypoint, 0);
}

TEST_F(gps_recorder, the_stopwatch_runs_with_a_waypoint_and_otherwise_after_start) {
  struct row {
    bool waypoint, started;
    float timer;
  } rows[] = {{false, false, 0}, {false, true, 0.5f}, {true, false, 0.5f}};
  for (const row& c : rows) {
    g_world.shared_waypoint_count = 0;
    if (c.waypoint) add_shared_waypoint(0, 1000);
    gps_receiver r = started(0);
    r.active_waypoint = c.waypoint ? 1 : 0;
    r.leg_waypoint = r.active_waypoint;
    r.stopwatch_running = c.started ? 1 : 0;
    for (int i = 1; i <= 5; ++i) run_at(r, 1000 + 100 * i);
    EXPECT_NEAR(r.timer, c.timer, 1e-5f) << c.waypoint << c.started;
    EXPECT_NEAR(r.leg_time, c.timer * (c.waypoint ? 1 : 0), 1e-5f);
  }
}

TEST_F(gps_recorder, the_tick_runs_the_global_receiver_after_30_ms) {
  g_world.now_ms = 30;
  gps_tick();
  EXPECT_EQ(g_gps.last_tick_ms, 0);
  g_world.now_ms = 31;
  gps_tick();
  EXPECT_EQ(g_gps.last_tick_ms, 31);
  g_world.now_ms = 61;
  gps_tick();
  EXPECT_EQ(g_gps.last_tick_ms, 31);
  g_world.now_ms = 62;
  gps_tick();
  EXPECT_EQ(g_gps.last_tick_ms, 62);
}

}  // namespace
