/*
 * Feeds hand-made millisecond ticks to `advance_frame_timer` and checks the clock it leaves
 * behind. A tick becomes a step against `last_ms`, which is clamped and smoothed into
 * `real_frame_time`, scaled by `sim_rate` into `frame_time` and cut into `sub_steps`; the same
 * call moves the time of day and the date. A wrapped clock shows outside the object, in the log of
 * `g_app` and as WM_QUIT in the message queue, so the fixture resets the one and empties the other
 * before a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/globals.h"

namespace {

class frame_clock_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.reset();
    set_headless(true);
    drain_queue();
    world = std::make_unique<scene_proxie>();
  }
  void TearDown() override { drain_queue(); }

  // Asking consumes the quit: the peek removes what it reads, so a second call returns false. The
  // setup relies on this to keep an earlier quit out of the next test.
  static bool drain_queue() {
    bool quit = false;
    win_msg msg;
    while (peek_message(&msg, nullptr, 0, 0, true)) quit = quit || msg.message == WM_QUIT;
    return quit;
  }

  std::unique_ptr<scene_proxie> world;
};

TEST_F(frame_clock_test, steps_are_clamped_then_smoothed) {
  struct step_case {
    const char* what;
    int32_t last_ms;
    uint32_t tick;
    float real_frame_time_before;
    // Smoothed from the raw step, not the clamped one: 0.9 * 1 + 0.1 * 250 = 25.9 ms, and 1000 /
    // 25.9 is cut to 38 frames a second.
    float frame_ms_before;
    float expected_real_frame_time;
    float expected_frame_ms;
    int32_t expected_frame_rate;
  };
  const step_case cases[] = {
      // A 250 ms frame counts as 100 ms: a tenth of the way toward 0.1 s.
      {"long frame", 1000, 1250, 0.01f, 1.0f, 0.019f, 25.9f, 38},
      // Two frames on the same tick count as 1 ms.
      {"same tick", 5000, 5000, 0.02f, 10.0f, 0.0181f, 9.0f, 111},
      {"ordinary frame", 5000, 5020, 0.02f, 20.0f, 0.02f, 20.0f, 50},
  };
  for (const step_case& c : cases) {
    world = std::make_unique<scene_proxie>();
    world->last_ms = c.last_ms;
    world->real_frame_time = c.real_frame_time_before;
    world->frame_ms = c.frame_ms_before;
    world->advance_frame_timer(c.tick);
    EXPECT_EQ(world->now_ms, static_cast<int32_t>(c.tick)) << c.what;
    EXPECT_EQ(world->last_ms, static_cast<int32_t>(c.tick)) << c.what;
    EXPECT_NEAR(world->real_frame_time, c.expected_real_frame_time, 1e-6) << c.what;
    EXPECT_NEAR(world->frame_ms, c.expected_frame_ms, 1e-4) << c.what;
    EXPECT_EQ(world->frame_rate, c.expected_frame_rate) << c.what;
    EXPECT_FLOAT_EQ(world->frame_time, world->sim_rate * world->real_frame_time) << c.what;
  }
}

TEST_F(frame_clock_test, the_frame_time_is_cut_into_sub_steps_of_at_most_10_ms) {
  struct sub_step_case {
    const char* what;
    float sim_rate;
    int32_t step_ms;          // the raw step of every frame
    int32_t expected_steps;
  };
  const sub_step_case cases[] = {
      {"one step at 10 ms frames", 1.0f, 10, 1},
      {"20 ms frames", 1.0f, 20, 2},
      {"rate 10 at 20 ms frames", 10.0f, 20, 20},
      // 100 ms frames: 10 frames a second, so at most 11 sub-steps although
      // the rate asks for 100.
      {"capped at the frame rate plus one", 10.0f, 100, 11},
      {"slow motion", 0.1f, 20, 1},
  };
  for (const sub_step_case& c : cases) {
    world = std::make_unique<scene_proxie>();
    world->sim_rate = c.sim_rate;
    // A steady run: the smoothing settles on the raw step.
    uint32_t tick = 1000;
    world->last_ms = static_cast<int32_t>(tick);
    // Each frame keeps 0.9 of the old value, so after 300 nothing measurable is left of the
    // starting one.
    for (int i = 0; i < 300; ++i) world->advance_frame_timer(tick += static_cast<uint32_t>(c.step_ms));
    EXPECT_NEAR(world->real_frame_time, c.step_ms / 1000.0f, 1e-5) << c.what;
    EXPECT_EQ(world->sub_steps, c.expected_steps) << c.what;
    EXPECT_NEAR(world->sub_step * static_cast<float>(world->sub_steps), world->frame_time, 1e-6) << c.what;
    // Leaves out the capped case, where the 10 ms limit gives way: 1 s of frame time in 11
    // sub-steps makes them about 91 ms long.
    if (c.expected_steps > 1 && world->sub_steps <= world->frame_rate) {
      EXPECT_LE(world->sub_step, 0.0100001f) << c.what;
    }
  }
}

TEST_F(frame_clock_test, the_tick_is_masked_to_31_bits) {
  world->last_ms = 0;
  // Masked, this is 5, a step forward from 0; as a signed number it would be negative and count as
  // a wrap.
  world->advance_frame_timer(0x80000005u);
  EXPECT_EQ(world->now_ms, 5);
  EXPECT_FALSE(drain_queue());
}

TEST_F(frame_clock_test, a_wrapped_clock_logs_and_asks_to_quit_but_finishes_the_frame) {
  world->last_ms = 0x7FFFFF00;
  world->advance_frame_timer(40);
  EXPECT_NE(std::strstr(g_app.log_text, "Timer has looped, restart the program to avoid errors.\n"), nullptr);
  EXPECT_TRUE(drain_queue());
  EXPECT_EQ(world->last_ms, 40);
  // The negative step counts as the shortest one.
  EXPECT_NEAR(world->real_frame_time, 0.9f * 0.01f + 0.0001f, 1e-7);
  EXPECT_GE(world->sub_steps, 1);
}

TEST_F(frame_clock_test, the_time_of_day_advances_about_once_a_second) {
  world->advance_frame_timer(10000);  // remembers the tick
  const float start = world->time_of_day;
  world->advance_frame_timer(10900);
  EXPECT_EQ(world->time_of_day, start) << "less than a second";
  world->advance_frame_timer(11001);
  EXPECT_NEAR(world->time_of_day, start + 1001.0f / 3600000.0f, 1e-6);
  world->sim_rate = 60.0f;
  // Counted from the last advance at 11001, so 2000 ms, and scaled by the rate: two minutes of the
  // world's day.
  world->advance_frame_timer(13001);
  EXPECT_NEAR(world->time_of_day, start + (1001.0f + 60 * 2000.0f) / 3600000.0f, 1e-5);
}

TEST_F(frame_clock_test, midnight_turns_the_date) {
  world->time_of_day = 23.9999f;
  world->advance_frame_timer(2000);
  // 1001 ms carry 23.9999 h past 24. The date counts 24 units to a year, so a day adds 24 / 365 =
  // 0.06575342.
  world->advance_frame_timer(3001);
  EXPECT_GE(world->time_of_day, 0.0f);
  EXPECT_LT(world->time_of_day, 0.001f);
  EXPECT_NEAR(world->time_offset, 132.0f + 0.06575342f, 1e-5);

  world->time_of_day = -0.5f;
  // Only 1 ms after the last advance, yet the hour is brought back into the day and the date goes
  // back by one: the range is kept on frames that do not move the time of day too.
  world->advance_frame_timer(3002);
  EXPECT_NEAR(world->time_of_day, 23.5f, 1e-5);
  EXPECT_NEAR(world->time_offset, 132.0f, 3e-5);
}

}  // namespace
