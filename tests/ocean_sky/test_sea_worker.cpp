// The hand-over between the sea's worker and the main thread: steps handed
// out by the frame, rebuilds beside running steps, parking, the settings
// page's synchronous steps, release. Run under ThreadSanitizer by
// tools/tsan.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"
#include "support_sea.h"

namespace {

class sea_worker_test : public sea_world_test {
 protected:
  void SetUp() override {
    sea_world_test::SetUp();
    s = std::make_unique<sea>();
    ASSERT_TRUE(s->init_device_objects());
  }
  void TearDown() override {
    s.reset();
    sea_world_test::TearDown();
  }
  int32_t published() const { return s->published_heights.load(); }
  std::unique_ptr<sea> s;
};

int log_count(const char* text) {
  int n = 0;
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + 1, text)) ++n;
  return n;
}

TEST_F(sea_worker_test, the_frame_hands_steps_to_the_worker_and_fills_from_finished_ones) {
  // The worker starts idle, with the (empty) step counted as ready.
  EXPECT_TRUE(s->worker_running());
  EXPECT_TRUE(s->step_ready.load());
  const int32_t first = published();
  s->update();  // fills from the empty step and hands out the next
  ASSERT_TRUE(wait_until([&] { return s->step_ready.load(); }));
  EXPECT_NE(published(), first);
  EXPECT_EQ(s->step_count.load(), 1u);
  EXPECT_FALSE(s->worker_suspended.load());
  // Without a frame nothing more is stepped (the menu, a minimised window).
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(s->step_count.load(), 1u);
  EXPECT_TRUE(s->step_ready.load());
  // The heights follow the clock the step was handed with.
  for (int i = 0; i < 20; ++i) {
    s->update();
    ASSERT_TRUE(wait_until([&] { return s->step_ready.load(); }));
  }
  EXPECT_NEAR(s->sea_time, 21 * 0.02f, 1e-4f);
  EXPECT_GT(s->wave_amplitude.load(), 0.0f);
}

// Under a fixed frame clock each frame returns with the step it handed out
// finished, so the next frame meets the waves of this one's wave clock
// however the worker is scheduled: what another sea of the same spectrum
// steps on its own at that clock. Parked, or with the settings page open,
// the frame hands nothing out and waits for nothing.
TEST_F(sea_worker_test, with_steps_awaited_each_frame_returns_with_its_step_finished) {
  s->steps_awaited = true;
  sea alike;
  ASSERT_TRUE(alike.init_device_objects());
  for (int i = 1; i <= 12; ++i) {
    s->update();
    ASSERT_TRUE(s->step_ready.load()) << "frame " << i;
    EXPECT_EQ(s->step_count.load(), static_cast<uint32_t>(i));
    alike.sea_time = s->sea_time;
    alike.step_waves();
    const sea_height_table& met = s->wave_heights[published()];
    const sea_height_table& own = alike.wave_heights[alike.published_heights.load()];
    for (int z = 0; z < sea_size; z += 11)
      for (int x = 0; x < sea_size; x += 13)
        ASSERT_EQ(met.heights[z][x], own.heights[z][x]) << "frame " << i << " at " << x << ", " << z;
  }
  g_world.waves_on = 0;
  s->update();
  ASSERT_TRUE(wait_until([&] { return s->worker_suspended.load(); }));
  s->update();
  g_world.waves_on = 1;
  s->worker_allowed = false;
  const uint32_t before = s->step_count.load();
  s->update();
  EXPECT_EQ(s->step_count.load(), before + 1);
}

// The shortest vertex normal of the tile patch, as the next frame draws it;
// 0 for a patch not filled yet.
float shortest_normal(const sea& s) {
  if (s.tile_vertex_count == 0) return 0.0f;
  const auto* v = reinterpret_cast<const sea_vertex*>(s.mesh_vertices->data_.data());
  float shortest = 1e9f;
  for (uint32_t i = 0; i < s.tile_vertex_count; ++i) {
    const vec3& n = v[i].normal;
    shortest = std::min(shortest, std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z));
  }
  return shortest;
}

TEST_F(sea_worker_test, ready_waves_gives_the_first_frame_stepped_waves_without_waiting_for_the_worker) {
  // A new sea state behind the loading screen: no step yet, no lit surface,
  // and the frame's flag still off from the view before (the first frame
  // plans it only after the sea's step).
  EXPECT_EQ(s->step_count.load(), 0u);
  EXPECT_EQ(shortest_normal(*s), 0.0f);
  g_world.waves_on = 0;
  s->ready_waves(true);
  EXPECT_EQ(s->step_count.load(), 1u);
  EXPECT_EQ(s->tile_vertex_count, sea_grid_vertices);
  EXPECT_NEAR(shortest_normal(*s), 1.0f, 0.01f) << "every vertex of the first frame has its wave's normal";
  EXPECT_TRUE(s->step_ready.load()) << "the worker was not handed a step";
  // The first frame fills from that step and hands the worker the next.
  g_world.waves_on = 1;
  s->update();
  ASSERT_TRUE(wait_until([&] { return s->step_ready.load(); }));
  EXPECT_EQ(s->step_count.load(), 2u);

  // With the waves' setting off there is nothing to step.
  s->ready_waves(false);
  EXPECT_EQ(s->step_count.load(), 2u);
}

TEST_F(sea_worker_test, rebuilds_beside_running_steps_take_effect_between_steps) {
  for (int i = 0; i < 200; ++i) {
    s->update();
    s->wave_height = 0.5f + 0.01f * static_cast<float>(i % 50);
    s->k_swell = 0.1f * static_cast<float>(i % 3);
    s->init_spectrum(false);
  }
  // The next step after the last build runs on it.
  ASSERT_TRUE(wait_until([&] { return s->step_ready.load(); }));
  s->update();
  ASSERT_TRUE(wait_until([&] { return s->step_ready.load(); }));
  const sea_height_table& t = s->wave_heights[published()];
  EXPECT_EQ(t.wave_cell, s->wave_cell);
  for (int z = 0; z < sea_size; z += 9)
    for (int x = 0; x < sea_size; x += 7) ASSERT_TRUE(std::isfinite(t.heights[z][x]));
}

TEST_F(sea_worker_test, waves_off_park_the_worker_and_waves_on_resume_it) {
  s->update();
  g_world.waves_on = 0;
  s->update();
  ASSERT_TRUE(wait_until([&] { return s->worker_suspended.load(); }));
  // Parked, and no step runs on either thread.
  const uint32_t parked = s->step_count.load();
  for (int i = 0; i < 5; ++i) s->update();
  EXPECT_EQ(s->step_count.load(), parked);
  g_world.waves_on = 1;
  s->update();  // resumes the worker and hands it a step
  EXPECT_FALSE(s->worker_suspended.load());
  ASSERT_TRUE(wait_until([&] { return s->step_ready.load() && s->step_count.load() > parked; }));
}

TEST_F(sea_worker_test, with_the_settings_page_open_every_frame_steps_on_the_main_thread) {
  s->update();
  s->worker_allowed = false;
  // The worker parks after the step under way; until then the frame does
  // not step beside it.
  s->update();
  ASSERT_TRUE(wait_until([&] { return s->worker_suspended.load(); }));
  for (int i = 0; i < 6; ++i) {
    const uint32_t before = s->step_count.load();
    // The page's changes meet no running step.
    s->choppiness = 0.1f * static_cast<float>(i);
    s->wave_height = 1.0f + 0.2f * static_cast<float>(i);
    s->init_spectrum(false);
    s->update();
    EXPECT_EQ(s->step_count.load(), before + 1) << i;  // one synchronous step a frame
    EXPECT_EQ(s->wave_heights[published()].wave_cell, s->wave_cell);
  }
  s->worker_allowed = true;
  s->update();
  EXPECT_FALSE(s->worker_suspended.load());
}

TEST_F(sea_worker_test, release_joins_the_worker_and_logs_both_ends) {
  const int started = log_count("Sea worker started");
  const int joined = log_count("Sea worker joined");
  s->update();
  s->release();
  EXPECT_FALSE(s->worker_running());
  EXPECT_EQ(log_count("Sea worker joined"), joined + 1);
  EXPECT_GE(started, 1);
  EXPECT_EQ(g_sea.load(), nullptr);
  // A second release finds nothing to stop.
  s->release();
  EXPECT_EQ(log_count("Sea worker joined"), joined + 1);
  // Released mid-step: the worker leaves after it.
  ASSERT_TRUE(s->init_device_objects());
  s->update();
  s->update();
  s->release();
  EXPECT_FALSE(s->worker_running());
}

}  // namespace
