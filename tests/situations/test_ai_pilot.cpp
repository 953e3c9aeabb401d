// The AI pilot's manoeuvres (take-off, navigation and arrival, the runway
// search, the landing pattern, turning, staying, random legs, waiting,
// thrusters, relocation, the switches) and its combat (the target filters,
// the pursuit, and when turrets and nose guns fire).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/weapon.h"
#include "platform/random.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "tests/situations/support_script.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float feet_per_metre = 3.28084f;

// The heading of the vehicle's frame, from its forward axis.
float heading_of(const vehicle& at) {
  // The forward axis is projected on the ground plane and measured from +z (north) toward +x
  // (east): (0, 0, 1) gives 0, (1, 0, 0) gives pi/2 and (-1, 0, 0) gives -pi/2. The range is -pi
  // to pi, so due south may come out with either sign.
  const vec3 f = at.frame->world_forward();
  return std::atan2(f.x, f.z);
}

// Extends the script fixture with what the pilot's tests share: targets in metres turned into
// script words, a sail past a target, and weapon stations loaded from files in the scratch folder.
// Most tests load a script, set the vehicle's fields by hand and step, so a field stays as set
// unless the script writes it.
struct ai_pilot_test : script_test {
  // A script line naming the degrees of world (x, z).
  static std::string position_words(float x, float z) {
    float east = 0, north = 0;
    geo(x, z, &east, &north);
    char text[96];
    // Nine significant digits are enough for a float to survive the trip through text, so the
    // script reads back the same degrees that geo gave.
    std::snprintf(text, sizeof text, "%.9g %.9g", static_cast<double>(east), static_cast<double>(north));
    return text;
  }
  // Steps north 10 m a step from the origin until the command ends; the
  // northing where it ended, or -1.
  float sail_north_until_arrival() {
    for (int i = 0; i < 100; ++i) {
      put(*v, 0, 100, 10.0f * static_cast<float>(i));
      step();
      // The loaded script must have the navigation as its first command, since any position above
      // 0 counts as the arrival. The scan covers 0 to 990 m; a target not reached by then gives
      // -1, which no real arrival can return.
      if (v->script.position > 0) return 10.0f * static_cast<float>(i);
    }
    return -1;
  }
  // Weapon folders: a gun, a guided launcher, a salvo gun and a bomb.
  void write_weapons() {
    for (const char* name : {"gun", "guided", "rapid", "bomb"})
      std::filesystem::create_directories(folder->dir() / "weapons" / name);
    // Each line is a value, a tab and its key in brackets. The tests lean on these differences:
    // the launcher alone is guided, the salvo gun alone has a salvo rate, and the bomb has no
    // launch velocity. The plain gun's 800 is the muzzle speed expected later in the shell test.
    folder->write("weapons\\gun\\weapon.cfg", "800\t[launch_vel]\n");
    folder->write("weapons\\guided\\weapon.cfg", "1\t[weapon_guided]\n300\t[launch_vel]\n");
    folder->write("weapons\\rapid\\weapon.cfg", "10\t[salvo_rate]\n300\t[launch_vel]\n");
    folder->write("weapons\\bomb\\weapon.cfg", "100\t[mass]\n");
  }
  // The vehicle carries these stations (names of the weapon folders).
  void arm(std::initializer_list<const char*> stations) {
    // Writes a stores file with the station count first and then a weapon name and a zero x, y, z
    // for each station, all at the vehicle's own origin. The list order gives the station numbers:
    // selected_station counts from 1 with 0 for none, while weapon_stations counts from 0, so
    // station 2 is weapon_stations[1].
    write_weapons();
    std::string text = std::to_string(stations.size()) + "\t[stations]\n";
    for (const char* s : stations) text += std::string(s) + "\t[weapon]\n0\t[x]\n0\t[y]\n0\t[z]\n";
    std::filesystem::create_directories(folder->dir() / "vehicles" / "armed");
    folder->write("vehicles\\armed\\stores.cfg", text);
    std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "armed");
    // The stores are found through vehicle_name, so the name has to be set before the load. The
    // ASSERT macros return from the function they stand in, which is why arm returns nothing.
    ASSERT_TRUE(v->load_stores());
    ASSERT_EQ(v->station_count, static_cast<int32_t>(stations.size()));
  }
};

}  // namespace

// ---------------------------------------------------------------- take-off and navigation

TEST_F(ai_pilot_test, takeoff_climbs_until_past_100_feet_over_ground_or_water) {
  v->altitude = 20;
  v->heading = 1;
  load("takeoff\nstay\n");
  step();
  EXPECT_STREQ(v->script.status_text, "Take Off");
  // The climb target is 1000 feet (304.8 m) above the altitude at the start, 324.8 m here, not
  // above the sea.
  EXPECT_FLOAT_EQ(v->ap_altitude, 20 + 304.8f);
  EXPECT_FLOAT_EQ(v->ap_heading, 1);
  EXPECT_EQ(v->flaps_step, 1);
  EXPECT_TRUE(v->gear_down);
  EXPECT_TRUE(v->takeoff_run);
  EXPECT_TRUE(v->engine_on);
  // 100 feet is 30.48 m, so 30.4 lies just under the limit and 30.5 just over it. Gear and flaps
  // come up in the same step that ends the command.
  v->height_above_surface = 30.4f;
  step(5);
  EXPECT_EQ(v->script.position, 0);
  v->height_above_surface = 30.5f;
  step();
  EXPECT_EQ(v->script.position, 1);
  EXPECT_FALSE(v->gear_down);
  EXPECT_EQ(v->flaps_step, 0);
}

TEST_F(ai_pilot_test, navigation_arrives_past_its_closest_approach_for_every_target_kind) {
  struct target_case {
    const char* name;
    std::string line;
    void (*prepare)(ai_pilot_test&);
  };
  // Every case leads to the same point 100 m north, so one expected northing serves them all.
  // Those that use the start point clear capture_start, because otherwise the first step would
  // overwrite it with the vehicle's own position. Waypoint d would be index 3, past the count of
  // 2.
  const target_case cases[] = {
      {"waypoint", "fly waypoint b",
       [](ai_pilot_test& t) {
         t.v->waypoint_count = 2;
         geo(0, 100, &t.v->waypoint_east[1], &t.v->waypoint_north[1]);
       }},
      {"position", "fly position " + position_words(0, 100), [](ai_pilot_test&) {}},
      {"origin", "fly origin",
       [](ai_pilot_test& t) {
         t.v->script.capture_start = false;
         geo(0, 100, &t.v->script.start_east, &t.v->script.start_north);
       }},
      {"airport", "fly airport",
       [](ai_pilot_test&) {
         g_scene.runway_count = 1;
         geo(0, 100, &g_scene.runway_list[0][0], &g_scene.runway_list[0][1]);
       }},
      {"a waypoint the vehicle lacks: the start point", "fly waypoint d",
       [](ai_pilot_test& t) {
         t.v->waypoint_count = 2;
         t.v->script.capture_start = false;
         geo(0, 100, &t.v->script.start_east, &t.v->script.start_north);
       }},
  };
  for (const target_case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.line + "\nstay\n");
    // The preparation comes after the load and before the first step, as that step is the one that
    // captures the start point and sets up the command.
    c.prepare(*this);
    put(*v, 0, 100, 0);
    step();
    // Inside the 50 m radius from 60 m on, closest at 100 m, ended at 110 m.
    EXPECT_FLOAT_EQ(sail_north_until_arrival(), 110);
    EXPECT_STREQ(v->script.status_text, "Navigation");
    EXPECT_EQ(v->script.mode, 0);
    // The counts go back to zero so that the waypoints or the runway of one case do not serve the
    // next; g_scene is global and outlives the loop.
    v->waypoint_count = 0;
    g_scene.runway_count = 0;
  }
}

TEST_F(ai_pilot_test, a_navigation_steers_for_its_target_and_a_close_one_ends_at_once) {
  // A 3-4-5 triangle: 300 m east and 400 m north make 500 m and a heading of about 0.644 rad. The
  // script's altitude is in feet, so 2000 becomes 609.6 m.
  load("fly position " + position_words(300, 400) + " altitude 2000\nstay\n");
  step(2);
  EXPECT_NEAR(v->ap_heading, std::atan2(300.0f, 400.0f), 1e-4);
  EXPECT_FLOAT_EQ(v->ap_altitude, 2000 / feet_per_metre);
  EXPECT_NEAR(v->script.last_distance, 500, 0.1);
  EXPECT_EQ(v->script.position, 0) << "navigation keeps running without an until";

  load("fly position " + position_words(0, 30) + "\nstay\n");
  // One step sets the command up and the next runs it. At 30 m the target is already inside the 50
  // m radius, and the command does not wait for the distance to grow.
  step(2);
  EXPECT_EQ(v->script.position, 1) << "closer than the radius with no distance before";
}

TEST_F(ai_pilot_test, fly_enemy_heads_for_the_nearest_enemy_or_else_the_start_point) {
  auto near_one = make(vehicle_boat, 0, 0, 600);
  auto far_one = make(vehicle_boat, 900, 0, 0);
  // The farther enemy comes first in the scene, so simply taking the first one found would head
  // east instead of north.
  in_scene({v.get(), far_one.get(), near_one.get()});
  load("engage\nfly enemy\nstay\n");
  step(3);
  EXPECT_NEAR(v->ap_heading, 0, 1e-3);
  // The target follows the enemy as it moves.
  put(*near_one, -600, 0, 0);
  put(*far_one, 0, 0, -2000);
  step();
  EXPECT_NEAR(v->ap_heading, -0.5f * pi, 1e-3);
  // With both enemies broken none is left to fly to, and the start point, captured at the origin
  // on the first step, lies due west of the vehicle's new place.
  near_one->main_element->broken = true;
  far_one->main_element->broken = true;
  put(*v, 500, 100, 0);
  step();
  EXPECT_NEAR(v->ap_heading, -0.5f * pi, 1e-3) << "back toward the start point at the origin";
}

TEST_F(ai_pilot_test, the_runway_search_takes_the_nearest_by_the_larger_offset) {
  g_scene.runway_count = 2;
  // Nearly in line but far, then off to the side but near.
  g_scene.runway_list[0] = {0.0001f, 0.05f, 0.5f, 1000};
  // The larger of the two offsets decides: 0.05 degrees for the first runway against 0.01 here, so
  // this one wins. Judged by the smaller offset, the first would win with its 0.0001. The stored
  // runway heading is taken with its sign turned, 1.5 becoming -1.5.
  g_scene.runway_list[1] = {0.01f, 0.01f, 1.5f, 1000};
  load("fly airport\n");
  step();
  EXPECT_FLOAT_EQ(v->script.target_east, 0.01f);
  EXPECT_FLOAT_EQ(v->script.target_north, 0.01f);
  EXPECT_FLOAT_EQ(v->script.runway_heading, -1.5f);

  g_scene.runway_count = 0;
  v->heading = 0.25f;
  load("fly airport\n");
  // The start point is captured on the first step and not by the load, so moving the vehicle in
  // between sets it. 1111.2 m is 0.01 degrees at 111120 m a degree. With no runway the vehicle's
  // own heading, 0.25, stands in for the runway's.
  put(*v, 1111.2f, 100, 0);
  step();
  EXPECT_NEAR(v->script.target_east, 0.01f, 1e-6) << "no runway: the start point";
  EXPECT_FLOAT_EQ(v->script.runway_heading, 0.25f);
}

TEST_F(ai_pilot_test, a_bomb_run_steers_the_impact_marker_over_the_target_and_bomb_releases) {
  arm({"gun", "bomb", "bomb", "bomb"});
  // With a bomb command right after it and bombs on the stations, the fly command becomes a bomb
  // run. Station 1 is a gun and is passed over, which makes station 2 the first bomb.
  load("fly position " + position_words(0, 2000) + "\nbomb 2\nstay\n");
  v->frame->set_position(0, 500, 0);
  v->frame->update_world();
  step();
  EXPECT_EQ(v->script.mode, fly_bomb_run);
  step();
  EXPECT_STREQ(v->script.status_text, "Bomb Run");
  EXPECT_EQ(v->selected_station, 2);
  const weapon* w = v->weapon_stations[1];
  ASSERT_NE(w->ccip_frame, nullptr);
  const vec3 marker = w->ccip_frame->world_position();
  // The heading runs from the impact marker to the target, not from the aircraft to the target, so
  // it is the point of impact that is brought over the target.
  EXPECT_NEAR(v->ap_heading, std::atan2(0 - marker.x, 2000 - marker.z), 1e-4);

  // Moves straight to the bomb command without flying the run. One step then releases two bombs,
  // leaves the third on its station, clears the selection and ends the command.
  v->script.position = 1;
  step();
  EXPECT_STREQ(v->script.status_text, "Bombing");
  EXPECT_EQ(v->script.shots_fired, 2);
  EXPECT_EQ(v->selected_station, 0);
  EXPECT_TRUE(v->weapon_stations[1]->in_flight);
  EXPECT_TRUE(v->weapon_stations[2]->in_flight);
  EXPECT_FALSE(v->weapon_stations[3]->in_flight);
  EXPECT_EQ(v->script.position, 2);
}

// ---------------------------------------------------------------- landing

TEST_F(ai_pilot_test, the_landing_pattern_scales_with_speed) {
  g_scene.runway_count = 1;
  g_scene.runway_list[0] = {0, 0, 0, 1000};
  v->reference_speed = 20;
  // Twice the speed squared over g, about 81.5 m at the reference speed of 20. It rests on the
  // reference speed and not on the current one, so it stays the same while the rest of the pattern
  // scales.
  const float t = 2 * 20 * 20 / 9.81f;
  for (const float speed : {10.0f, 300.0f}) {
    SCOPED_TRACE(speed);
    // The scale does not simply follow the speed: 30 times the speed gives ten times the scale.
    // Slow, the side l is 500 m and the 800 feet become 121.92 m; fast, they are 5000 m and 1219.2
    // m.
    const float k = speed < 100 ? 0.5f : 5;
    const float l = 1000 * k;
    v->speed = speed;
    load("land\n");
    step();
    EXPECT_EQ(v->script.step_state, 2);
    EXPECT_STREQ(v->script.status_text, "Landing");
    EXPECT_FALSE(v->gear_down);
    // Heading 0: along x, the pattern on the +z side; surfaces at the sea.
    const float expected[6][3] = {{0, 0, 0},
                                  {l, l, k * 800 / feet_per_metre},
                                  {-l + t, l, k * 800 / feet_per_metre},
                                  {-l, t, k * 500 / feet_per_metre},
                                  {0, 0, 0},
                                  {3 * l, 0, 0}};
    // Corners count from 1, so row 0 of the table is a placeholder and is not compared. The
    // tolerance grows with the scale, 0.025 m and 0.25 m, as float rounding grows with the
    // distances.
    for (int c = 1; c <= 5; ++c) {
      SCOPED_TRACE(c);
      float x = 0, z = 0;
      corner(c, &x, &z);
      EXPECT_NEAR(x, expected[c][0], 0.05f * k);
      EXPECT_NEAR(z, expected[c][1], 0.05f * k);
      EXPECT_NEAR(v->script.pattern_altitude[static_cast<size_t>(c)], expected[c][2], 1e-3);
    }
  }
}

// The legs are numbers in step_state: 2 crosswind, 3 downwind, 4 base, 5 final and 6 flare. The
// first step works out the pattern and is already on leg 2. From there the test trips one
// switching condition at a time.
TEST_F(ai_pilot_test, landing_legs_switch_by_arrival_circling_and_height) {
  v->reference_speed = 20;
  v->speed = 30;
  v->height_above_surface = 300;
  load("land\n");
  step();
  // Crosswind: circling and height do not count, arrival does.
  v->script.turn_sum = 11;
  v->height_above_surface = 1;
  step();
  EXPECT_EQ(v->script.step_state, 2);
  EXPECT_EQ(v->ap_flags, ap_alt | ap_hdg | ap_col);
  float x = 0, z = 0;
  corner(1, &x, &z);
  // Ten metres from the corner counts as arrival. The same step lowers the gear and clears the
  // circling sum, so the 11 built up on crosswind cannot end the downwind leg.
  put(*v, x, 100, z + 10);
  step();
  EXPECT_EQ(v->script.step_state, 3);
  EXPECT_STREQ(v->script.status_text, "Downwind");
  EXPECT_TRUE(v->gear_down);
  EXPECT_EQ(v->script.turn_sum, 0);
  // Downwind: circling moves on.
  put(*v, 0, 100, 0);
  // The height goes back to 300 so that circling is the one condition left to end this leg, and so
  // that the base leg after it does not end at once.
  v->height_above_surface = 300;
  v->script.turn_sum = 10.5f;
  step();
  EXPECT_EQ(v->script.step_state, 4);
  EXPECT_STREQ(v->script.status_text, "Base");
  // Base: too low for the speed moves on; the glide aims above the corner.
  step();
  EXPECT_EQ(v->script.step_state, 4);
  corner(3, &x, &z);
  const float d = std::hypot(x, z);
  // The glide rises by 1 m for every 10 m still to go: 500 m from the corner it aims 50 m above
  // the corner's altitude.
  EXPECT_NEAR(v->ap_altitude, v->script.pattern_altitude[3] + 0.1f * d, 0.01f);
  // At a speed of 30, a height of 14 is too low for base and for final alike, so two steps run
  // through both legs to the flare.
  v->height_above_surface = 14;
  step();
  EXPECT_EQ(v->script.step_state, 5);
  EXPECT_STREQ(v->script.status_text, "Final");
  step();
  EXPECT_EQ(v->script.step_state, 6);
  EXPECT_STREQ(v->script.status_text, "Flare");
}

TEST_F(ai_pilot_test, landing_flaps_and_spoilers_follow_the_speed_ratio) {
  v->reference_speed = 20;
  v->height_above_surface = 3000;
  load("land\n");
  v->speed = 30;
  step();
  struct drag_case {
    int32_t leg;
    float speed;
    int32_t flaps, spoilers;
  };
  // With the reference speed of 20 the limits are ratios: on leg 2, 41 is 2.05 (too fast) and 34
  // is 1.7 (slow enough). Too fast, the spoilers equal the leg number and the flaps the leg less
  // 2; slow enough, the spoilers are 0 and the flaps the leg less 3, but not below 0.
  const drag_case cases[] = {
      {2, 41, 0, 2}, {2, 34, 0, 0}, {3, 36, 1, 3}, {3, 29, 0, 0},
      {4, 31, 2, 4}, {4, 24, 1, 0}, {5, 26, 3, 5}, {5, 19, 2, 0},
  };
  for (const drag_case& c : cases) {
    SCOPED_TRACE(c.leg * 100 + static_cast<int>(c.speed));
    v->script.step_state = c.leg;
    v->speed = c.speed;
    // Height and circling sum are set again before each step, so that the leg under test does not
    // switch and change which limits apply.
    v->height_above_surface = 3000;
    v->script.turn_sum = 0;
    step();
    EXPECT_EQ(v->flaps_step, c.flaps);
    EXPECT_EQ(v->spoilers_step, c.spoilers);
  }
  // Between the limits nothing changes.
  v->script.step_state = 2;
  v->flaps_step = 3;
  // 37 is a ratio of 1.85, between the 1.7 and 2.05 tried on this leg. Leaving the flaps alone
  // there keeps them from moving back and forth around a single limit.
  v->speed = 37;
  step();
  EXPECT_EQ(v->flaps_step, 3);
}

TEST_F(ai_pilot_test, the_flare_touches_down_and_stops) {
  v->reference_speed = 20;
  load("land\nlights on\n");
  step();
  // Skips the pattern; the first step has already worked it out. The lights command after the
  // landing gives position 1 something to point at once the landing ends.
  v->script.step_state = 6;
  v->speed = 25;
  v->velocity = {0, -2, 25};
  v->height_above_surface = 3;
  step();
  EXPECT_EQ(v->flaps_step, 4);
  EXPECT_EQ(v->spoilers_step, 6);
  EXPECT_NEAR(v->ap_altitude, 0 + 12.5f - 3 + 10, 1e-3);
  v->on_ground = 1;
  v->speed = 5;
  v->pitch = 0;
  step();
  EXPECT_STREQ(v->script.status_text, "Touchdown");
  EXPECT_FALSE(v->engine_on);
  EXPECT_TRUE(v->parking_brake);
  // The brake is decided anew on each step after touchdown: level pitch sets it and a pitch of
  // -0.1 lets it go again. The command itself ends when the speed has dropped to 0.5; 5 was still
  // rolling.
  v->pitch = -0.1f;
  step();
  EXPECT_FALSE(v->parking_brake) << "the nose wheel is not down yet";
  v->speed = 0.5f;
  step();
  EXPECT_STREQ(v->script.status_text, "Stopped");
  EXPECT_EQ(v->script.position, 1);
}

// ---------------------------------------------------------------- lasting commands

TEST_F(ai_pilot_test, turn_holds_half_a_radian_ahead_until_a_condition) {
  v->heading = 3;
  v->altitude = 400;
  load("until time 1\nturn left\nturn right\nturn around\nstay\n");
  // The three steps are the until, the start of the turn and its first running step. Nothing moves
  // the vehicle here, so its heading stays 3 and the target stays 2.5.
  step(3);
  EXPECT_STREQ(v->script.status_text, "Turning Left");
  EXPECT_FLOAT_EQ(v->ap_altitude, 400);
  EXPECT_FLOAT_EQ(v->ap_heading, 2.5f);
  while (v->script.position == 1) step();
  step(2);
  EXPECT_STREQ(v->script.status_text, "Turning Right");
  // 3 plus 0.5 passes pi, so the target wraps to about -2.78.
  EXPECT_NEAR(v->ap_heading, 3.5f - 2 * pi, 1e-5);

  // Neither left nor right: the heading stays and, with no condition, the
  // command ends on its first running step.
  load("turn around\nstay\n");
  v->ap_heading = 1.25f;
  step(2);
  EXPECT_FLOAT_EQ(v->ap_heading, 1.25f);
  EXPECT_EQ(v->script.position, 1);
}

TEST_F(ai_pilot_test, a_turning_boat_keeps_its_speed_target) {
  auto boat = make(vehicle_boat);
  boat->ap_altitude = 4;
  boat->altitude = 0.5f;
  // After the swap the fixture's vehicle is the boat, and the local pointer keeps the former one
  // alive to the end of the test. For a boat ap_altitude is a speed, so copying the altitude of
  // 0.5 into it, as the turn does for the aircraft above, would slow the boat.
  v.swap(boat);
  load("turn left\nuntil time 1\n");
  step(2);
  EXPECT_FLOAT_EQ(v->ap_altitude, 4);
}

TEST_F(ai_pilot_test, stay_sets_the_brakes_and_waits_for_its_condition) {
  load("until time 1\nstay\n");
  v->engine_on = 1;
  step(2);
  EXPECT_TRUE(v->parking_brake);
  EXPECT_FALSE(v->engine_on);
  // A minute is 600 steps of 0.1 s. After 592 steps the stay still holds, and 20 more carry it
  // past the limit.
  step(590);
  EXPECT_EQ(v->script.position, 1);
  step(20);
  EXPECT_TRUE(v->script.finished());
}

TEST_F(ai_pilot_test, random_legs_take_new_headings_from_the_generator) {
  random_seed(7);
  // The first two numbers are drawn ahead and the generator is seeded again, so the script sees
  // the same ones. The second leg matches r2 only if a leg draws exactly one number.
  const int r1 = random_next(), r2 = random_next();
  random_seed(7);
  v->heading = 1;
  v->speed = 100;
  load("until time 10\nrandom 0.1 90\n");
  step(2);
  // The draw, 0 to 32767, maps to a turn from +90 to -90 degrees: 0 gives 1 + 1.571 rad and 32767
  // gives 1 - 1.571.
  EXPECT_NEAR(v->ap_heading, wrap_angle(1 + (1 - 2.0f * r1 / 32767) * 90 / 57.29578f), 1e-5);
  // 185.2 m at 10 m a step: the leg ends after 19 running steps.
  v->heading = 2;
  step(19);
  EXPECT_EQ(v->script.step_state, 0);
  step();
  // The new leg turns from the heading of 2 set meanwhile, not from the first leg's target. The
  // ten-minute until is far off, so the command goes on with leg after leg.
  EXPECT_NEAR(v->ap_heading, wrap_angle(2 + (1 - 2.0f * r2 / 32767) * 90 / 57.29578f), 1e-5);
  EXPECT_EQ(v->script.elapsed_time, 0) << "each leg counts from its start";
  EXPECT_EQ(v->script.position, 1);
}

TEST_F(ai_pilot_test, wait_half_a_minute_leaves_no_time_condition) {
  load("wait 0.5\nstay\n");
  int steps = 0;
  while (v->script.position == 0 && steps < 1000) {
    step();
    ++steps;
  }
  // Half a minute is 300 steps of 0.1 s, and one more starts the command.
  EXPECT_NEAR(steps, 301, 1);
  // The wait runs on until_time itself, so it has to clear it; a value left behind would hold the
  // stay that follows.
  EXPECT_EQ(v->script.until_time, 0);
  step(2);
  EXPECT_TRUE(v->script.finished()) << "stay found no condition";
}

TEST_F(ai_pilot_test, thrusters_push_for_their_time_then_stop) {
  load("thrusters 0.5 -0.25 0.1\n");
  step();
  EXPECT_FLOAT_EQ(v->bow_thruster, 0.5f);
  EXPECT_FLOAT_EQ(v->stern_thruster, -0.25f);
  EXPECT_TRUE(v->control_held[held_thrusters]);
  // 0.1 minutes is 60 steps. The first step starts the push, so after 59 more the command is still
  // running, and two further steps are enough to end it.
  step(59);
  EXPECT_EQ(v->script.position, 0);
  step(2);
  EXPECT_TRUE(v->script.finished());
  EXPECT_FALSE(v->control_held[held_thrusters]);
  EXPECT_EQ(v->script.until_time, 0);
}

// ---------------------------------------------------------------- short commands

TEST_F(ai_pilot_test, respawn_puts_the_vehicle_back_at_its_start_flying_or_resting) {
  struct respawn_case {
    int32_t type;
    float start_y;
    bool flying;
  };
  const respawn_case cases[] = {{vehicle_airplane, 500, true}, {vehicle_boat, 0, false}};
  for (const respawn_case& c : cases) {
    SCOPED_TRACE(c.flying ? "flying" : "resting");
    auto made = make(c.type, 100, c.start_y, 200);
    v.swap(made);
    in_scene({v.get()});
    v->heading = 0.75f;
    // The wait of 0 gives the script a first step that captures the start, heading included,
    // before the respawn. That lets the test carry the vehicle far away in between.
    load("wait 0\nrespawn\n");
    step();
    put(*v, 5000, 800, -3000);
    v->heading = 2;
    while (!v->script.finished()) step();
    const vec3 p = v->frame->world_position();
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.z, 200, 1e-3);
    EXPECT_NEAR(heading_of(*v), 0.75f, 1e-4);
    if (c.flying) {
      EXPECT_NEAR(p.y, 500, 1e-3);
      EXPECT_GT(v->speed, 0);
      EXPECT_FALSE(v->in_water);
    } else {
      EXPECT_TRUE(v->in_water);
      EXPECT_LT(p.y, 1);
    }
  }
}

TEST_F(ai_pilot_test, moveto_and_moveby_relocate) {
  auto boat = make(vehicle_boat, 10, 0, 20);
  v.swap(boat);
  in_scene({v.get()});
  load("moveto " + position_words(1000, 2000) + " 90\nmoveby 50 -30 180\n");
  step();
  vec3 p = v->frame->world_position();
  EXPECT_NEAR(p.x, 1000, 0.1);
  EXPECT_NEAR(p.z, 2000, 0.1);
  EXPECT_NEAR(heading_of(*v), 0.5f * pi, 1e-4);
  EXPECT_TRUE(v->in_water);
  step();
  p = v->frame->world_position();
  // The offset is metres east and north in the world: the boat faces east by now, yet 50 and -30
  // change x and z directly. The 180 is a new heading and not a turn, as a turn from 90 would give
  // 270.
  EXPECT_NEAR(p.x, 1050, 0.1);
  EXPECT_NEAR(p.z, 1970, 0.1);
  // South is pi or -pi depending on rounding, so the sign is dropped.
  EXPECT_NEAR(std::fabs(heading_of(*v)), pi, 1e-4);
}

TEST_F(ai_pilot_test, each_switch_sets_its_flag) {
  struct switch_case {
    const char* line;
    uint8_t vehicle::*flag;
    uint8_t value;
  };
  // Docking and anchoring also act on the engine: on stops it and off starts it. That is why dock
  // appears twice, once for each flag. Before the step the flag holds the opposite of the wanted
  // value, so a command that does nothing fails.
  const switch_case cases[] = {
      {"lights on", &vehicle::lights_on, 1},  {"lights off", &vehicle::lights_on, 0},
      {"engine on", &vehicle::engine_on, 1},  {"engine off", &vehicle::engine_on, 0},
      {"gear on", &vehicle::gear_down, 1},    {"gear off", &vehicle::gear_down, 0},
      {"door on", &vehicle::doors_open, 1},   {"door off", &vehicle::doors_open, 0},
      {"fold on", &vehicle::folded, 1},       {"fold off", &vehicle::folded, 0},
      {"horn", &vehicle::horn_on, 1},         {"dock on", &vehicle::docked, 1},
      {"dock off", &vehicle::docked, 0},      {"dock on", &vehicle::engine_on, 0},
      {"dock off", &vehicle::engine_on, 1},   {"anchor on", &vehicle::engine_on, 0},
      {"anchor off", &vehicle::engine_on, 1},
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE(c.line);
    v.reset();
    v = make(vehicle_boat);
    in_scene({v.get()});
    (*v).*c.flag = c.value ? 0 : 1;
    load(std::string(c.line) + "\nstay\n");
    step();
    EXPECT_EQ((*v).*c.flag, c.value);
    EXPECT_EQ(v->script.position, 1);
  }
  load("horn\nanimation on\nparachute off\n");
  step(3);
  // The horn command ran on the first of the three steps, and the clock has moved on by 100 ms for
  // each since. Taking off 300 gives the time it ran; the horn sounds for one second from there.
  EXPECT_EQ(v->horn_until, g_world.now_ms - 300 + 1000);
  EXPECT_EQ(v->animation_on[0], 1);
  EXPECT_FALSE(v->parachute_on);
  EXPECT_TRUE(v->script.finished());
}

TEST_F(ai_pilot_test, refuel_repair_and_break) {
  v->fuel_time = 600;
  v->fuel_left = 10;
  load("refuel\nbreak\nrepair\n");
  step();
  EXPECT_FLOAT_EQ(v->fuel_left, 600);
  step();
  EXPECT_TRUE(v->main_element->broken);
  step(3);
  EXPECT_EQ(v->script.position, 1) << "the wreck is still moving";
  // The break command lasts until the wreck lies still, so the repair after it cannot begin while
  // the parts are moving. Freezing the main element stands for coming to rest.
  v->main_element->frozen = true;
  step();
  EXPECT_EQ(v->script.position, 2);
  step();
  EXPECT_FALSE(v->main_element->broken);
  EXPECT_TRUE(v->script.finished());
}

TEST_F(ai_pilot_test, restart_runs_the_script_again_from_where_it_began) {
  load("engage all\nuntil time 1\nfly origin\nrestart\n");
  put(*v, 0, 100, 500);
  step(3);
  ASSERT_EQ(v->script.position, 2);
  // Jumps over the rest of the navigation to the restart, which goes back to position 0 and drops
  // the rules and the time limit of the first run.
  v->script.position = 3;
  step();
  EXPECT_EQ(v->script.position, 0);
  EXPECT_FALSE(v->script.engaged);
  EXPECT_EQ(v->script.until_time, 0);
  // The start point is kept: fly origin still heads back to it.
  put(*v, 0, 100, 2000);
  step(4);
  ASSERT_EQ(v->script.position, 2);
  EXPECT_NEAR(v->ap_heading, pi, 1e-3);
  // From 2000 back to the start at 500 is 1500 m, due south. Had the restart captured the start
  // again, the distance would be about 0.
  EXPECT_NEAR(v->script.last_distance, 1500, 0.5);
}

TEST_F(ai_pilot_test, print_shows_and_speaks_its_text_and_nothing_outside_the_texts) {
  load("print Leaving the harbour\nprint second\n");
  // The script has two texts, so 5 points past them: the command must say nothing and still end.
  // The first text keeps the space after the word print.
  v->script.params[1][0] = 5;
  step(2);
  ASSERT_EQ(g_said.size(), 1u);
  EXPECT_EQ(g_said[0], " Leaving the harbour");
  EXPECT_EQ(g_shown, g_said);
  EXPECT_TRUE(v->script.finished());
}

// ---------------------------------------------------------------- combat

TEST_F(ai_pilot_test, the_engagement_filters_choose_the_targets) {
  struct filter_case {
    const char* rules;
    void (*target)(vehicle&);
    bool engaged;
  };
  // The target stands 1852 m off, one nautical mile, so a range of 2 takes it in and 0.5 leaves it
  // out. Land means on the ground, sea means in the water, and air means neither. The vehicle is
  // on side 1: a target on side 2 is fought and one on side 1 is not.
  const filter_case cases[] = {
      {"engage", [](vehicle&) {}, true},
      {"engage me", [](vehicle&) {}, false},
      {"engage me", [](vehicle& t) { t.is_user_vehicle = 1; }, true},
      {"engage land", [](vehicle& t) { t.in_water = 1; }, false},
      {"engage land", [](vehicle& t) { t.on_ground = 1; }, true},
      {"engage sea", [](vehicle& t) { t.in_water = 1; }, true},
      {"engage sea", [](vehicle& t) { t.on_ground = 1; }, false},
      {"engage air", [](vehicle& t) { t.on_ground = 1; }, false},
      {"engage air", [](vehicle&) {}, true},
      {"engage all all", [](vehicle& t) { t.in_water = 1; }, true},
      // 1 nm away.
      {"engage land range 2", [](vehicle& t) { t.on_ground = 1; }, true},
      {"engage range 0.5", [](vehicle&) {}, false},
      {"engage", [](vehicle& t) { t.main_element->broken = true; }, false},
      {"engage", [](vehicle& t) { t.axis_allied = 2; }, true},
      {"engage", [](vehicle& t) { t.axis_allied = 1; }, false},
  };
  for (const filter_case& c : cases) {
    SCOPED_TRACE(c.rules);
    auto target = make(vehicle_car, 0, 100, 1852);
    in_scene({v.get(), target.get()});
    v->axis_allied = 1;
    c.target(*target);
    load(std::string(c.rules) + "\nuntil time 1\nstay\n");
    // Engage and until take a step each, then the stay starts and runs once. The lasting command
    // gives the rules time to act.
    step(4);
    EXPECT_EQ(v->attack_mode != 0, c.engaged);
    EXPECT_STREQ(v->script.status_text, c.engaged ? "Engaging Test Craft" : "Seeking Targets");
  }
}

TEST_F(ai_pilot_test, a_vehicle_without_a_side_fights_and_is_fought_by_all) {
  auto target = make(vehicle_car, 0, 100, 500);
  target->axis_allied = 3;
  in_scene({v.get(), target.get()});
  v->axis_allied = 0;
  load("engage\nuntil engage 1\nstay\nlights on\n");
  step(4);
  EXPECT_TRUE(v->attack_mode);
  EXPECT_EQ(v->script.position, 3) << "until engage ended the stay";
}

TEST_F(ai_pilot_test, the_later_target_steers_and_the_pursuit_leads_and_keeps_clear_of_the_surface) {
  auto first = make(vehicle_boat, 1000, 0, 0);
  auto second = make(vehicle_boat, 0, 0, 200);
  second->velocity = {10, 2, 0};
  second->altitude = 10;
  second->roll = 0.3f;
  second->sea_altitude = 0;
  second->ground_altitude = -50;
  // The order in the scene matters: both boats qualify, and the one handled later overwrites the
  // heading set for the earlier one.
  in_scene({v.get(), first.get(), second.get()});
  load("engage\nuntil time 1\nstay\n");
  step(4);
  // Lead 5 ms a metre at 200 m: one second of the target's motion.
  EXPECT_NEAR(v->ap_heading, std::atan2(10.0f, 200.0f), 1e-4);
  // The surface is the higher of sea and ground, 0 and not -50, and the pursuit stays 50 m above
  // it. The led altitude would be 10 + 2 = 12, so the floor takes over; at 300 the lead gives 302
  // and the floor no longer matters.
  EXPECT_FLOAT_EQ(v->ap_altitude, 50);
  EXPECT_FLOAT_EQ(v->attack_bank, 0.3f);
  EXPECT_FLOAT_EQ(v->attack_altitude, 10);
  EXPECT_NEAR(v->attack_distance, 200, 1e-3);
  EXPECT_STREQ(v->script.status_text, "Engaging Test Craft");
  second->altitude = 300;
  step();
  EXPECT_FLOAT_EQ(v->ap_altitude, 302);
  // A broken target is dropped at once.
  second->main_element->broken = true;
  step();
  EXPECT_NEAR(v->ap_heading, 0.5f * pi, 1e-3);
}

TEST_F(ai_pilot_test, turrets_use_guns_to_1000_m_and_guided_weapons_beyond) {
  arm({"guided", "gun"});
  v->in_water = 1;
  v->frame->set_position(0, 0, 0);
  v->frame->update_world();
  struct turret_case {
    float range;
    int32_t fired_station;
  };
  // 1000 m still belongs to the gun. The launcher is station 1, so picking the first station that
  // could fire would fail the first case. The fire range of 1 nautical mile, 1852 m, covers both
  // distances.
  const turret_case cases[] = {{1000, 2}, {1200, 1}};
  for (const turret_case& c : cases) {
    SCOPED_TRACE(c.range);
    // The stations serve both cases, so a shot still in flight from the first must be put back
    // before the second looks at in_flight.
    for (int32_t i = 0; i < 2; ++i) v->weapon_stations[static_cast<size_t>(i)]->reset(false);
    auto target = make(vehicle_boat, 0, 0, c.range);
    target->in_water = 1;
    in_scene({v.get(), target.get()});
    load("engage fire 1\nuntil time 1\nstay\n");
    step(4);
    EXPECT_EQ(v->selected_station, c.fired_station);
    EXPECT_TRUE(v->weapon_stations[static_cast<size_t>(c.fired_station - 1)]->in_flight);
    EXPECT_EQ(v->script.shots_fired, 1);
    EXPECT_STREQ(v->script.status_text, "Shooting Test Craft");
  }
}

TEST_F(ai_pilot_test, a_surface_gun_waits_100_ms_and_a_launcher_2500_ms_at_rate_4) {
  g_world.sim_rate = 4;
  // Half the gun's wait a step.
  g_world.frame_time = 0.05f;
  struct wait_case {
    const char* station;
    float range;
    int32_t wait_ms;
  };
  const wait_case cases[] = {{"gun", 500, 100}, {"guided", 1500, 2500}};
  for (const wait_case& c : cases) {
    SCOPED_TRACE(c.station);
    v.reset();
    v = make(vehicle_boat);
    arm({c.station});
    v->in_water = 1;
    auto target = make(vehicle_boat, 0, 0, c.range);
    in_scene({v.get(), target.get()});
    load("engage fire 1\nuntil time 1\nstay\n");
    step(3);
    // The clock is read before the step that fires, since the next shot time counts from the time
    // that step sees.
    const int32_t now = g_world.now_ms;
    step();
    ASSERT_EQ(v->script.shots_fired, 1);
    EXPECT_EQ(v->script.next_shot_time, now + c.wait_ms);
    // Putting the shot back on its station rules out an empty station as the reason for silence.
    // The next step comes 50 ms after the shot, inside even the gun's 100 ms.
    v->weapon_stations[0]->reset(false);
    step();
    EXPECT_EQ(v->script.shots_fired, 1) << "not before the next shot time";
  }
}

namespace {

// What the first station's shot took as it left: the shell's speed and
// the aim's lead (the target's velocity less the firer's).
struct shot_seen {
  bool fired = false;
  float speed = 0;
  vec3 lead;
};
// Global because the neighbour table takes a plain function pointer, which cannot carry captured
// state. The test clears it for each rate.
shot_seen g_shot;

// The script's step as the vehicle's control steps run it, noting the shot.
void script_step_noting_the_shot(vehicle& at) {
  weapon* w = at.weapon_stations[0];
  const bool flying = w && w->in_flight;
  at.script.step(at);
  // The shot is recognised by in_flight turning on during this one step, and its values are copied
  // right away, before later steps can change them. The first shot is kept and later ones are
  // ignored.
  if (w && w->in_flight && !flying && !g_shot.fired) g_shot = {true, w->speed, w->lead_vector};
}

}  // namespace

// The script fires inside the boat's control steps. Its shell leaves with
// the boat's 10 m/s added and its aim leads by that at x16 as at x1, not by
// the boat's movement over the frame taken as made in one step (16 times
// the speed). The boat's model, controls and weapons' step stand still:
// the shell's start is all that is judged.
TEST_F(ai_pilot_test, a_scripted_gun_s_shell_leaves_with_the_boat_s_velocity_at_every_rate) {
  struct rate_case {
    const char* what;
    float rate;
  };
  const rate_case cases[] = {{"x1", 1}, {"x16", 16}};
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.what);
    vehicle_neighbours& n = g_vehicle_neighbours;
    // The table is filled afresh with the real functions for each rate, then the steps that are
    // not judged are replaced by empty ones. The script step is wrapped and not emptied, as it is
    // what fires.
    n = real_vehicle_neighbours();
    for (void (**f)(vehicle&) : {&n.autopilot_step, &n.autopilot_controller, &n.built_in_model, &n.model_elements,
                                 &n.update_effects, &n.update_level_of_detail, &n.update_live_sounds,
                                 &n.update_weapons, &n.record_track})
      *f = [](vehicle&) {};
    n.trim_sails = [](vehicle&, bool) {};
    n.script_step = script_step_noting_the_shot;
    g_shot = {};
    // Ten frames a second.
    scene_proxie& w = g_world;
    w.sim_rate = c.rate;
    w.real_frame_time = 0.1f;
    // Simulated time a frame is 0.1 s at x1 and 1.6 s at x16. The sub-steps must add up to it:
    // eleven of about 0.009 s or of about 0.145 s.
    w.frame_time = 0.1f * c.rate;
    w.sub_steps = 11;
    w.sub_step = w.frame_time / 11;
    v.reset();
    v = make(vehicle_boat);
    arm({"gun"});
    v->in_water = 1;
    auto target = make(vehicle_boat, 0, 0, 500);
    target->in_water = 1;
    in_scene({v.get(), target.get()});
    // The boat went north at 10 m/s over the last frame, as the weapons'
    // step of each frame tracks the stations' frames (no move of the
    // floating origin meanwhile).
    w.no_origin_shift = 1;
    // Updating the station's frame before and after the move gives it the two ends of the last
    // frame's path, 1 m at x1 and 16 m at x16. Both mean 10 m/s when divided by the whole frame
    // time.
    frame* base = v->weapon_stations[0]->base_frame;
    base->update();
    put(*v, 0, 0, 10 * w.frame_time);
    base->update();
    load("engage fire 1\nuntil time 1\nstay\n");
    for (int i = 0; i < 10 && !g_shot.fired; ++i) {
      v->update();
      // The test moves the clock itself, by the simulated frame of 100 or 1600 ms, and gives the
      // script ten frames at most to fire.
      w.now_ms += static_cast<int32_t>(1000 * w.frame_time);
    }
    ASSERT_TRUE(g_shot.fired);
    EXPECT_NEAR(g_shot.speed, 810, 0.5f) << "800 m/s from the barrel, ahead, and the boat's 10";
    EXPECT_NEAR(g_shot.lead.x, 0, 1e-3);
    // The target lies still, so its velocity less the boat's 10 m/s north is -10 along z.
    EXPECT_NEAR(g_shot.lead.z, -10, 1e-3);
  }
}

TEST_F(ai_pilot_test, nose_guns_fire_inside_500_m_and_guided_weapons_beyond) {
  struct nose_case {
    const char* station;
    float range;
    float offset;
    bool fires;
  };
  // Exactly 500 m belongs to neither kind. The salvo gun needs a close aim: 30 m aside at 300 m,
  // about 6 degrees, is too wide. The guided weapon allows 200 m aside at 600 m, about 18 degrees,
  // but not 400, about 34. The plain gun has no salvo rate and stays silent at any of this.
  const nose_case cases[] = {
      {"rapid", 499, 0, true},   {"rapid", 500, 0, false},  {"rapid", 300, 30, false},
      {"guided", 600, 0, true},  {"guided", 500, 0, false}, {"guided", 600, 200, true},
      {"guided", 600, 400, false}, {"gun", 300, 0, false},
  };
  for (const nose_case& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + std::to_string(c.range) + " " + std::to_string(c.offset));
    v.reset();
    v = make(vehicle_airplane, 0, 500, 0);
    arm({c.station});
    auto target = make(vehicle_airplane, c.offset, 500, c.range);
    in_scene({v.get(), target.get()});
    load("engage fire 1\nuntil time 1\nstay\n");
    step(4);
    EXPECT_EQ(v->script.shots_fired, c.fires ? 1 : 0);
    EXPECT_EQ(v->selected_station, c.fires ? 1 : 0);
    if (c.fires) {
      EXPECT_EQ(v->weapon_stations[0]->target, target->frame);
    }
  }
}

TEST_F(ai_pilot_test, a_vehicle_without_stations_pursues_and_never_fires) {
  auto target = make(vehicle_boat, 0, 0, 100);
  v->in_water = 1;
  in_scene({v.get(), target.get()});
  load("engage fire 1\nuntil time 1\nstay\n");
  step(20);
  EXPECT_TRUE(v->attack_mode);
  EXPECT_EQ(v->script.shots_fired, 0);
  EXPECT_EQ(v->selected_station, 0);

  // Without a fire range nothing fires either.
  arm({"gun"});
  // Now there is a gun and a target 100 m away, so the missing fire range is what keeps it silent.
  load("engage\nuntil time 1\nstay\n");
  step(20);
  EXPECT_EQ(v->script.shots_fired, 0);
}

TEST_F(ai_pilot_test, disengage_lifts_the_rules) {
  auto target = make(vehicle_boat, 0, 0, 100);
  target->in_water = 1;
  in_scene({v.get(), target.get()});
  // Sets every rule the disengage has to lift, so that the zeros checked at the end are a change
  // and not the initial state.
  load("engage all sea range 1 fire 1\nuntil time 1\nstay\ndisengage\n");
  step(4);
  ASSERT_TRUE(v->attack_mode);
  v->script.position = 3;
  // Chosen by hand, since this vehicle has no stations of its own; the disengage must bring the
  // selection back to 0 in its single step.
  v->selected_station = 2;
  step();
  EXPECT_FALSE(v->script.engaged);
  EXPECT_FALSE(v->attack_mode);
  EXPECT_EQ(v->selected_station, 0);
  EXPECT_EQ(v->script.engage_kind, 0);
  EXPECT_EQ(v->script.fire_range, 0);
}
