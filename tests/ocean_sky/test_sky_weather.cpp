/*
 * Checks the changing weather: forecasts that blend from a start record to a target record,
 * lightning strikes, wind drift and the waves handed to the sea. A forecast step turns the clock
 * hour into a fraction of the period, blends the two records and writes the result to the global
 * world, the sky and, if one is registered, the sea. Random tests replay the generator from the
 * same seed, so the number and order of draws are part of what is checked. The world, the sea
 * pointer and the generator are shared, so the fixtures reset the world and register and remove
 * the sea around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sky.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "support_sky.h"

namespace {

constexpr float pi_f = 3.14159265f;

// Each call advances the shared generator, so calls must come in the same order as in the code
// being replayed.
float r() { return static_cast<float>(random_next()) / 32767.0f; }

class forecast_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_sky_world(); }
  void TearDown() override { reset_sky_world(); }

  // Start and target records that differ only where a test sets them; the
  // forecast runs from 22:00 to 4:00.
  void plain_records() {
    // The slots are wind direction, wind speed, wave height, visibility, cloud cover, hour, cloud
    // base, fog top, full-fog distance, cloud thickness and precipitation index.
    g_world.forecast_start = {0, 5, 0.25f, 10000, 0.5f, 22, 1000, 1000, 150000, 1000, 0.5f};
    g_world.forecast_target = g_world.forecast_start;
    // Only the hour differs, so the period is the six hours from 22 through midnight to 4.
    g_world.forecast_target[5] = 4;
  }
  void step_at(float hours) {
    // Puts the previous step an hour back, so the five-minute wait does not swallow the step.
    s.last_forecast_step = hours - 1.0f;
    g_world.time_of_day = hours;
    s.step_forecast();
  }

  sky s;
};

}  // namespace

TEST_F(forecast_test, a_drawn_forecast_follows_the_seeded_draws_in_order) {
  g_world.now_ms = 424242;
  g_world.time_of_day = 22.0f;
  s.generate_forecast();
  // The forecast seeds itself from now_ms, so seeding with the same number replays its draws.
  random_seed(424242);
  // Each draw has a statement of its own, which fixes the order; C++ does not fix the order of
  // operands within one expression.
  const float direction = pi_f * (1 - 2 * r());
  const float speed = 20 * r();
  const float visibility = 25000 * r();
  const float cover = r();
  const float base = 2000 * r();
  const float fog_alt = 2000 * r();
  const float fog_max = 150000 * r();
  float thickness = r();
  // The second draw happens only when the first is at least 0.2. A different count of draws here
  // would shift the precipitation index below.
  thickness = thickness < 0.2f ? 1000.0f : 5000 * r();
  const float p = 10 * r();
  // The product of two draws favours low indices, so the wet bands come up less often than the dry
  // ones.
  const float index = p * r();
  const auto& t = g_world.forecast_target;
  EXPECT_FLOAT_EQ(t[0], direction);
  EXPECT_FLOAT_EQ(t[1], speed);
  // Waves grow with the square of the wind: 10 m/s gives 1 m.
  EXPECT_FLOAT_EQ(t[2], 0.01f * speed * speed);
  EXPECT_FLOAT_EQ(t[3], visibility);
  EXPECT_FLOAT_EQ(t[4], cover);
  EXPECT_FLOAT_EQ(t[5], 4.0f) << "22:00 + 6 h";
  EXPECT_FLOAT_EQ(t[6], base);
  EXPECT_FLOAT_EQ(t[7], fog_alt);
  EXPECT_FLOAT_EQ(t[8], fog_max);
  EXPECT_FLOAT_EQ(t[9], thickness);
  EXPECT_FLOAT_EQ(t[10], index);
  EXPECT_FLOAT_EQ(g_world.forecast_start[5], 22.0f);
}

TEST_F(forecast_test, the_captured_start_holds_the_weather_now_with_its_precipitation_band) {
  g_world.wind_direction = 1.5f;
  g_world.wind_speed = 7;
  g_world.fog_air = 20000;
  g_world.cloud_base = 800;
  g_world.fog_alt = 300;
  g_world.fog_max = 90000;
  g_world.time_of_day = 9.5f;
  // No sea is registered in this fixture, so the sky's own wave height is captured.
  s.wave_height = 0.6f;
  s.clouds.thickness = 1200;
  s.capture_forecast_start();
  EXPECT_EQ(g_world.forecast_start,
            (std::array<float, 11>{1.5f, 7, 0.6f, 20000, 0, 9.5f, 800, 300, 90000, 1200, 0.5f}));

  // The index stands at the middle of a band one unit wide, so 4.5 means rain. Snow takes
  // precedence over hail, and here thunder does not change its index.
  struct band_case {
    const char* what;
    int rain, hail, snow, thunder;
    float cover, fog_air, index;
  };
  const band_case cases[] = {
      {"clear", 0, 0, 0, 0, 0, 20000, 0.5f},       {"cloudy", 0, 0, 0, 0, 0.3f, 20000, 1.5f},
      {"hazy", 0, 0, 0, 0, 0.3f, 10000, 2.5f},     {"cloudy with thunder", 0, 0, 0, 1, 0.3f, 20000, 3.5f},
      {"rain", 1, 0, 0, 0, 0, 20000, 4.5f},        {"rain with thunder", 1, 0, 0, 1, 0, 20000, 5.5f},
      {"hail", 0, 1, 0, 0, 0, 20000, 6.5f},        {"hail with thunder", 0, 1, 0, 1, 0, 20000, 7.5f},
      {"snow over hail", 0, 1, 1, 1, 0, 20000, 8.5f},
  };
  // The sky is reused, so each pass sets all of the inputs and nothing is left over from the case
  // before.
  for (const band_case& c : cases) {
    SCOPED_TRACE(c.what);
    s.rain.set_intensity(static_cast<float>(c.rain));
    s.hail.set_intensity(static_cast<float>(c.hail));
    s.snow.set_intensity(static_cast<float>(c.snow));
    s.thunder = c.thunder;
    s.clouds.cover = c.cover;
    g_world.fog_air = c.fog_air;
    s.capture_forecast_start();
    EXPECT_FLOAT_EQ(g_world.forecast_start[10], c.index);
  }
}

TEST_F(forecast_test, two_oclock_is_two_thirds_of_a_forecast_from_22_to_4) {
  plain_records();
  g_world.forecast_target[3] = 4000;   // visibility from 10 km
  g_world.forecast_target[1] = 8;      // wind from 5 m/s
  g_world.forecast_target[2] = 1.0f;   // waves from 0.25 m
  step_at(2.0f);
  // From 22:00 to 2:00 is 4 of 6 hours. Visibility becomes 2667 + 3333 = 6000, wind 5 + 3 * 2/3 =
  // 7, and waves 0.25 + 0.75 * 2/3 = 0.75.
  EXPECT_NEAR(g_world.fog_air, 4000 * 2.0f / 3 + 10000 / 3.0f, 0.5f);
  EXPECT_NEAR(g_world.wind_speed, 7.0f, 1e-5);
  EXPECT_NEAR(s.wave_height, 0.75f, 1e-5);
  EXPECT_FLOAT_EQ(g_world.forecast_target[5], 4.0f) << "still the same forecast";
}

TEST_F(forecast_test, precipitation_bands_of_the_blended_index) {
  struct index_case {
    float index;
    int rain, hail, snow, thunder;
  };
  // The pairs probe the edges of the bands: 8.0 is still hail and 8.01 is snow. Thunder covers
  // only part of a band, as 5.45 has it while 5.0 and 5.7 do not.
  const index_case cases[] = {{3.0f, 0, 0, 0, 0},  {3.5f, 0, 0, 0, 1}, {5.0f, 1, 0, 0, 0}, {5.45f, 1, 0, 0, 1},
                              {5.7f, 1, 0, 0, 0},  {6.5f, 0, 1, 0, 0}, {7.5f, 0, 1, 0, 1}, {8.0f, 0, 1, 0, 0},
                              {8.01f, 0, 0, 1, 0}};
  for (const index_case& c : cases) {
    SCOPED_TRACE(c.index);
    plain_records();
    // Equal ends make the blend return the index itself, so the fraction of the period plays no
    // part.
    g_world.forecast_start[10] = g_world.forecast_target[10] = c.index;
    step_at(1.0f);
    EXPECT_EQ(s.rain.intensity(), static_cast<float>(c.rain));
    EXPECT_EQ(s.hail.intensity(), static_cast<float>(c.hail));
    EXPECT_EQ(s.snow.intensity(), static_cast<float>(c.snow));
    EXPECT_EQ(s.thunder, c.thunder);
  }
}

TEST_F(forecast_test, steps_wait_five_minutes_of_clock_in_either_direction) {
  plain_records();
  g_world.forecast_target[3] = 4000;
  s.last_forecast_step = 1.0f;
  // 0.05 h is 3 minutes, short of the 5 minutes or 0.083 h a step needs.
  g_world.time_of_day = 1.05f;
  s.step_forecast();
  EXPECT_FLOAT_EQ(g_world.fog_air, 10000.0f) << "3 minutes: no step";
  // The clock set back to before the forecast began: the elapsed time runs
  // over the period and a new forecast is drawn from 21:00.
  g_world.time_of_day = 21.0f;
  // From 22:00 round to 21:00 counts as 23 hours, beyond the period of six. The new target hour is
  // 21 + 6 - 24 = 3.
  s.step_forecast();
  EXPECT_FLOAT_EQ(s.last_forecast_step, 21.0f);
  EXPECT_FLOAT_EQ(g_world.forecast_start[5], 21.0f);
  EXPECT_FLOAT_EQ(g_world.forecast_target[5], 3.0f);
}

TEST_F(forecast_test, records_of_no_period_draw_a_new_forecast) {
  // Stale records from a situation: start and target at the same hour.
  g_world.forecast_start.fill(0);
  g_world.forecast_target.fill(0);
  g_world.forecast_start[5] = g_world.forecast_target[5] = 10.0f;
  g_world.forecast_start[10] = g_world.forecast_target[10] = 5.0f;
  g_world.time_of_day = 10.0f;
  // An hour since the last step lets this one run; otherwise the stale records would never be
  // looked at.
  s.last_forecast_step = 9.0f;
  s.step_forecast();
  EXPECT_FLOAT_EQ(g_world.forecast_target[5], 16.0f);
  // A period of zero would make the elapsed fraction a division by zero, and the NaN would spread
  // to the weather values checked here.
  EXPECT_TRUE(std::isfinite(g_world.fog_air));
  EXPECT_TRUE(std::isfinite(g_world.wind_speed));
  EXPECT_TRUE(std::isfinite(g_world.wind_direction));
}

TEST_F(forecast_test, the_wind_turns_the_short_way_across_south) {
  plain_records();
  g_world.forecast_start[0] = 3.0f;
  g_world.forecast_target[0] = -3.0f;
  // A plain average of 3.0 and -3.0 is 0, the opposite direction. The short way is about 0.28
  // radians through pi.
  step_at(1.0f);  // half way from 22:00 to 4:00
  EXPECT_NEAR(g_world.wind_direction, pi_f, 0.01f);
  EXPECT_NEAR(g_world.wind_x, 0.0f, 0.1f);
  // Direction 0 points along +z and pi / 2 along +x, so a wind at pi has a negative z part.
  EXPECT_LT(g_world.wind_z, 0.0f);
}

namespace {

class lightning_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_sky_world();
    // The world holds plain pointers to the fixture's matrices, so they are valid only while this
    // test object lives.
    g_world.view_globals.world = &camera_world;
    g_world.view_globals.view = &camera_view;
    s.thunder = 1;
  }
  void TearDown() override { reset_sky_world(); }

  mat4 camera_world = mat4_identity();
  mat4 camera_view = mat4_identity();
  sky s;
};

}  // namespace

TEST_F(lightning_test, waits_are_5_to_50_seconds_longer_in_clear_air) {
  random_seed(7);
  float longest = 0;
  g_world.fog_air = 25000;
  for (int k = 0; k < 200; ++k) {
    // -0.8 is already past the flash's end at -0.75, so the step draws a new wait instead of
    // placing a strike.
    s.strike_timer = -0.8f;
    s.step_lightning();
    ASSERT_GE(s.strike_timer, 5.0f);
    ASSERT_LE(s.strike_timer, 50.0f);
    longest = std::max(longest, s.strike_timer);
    EXPECT_FALSE(s.strike_active);
    EXPECT_FLOAT_EQ(s.light_scale, 1.0f);
  }
  EXPECT_GT(longest, 40.0f);
  // In thick air the range of waits shrinks until just the minimum of 5 seconds is left, whatever
  // is drawn.
  g_world.fog_air = 1900;
  for (int k = 0; k < 50; ++k) {
    s.strike_timer = -0.8f;
    s.step_lightning();
    ASSERT_FLOAT_EQ(s.strike_timer, 5.0f);
  }
}

TEST_F(lightning_test, a_flash_lasts_three_quarters_of_a_second) {
  s.strike_timer = 0.005f;
  g_world.frame_time = 0.02f;
  s.step_lightning();
  EXPECT_TRUE(s.strike_active) << "placed on the first frame";
  s.step_lightning();
  // The timer goes from 0.005 to -0.015 and then -0.035. Brightness starts near 3 and falls with
  // the time since the timer passed zero.
  EXPECT_NEAR(s.light_scale, 3 * (1 - 0.035f), 1e-5);
  int frames = 2;
  // The frame limit keeps a flash that never ends from hanging the test.
  while (s.strike_active && frames < 100) {
    s.step_lightning();
    ++frames;
  }
  // The flash ends on the first step past -0.75 s: 0.755 s of 0.02 s steps.
  EXPECT_EQ(frames, 38);
  EXPECT_FLOAT_EQ(s.light_scale, 1.0f);
  EXPECT_GE(s.strike_timer, 5.0f);
}

TEST_F(lightning_test, strikes_are_tried_until_one_lies_ahead_in_view) {
  // The camera at the origin looking north: depth is z, the offset x.
  for (uint32_t seed : {1u, 99u, 31337u}) {
    SCOPED_TRACE(seed);
    s.strike_active = false;
    s.strike_timer = -0.01f;
    random_seed(seed);
    float x = 0, z = 0;
    for (int k = 0; k < 11; ++k) {
      // One draw is used up at the start of each try, before the two for the position; without it
      // the replay would run out of step.
      random_next();
      x = 2000 * (1 - 2 * r());
      z = 2000 * (1 - 2 * r() + 1);
      // A strike must lie more than 100 ahead and within three quarters of its depth to the side.
      // If none of the 11 tries fits, the last one stands.
      if (z > 100 && std::fabs(x / z) < 0.75f) break;
    }
    // The replay has used up the sequence, so the generator is set back for the code to draw the
    // same numbers.
    random_seed(seed);
    g_world.frame_time = 0;
    s.step_lightning();
    EXPECT_TRUE(s.strike_active);
    EXPECT_FLOAT_EQ(s.strike_x, x);
    EXPECT_FLOAT_EQ(s.strike_z, z);
    // Loudness drops with depth: a strike at z = 2500 gives -250, and 0 is full volume.
    EXPECT_EQ(s.thunder_volume, -static_cast<int32_t>(std::trunc(0.1f * z)));
  }
}

TEST_F(lightning_test, thunder_behind_the_camera_is_never_louder_than_full) {
  // A view that puts every try 10 km behind the camera.
  camera_view.m[2][2] = -1;
  // Depth becomes -z - 10000, which is negative for each z from 0 to 4000, so no try can pass.
  // Unclamped, the volume would come out at 1000 or more.
  camera_view.m[3][2] = -10000;
  s.strike_timer = -0.01f;
  s.step_lightning();
  EXPECT_TRUE(s.strike_active) << "the last try is used";
  EXPECT_EQ(s.thunder_volume, 0);
}

TEST_F(lightning_test, above_the_clouds_nothing_flashes) {
  g_world.camera_altitude = 1500;
  g_world.cloud_base = 1000;
  // A flash is set by hand in mid-course, to show that the update clears it along with its
  // brightening.
  s.strike_active = true;
  s.light_scale = 2.5f;
  s.update();
  EXPECT_FALSE(s.strike_active);
  EXPECT_FLOAT_EQ(s.light_scale, 1.0f);
  // Below the clouds with thunder off the flash is cleared as well.
  g_world.camera_altitude = 10;
  s.thunder = 0;
  s.strike_active = true;
  s.update();
  EXPECT_FALSE(s.strike_active);
}

TEST_F(lightning_test, buffets_drift_with_the_mean_wind) {
  g_app.use_buffet = 1;
  g_world.set_wind(10, pi_f / 2);
  g_world.frame_time = 0.5f;
  s.update();
  // 10 m/s along +x for half a second moves the origin 5 m.
  EXPECT_NEAR(g_world.buffet_origin_x, 5.0f, 1e-4);
  EXPECT_NEAR(g_world.buffet_origin_z, 0.0f, 1e-4);
}

namespace {

// A sea the weather can reach, taken away again after the test.
class sea_state_test : public forecast_test {
 protected:
  void SetUp() override {
    forecast_test::SetUp();
    // The global pointer does not own the sea; the fixture's unique_ptr does.
    g_sea.store(water.get());
  }
  void TearDown() override {
    // The pointer is cleared before the fixture's members are destroyed, so it never refers to a
    // freed sea.
    g_sea.store(nullptr);
    forecast_test::TearDown();
  }
  std::unique_ptr<sea> water = std::make_unique<sea>();
};

}  // namespace

TEST_F(sea_state_test, a_forecast_step_rebuilds_the_sea_at_the_blended_height) {
  plain_records();
  g_world.forecast_target[2] = 1.0f;  // waves from 0.25 m
  s.k_bump = 0.25f;
  step_at(2.0f);
  EXPECT_NEAR(water->wave_height, 0.75f, 1e-5);
  EXPECT_FLOAT_EQ(water->k_bump, 0.25f);
  // The rebuild sets the amplitude from the new height.
  EXPECT_NEAR(water->wave_amplitude.load(), std::sqrt(0.75f / 0.06f), 1e-4);
}

TEST_F(sea_state_test, the_sea_keeps_its_state_against_values_it_refuses) {
  water->wave_height = 2.0f;
  water->k_bump = 0.5f;
  water->init_spectrum(false);
  struct state_case {
    float wave_height, k_bump, want_height, want_bump;
  };
  // The rows build on each other because the sea keeps its state between them. Finite values are
  // clamped, heights from below at 0 and the bump to 0 to 1, while NaN and infinity leave the
  // previous value: the last row still shows 1.5 and 0.3 from the row before.
  const state_case cases[] = {
      {-1.0f, 2.0f, 0.0f, 1.0f},
      {NAN, NAN, 0.0f, 1.0f},
      {INFINITY, -3.0f, 0.0f, 0.0f},
      {1.5f, 0.3f, 1.5f, 0.3f},
      {NAN, INFINITY, 1.5f, 0.3f},
  };
  for (const state_case& c : cases) {
    s.wave_height = c.wave_height;
    s.k_bump = c.k_bump;
    s.hand_sea_state();
    EXPECT_FLOAT_EQ(water->wave_height, c.want_height) << c.wave_height;
    EXPECT_FLOAT_EQ(water->k_bump, c.want_bump) << c.k_bump;
  }
}

TEST_F(sea_state_test, a_forecast_starts_from_the_waves_the_sea_shows) {
  water->wave_height = 1.75f;
  // The sky's own height is set to differ, so the result shows that a registered sea takes
  // precedence.
  s.wave_height = 0;
  s.capture_forecast_start();
  EXPECT_FLOAT_EQ(g_world.forecast_start[2], 1.75f);
}
