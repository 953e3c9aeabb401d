// A weapon's file and build, its shot and flight, and its aim: read from
// weapon folders made by the tests, fired under a bare carrier frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "app/globals.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "effects/weapon.h"
#include "scene_graph/visual.h"
#include "support_weapon.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

using weapon_file = weapon_test;

// Each row is a config text and the check for what the loader derives from it. A config line is a
// value, a tab and a bracketed key, and the keys a row leaves out show the defaults, which depend
// on the kind of weapon.
TEST_F(weapon_file, each_kind_takes_its_defaults) {
  struct kind_case {
    const char* what;
    const char* text;
    // Returns void because the fatal ASSERT macros need that. An ASSERT that fails inside a check
    // leaves only that lambda, so the loop still goes on to the next row.
    std::function<void(const weapon&)> check;
  };
  const kind_case cases[] = {
      {"a gun", "800\t[launch_vel]\n",
       [](const weapon& w) {
         EXPECT_FALSE(w.bomb);
         EXPECT_EQ(w.max_rounds, 1);
         EXPECT_FLOAT_EQ(w.reload_time, 1);
         // No mass is given, so it counts as 1 and the damage is 5 * 1 = 5.
         EXPECT_FLOAT_EQ(w.damage, 5 * std::pow(1.0f, 0.3333f));
         EXPECT_EQ(w.ccip_frame, nullptr);
       }},
      {"a bomb", "250\t[mass]\n",
       [](const weapon& w) {
         // With neither a launch velocity nor a burn time the weapon counts as a bomb. The gun row
         // above has the one, the rocket row below has the other, and neither is a bomb.
         EXPECT_TRUE(w.bomb);
         ASSERT_NE(w.ccip_frame, nullptr);
         EXPECT_STREQ(w.ccip_frame->name, "ccip");
         // The damage grows with about the cube root of the mass: 250 to the power 0.3333 is about
         // 6.298, so about 31.49.
         EXPECT_NEAR(w.damage, 5 * std::pow(250.0f, 0.3333f), 1e-3);
       }},
      {"a rocket", "250\t[mass]\n5\t[burn_time]\n", [](const weapon& w) { EXPECT_FALSE(w.bomb); }},
      {"a laser in any case", "1\t[LASER_Weapon]\n0.3\t[laser_width]\n",
       [](const weapon& w) {
         // The key in the text is in mixed case, so this holds only if keys are matched without
         // regard to case.
         EXPECT_TRUE(w.laser_weapon);
         EXPECT_EQ(w.max_rounds, 5000);
         EXPECT_FLOAT_EQ(w.reload_time, 0.1f);
         EXPECT_FLOAT_EQ(w.width, 0.3f);
         EXPECT_FLOAT_EQ(w.mass, 0);
         ASSERT_NE(w.beam, nullptr);
         EXPECT_FLOAT_EQ(w.beam->beam_length, 3000);
       }},
      {"the last width key wins", "0.2\t[water_width]\n0.7\t[salvo_size]\n",
       [](const weapon& w) { EXPECT_FLOAT_EQ(w.width, 0.7f); }},
      {"fixed rapid fire fires as group -1", "10\t[salvo_rate]\n",
       [](const weapon& w) {
         EXPECT_TRUE(w.rapid_fire);
         // The group turns to -1 only for a gun that fires rapidly, cannot turn and names no
         // group. The next two rows each change one of these and get 3 and 0.
         EXPECT_EQ(w.weapon_group, -1);
         EXPECT_EQ(w.max_rounds, 500);
         EXPECT_FLOAT_EQ(w.damage, 1);
         // 10 rounds a second are 1000 / 10 = 100 ms apart.
         EXPECT_EQ(w.spray_interval_ms, 100);
       }},
      {"an explicit group is kept", "10\t[salvo_rate]\n3\t[weapon_group]\n",
       [](const weapon& w) { EXPECT_EQ(w.weapon_group, 3); }},
      {"a turning rapid-fire gun keeps group 0", "10\t[salvo_rate]\n0\t[fixed_rotation]\n",
       [](const weapon& w) { EXPECT_EQ(w.weapon_group, 0); }},
      {"a water cannon", "1\t[water_cannon]\n40\t[launch_vel]\n",
       [](const weapon& w) {
         EXPECT_EQ(w.max_rounds, 5000);
         EXPECT_FLOAT_EQ(w.reload_time, 0.2f);
         EXPECT_NE(w.spray, nullptr);
         EXPECT_FLOAT_EQ(w.base_frame->radius, 1000);
       }},
  };
  for (const kind_case& c : cases) {
    // Names the row in a failure message, since all rows share the same lines of code.
    SCOPED_TRACE(c.what);
    write_cfg("w", c.text);
    auto w = load("w");
    // Unlike an ASSERT inside a check, this one ends the whole test and the remaining rows do not
    // run.
    ASSERT_NE(w, nullptr);
    c.check(*w);
  }
}

TEST_F(weapon_file, the_part_chain_hangs_under_the_carrier_at_the_file_offsets) {
  write_cfg("gun", "800\t[launch_vel]\n2\t[turret_y]\n1.5\t[barrel_z]\n0.5\t[launch_z]\n0.25\t[beta_base]\n");
  auto w = std::make_unique<weapon>();
  // The name picks the folder the config is read from, so it has to be set before the load; the
  // station offset is set before it too, as the load places the base frame by it.
  std::snprintf(w->name, sizeof w->name, "gun");
  w->station_offset = {1, 0, -3};
  ASSERT_TRUE(w->load(&carrier));
  ASSERT_NE(w->shell_frame, nullptr);
  // Each part hangs under the one before it: carrier, base, turret, barrel, shell. Turning the
  // turret therefore carries the barrel and the shell along.
  EXPECT_EQ(w->base_frame->parent, &carrier);
  EXPECT_EQ(w->turret_frame->parent, w->base_frame);
  EXPECT_EQ(w->barrel_frame->parent, w->turret_frame);
  EXPECT_EQ(w->shell_frame->parent, w->barrel_frame);
  EXPECT_FLOAT_EQ(w->base_frame->local_z(), -3);
  EXPECT_FLOAT_EQ(w->turret_frame->local_y(), 2);
  EXPECT_FLOAT_EQ(w->shell_frame->local_z(), 0.5f);
  EXPECT_FLOAT_EQ(w->turret_yaw, 0.25f);
  // This is the smart pointer's reset, which destroys the weapon, not the weapon's own reset
  // method that puts it back on its barrel.
  w.reset();
  EXPECT_EQ(carrier.child_count, 0) << "the release takes the whole chain";
}

TEST_F(weapon_file, a_missing_file_or_carrier_builds_nothing) {
  auto w = std::make_unique<weapon>();
  std::snprintf(w->name, sizeof w->name, "none");
  EXPECT_FALSE(w->load(&carrier));
  EXPECT_TRUE(log_has("Failed to load weapons\\none\\weapon.cfg"));
  write_cfg("gun", "800\t[launch_vel]\n");
  std::snprintf(w->name, sizeof w->name, "gun");
  // The file exists this time, so the null carrier alone makes the load fail, and it does so
  // before a base frame is left behind.
  EXPECT_FALSE(w->load(nullptr));
  EXPECT_EQ(w->base_frame, nullptr);
  EXPECT_EQ(carrier.child_count, 0);
}

// The same weapon name has two files that differ only in launch velocity, so the velocity tells
// which one was read.
TEST_F(weapon_file, a_vehicle_s_own_copy_comes_first) {
  write_cfg("gun", "800\t[launch_vel]\n");
  write_cfg("gun", "600\t[launch_vel]\n", "vehicles/tug");
  std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "vehicles\\tug");
  auto own = load("gun");
  // A zero first character makes the folder name empty, and the second load then finds the shared
  // file. The folder is looked at during the load, so the weapon already loaded keeps its 600.
  g_world.current_vehicle_folder[0] = 0;
  auto shared = load("gun");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_FLOAT_EQ(own->launch_vel, 600);
  EXPECT_FLOAT_EQ(shared->launch_vel, 800);
}

TEST_F(weapon_file, odd_numbers_long_tokens_and_unsafe_names_are_skipped) {
  // Read in full, 300 sevens are about 7.8e299, far beyond what a float can hold.
  const std::string long_token(300, '7');
  write_cfg("odd", "nan\t[launch_vel]\ninf\t[mass]\n-inf\t[damage]\n" + long_token +
                       "\t[kill_radius]\n..\\..\\x.dds\t[bump_name]\na/b\t[bump_name]\n12\t[time_max]\n");
  auto w = load("odd");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->bomb) << "a nan velocity is no velocity";
  // The infinite mass is skipped and the default of 1 stays.
  EXPECT_FLOAT_EQ(w->mass, 1);
  EXPECT_TRUE(std::isfinite(w->damage));
  EXPECT_TRUE(std::isfinite(w->kill_radius)) << "the long token is cut, and the pairs stay in step";
  // This is the last pair in the file. If the long token were split in two, values and keys would
  // shift against each other from there on and this value would be lost.
  EXPECT_FLOAT_EQ(w->time_max, 12);
  // Both names hold a path separator, so neither is taken and the name stays empty.
  EXPECT_STREQ(w->bump_name, "");
  EXPECT_TRUE(log_has("Skipped nan [launch_vel]"));
  // The counterpart: a plain file name under the same key is taken, so the empty name above comes
  // from the refusal and not from an unread key.
  write_cfg("fine", "bump.dds\t[bump_name]\n");
  auto fine = load("fine");
  ASSERT_NE(fine, nullptr);
  EXPECT_STREQ(fine->bump_name, "bump.dds");
}

// The interval is 1000 ms divided by the rate, cut to a whole number: 3 a second gives 333. A rate
// of zero or below gives 0. A rate of 1e-9 would give 1e12 ms, more than 32 bits can hold, so the
// longest interval takes its place.
TEST_F(weapon_file, the_stream_interval_is_bounded_for_every_rate) {
  struct rate_case {
    const char* rate;
    int32_t interval_ms;
  };
  const rate_case cases[] = {{"0", 0}, {"-3", 0}, {"10", 100}, {"3", 333}, {"1e-9", weapon_longest_interval_ms}};
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.rate);
    write_cfg("jet", std::string("1\t[water_cannon]\n") + c.rate + "\t[salvo_rate]\n");
    auto w = load("jet");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->spray_interval_ms, c.interval_ms);
  }
}

TEST(weapon_helpers, wrap_sides_and_density) {
  // 3.5 lies just past pi, so one full turn is taken off: 3.5 - 6.283 = -2.783. The mirrored angle
  // gains a turn, and 1 is already in range and stays.
  EXPECT_NEAR(wrap_to_pi(3.5f), 3.5f - 2 * pi, 1e-6);
  EXPECT_NEAR(wrap_to_pi(-3.5f), -3.5f + 2 * pi, 1e-6);
  EXPECT_FLOAT_EQ(wrap_to_pi(1), 1);
  // Side 0 is hostile to everyone in these cases, even to another of side 0. Other sides are
  // hostile only when they differ.
  EXPECT_TRUE(sides_hostile(0, 2));
  EXPECT_TRUE(sides_hostile(1, 2));
  EXPECT_FALSE(sides_hostile(2, 2));
  EXPECT_TRUE(sides_hostile(0, 0));
  EXPECT_NEAR(weapon_air_density(0), 1.225f, 1e-5);
  EXPECT_NEAR(weapon_air_density(11000), 0.364f, 2e-3);
  // Half a metre above 11000 m the other branch of the formula applies. Both sides of the switch
  // have to give nearly the same density.
  EXPECT_NEAR(weapon_air_density(11000.5f), 0.364f, 2e-3);
  EXPECT_NEAR(weapon_air_density(11000), weapon_air_density(11000.5f), 2e-3) << "no jump at the switch";
}

// The finite rows fit a volume of pressure - 5000, held between -10000 and the limit: 0 gives
// -5000, 9000 would give 4000 and is cut to 0, and 4000 with a limit of -2000 would give -1000 and
// is cut to -2000. Nan and infinity give the quietest volume, while a huge finite pressure gives
// the loudest. The bounds have to apply before the conversion to an integer, which could not hold
// 1e30.
TEST(weapon_helpers, the_bomb_whistle_stays_within_the_volume_range) {
  struct whistle_case {
    float pressure;
    int32_t limit, volume;
  };
  const whistle_case cases[] = {
      {0, 0, -5000},          {5000, 0, 0},      {9000, 0, 0},          {1e30f, 0, 0},
      {-1e30f, 0, -10000},    {-20000, 0, -10000}, {4000, -2000, -2000}, {std::nanf(""), 0, -10000},
      {INFINITY, 0, -10000},
  };
  for (const whistle_case& c : cases) {
    SCOPED_TRACE(c.pressure);
    EXPECT_EQ(bomb_whistle_volume(c.pressure, c.limit), c.volume);
  }
}

using weapon_flight = weapon_test;

TEST_F(weapon_flight, a_shell_inherits_the_carrier_s_motion) {
  write_cfg("gun", "800\t[launch_vel]\n");
  auto w = load("gun");
  ASSERT_NE(w, nullptr);
  // The boat made 10 m/s straight ahead in the last step.
  w->base_frame->displacement = {0, 0, 10 * g_world.frame_time};
  w->fire();
  EXPECT_TRUE(w->in_flight);
  // The displacement of one frame divided by the frame time is 10 m/s, and it adds to the 800 m/s
  // of the launch because both point along z.
  EXPECT_NEAR(w->speed, 810, 1e-2);
  EXPECT_EQ(w->shell_frame->parent, g_scene.effects);
  EXPECT_FALSE(w->shell_frame->owned) << "the effects root only holds the shell";
  EXPECT_EQ(w->rounds_fired, 1);
  w->fire();
  EXPECT_EQ(w->rounds_fired, 1) << "no second shot while one flies";
}

// The two weapons differ in burn time and thrust. A burn time of 0 counts as none, so the flare
// gets no flame and only slows down.
TEST_F(weapon_flight, a_rocket_burns_only_with_a_burn_time) {
  write_cfg("flare", "20\t[launch_vel]\n0\t[burn_time]\n");
  write_cfg("rocket", "20\t[launch_vel]\n2\t[burn_time]\n200\t[thrust]\n");
  // Well above the sea, which would end the flights at once.
  carrier.set_position(0, 100, 0);
  carrier.update_world();
  auto cold = load("flare");
  auto hot = load("rocket");
  ASSERT_NE(cold, nullptr);
  ASSERT_NE(hot, nullptr);
  cold->fire();
  hot->fire();
  EXPECT_EQ(cold->rocket_flame, nullptr);
  ASSERT_NE(hot->rocket_flame, nullptr);
  EXPECT_FALSE(hot->rocket_flame->smokes);
  ASSERT_NE(hot->trail_smoke, nullptr);
  step(*cold, 0.1f);
  step(*hot, 0.1f);
  EXPECT_LT(cold->speed, 20) << "drag and no thrust";
  EXPECT_GT(hot->speed, 20) << "thrust beats drag";
  // The flame's length is set during the step, at four times its diameter.
  EXPECT_FLOAT_EQ(hot->rocket_flame->size_z, 4 * hot->rocket_flame->diameter);
}

TEST_F(weapon_flight, a_torpedo_runs_under_water_without_gravity) {
  write_cfg("torpedo", "20\t[launch_vel]\n0\t[explodes_in_water]\n10\t[burn_time]\n500\t[mass]\n0.05\t[cross_section]\n");
  // The sea's surface is at height 0, so the carrier and the shot start 10 m under water.
  carrier.set_position(0, -10, 0);
  carrier.update_world();
  auto w = load("torpedo");
  ASSERT_NE(w, nullptr);
  w->fire();
  for (int i = 0; i < 10; ++i) step(*w, 0.05f);
  EXPECT_TRUE(w->in_flight);
  EXPECT_FLOAT_EQ(w->density, 1000);
  // The ten steps make half a second, in which gravity would have built up about 4.9 m/s of fall.
  EXPECT_FLOAT_EQ(w->velocity.y, 0);
}

TEST_F(weapon_flight, a_missile_loses_a_target_seventy_degrees_off_its_nose) {
  write_cfg("missile", "100\t[launch_vel]\n1\t[weapon_guided]\n5\t[burn_time]\n");
  carrier.set_position(0, 100, 0);
  carrier.update_world();
  auto w = load("missile");
  ASSERT_NE(w, nullptr);
  frame target;
  const float a = 70 * pi / 180;
  // The target is at the shell's own height, so the whole 70 degrees are sideways.
  target.set_position(1000 * std::sin(a), 100, 1000 * std::cos(a));
  target.update_world();
  w->target = &target;
  w->fire();
  // Set again after the shot, so that the step is sure to begin with a target whatever firing does
  // to it.
  w->target = &target;
  step(*w, 0.01f);
  EXPECT_EQ(w->target, nullptr);
  EXPECT_TRUE(w->in_flight) << "it flies on unguided";
  const float ahead = 20 * pi / 180;
  target.set_position(1000 * std::sin(ahead), 100, 1000 * std::cos(ahead));
  target.update_world();
  w->target = &target;
  step(*w, 0.01f);
  EXPECT_EQ(w->target, &target) << "twenty degrees off holds the lock";
  // A target right at the shell gives no direction: nothing turns.
  target.set_position(w->shell_frame->world_x(), w->shell_frame->world_y(), w->shell_frame->world_z());
  target.update_world();
  w->target = &target;
  step(*w, 0.01f);
  // The direction to the target has length zero here, and dividing by that length would spread nan
  // into the velocity.
  EXPECT_TRUE(std::isfinite(w->velocity.x) && std::isfinite(w->velocity.y) && std::isfinite(w->velocity.z));
}

// A missile fired level at a target straight ahead at its own height: the
// guidance has no error to correct, and its gravity compensation turns the
// flight up by max(1, 4 - log10(speed) - time) g. At 1000 m/s that holds
// the fall off exactly; at 100 m/s it lifts by one g more than gravity
// takes. A shell without guidance falls by g.
TEST_F(weapon_flight, guidance_turns_a_level_missile_up_against_gravity) {
  struct compensation_case {
    const char* what;
    const char* text;
    float vertical;  // m/s after one step of 0.01 s
  };
  // At 1000 m/s the factor is 4 - 3 = 1 g, which cancels gravity and leaves 0. At 100 m/s it is 4
  // - 2 = 2 g, so 1 g is left over and one step adds 0.0981 m/s upwards. The cross section of 0
  // takes drag out, so only these two act.
  const compensation_case cases[] = {
      {"missile at 1000 m/s", "1000\t[launch_vel]\n1\t[weapon_guided]\n0\t[cross_section]\n", 0},
      {"missile at 100 m/s", "100\t[launch_vel]\n1\t[weapon_guided]\n0\t[cross_section]\n", 9.81f * 0.01f},
      {"unguided shell", "1000\t[launch_vel]\n0\t[cross_section]\n", -9.81f * 0.01f},
  };
  carrier.set_position(0, 100, 0);
  carrier.update_world();
  frame target;
  target.set_position(0, 100, 5000);
  target.update_world();
  for (const compensation_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_cfg("w", c.text);
    auto w = load("w");
    ASSERT_NE(w, nullptr);
    w->fire();
    ASSERT_TRUE(w->in_flight);
    // The unguided shell gets the target as well, which shows that a target alone does not steer
    // it.
    w->target = &target;
    step(*w, 0.01f);
    EXPECT_NEAR(w->velocity.y, c.vertical, 2e-4f);
    EXPECT_NEAR(w->velocity.x, 0, 1e-4f);
    if (w->weapon_guided) {
      EXPECT_EQ(w->target, &target) << "dead ahead: the lock holds";
    }
  }
}

TEST_F(weapon_flight, the_bomb_sight_leads_a_level_bomber) {
  write_cfg("bomb", "250\t[mass]\n");
  auto w = load("bomb");
  ASSERT_NE(w, nullptr);
  // 100 m over the ground at -100, 50 m/s level.
  w->base_frame->displacement = {0, 0, 50 * 0.01f};
  step(*w, 0.01f);
  // A bomb aims at its own predicted impact point: the sight frame serves as its target.
  EXPECT_EQ(w->target, w->ccip_frame);
  // Falling 100 m takes sqrt(2 * 100 / 9.81) = 4.515 s, and 50 m/s over that time leads by 225.8
  // m.
  EXPECT_NEAR(w->fire_time, 4.515f, 1e-3);
  EXPECT_NEAR(w->ccip_frame->world_z(), 225.8f, 0.1f);
  EXPECT_FLOAT_EQ(w->ccip_frame->world_y(), -100);
}

// From a hover the bomb starts with a speed of zero and no direction, from which a pitch could
// come out as nan. Both the prediction and the real flight pass through that state.
TEST_F(weapon_flight, a_bomb_dropped_from_a_hover_falls_finite) {
  write_cfg("bomb", "250\t[mass]\n1000\t[time_max]\n");
  carrier.set_position(0, 5000, 0);
  carrier.update_world();
  auto w = load("bomb");
  ASSERT_NE(w, nullptr);
  w->predict_bomb_impact();
  ASSERT_NE(w->ccip_frame, nullptr);
  EXPECT_TRUE(std::isfinite(w->ccip_frame->world_y()));
  EXPECT_LT(w->ccip_frame->world_y(), -100) << "the prediction ends below the ground";
  EXPECT_NEAR(w->ccip_frame->world_x(), 0, 1e-3);
  w->fire();
  ASSERT_TRUE(w->in_flight);
  // The loop covers 30 s. Even without drag, 5000 m take about 31.9 s to fall, so these steps are
  // in the air, and the long time limit does not cut them short.
  for (int i = 0; i < 300 && w->in_flight; ++i) {
    step(*w, 0.1f);
    ASSERT_TRUE(std::isfinite(w->pitch)) << "step " << i;
    ASSERT_TRUE(std::isfinite(w->shell_frame->world_y())) << "step " << i;
  }
}

TEST_F(weapon_flight, limited_rounds_finish_a_launcher_and_unlimited_ones_rearm) {
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "limited" : "unlimited");
    g_app.limited_ammo = limited;
    write_cfg("missile", "50\t[launch_vel]\n0.05\t[time_max]\n");
    auto w = load("missile");
    ASSERT_NE(w, nullptr);
    w->fire();
    // The flight ends by its time limit after about 5 steps. The bound of 20 only keeps a flight
    // that never ends from hanging the test.
    for (int i = 0; i < 20 && w->in_flight && !w->idle; ++i) step(*w, 0.01f);
    EXPECT_EQ(w->idle, limited);
    EXPECT_EQ(w->shell_frame->active, !limited) << "no missile shown on a spent launcher";
    EXPECT_EQ(w->shell_frame->parent, w->barrel_frame);
    // With unlimited rounds the count goes back to 0 when the launcher rearms; with limited rounds
    // it stays at 1, which is the whole load.
    EXPECT_EQ(w->rounds_fired, limited ? 1 : 0);
    const int32_t before = w->rounds_fired;
    w->fire();
    // The spent launcher ignores the shot and its count stays, while the rearmed one counts from 0
    // to 1 again.
    EXPECT_EQ(w->rounds_fired, limited ? before : 1);
  }
}

// Two rounds in the file give three releases, and further calls release nothing.
TEST_F(weapon_flight, a_water_bomb_releases_its_rounds_plus_one) {
  g_app.limited_ammo = 1;
  write_cfg("tank", "1\t[water_bomb]\n2\t[max_rounds]\n");
  auto w = load("tank");
  ASSERT_NE(w, nullptr);
  int released = 0;
  for (int i = 0; i < 10; ++i) {
    const int32_t before = w->rounds_fired;
    w->fire();
    // Adding up the change over each call counts real releases, so calls that are refused or come
    // too early add nothing.
    released += w->rounds_fired - before;
    // The clock is moved by hand; without it all ten calls would fall in the same instant.
    g_world.now_ms += 500;
  }
  EXPECT_EQ(released, 3);
}

TEST_F(weapon_flight, a_reset_stops_a_flight_and_can_leave_the_weapon_ready) {
  write_cfg("gun", "800\t[launch_vel]\n");
  auto w = load("gun");
  ASSERT_NE(w, nullptr);
  w->fire();
  ASSERT_NE(w->trail_smoke, nullptr);
  // With false the weapon stays ready to fire, while the call without an argument further down
  // leaves it idle. Both are the weapon's own method.
  w->reset(false);
  EXPECT_FALSE(w->in_flight);
  EXPECT_FALSE(w->idle);
  EXPECT_EQ(w->trail_smoke, nullptr);
  EXPECT_EQ(w->shell_frame->parent, w->barrel_frame);
  // Firing handed the shell to the effects root without ownership. Back under the barrel it has to
  // be owned again, or the part chain would not release it.
  EXPECT_TRUE(w->shell_frame->owned);
  w->reset();
  EXPECT_TRUE(w->idle);
  // An idle weapon must not start a flight from its update.
  w->update();
  EXPECT_FALSE(w->in_flight);
}

TEST_F(weapon_flight, bullets_splash_in_the_sea_and_on_the_ground) {
  // Ground 10 m above the sea here: a bullet can land on either.
  g_world.default_ground_height = 10;
  write_cfg("mg", "10\t[salvo_rate]\n300\t[launch_vel]\n");
  auto w = load("mg");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->spray, nullptr);
  w->fire();
  ASSERT_TRUE(w->spray_on);
  sprinkle& s = *w->spray;
  // The bullets are placed by hand so that each meets one case: one below the sea and the ground,
  // one between the two, and one above both and rising.
  s.count = 3;
  s.state[0] = s.state[1] = s.state[2] = tracer_in_flight;
  s.world_position[0] = {0, -1, 50};
  s.velocity[0] = {0, -5, 300};
  s.world_position[1] = {0, 5, 60};
  s.velocity[1] = {0, -5, 300};
  s.world_position[2] = {0, 20, 70};
  s.velocity[2] = {0, 1, 300};
  step(*w, 0.01f);
  // At -1 m this bullet is below the ground's 10 m as well, so the sea has to be tested first.
  EXPECT_EQ(s.state[0], tracer_water_splash);
  EXPECT_FLOAT_EQ(s.world_position[0].y, 0);
  // A splash does not move, so its slot uses the vertical velocity again as a counter that has to
  // start from 0.
  EXPECT_FLOAT_EQ(s.velocity[0].y, 0) << "the splash's frame counter starts";
  EXPECT_FLOAT_EQ(s.velocity[0].z, 0) << "the splash stays where the bullet fell";
  EXPECT_EQ(s.state[1], tracer_ground_splash);
  // The bullet was at 5 m and is lifted to the ground's height, so the splash shows on the
  // surface.
  EXPECT_FLOAT_EQ(s.world_position[1].y, 10);
  EXPECT_FLOAT_EQ(s.velocity[1].z, 0);
  EXPECT_EQ(s.state[2], tracer_in_flight);
}

using weapon_aim = weapon_test;

TEST_F(weapon_aim, wanted_angles_for_a_target) {
  struct aim_case {
    const char* what;
    const char* text;
    vec3 target;
    float bearing, elevation;
  };
  // The gun needs half the arcsine of g * distance / velocity squared: 0.5 * asin(9810 / 640000),
  // about 0.0077 rad. In the sea row the huge velocity makes that term vanish, which leaves the
  // lift of twice the 3 m depth over 100 m. The guided row gets neither lift, and its bearing is
  // negative because the target lies towards positive x.
  const aim_case cases[] = {
      {"a gun at 1000 m", "800\t[launch_vel]\n", {0, 0, 1000}, 0, 0.5f * std::asin(9.81f * 1000 / 640000)},
      {"a bomb lifts by pi/4", "250\t[mass]\n", {0, 0, 50}, 0, pi / 4},
      {"3 m under the sea at 100 m", "1e6\t[launch_vel]\n", {0, -3, 100}, 0, std::atan2(6.0f, 100.0f)},
      {"a guided weapon takes the plain angles", "1e3\t[launch_vel]\n1\t[weapon_guided]\n", {100, -3, 100},
       -pi / 4, std::atan2(-3.0f, std::sqrt(20000.0f + 9))},
  };
  for (const aim_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Base and target at the same height: level aim but for the lifts.
    carrier.set_position(0, c.target.y, 0);
    carrier.update_world();
    write_cfg("w", c.text);
    auto w = load("w");
    ASSERT_NE(w, nullptr);
    frame target;
    target.set_position(c.target.x, c.target.y, c.target.z);
    target.update_world();
    // Only the guided row has a sideways target. Its carrier goes back to height 0, so the 3 m of
    // depth show up as a plain downward angle.
    if (c.target.x != 0) {
      carrier.set_position(0, 0, 0);
      carrier.update_world();
    }
    w->target = &target;
    w->aim_at_target();
    EXPECT_NEAR(w->aim_bearing, c.bearing, 1e-5);
    EXPECT_NEAR(w->aim_elevation, c.elevation, 1e-5);
    // The target frame is destroyed before the weapon at the end of the pass, so the weapon lets
    // go of it first.
    w->target = nullptr;
  }
}

TEST_F(weapon_aim, the_turret_slews_the_short_way_inside_its_limits) {
  // Limits of -4 and 4 reach past pi on both sides, which lets this turret cross the point
  // straight behind.
  write_cfg("turret", "800\t[launch_vel]\n0\t[fixed_rotation]\n0\t[fixed_elevation]\n-4\t[beta_base_min]\n"
                      "4\t[beta_base_max]\n");
  write_cfg("narrow", "800\t[launch_vel]\n0\t[fixed_rotation]\n-1\t[beta_base_min]\n1\t[beta_base_max]\n");
  write_cfg("fixed", "800\t[launch_vel]\n");
  auto t = load("turret");
  auto n = load("narrow");
  auto f = load("fixed");
  ASSERT_TRUE(t && n && f);
  // The slew goes by the real frame time, so 2000 calls make 20 s, enough to reach the limits.
  g_world.real_frame_time = 0.01f;
  t->turret_yaw = -3.0f;
  t->aim_bearing = 3.0f;
  t->slew_turret();
  // From -3 to 3 is 6 rad the direct way but only 0.283 rad through pi, so the yaw has to go down.
  EXPECT_LT(t->turret_yaw, -3.0f) << "through pi, not through 0";
  n->aim_bearing = 1.9f;
  f->aim_bearing = 1.0f;
  f->aim_elevation = 0.5f;
  for (int i = 0; i < 2000; ++i) {
    n->slew_turret();
    f->slew_turret();
  }
  // The wanted 1.9 lies outside the limit, so the turret stops at 1 and holds there.
  EXPECT_NEAR(n->turret_yaw, 1, 1e-6);
  // Its file frees neither rotation nor elevation. Both are fixed by default, so the aim has no
  // effect.
  EXPECT_FLOAT_EQ(f->turret_yaw, 0);
  EXPECT_FLOAT_EQ(f->barrel_pitch, 0);
  t->aim_elevation = 3;
  for (int i = 0; i < 2000; ++i) t->slew_turret();
  EXPECT_NEAR(t->barrel_pitch, 1.25f, 1e-6) << "the elevation limit";
}

TEST_F(weapon_aim, the_arc_and_the_lock) {
  write_cfg("gun", "800\t[launch_vel]\n-0.5\t[beta_base_min]\n0.5\t[beta_base_max]\n");
  write_cfg("missile", "100\t[launch_vel]\n1\t[weapon_guided]\n-0.5\t[beta_base_min]\n0.5\t[beta_base_max]\n");
  auto gun = load("gun");
  auto missile = load("missile");
  ASSERT_TRUE(gun && missile);
  frame at_07, at_03, at_02, at_06;
  // The first entry spells out std::pair so that the list's type can be deduced, and the others
  // follow it. Each target stands 1000 m away at its named angle.
  for (auto [f, a] : {std::pair{&at_07, 0.7f}, {&at_03, 0.3f}, {&at_02, 0.2f}, {&at_06, 0.6f}}) {
    f->set_position(1000 * std::sin(a), 0, 1000 * std::cos(a));
    f->update_world();
  }
  EXPECT_TRUE(gun->target_in_arc(&at_03));
  EXPECT_FALSE(gun->target_in_arc(&at_07));
  // The limit of 0.5 widens to 1.0 for a guided weapon, so 0.7 falls inside, while the gun above
  // refuses the same target.
  EXPECT_TRUE(missile->target_in_arc(&at_07)) << "a guided weapon looks 0.5 rad wider";
  // The widest angle allowed at the start, and then the best one found so far: 0.3 beats 0.5 and
  // locks, then 0.2 beats 0.3 and takes the lock over. A caller has to carry it through one pass
  // over the targets.
  float best = 0.5f;
  EXPECT_TRUE(missile->try_lock_target(&at_03, &best));
  EXPECT_TRUE(missile->try_lock_target(&at_02, &best));
  EXPECT_EQ(missile->target, &at_02);
  EXPECT_NEAR(best, 0.2f, 1e-4);
  // Back to the full cone, which starts a new pass; 0.6 lies outside it.
  best = 0.5f;
  EXPECT_FALSE(missile->try_lock_target(&at_06, &best));
  EXPECT_EQ(missile->target, nullptr) << "a pass with nothing in the cone drops the lock";
  EXPECT_FALSE(gun->try_lock_target(&at_02, &best)) << "only guided weapons lock";
}

}  // namespace
