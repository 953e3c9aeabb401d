// Gauge animation: which value each needle of a type follows, the steps
// that turn it into an angle, and the moves of the needle frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/globals.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support_gauges.h"

namespace {

// Storage for every named slot in its own kind.
struct sources {
  float f[panel_named_source_count] = {};
  uint8_t b[panel_named_source_count] = {};
  int32_t n[panel_named_source_count] = {};

  // The range tests rely on the order of the slot enumeration. A slot of another kind placed
  // inside one of these ranges would be bound as a byte.
  static bool is_bool(int32_t s) {
    return (s >= gs_autopilot_on && s <= gs_hook_down) || s == gs_reverse || s == gs_auto_sail_on || s == gs_docked ||
           (s >= gs_cabin_lights && s <= gs_anchor_lights);
  }
  static bool is_int(int32_t s) {
    return s == gs_flaps_step || s == gs_spoilers_step || s == gs_waypoint_number || s == gs_horn_until;
  }
  // The panel keeps addresses, not values, so values set after bind() are seen by the next update.
  // This object must therefore stay in place while the panel is being updated.
  void bind(panel& p) {
    for (int32_t s = 0; s < panel_named_source_count; ++s) {
      // The two name slots hold text, for which there is no storage here, so they keep what the
      // panel had.
      if (s == gs_scenery_name || s == gs_vehicle_name) continue;
      const auto k = static_cast<size_t>(s);
      p.gauge_sources[k] = is_bool(s) ? static_cast<const void*>(&b[k])
                           : is_int(s) ? static_cast<const void*>(&n[k])
                                       : static_cast<const void*>(&f[k]);
    }
  }
};

// A start value that no case expects as a result. It lies within the default range of 0 to 100, so
// finding it again means that the rule left the needle alone.
constexpr float untouched = 77.0f;
// NaN is unequal even to itself, so it has to be recognised with std::isnan and not with ==.
constexpr float no_check = std::numeric_limits<float>::quiet_NaN();

struct gauge_animation : ::testing::Test {
  void SetUp() override {
    g_world.panel_for_surface_vehicle = 0;
    // The tests of movement over time depend on this step of 0.02 s, and the horn cases on the
    // clock at 100000 ms.
    g_world.real_frame_time = 0.02f;
    g_world.now_ms = 100000;
    g_world.navaid_count = 0;
  }
  void TearDown() override { g_world.panel_for_surface_vehicle = 0; }
};

struct rule_case {
  const char* what;
  const char* name;
  int32_t type;
  int32_t needles;
  bool surface;
  std::function<void(sources&)> set;
  int32_t index;
  float value;  // no_check: not compared
  int shown;    // -1: not compared
};

TEST_F(gauge_animation, each_type_feeds_its_needles_as_its_rule_says) {
  g_world.now_ms = 100000;
  // Each row sets its sources and checks one needle. The horn at 100500 against a clock of 100000
  // leaves 500 ms, or 0.5. For the buttons 5.9 is cut to 5, binary 101, which lights the map and
  // radar lamps but not the one between them. Speed 150 is limited to the scale's 100, while the
  // altimeter keeps its 150.
  const rule_case cases[] = {
      {"lamp lit below half throttle", "rpm", 1, 3, false, [](sources& s) { s.f[gs_throttle] = 0.4f; }, 1, no_check, 1},
      {"lamp out at half throttle", "rpm", 1, 3, false, [](sources& s) { s.f[gs_throttle] = 0.5f; }, 1, no_check, 0},
      {"a third tachometer needle never moves", "rpm", 1, 3, false, [](sources& s) { s.f[gs_engine_rpm] = 40; }, 2,
       untouched, -1},
      {"dual needle 0", "rpm_dual", 4, 3, false, [](sources& s) { s.f[gs_engine1_rpm] = 50, s.f[gs_engine2_rpm] = 20; },
       0, 50, -1},
      {"dual needle 1", "rpm_dual", 4, 3, false, [](sources& s) { s.f[gs_engine1_rpm] = 50, s.f[gs_engine2_rpm] = 20; },
       1, 20, -1},
      {"dual needle 2", "rpm_dual", 4, 3, false, [](sources& s) { s.f[gs_engine1_rpm] = 50, s.f[gs_engine2_rpm] = 20; },
       2, 50, -1},
      {"speed past the scale", "speed", 8, 1, false, [](sources& s) { s.f[gs_speed] = 150; }, 0, 100, -1},
      {"altimeter past the scale", "alt", 10, 1, false, [](sources& s) { s.f[gs_altitude] = 150; }, 0, 150, -1},
      {"gear lever limited", "gear", 33, 2, false, [](sources& s) { s.f[gs_gear_position] = 12; }, 0, 10, -1},
      {"gear lamp at 4.9", "gear", 33, 2, false, [](sources& s) { s.f[gs_gear_position] = 4.9f; }, 1, no_check, 1},
      {"gear lamp at 5", "gear", 33, 2, false, [](sources& s) { s.f[gs_gear_position] = 5; }, 1, no_check, 0},
      {"car gear parked and reversing", "car_gear", 36, 1, false,
       [](sources& s) { s.b[gs_parking_brake] = 1, s.b[gs_reverse] = 1; }, 0, 1, -1},
      {"boat throttle needle 1", "throt", 41, 2, true, [](sources& s) { s.f[gs_throttle] = 0.7f, s.b[gs_reverse] = 1; },
       1, 0.7f, -1},
      {"aircraft throttle needle 1 is reverse", "throt", 41, 2, false,
       [](sources& s) { s.f[gs_throttle] = 0.7f, s.b[gs_reverse] = 1; }, 1, 1, -1},
      {"horn half a second ahead", "horn", 64, 1, false, [](sources& s) { s.n[gs_horn_until] = 100500; }, 0, 0.5f, -1},
      {"horn over", "horn", 64, 1, false, [](sources& s) { s.n[gs_horn_until] = 99000; }, 0, 0, -1},
      {"map button at 5.0", "map_button", 93, 2, false, [](sources& s) { s.f[gs_display_buttons] = 5.0f; }, 1,
       no_check, 1},
      {"gps button at 5.9", "gps_button", 94, 2, false, [](sources& s) { s.f[gs_display_buttons] = 5.9f; }, 1,
       no_check, 0},
      {"radar button at 5.9", "radar_button", 95, 2, false, [](sources& s) { s.f[gs_display_buttons] = 5.9f; }, 1,
       no_check, 1},
      {"dive lamp at -0.1", "dive", 53, 3, false, [](sources& s) { s.f[gs_ballast_flow] = -0.1f; }, 1, no_check, 0},
      {"dive lamp at 0.1", "dive", 53, 3, false, [](sources& s) { s.f[gs_ballast_flow] = 0.1f; }, 2, no_check, 0},
      {"dive lamp at -0.2", "dive", 53, 3, false, [](sources& s) { s.f[gs_ballast_flow] = -0.2f; }, 1, no_check, 1},
      {"no rule for type 0", "nothing", 0, 1, false, [](sources& s) { s.f[gs_speed] = 5; }, 0, untouched, -1},
      {"no rule for type 38", "other", 38, 1, false, [](sources& s) { s.f[gs_speed] = 5; }, 0, untouched, -1},
      {"no rule for a read-out", "dgspeed", 102, 1, false, [](sources& s) { s.f[gs_speed] = 5; }, 0, untouched, -1},
      {"no rule for a plug-in", "gauge.dll", 250, 1, false, [](sources& s) { s.f[gs_speed] = 5; }, 0, untouched, -1},
      // A source that is no number leaves the needle where it was.
      {"speed not a number", "speed", 8, 1, false,
       [](sources& s) { s.f[gs_speed] = std::numeric_limits<float>::quiet_NaN(); }, 0, untouched, -1},
      {"buttons beyond 7 count as 7", "gps_button", 94, 2, false, [](sources& s) { s.f[gs_display_buttons] = 3e9f; },
       1, no_check, 1},
      {"buttons below 0 count as 0", "map_button", 93, 2, false, [](sources& s) { s.f[gs_display_buttons] = -3e9f; },
       1, no_check, 0},
  };
  for (const rule_case& c : cases) {
    g_world.panel_for_surface_vehicle = c.surface ? 1 : 0;
    // A new panel and new sources for each row keep one row's values from reaching the next.
    panel p;
    sources s;
    s.bind(p);
    instrument* i = add_code_gauge(p, c.name, c.type, c.needles);
    ASSERT_NE(i, nullptr);
    for (int32_t k = 0; k < c.needles; ++k) i->needles[static_cast<size_t>(k)]->value = untouched;
    // Lamps start shown or hidden against the expectation.
    if (c.shown >= 0) i->needles[static_cast<size_t>(c.index)]->frame->set_visible(c.shown == 0);
    // Runs after the needles are filled and before the update, which reads the new values through
    // the addresses bound above.
    c.set(s);
    update_instrument_needles(i);
    const needle& n = *i->needles[static_cast<size_t>(c.index)];
    if (!std::isnan(c.value)) {
      EXPECT_NEAR(n.value, c.value, 1e-4f) << c.what;
    }
    if (c.shown >= 0) {
      EXPECT_EQ(n.frame->active, c.shown == 1) << c.what;
    }
  }
}

TEST_F(gauge_animation, relative_rpm_and_reversed_limits_clamp_as_the_range_allows) {
  panel p;
  sources s;
  s.bind(p);
  // The gain is 2 rad over 2000 units, 0.001. The later value of 500 therefore gives -1 + 1500 *
  // 0.001 = 0.5 rad.
  instrument* rel = add_code_gauge(p, "rpm_rel", 5, 1, {-1000, 1000, -1, 1});
  // With the limits swapped, 50 is first cut to the upper limit 0 and then raised to the lower
  // limit 100. Clamping in the other order would give 0.
  instrument* reversed = add_code_gauge(p, "speed", 8, 1, {100, 0, 1, 0});
  s.f[gs_engine_rpm] = 1000;
  s.f[gs_throttle] = 0;
  s.f[gs_speed] = 50;
  update_instrument_needles(rel);
  update_instrument_needles(reversed);
  EXPECT_FLOAT_EQ(rel->needles[0]->value, -1000);
  EXPECT_FLOAT_EQ(reversed->needles[0]->value, 100) << "the lower limit wins";
  s.f[gs_throttle] = 0.75f;
  update_instrument_needles(rel);
  EXPECT_FLOAT_EQ(rel->needles[0]->value, 500);
  EXPECT_FLOAT_EQ(rel->needles[0]->angle, 0.5f);
}

TEST_F(gauge_animation, manifold_pressure_bleeds_two_percent_a_pass_with_the_engine_off) {
  panel p;
  sources s;
  s.bind(p);
  instrument* i = add_code_gauge(p, "manpr", 50, 1);
  i->needles[0]->value = 50;
  update_instrument_needles(i);
  // With the engine off each pass keeps 98 percent: 50 * 0.98 = 49.
  EXPECT_FLOAT_EQ(i->needles[0]->value, 49);
  s.b[gs_engine_on] = 1;
  s.f[gs_throttle] = 99;
  update_instrument_needles(i);
  // With the engine on the needle closes 2 percent of its distance to the target: 99 - 49 = 50, so
  // it moves by 1 to 50.
  EXPECT_NEAR(i->needles[0]->value, 49 + 50 * 0.02f, 1e-4f);
}

TEST_F(gauge_animation, a_rotary_switch_turns_about_z_and_a_toggle_tilts_about_x) {
  panel p;
  sources s;
  s.bind(p);
  s.b[gs_engine_on] = 1;
  // Both gauges have the same type and ranges. Only the name differs, and it decides is_switch and
  // with that the axis of the turn. The running engine gives the value 1 and so the angle 0.5.
  instrument* rotary = add_code_gauge(p, "engine_rotary", 80, 2, {0, 1, 0, 0.5f});
  instrument* toggle = add_code_gauge(p, "engine", 80, 2, {0, 1, 0, 0.5f});
  ASSERT_TRUE(rotary->is_switch);
  ASSERT_FALSE(toggle->is_switch);
  update_instrument_needles(rotary);
  update_instrument_needles(toggle);
  const mat4& r = rotary->needles[0]->frame->local;
  const mat4& t = toggle->needles[0]->frame->local;
  // A turn leaves the diagonal element of its own axis at 1 and puts the cosine of the angle on
  // the other two, which tells the two axes apart.
  EXPECT_NEAR(r.m[2][2], 1, 1e-6f) << "about z the z axis stays";
  EXPECT_NEAR(r.m[0][0], std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(t.m[0][0], 1, 1e-6f) << "about x the x axis stays";
  EXPECT_NEAR(t.m[1][1], std::cos(0.5f), 1e-6f);
  EXPECT_TRUE(rotary->needles[1]->frame->active);
}

TEST_F(gauge_animation, the_hand_loses_its_offset_and_its_propeller_turns_at_most_a_radian) {
  panel p;
  sources s;
  s.bind(p);
  instrument* i = add_code_gauge(p, "hand", 63, 3, {0, 10, 0, 1});
  // An offset to be lost: the update must put this frame back at its parent's origin.
  i->needles[0]->frame->set_position(1, 2, 3);
  s.f[gs_apparent_wind_speed] = 1;
  update_instrument_needles(i);
  EXPECT_FLOAT_EQ(i->needles[0]->frame->local_x(), 0);
  EXPECT_FLOAT_EQ(i->needles[0]->frame->local_y(), 0);
  EXPECT_FLOAT_EQ(i->needles[0]->frame->local_z(), 0);
  // The value is a turning speed in radians a second. Wind of 1 gives about 6.28, one turn a
  // second, and over 0.02 s that is 0.1257 rad.
  EXPECT_NEAR(i->needles[2]->value * g_world.real_frame_time, 0.1257f, 1e-4f);
  s.f[gs_apparent_wind_speed] = 10;
  update_instrument_needles(i);
  // Ten times the wind would turn it 1.257 rad in one step. The limit of 1 rad a step brings the
  // speed down to 1 / 0.02 = 50.
  EXPECT_FLOAT_EQ(i->needles[2]->value, 50);
  EXPECT_NEAR(i->needles[2]->value * g_world.real_frame_time, 1, 1e-6f);
}

TEST_F(gauge_animation, an_empty_range_under_the_direct_map_rests_at_its_first_angle) {
  panel p;
  sources s;
  s.bind(p);
  // Both ends of the value range are 5, so mapping by the share of the range would divide by zero.
  // Whatever the wind, both needles must rest at min_angle, 0.3.
  instrument* i = add_code_gauge(p, "wind", 72, 2, {5, 5, 0.3f, 2});
  s.f[gs_apparent_wind_speed] = 9;
  s.f[gs_apparent_wind_angle] = 1;
  update_instrument_needles(i);
  EXPECT_FLOAT_EQ(i->needles[0]->angle, 0.3f);
  EXPECT_FLOAT_EQ(i->needles[1]->angle, 0.3f);
  // A division by zero would show here as NaN or infinity in the matrix, even if the stored angle
  // were put right afterwards.
  EXPECT_TRUE(std::isfinite(i->needles[0]->frame->local.m[0][0]));
}

TEST_F(gauge_animation, the_panel_pass_moves_only_gauges_in_sight) {
  g_world.now_ms = 5000;
  panel p;
  sources s;
  s.bind(p);
  instrument* seen = add_code_gauge(p, "speed", 8, 1);
  instrument* hidden = add_code_gauge(p, "speed", 8, 1);
  // Hides the gauge's whole frame, not its needle. The needle must then keep its old value even
  // though the source has changed.
  hidden->frame->visible = false;
  hidden->needles[0]->value = untouched;
  s.f[gs_speed] = 20;
  // With the clock at 5000 ms a last update at 0 lies long enough ago for update() to run its
  // pass.
  p.last_update = 0;
  p.update();
  EXPECT_FLOAT_EQ(seen->needles[0]->value, 20);
  EXPECT_FLOAT_EQ(hidden->needles[0]->value, untouched);
}

}  // namespace
