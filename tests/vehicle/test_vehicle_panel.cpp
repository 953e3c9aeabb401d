// A vehicle's own panel as the vehicle update animates it: whenever its
// board is shown, the round dials read what the read-outs beside them
// read, on the user's vehicle and on another one seen from outside, and
// from the first picture after the board comes into view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "support_world.h"
#include "tests/panels/support_gauges.h"
#include "tools/datagen/sample_panels.h"

namespace {

constexpr float knots_per_mps = 1.945f;
constexpr int32_t speed_dial = 8, depth_dial = 51, speed_readout = 102, depth_readout = 107;

// What a dial shows: the value its needle's angle stands for on its face.
float dial_reading(const needle& n) { return n.min_value + (n.angle - n.min_angle) / n.gain; }

// The number a read-out of the panel writes.
float readout_number(const panel& p, int32_t type) {
  char text[64];
  if (!format_readout(p, type, 0, text, sizeof text)) return NAN;
  return std::strtof(text, nullptr);
}

needle* first_needle(const panel& p, int32_t type) {
  for (int32_t k = 0; k < p.instrument_count; ++k) {
    const instrument* i = p.instruments[static_cast<size_t>(k)];
    if (i && i->type == type && i->needle_count > 0) return i->needles[0];
  }
  return nullptr;
}

// The speed dial against the speed read-out to its tenth of a knot (the
// dial stops at its scale's ends: a hair astern reads 0 on it), the depth
// dial against the depth read-out's whole metres.
void expect_dials_read_the_readouts(const panel& p) {
  const needle* speed = first_needle(p, speed_dial);
  const needle* depth = first_needle(p, depth_dial);
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(depth, nullptr);
  const float knots = readout_number(p, speed_readout);
  const float shown = std::clamp(knots, speed->min_value * knots_per_mps, speed->max_value * knots_per_mps);
  EXPECT_NEAR(dial_reading(*speed) * knots_per_mps, shown, 0.06f) << "read-out " << knots << " kt";
  EXPECT_NEAR(dial_reading(*depth), readout_number(p, depth_readout), 1.0f);
}

// A needle standing at `value` as the board last showed it.
void leave_at(needle& n, float value) {
  n.value = value;
  n.angle = n.min_angle + n.gain * (value - n.min_value);
}

// m/s and m: the 105 kt and 38 m the launch's dials were seen at.
constexpr float old_speed = 54.0f, old_depth = 38.0f;

// A boat afloat over 12 m of water with the sample launch's dials (0 to
// 120 kt and 0 to 50 m over the usual sweep) and read-outs on its panel.
struct vehicle_panel_test : world_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    world_test::SetUp();
    g_fixture.ground = -12;
    v = make_vehicle(vehicle_boat, 0, 0, 0);
    v->place(0, 0, 0, false);
    v->panel = new panel;
    panel& p = *v->panel;
    create_frame(v->frame, &p.frame, "launch");
    add_code_gauge(p, "speed", speed_dial, 1, {0, 61.7f, 2.4f, -2.4f});
    add_code_gauge(p, "depth", depth_dial, 1, {0, 50, 2.4f, -2.4f});
    add_code_gauge(p, "dgspeed", speed_readout, 0);
    add_code_gauge(p, "dgdepth", depth_readout, 0);
    v->bind_panel_gauges(&p);
  }
  void TearDown() override {
    g_app.see_panel_outside = 0;
    g_world.tuned_vor = -1;
    v.reset();
    world_test::TearDown();
  }
};

}  // namespace

TEST_F(vehicle_panel_test, a_shown_board_s_dials_read_what_its_readouts_read) {
  struct board_case {
    const char* name;
    bool user, inside, see_panels_outside, board_outside;
    // The board was in the last picture (else it was off, and the picture
    // left it unseen).
    bool shown_before;
    bool shown;
    // The beacon the user's radios were found to receive before: the
    // user's own board's pass starts the search afresh (it has no radio),
    // another vehicle's leaves it.
    int32_t tuned_after;
  };
  const board_case cases[] = {
      {"the user's vehicle from inside", true, true, false, false, true, true, -1},
      {"the camera has just gone inside", true, true, false, false, false, true, -1},
      {"a vehicle the user left, seen with See Panel Outside", false, false, true, false, true, true, 5},
      {"another vehicle whose board stands outside", false, false, false, true, true, true, 5},
      {"the user's vehicle from the chase view: the board is off", true, false, false, false, false, false, 5},
  };
  for (const board_case& c : cases) {
    SCOPED_TRACE(c.name);
    panel& p = *v->panel;
    v->is_user_vehicle = c.user ? 1 : 0;
    v->inside_view = c.inside ? 1 : 0;
    v->is_panel_outside = c.board_outside ? 1 : 0;
    g_app.see_panel_outside = c.see_panels_outside ? 1 : 0;
    p.frame->active = c.shown_before;
    p.frame->visible = c.shown_before;
    p.last_update = 0;
    leave_at(*first_needle(p, speed_dial), old_speed);
    leave_at(*first_needle(p, depth_dial), old_depth);
    g_world.tuned_vor = 5;
    v->update();
    EXPECT_EQ(p.frame->active, c.shown);
    EXPECT_EQ(g_world.tuned_vor, c.tuned_after);
    if (c.shown) {
      expect_dials_read_the_readouts(p);
    } else {
      EXPECT_FLOAT_EQ(first_needle(p, speed_dial)->value, old_speed);
      EXPECT_FLOAT_EQ(first_needle(p, depth_dial)->value, old_depth);
    }
  }
}

namespace {

// The sample fleet and boards as the generator writes them, over 38 m of
// still water.
struct launch_panel_test : sample_fleet_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    sample_fleet_test::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(write_sample_panels(root));
    g_fixture.ground = -38;
    g_fixture.sea = 0;
  }
  void release_vehicles() override {
    g_app.see_panel_outside = 0;
    if (v) v->release();
    v.reset();
  }
};

}  // namespace

// The launch as the program loads it: the user drives it over 38 m of
// water, then goes on to another vehicle with See Panel Outside on, and the
// launch breaks and sinks to the bottom, where it comes to rest. Its board,
// seen from outside, reads on its dials what its read-outs read: no speed
// and no depth, not what they read when the user left it.
TEST_F(launch_panel_test, the_launch_sunk_broken_reads_on_its_dials_what_its_readouts_read) {
  v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Harbour Launch", 0));
  ASSERT_NE(v->panel, nullptr);
  ASSERT_NE(v->panel->frame, nullptr);
  ASSERT_NE(first_needle(*v->panel, speed_dial), nullptr);
  ASSERT_NE(first_needle(*v->panel, depth_dial), nullptr);
  v->place(0, 0, 0, false);
  v->is_user_vehicle = 1;
  v->inside_view = 1;
  v->set_fuel(-1);
  v->engine_on = 1;
  v->throttle = 1;
  run(*v, 10);
  ASSERT_GT(v->speed, 2.0f);
  expect_dials_read_the_readouts(*v->panel);

  v->is_user_vehicle = 0;
  v->inside_view = 0;
  g_app.see_panel_outside = 1;
  v->crash(1.5f);
  ASSERT_TRUE(v->main_element->broken);
  for (int second = 0; second < 180 && !v->main_element->frozen; ++second) run(*v, 1);
  ASSERT_TRUE(v->main_element->frozen);
  EXPECT_NEAR(v->height_above_ground, 0, 1.0f);
  expect_dials_read_the_readouts(*v->panel);
}
