// Numbers of weapon.cfg that are finite but far outside what they mean: a
// reload no clock can hold or that ends past the clock's end, and turning
// limits given the wrong way round.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "effects/weapon.h"
#include "support_clock_spans.h"
#include "support_weapon.h"

namespace {

using weapon_file_ranges = weapon_test;

TEST_F(weapon_file_ranges, a_water_bomb_waits_at_most_a_billion_ms_either_way_whatever_its_reload) {
  for (const out_of_range_seconds& c : out_of_range_seconds_cases) {
    SCOPED_TRACE(c.trace());
    write_cfg("tank", std::string("1\t[water_bomb]\n") + (c.file_value ? c.file_value : "0.25") + "\t[reload_time]\n");
    auto w = load("tank");
    ASSERT_NE(w, nullptr);
    if (!c.file_value) w->reload_time = c.field_value;
    g_world.now_ms = 5000;
    w->fire();
    EXPECT_EQ(w->rounds_fired, 1);
    EXPECT_EQ(w->next_release_ms, 5000 + c.span_ms);
  }
}

TEST_F(weapon_file_ranges, a_water_bomb_late_in_the_clock_waits_no_less_than_its_reload) {
  for (const late_clock_span& c : late_clock_spans) {
    SCOPED_TRACE(std::to_string(c.clock_ms) + " ms + " + c.seconds + " s");
    write_cfg("tank", std::string("1\t[water_bomb]\n") + c.seconds + "\t[reload_time]\n");
    auto w = load("tank");
    ASSERT_NE(w, nullptr);
    g_world.now_ms = c.clock_ms;
    w->fire();
    EXPECT_EQ(w->rounds_fired, 1);
    EXPECT_EQ(w->next_release_ms, c.until_ms);
  }
}

TEST_F(weapon_file_ranges, limits_given_the_wrong_way_round_are_read_in_order) {
  write_cfg("turret", "800\t[launch_vel]\n0\t[fixed_rotation]\n0\t[fixed_elevation]\n0.5\t[beta_base_min]\n"
                      "-0.5\t[beta_base_max]\n1\t[gama_base_min]\n-0.2\t[gama_base_max]\n");
  auto t = load("turret");
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->beta_base_min, -0.5f);
  EXPECT_FLOAT_EQ(t->beta_base_max, 0.5f);
  EXPECT_FLOAT_EQ(t->gama_base_min, -0.2f);
  EXPECT_FLOAT_EQ(t->gama_base_max, 1);

  // The turret and barrel stop at the nearer limit of each pair.
  g_world.real_frame_time = 0.01f;
  t->aim_bearing = 2;
  t->aim_elevation = 3;
  for (int i = 0; i < 2000; ++i) t->slew_turret();
  EXPECT_NEAR(t->turret_yaw, 0.5f, 1e-6);
  EXPECT_NEAR(t->barrel_pitch, 1, 1e-6);
  t->aim_bearing = -2;
  t->aim_elevation = -3;
  for (int i = 0; i < 2000; ++i) t->slew_turret();
  EXPECT_NEAR(t->turret_yaw, -0.5f, 1e-6);
  EXPECT_NEAR(t->barrel_pitch, -0.2f, 1e-6);

  // A target straight ahead lies inside the arc.
  frame ahead;
  ahead.set_position(0, 0, 1000);
  ahead.update_world();
  EXPECT_TRUE(t->target_in_arc(&ahead));
}

}  // namespace
