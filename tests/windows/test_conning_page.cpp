// The conning display on a hand-made boat and a recording null device: the
// texts it writes (through its text log), its bars and markers read from the
// recorded draws, and the depth trace's fill, shift and two copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/globals.h"
#include "platform/random.h"
#include "scene/cockpit_painters.h"
#include "scene_graph/frame.h"
#include "support_windows.h"
#include "windows/conning.h"

namespace {

constexpr uint32_t dim_white = 0xA0FFFFFFu;
constexpr uint32_t yellow = 0xFFFFFF00u;

class conning_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    conning_traces = {};
    g_world.view_globals = neutral_view_pointers();
    conning_text_log = &log;
    random_seed(1);
  }
  void TearDown() override {
    conning_text_log = nullptr;
    conning_traces = {};
    vehicle_panel_test::TearDown();
  }
  // The page in a window with a parent: S from the 720-pixel screen.
  static constexpr float s = 0.65f * 720.0f / 480.0f, l = 0.08f * s;
  std::vector<drawn_box> draw() {
    log = painted_texts{};
    return drawn();
  }
  bool wrote(const char* text) const { return log.find(text) != nullptr; }
  // Dim white boxes whose corners match within a tolerance (any corner
  // given as NaN is not compared).
  static int count_boxes(const std::vector<drawn_box>& boxes, float x1, float y1, float x2, float y2) {
    const auto near = [](float a, float b) { return std::isnan(b) || std::fabs(a - b) < 2e-3f; };
    int n = 0;
    for (const drawn_box& b : boxes)
      if (b.colour == dim_white && near(b.x1, x1) && near(b.y1, y1) && near(b.x2, x2) && near(b.y2, y2)) ++n;
    return n;
  }
  painted_texts log;
};

constexpr float any = std::numeric_limits<float>::quiet_NaN();

TEST_F(conning_page_test, without_an_own_vehicle_only_the_yellow_box_and_its_text_show) {
  own(nullptr);
  open(conning_window_proc);
  const auto boxes = draw();
  ASSERT_EQ(log.count, 1);
  EXPECT_TRUE(wrote("No Vehicle Selected"));
  bool yellow_box = false;
  for (const drawn_box& b : boxes) yellow_box = yellow_box || b.colour == yellow;
  EXPECT_TRUE(yellow_box);
}

TEST_F(conning_page_test, the_rate_of_turn_changes_units_at_0_015_and_stops_at_42) {
  open(conning_window_proc);
  struct rate_case {
    float rate;
    const char* text;
    float marker_x;
  };
  const rate_case cases[] = {
      {0.0149f, "Rot 51.2 ~/min", 1.0f},  // 51.2 units: past the stop
      {0.015f, "Rot 0.9 ~/sec", 0.859437f / 42.0f},
      {0.8f, "Rot 45.8 ~/sec", 1.0f},
      {-0.8f, "Rot -45.8 ~/sec", -1.0f},
      {-0.0149f, "Rot -51.2 ~/min", -1.0f},
      {0.005f, "Rot 17.2 ~/min", 17.1887f / 42.0f},
  };
  for (const rate_case& c : cases) {
    boat->turn_rate = c.rate;
    const auto boxes = draw();
    EXPECT_TRUE(wrote(c.text)) << c.text;
    // The marker hangs from 0.95 S - 0.25 L, L wide at most.
    const float x = c.marker_x * 0.3f * s;
    EXPECT_EQ(count_boxes(boxes, x - 0.26f * l, any, x + 0.26f * l, 0.95f * s - 0.25f * l), 1) << c.text;
  }
}

TEST_F(conning_page_test, thrusters_and_levers_at_rest_show_slivers_and_full_levers_half_boxes) {
  open(conning_window_proc);
  boat->bow_thruster = 0;
  boat->stern_thruster = 0.5f;
  boat->throttle_left = 0.5f;   // port
  boat->throttle_right = 1.0f;  // starboard
  const auto boxes = draw();
  EXPECT_TRUE(wrote("Bow Thruster 0"));
  EXPECT_TRUE(wrote("Stern Thruster 50"));
  // Bow: a 0.02 sliver at the centre; stern: half the bar's reach.
  EXPECT_EQ(count_boxes(boxes, -0.01f, any, 0.01f, any), 1);
  EXPECT_EQ(count_boxes(boxes, 0, any, 0.0675f * s, any), 1);
  // Levers, L wide: port a 0.02 sliver, starboard the upper half (2 L).
  const float f = -0.05f * s, h = 0.25f * s;
  int port = 0, starboard = 0;
  for (const drawn_box& b : boxes) {
    if (b.colour != dim_white) continue;
    if (std::fabs(b.x1 - f) < 1e-3f && std::fabs(b.x2 - (f + l)) < 1e-3f && std::fabs(b.y2 - b.y1 - 0.02f) < 1e-3f)
      ++port;
    if (std::fabs(b.x1 - h) < 1e-3f && std::fabs(b.x2 - (h + l)) < 1e-3f && std::fabs(b.y2 - b.y1 - 2 * l) < 1e-3f)
      ++starboard;
  }
  EXPECT_EQ(port, 1);
  EXPECT_EQ(starboard, 1);
}

TEST_F(conning_page_test, ten_degrees_of_pitch_or_roll_reach_the_end_of_their_bars) {
  open(conning_window_proc);
  const float p1 = 0.45f * s, p2 = 0.65f * s, p3 = 0.95f * s, k = 0.5f * (p1 + p3);
  for (float degrees : {10.0f, 25.0f}) {
    boat->pitch = degrees / 57.29578f;
    boat->roll = -degrees / 57.29578f;
    const auto boxes = draw();
    int pitch_bars = 0;
    for (const drawn_box& b : boxes)
      if (b.colour == dim_white && std::fabs(b.x1 - p2) < 1e-3f && std::fabs(b.y2 - b.y1 - 2 * l) < 1e-3f) ++pitch_bars;
    EXPECT_EQ(pitch_bars, 1) << degrees;
    EXPECT_EQ(count_boxes(boxes, k - 0.5f * (p3 - p1), any, k, any), 1) << degrees;
  }
  EXPECT_TRUE(wrote("Pitch 25.0 ~"));
  EXPECT_TRUE(wrote("Roll -25.0 ~"));
}

TEST_F(conning_page_test, the_rudder_reads_the_helm_in_degrees_and_its_marker_stops_at_42) {
  open(conning_window_proc);
  // The rudder box hangs 6 L under the lever row: 20.5 L under the top of
  // the rate-of-turn box; its marker hangs from 0.25 L under its top.
  const float marker_y = 0.75f * s - 20.5f * l + 0.2f * s - 0.25f * l;
  struct rudder_case {
    float helm;
    const char* text;
    float marker_x;  // of the half width
  };
  const rudder_case cases[] = {
      {0.5f, "Rudder 28.6 ~", 28.64789f / 42.0f},
      {-0.25f, "Rudder -14.3 ~", -14.32394f / 42.0f},
      {1.0f, "Rudder 57.3 ~", 1.0f},  // past the stop
      {-1.0f, "Rudder -57.3 ~", -1.0f},
  };
  for (const rudder_case& c : cases) {
    boat->applied_stick_x = c.helm;
    const auto boxes = draw();
    EXPECT_TRUE(wrote(c.text)) << c.text;
    const float x = c.marker_x * 0.3f * s;
    EXPECT_EQ(count_boxes(boxes, x - 0.26f * l, any, x + 0.26f * l, marker_y), 1) << c.text;
  }
}

TEST_F(conning_page_test, the_autopilot_rows_read_the_held_and_the_actual_heading_and_speed) {
  open(conning_window_proc);
  boat->auto_pilot_on = 0;
  draw();
  EXPECT_TRUE(wrote("OFF"));
  boat->auto_pilot_on = 1;
  boat->ap_heading = -0.5f * 3.14159265f;
  boat->heading = 2 * 3.14159265f + 0.5f;  // a heading past a whole turn
  boat->ap_altitude = 5;                   // the held speed, m/s
  boat->speed = 2;
  boat->rpm_1 = 1200;
  boat->rpm_2 = 800.7f;
  draw();
  for (const char* text : {"Autopilot", "ON", "Set HDG", "270.0~", "Act HDG", "28.6~", "Set SPD", "9.7 KT", "Act SPD",
                           "3.9 KT", "PORT", "STBD", "800 RPM", "1200 RPM"})
    EXPECT_TRUE(wrote(text)) << text;
}

TEST_F(conning_page_test, wind_and_current_read_where_they_come_from) {
  open(conning_window_proc);
  struct flow_case {
    float wind_direction, wind_speed, current_x, current_z;
    const char *wind, *wind_knots, *current, *drift;
  };
  const flow_case cases[] = {
      {0.5f * 3.14159265f, 4, 3, 4, "270.0~", "7.8 KT", "216.9~", "9.7 KT"},
      {1.5f * 3.14159265f, 0, 0, -2, "90.0~", "0.0 KT", "360.0~", "3.9 KT"},
      {-0.25f * 3.14159265f, 2, -1, 0, "135.0~", "3.9 KT", "90.0~", "1.9 KT"},
  };
  for (const flow_case& c : cases) {
    g_world.wind_direction = c.wind_direction;
    g_world.wind_speed = c.wind_speed;
    g_world.current_x = c.current_x;
    g_world.current_z = c.current_z;
    draw();
    for (const char* text : {"Wind", c.wind, "Speed", c.wind_knots, "Current", c.current, "Drift", c.drift})
      EXPECT_TRUE(wrote(text)) << text << " of wind " << c.wind_direction;
  }
  g_world.wind_direction = g_world.wind_speed = g_world.current_x = g_world.current_z = 0;
}

// SOG and COG are over the ground: 4 m/s on 036.9 reads 7.8 KT however
// fast the vehicle climbs or falls beside it, and a fall straight down
// reads none.
TEST_F(conning_page_test, sog_and_cog_leave_out_the_climb_and_the_fall) {
  open(conning_window_proc);
  boat->speed = 0;
  struct motion_case {
    const char* name;
    vec3 velocity;
    const char *sog, *cog;
  };
  const motion_case cases[] = {
      {"level", {2.4f, 0, 3.2f}, "7.8 KT", "36.9~"},
      {"climbing 1158 ft/min", {2.4f, 5.8826f, 3.2f}, "7.8 KT", "36.9~"},
      {"falling 2532 ft/min", {2.4f, -12.8626f, 3.2f}, "7.8 KT", "36.9~"},
      {"falling straight down", {0, -3, 0}, "0.0 KT", "0.0~"},
  };
  // The value written next along the label's row.
  const auto value_after = [this](const char* label) -> std::string {
    const painted_text* l = log.find(label);
    if (!l) return "no " + std::string(label);
    const painted_text* next = nullptr;
    for (int32_t i = 0; i < log.count; ++i) {
      const painted_text& t = log.items[static_cast<size_t>(i)];
      if (t.y == l->y && t.x > l->x && (!next || t.x < next->x)) next = &t;
    }
    return next ? next->text : "nothing after " + std::string(label);
  };
  for (const motion_case& c : cases) {
    SCOPED_TRACE(c.name);
    boat->velocity = c.velocity;
    draw();
    EXPECT_EQ(value_after("SOG"), c.sog);
    EXPECT_EQ(value_after("COG"), c.cog);
  }
}

TEST_F(conning_page_test, latitude_and_longitude_of_exactly_zero_read_north_and_east) {
  open(conning_window_proc);
  draw();
  EXPECT_TRUE(wrote("00:00.000N"));
  EXPECT_TRUE(wrote("00:00.000E"));
  EXPECT_TRUE(wrote("UTC"));
}

TEST_F(conning_page_test, the_trace_fills_flat_then_shifts_the_depth_in_from_the_right) {
  open(conning_window_proc);
  float ground = 0;
  g_world.ground_altitude(0, 0, &ground);
  boat->frame->set_position(0, ground + 20.0f, 0);
  const conning_trace& t = conning_traces[0];
  draw();
  ASSERT_EQ(t.count, conning_trace_vertices);
  const float top = t.vertices[0].y;
  for (const line_vertex& v : t.vertices) EXPECT_FLOAT_EQ(v.y, top);
  // The box runs 8 L down from the top line; 20 m is half of it, give or
  // take the metre of jitter.
  const float bottom = top - 8 * l;
  g_world.now_ms += conning_trace_interval_ms;
  draw();
  EXPECT_FLOAT_EQ(t.vertices[conning_trace_vertices - 1].y, top) << "not before 100 ms have passed";
  g_world.now_ms += 1;
  draw();
  const float newest = t.vertices[conning_trace_vertices - 1].y;
  EXPECT_NEAR(newest, top - 0.5f * (top - bottom), (1.0f / 40.0f) * (top - bottom) + 1e-4f);
  g_world.now_ms += conning_trace_interval_ms + 1;
  draw();
  // The newest depth enters the last column and the one before it; the next
  // update moves it one column to the left.
  EXPECT_FLOAT_EQ(t.vertices[conning_trace_vertices - 5].y, newest) << "one column to the left";
  // Ground deeper than the box fills the column; no depth leaves it empty.
  boat->frame->set_position(0, ground + 100.0f, 0);
  g_world.now_ms += conning_trace_interval_ms + 1;
  draw();
  EXPECT_NEAR(t.vertices[conning_trace_vertices - 1].y, bottom, 1e-4f);
  boat->frame->world.m[3][1] = std::numeric_limits<float>::quiet_NaN();
  g_world.now_ms += conning_trace_interval_ms + 1;
  draw();
  EXPECT_FLOAT_EQ(t.vertices[conning_trace_vertices - 1].y, top);
}

TEST_F(conning_page_test, dialog_and_external_window_share_a_trace_and_the_panel_keeps_its_own) {
  open(conning_window_proc);
  draw();
  EXPECT_EQ(conning_traces[0].count, conning_trace_vertices);
  EXPECT_EQ(conning_traces[1].count, 0);
  build_parentless(conning_window_proc);
  draw();
  EXPECT_EQ(conning_traces[1].count, conning_trace_vertices);
}

}  // namespace
