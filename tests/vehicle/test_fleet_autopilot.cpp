// The sample fleet under its autopilots, each vehicle loaded from the
// generator's folder as the program loads it. The light airplane: the climb
// from 200 m below the target, levelling into the cruise band, holding
// altitude and heading in a steady wind, and the turn to a waypoint. The
// motor launch: the autopilot switched on by its key holding heading and
// speed across the wind, and the dock key putting out its four lines. The
// tug, which steers by its two azimuth pods alone: turning to and holding
// its autopilot's heading, and its autopilot's speed through the water in a
// strong head and tail wind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "vehicle/autopilot.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float start_height = 800;  // m, over ground at 0
constexpr float target_height = 1000;

struct fleet_autopilot_test : sample_fleet_test {
  std::unique_ptr<vehicle> plane;

  void SetUp() override {
    sample_fleet_test::SetUp();
    g_fixture.ground = 0;
    g_fixture.sea = -100;
    g_app.controls_delay = 0;
  }
  void load(const char* folder, int32_t type) {
    plane = std::make_unique<vehicle>();
    ASSERT_TRUE(plane->load(folder, 0));
    ASSERT_EQ(plane->type, type);
    ASSERT_NE(plane->main_element, nullptr);
  }
  // The boat of `folder` fuelled and at rest on a sea over deep water at
  // the origin, bow north, its engine running.
  void afloat(const char* folder) {
    g_fixture.ground = -50;
    g_fixture.sea = 0;
    load(folder, vehicle_boat);
    plane->frame->set_position(0, 0, 0);
    plane->frame->update_world();
    plane->set_fuel(-1);
    plane->place(0, 0, 0, false);
    ASSERT_TRUE(plane->in_water);
    plane->engine_on = 1;
  }
  void release_vehicles() override {
    if (plane) plane->release();
    plane.reset();
  }
  // In the air at `height` heading `heading`, at the speed placing gives,
  // the autopilot on with `flags` toward `target` m.
  void fly_from(float height, float heading, int32_t flags, float target) {
    load("Trainer Plane", vehicle_airplane);
    plane->frame->set_position(0, height, 0);
    plane->frame->update_world();
    plane->set_fuel(-1);
    plane->place(heading, 0, 0, true);
    plane->throttle = 0.75f;
    plane->auto_pilot_on = 1;
    plane->ap_flags = flags;
    plane->ap_altitude = target;
    plane->ap_heading = heading;
  }
  // The boat's autopilot on, holding `speed` m/s through the water and
  // `heading`.
  static void steer(vehicle& boat, float speed, float heading) {
    boat.auto_pilot_on = 1;
    boat.ap_flags = ap_alt | ap_hdg;
    set_autopilot_speed(boat, speed);
    boat.ap_heading = heading;
  }
  // The normal mode's bank limit B at the plane's present speed.
  float bank_limit() const {
    const float m = std::max(plane->reference_speed, plane->speed);
    const float r = plane->reference_speed / m;
    return std::max(0.5f, 0.7f * std::acos(r * r));
  }
};

}  // namespace

TEST_F(fleet_autopilot_test, climbs_at_full_throttle_then_holds_altitude_and_heading_in_a_steady_wind) {
  g_fixture.wind = {6, 0, 0};
  g_world.wind_x = 6;
  const float heading = 0.3f;
  fly_from(start_height, heading, ap_alt | ap_hdg, target_height);
  const float m0 = std::max(plane->reference_speed, plane->speed);
  ASSERT_GT(target_height - m0, start_height) << "the start lies below the cruise band";

  // The climb: toward full throttle, the pitch target the climb pitch.
  run(*plane, 10);
  EXPECT_GT(plane->throttle, 0.95f);
  const float r = plane->reference_speed / std::max(plane->reference_speed, plane->speed);
  EXPECT_NEAR(plane->ap_error[1] + plane->pitch, 0.5f - 0.3f * r, 0.05f) << "the climb pitch target";
  EXPECT_GT(plane->vertical_speed, 1) << "climbing";
  EXPECT_FALSE(plane->crashed);

  // Level in the cruise band within a few minutes.
  float seconds = 10;
  while (seconds < 300 &&
         std::fabs(plane->altitude - target_height) > std::max(plane->reference_speed, plane->speed)) {
    run(*plane, 1);
    seconds += 1;
  }
  ASSERT_LT(seconds, 300) << "never reached the cruise band; altitude " << plane->altitude;
  run(*plane, 60);

  // Then a further two minutes held: altitude within the band, heading
  // within a few degrees, the bank within the limit.
  float worst_height = 0, worst_heading = 0, worst_bank = 0;
  for (int i = 0; i < 240; ++i) {
    run(*plane, 0.5f);
    const float band = std::max(plane->reference_speed, plane->speed);
    worst_height = std::max(worst_height, std::fabs(plane->altitude - target_height) / band);
    worst_heading = std::max(worst_heading, std::fabs(wrap_angle(plane->heading - heading)));
    worst_bank = std::max(worst_bank, std::fabs(plane->roll) / bank_limit());
  }
  EXPECT_LT(worst_height, 1) << "in the cruise band (fraction of its width)";
  EXPECT_LT(worst_heading, 0.06f) << "within a few degrees";
  EXPECT_LE(worst_bank, 1) << "within the bank limit";
  EXPECT_FALSE(plane->crashed);
  EXPECT_TRUE(plane->auto_pilot_on);
}

TEST_F(fleet_autopilot_test, turns_to_a_waypoint_and_reaches_it) {
  fly_from(target_height, 0, ap_alt | ap_hdg | ap_nav, target_height);
  // A waypoint 2 km east: a quarter turn to the right.
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  g_world.geo_to_world(0, 0, &x0, &z0);
  g_world.geo_to_world(0.01f, 0.01f, &x1, &z1);
  plane->waypoint_east[0] = 0.01f * (2000 - x0) / (x1 - x0);
  plane->waypoint_north[0] = 0.01f * (0 - z0) / (z1 - z0);
  plane->waypoint_altitude[0] = target_height;
  plane->waypoint_count = 1;
  plane->waypoint_index = 1;
  float worst_bank = 0;
  bool turned = false;
  for (int i = 0; i < 240 && plane->waypoint_index != 0; ++i) {
    run(*plane, 0.5f);
    worst_bank = std::max(worst_bank, std::fabs(plane->roll) / bank_limit());
    turned = turned || std::fabs(wrap_angle(plane->heading - 0.5f * pi)) < 0.3f;
  }
  EXPECT_TRUE(turned) << "turned toward the east";
  EXPECT_EQ(plane->waypoint_index, 0) << "the last waypoint reached; distance " << plane->waypoint_distance;
  EXPECT_LE(worst_bank, 1.05f) << "within the bank limit";
  EXPECT_NEAR(plane->altitude, target_height, std::max(plane->reference_speed, plane->speed));
  EXPECT_FALSE(plane->crashed);
}

TEST_F(fleet_autopilot_test, the_launch_holds_heading_and_speed_by_its_key_and_docks_on_four_lines) {
  ASSERT_NO_FATAL_FAILURE(afloat("Harbour Launch"));
  vehicle& boat = *plane;
  g_fixture.wind = {8, 0, 0};
  g_world.wind_x = 8;
  run(boat, 5);

  // The autopilot key takes the present heading and the surface speed.
  boat.on_key(114);
  ASSERT_TRUE(boat.auto_pilot_on);
  EXPECT_STREQ(g_world.status_text, "Auto Pilot ON");
  boat.ap_flags = ap_alt | ap_hdg;
  boat.ap_heading = 0.5f;
  set_autopilot_speed(boat, 5);
  run(boat, 90);
  float worst_heading = 0, worst_speed = 0;
  for (int i = 0; i < 60; ++i) {
    run(boat, 0.5f);
    worst_heading = std::max(worst_heading, std::fabs(wrap_angle(boat.heading - 0.5f)));
    worst_speed = std::max(worst_speed, std::fabs(boat.speed - 5));
  }
  EXPECT_LT(worst_heading, 0.06f) << "within a few degrees";
  EXPECT_LT(worst_speed, 0.5f);

  // Stopped and docked by its key: four lines out, and the launch stays
  // where it lay for a minute in the wind.
  boat.on_key(114);
  ASSERT_FALSE(boat.auto_pilot_on);
  boat.engine_on = 0;
  boat.throttle = 0.5f;
  run(boat, 60);
  boat.on_key(116);
  EXPECT_STREQ(g_world.status_text, "Boat is docked");
  int lines = 0;
  for (const rigid_body* l : boat.dock_lines) lines += l != nullptr;
  EXPECT_EQ(lines, 4);
  const vec3 berth = boat.frame->world_position();
  run(boat, 60);
  EXPECT_LT(vec3_length(boat.frame->world_position() - berth), 5) << "held at its berth";
  boat.on_key(116);
  EXPECT_STREQ(g_world.status_text, "Boat is free");
  lines = 0;
  for (const rigid_body* l : boat.dock_lines) lines += l != nullptr;
  EXPECT_EQ(lines, 0);
}

TEST_F(fleet_autopilot_test, the_tug_turns_its_two_pods_to_the_autopilot_heading_and_holds_it) {
  ASSERT_NO_FATAL_FAILURE(afloat("Harbour Tug"));
  vehicle& tug = *plane;
  ASSERT_TRUE(tug.has_azipods && tug.twin_throttles) << "a tug on two pods and no rudder";
  // 3 m/s, 45 degrees to starboard of its bow.
  steer(tug, 3, 0.25f * pi);
  run(tug, 120);
  float worst_heading = 0, worst_speed = 0;
  for (int i = 0; i < 60; ++i) {
    run(tug, 0.5f);
    worst_heading = std::max(worst_heading, std::fabs(wrap_angle(tug.heading - tug.ap_heading)));
    worst_speed = std::max(worst_speed, std::fabs(tug.speed - 3));
  }
  EXPECT_LT(worst_heading, 0.06f) << "within a few degrees";
  EXPECT_LT(worst_speed, 0.5f);
  EXPECT_FALSE(tug.crashed);
}

// A boat's autopilot holds its speed through the water: in a 10 m/s wind
// from dead ahead and from dead astern, and with a 1 m/s current under it,
// the tug makes its 3 m/s through the sea, its speed through the air 10 m/s
// above or below that and its speed over the ground the current's more.
TEST_F(fleet_autopilot_test, the_tug_holds_its_autopilot_speed_through_the_water_in_wind_and_current) {
  struct wind_case {
    const char* name;
    float wind_north, current_north;  // m/s the air and the sea move north; the tug heads north
  };
  const wind_case cases[] = {{"head wind", -10, 0},
                             {"tail wind", 10, 0},
                             {"head wind, fair current", -10, 1},
                             {"tail wind, foul current", 10, -1}};
  for (const wind_case& c : cases) {
    SCOPED_TRACE(c.name);
    release_vehicles();
    ASSERT_NO_FATAL_FAILURE(afloat("Harbour Tug"));
    g_fixture.wind = {0, 0, c.wind_north};
    g_world.wind_z = c.wind_north;
    g_world.current_z = c.current_north;
    vehicle& tug = *plane;
    steer(tug, 3, 0);
    run(tug, 120);
    float water = 0, air = 0, ground = 0;
    constexpr int samples = 60;
    for (int i = 0; i < samples; ++i) {
      run(tug, 0.5f);
      const vec3 forward = tug.frame->world_forward();
      water += vec3_dot(tug.velocity - vec3{0, 0, c.current_north}, forward) / samples;
      air += vec3_dot(tug.velocity - g_fixture.wind, forward) / samples;
      ground += vec3_dot(tug.velocity, forward) / samples;
    }
    EXPECT_NEAR(water, 3, 0.3f) << "through the water; through the air " << air << " m/s, over the ground " << ground
                                << " m/s";
    EXPECT_LT(std::fabs(wrap_angle(tug.heading)), 0.06f) << "on its heading";
    EXPECT_FALSE(tug.crashed);
  }
}

// The lever drives the two pods and nothing else: at 0.8 ahead, with the
// helm and both pods amidships, the tug runs straight. Its bow thruster
// answers its own keys: held to starboard it swings the bow to starboard.
TEST_F(fleet_autopilot_test, the_tugs_lever_drives_its_pods_ahead_and_its_bow_thruster_keys_turn_it) {
  ASSERT_NO_FATAL_FAILURE(afloat("Harbour Tug"));
  vehicle& tug = *plane;
  constexpr int32_t throttle_down = 35, throttle_up = 36, bow_thruster_right = 111;
  constexpr float degrees = 57.29578f;
  for (int i = 0; i < 6; ++i) tug.on_key(throttle_up);
  ASSERT_NEAR(tug.throttle_left, 0.8f, 1e-4f);
  ASSERT_NEAR(tug.throttle_right, 0.8f, 1e-4f);
  ASSERT_EQ(tug.azipod_left, 0.0f);
  ASSERT_EQ(tug.azipod_right, 0.0f);
  float turned = 0, last = tug.heading;
  for (int i = 0; i < 80; ++i) {
    run(tug, 0.5f);
    turned += wrap_angle(tug.heading - last);
    last = tug.heading;
  }
  EXPECT_LT(std::fabs(turned) * degrees, 10.0f) << "turned in 40 s at " << tug.speed << " m/s";
  EXPECT_GT(tug.speed, 8.0f) << "both pods push it ahead";
  EXPECT_FALSE(tug.engine_reverse) << "the lever stands ahead";

  // The lever back to stop, then the bow thruster held to starboard.
  for (int i = 0; i < 6; ++i) tug.on_key(throttle_down);
  ASSERT_NEAR(tug.throttle, 0.5f, 1e-4f);
  run(tug, 30);
  const float before = tug.heading;
  for (int i = 0; i < 10; ++i) tug.on_key(bow_thruster_right);
  ASSERT_NEAR(tug.bow_thruster, 1.0f, 1e-4f);
  run(tug, 20);
  EXPECT_GT(wrap_angle(tug.heading - before) * degrees, 10.0f) << "the bow swings to starboard";
  EXPECT_FALSE(tug.crashed);
}

// A boat whose autopilot speed is lowered coasts down to it with the lever
// at stop, and takes up the new speed as it comes to it: the time spent
// faster than the new speed does not hold the lever at stop afterwards
// while the boat slows far below what it was asked for.
TEST_F(fleet_autopilot_test, a_boat_whose_held_speed_is_lowered_takes_up_the_new_speed_as_it_comes_to_it) {
  for (const char* folder : {"Harbour Tug", "Harbour Launch"}) {
    SCOPED_TRACE(folder);
    release_vehicles();
    ASSERT_NO_FATAL_FAILURE(afloat(folder));
    vehicle& boat = *plane;
    steer(boat, 4.5f, 0);
    run(boat, 120);
    ASSERT_NEAR(boat.speed, 4.5f, 0.3f) << "under way at the first speed";
    set_autopilot_speed(boat, 1.5f);
    float slowest = boat.speed;
    bool reached = false;
    for (int i = 0; i < 360; ++i) {
      run(boat, 0.5f);
      reached = reached || boat.speed < 1.7f;
      if (reached) slowest = std::min(slowest, boat.speed);
    }
    ASSERT_TRUE(reached) << "came down to the new speed: " << boat.speed << " m/s";
    EXPECT_GT(slowest, 1.1f) << "fell below the speed it holds";
    EXPECT_NEAR(boat.speed, 1.5f, 0.2f) << "holds the new speed";
    EXPECT_FALSE(boat.crashed);
  }
}
