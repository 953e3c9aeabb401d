// The sky's per-frame weather step: the gusts drift with the wind, the
// forecast or the real weather moves the weather, the precipitation and the
// lightning run, then the lighting and the clouds. Times in seconds of the
// frame step, hours of the local clock and ms of the frame clock.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sky.h"
#include "platform/math/math.h"
#include "platform/random.h"

namespace {

constexpr int32_t weather_refresh_ms = 1800000;  // 30 minutes of frame clock
constexpr int32_t sound_thunder = 1;
constexpr int32_t sound_rain = 2;
// A forecast step runs once 5 minutes of simulated time have passed; a
// forecast reaches six hours ahead and one older than 12 h is replaced.
constexpr float forecast_step_hours = 0.0833f;
constexpr float forecast_hours = 6.0f;
constexpr float forecast_max_period = 12.0f;
// Ranges of a drawn forecast.
constexpr float forecast_max_wind = 20.0f;           // m/s
constexpr float forecast_wave_per_wind2 = 0.01f;     // m of wave per (m/s)^2
constexpr float forecast_max_visibility = 25000.0f;  // m
constexpr float forecast_max_cloud_base = 2000.0f;   // m
constexpr float forecast_max_fog_alt = 2000.0f;      // m
constexpr float forecast_max_fog_max = 150000.0f;    // m
constexpr float forecast_max_thickness = 5000.0f;    // m
constexpr float forecast_thin_share = 0.2f;          // of thin layers, 1000 m thick
constexpr float forecast_max_precipitation = 10.0f;
// Below this visibility, m, a cloudy sky is captured as hazy.
constexpr float hazy_visibility = 15000.0f;
// Lightning: the flash lasts 0.75 s; the wait is 2.5 ms per metre of
// visibility at most, 5 to 50 s; strikes fall about 2 km ahead, up to 11
// tries for one in view (at least 100 m ahead, within 0.75 of the depth to
// the side).
constexpr float flash_seconds = 0.75f;
constexpr float wait_per_visibility = 0.0025f;
constexpr float least_wait = 5.0f;
constexpr float most_wait = 50.0f;
constexpr float flash_scale = 3.0f;
constexpr int strike_tries = 11;
constexpr float strike_distance = 2000.0f;
constexpr float least_strike_depth = 100.0f;
constexpr float strike_view_slope = 0.75f;
// Thunder volume: a tenth of a hundredth of a decibel per metre, never
// louder than full and never below the sound layer's silence.
constexpr float thunder_fade_per_metre = 0.1f;
constexpr int32_t silent_volume = -10000;

float draw() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

// Rain, hail, snow and thunder of a precipitation index 0..10.
struct precipitation {
  int32_t rain, hail, snow, thunder;
};
precipitation precipitation_of(float p) {
  auto near = [p](float centre) { return std::fabs(p - centre) < 0.1f ? 1 : 0; };
  if (p <= 3.0f) return {0, 0, 0, 0};
  if (p <= 4.0f) return {0, 0, 0, near(3.5f)};
  if (p <= 5.0f) return {1, 0, 0, 0};
  if (p <= 6.0f) return {1, 0, 0, near(5.5f)};
  if (p <= 7.0f) return {0, 1, 0, 0};
  if (p <= 8.0f) return {0, 1, 0, near(7.5f)};
  return {0, 0, 1, 0};
}

float wrap_pi(float a) {
  a = std::fmod(a + math_pi, 2.0f * math_pi);
  if (a < 0.0f) a += 2.0f * math_pi;
  return a - math_pi;
}

}  // namespace

void sky::update() {
  scene_proxie& w = g_world;
  if (g_app.use_buffet) {
    w.buffet_origin_x += w.wind_x * w.frame_time;
    w.buffet_origin_z += w.wind_z * w.frame_time;
  }

  poll_weather_request();
  if (g_app.use_forecast) {
    step_forecast();
  } else if (g_app.real_weather_on && w.now_ms > next_weather_refresh) {
    w.sync_clock_to_local_time(true, true);
    start_weather_request(w.camera_north, w.camera_east);
    next_weather_refresh = w.now_ms + weather_refresh_ms;
  }

  if (w.cloud_base > w.camera_altitude && w.camera_above_water) {
    rain.update();
    hail.update();
    snow.update();
    if (rain.vertex_count != 0 || hail.vertex_count != 0)
      w.play_sound(sound_rain, 0);
    else
      w.stop_sound(sound_rain);
    if (!g_app.paused) {
      if (thunder) {
        step_lightning();
      } else {
        strike_active = false;
        light_scale = 1.0f;
      }
    }
  } else {
    w.stop_sound(sound_rain);
    strike_active = false;
    light_scale = 1.0f;
  }
  if (w.caustics_on) bubbles.update();

  update_lighting();
  clouds.update();
}

void sky::generate_forecast() {
  scene_proxie& w = g_world;
  random_seed(static_cast<uint32_t>(w.now_ms));
  std::array<float, forecast_entries>& t = w.forecast_target;
  t[0] = math_pi * (1.0f - 2.0f * draw());
  t[1] = forecast_max_wind * draw();
  t[2] = forecast_wave_per_wind2 * t[1] * t[1];
  t[3] = forecast_max_visibility * draw();
  t[4] = draw();
  t[6] = forecast_max_cloud_base * draw();
  t[7] = forecast_max_fog_alt * draw();
  t[8] = forecast_max_fog_max * draw();
  const float thin = draw();
  t[9] = thin < forecast_thin_share ? forecast_max_thickness * forecast_thin_share : forecast_max_thickness * draw();
  const float p = forecast_max_precipitation * draw();
  t[10] = p * draw();
  t[5] = std::fmod(w.time_of_day + forecast_hours, 24.0f);
  capture_forecast_start();
}

void sky::capture_forecast_start() {
  scene_proxie& w = g_world;
  // The forecast starts from the waves the sea shows now.
  if (const sea* water = g_sea.load(std::memory_order_acquire)) wave_height = water->wave_height;
  float index = 0.5f;
  if (snow.intensity() != 0.0f)
    index = 8.5f;
  else if (hail.intensity() != 0.0f)
    index = thunder ? 7.5f : 6.5f;
  else if (rain.intensity() != 0.0f)
    index = thunder ? 5.5f : 4.5f;
  else if (clouds.cover != 0.0f || clouds.layer.texture_number != 0)
    index = thunder ? 3.5f : (w.fog_air < hazy_visibility ? 2.5f : 1.5f);
  w.forecast_start = {w.wind_direction, w.wind_speed, wave_height,  w.fog_air,          clouds.cover, w.time_of_day,
                      w.cloud_base,     w.fog_alt,    w.fog_max,    clouds.thickness,   index};
}

void sky::step_forecast() {
  scene_proxie& w = g_world;
  if (std::fabs(w.time_of_day - last_forecast_step) <= forecast_step_hours) return;
  last_forecast_step = w.time_of_day;
  const std::array<float, forecast_entries>& a = w.forecast_start;
  const std::array<float, forecast_entries>& b = w.forecast_target;
  float elapsed = w.time_of_day - a[5];
  if (elapsed < 0.0f) elapsed += 24.0f;
  float period = b[5] - a[5];
  if (period < 0.0f) period += 24.0f;
  // A period of 0 (records never drawn, or stale ones from a situation) or
  // one that is not a number has no position to blend at.
  if (!(elapsed <= period) || !(period > 0.0f) || period > forecast_max_period) {
    generate_forecast();
    return;
  }
  const float t = elapsed / period;
  auto blend = [t, &a, &b](size_t i) { return b[i] * t + a[i] * (1.0f - t); };
  // The direction turns the shorter way round.
  const float direction = a[0] + wrap_pi(b[0] - a[0]) * t;
  w.set_wind(blend(1), direction);
  wave_height = blend(2);
  w.fog_air = blend(3);
  clouds.set_cover(blend(4));
  w.cloud_base = blend(6);
  w.fog_alt = blend(7);
  w.fog_max = blend(8);
  clouds.set_thickness(blend(9));
  const precipitation p = precipitation_of(blend(10));
  rain.set_intensity(p.rain);
  hail.set_intensity(p.hail);
  snow.set_intensity(p.snow);
  thunder = p.thunder;
  hand_sea_state();
}

void sky::step_lightning() {
  scene_proxie& w = g_world;
  strike_timer -= w.frame_time;
  if (strike_timer < -flash_seconds) {
    strike_active = false;
    strike_timer = std::clamp(wait_per_visibility * w.fog_air * draw(), least_wait, most_wait);
    light_scale = 1.0f;
    return;
  }
  if (strike_timer >= 0.0f) return;
  if (strike_active) {
    light_scale = flash_scale * (1.0f + strike_timer);
    const uint32_t g = static_cast<uint32_t>(std::min(255.0f, 512.0f * draw()));
    flash_color = 0xFF000000u | g << 16 | g << 8 | g;
    return;
  }
  const mat4& world = *w.view_globals.world;
  const mat4& view = *w.view_globals.view;
  for (int k = 0; k < strike_tries; ++k) {
    strike_texture = random_next() % 64;
    strike_x = strike_distance * (1.0f - 2.0f * draw() + world.m[2][0]) + world.m[3][0];
    strike_z = strike_distance * (1.0f - 2.0f * draw() + world.m[2][2]) + world.m[3][2];
    const float depth = strike_x * view.m[0][2] + strike_z * view.m[2][2] + view.m[3][2];
    const float offset = strike_x * view.m[0][0] + strike_z * view.m[2][0] + view.m[3][0];
    const float loudness = std::isfinite(depth) ? std::trunc(thunder_fade_per_metre * depth) : 0.0f;
    thunder_volume = static_cast<int32_t>(std::clamp(-loudness, static_cast<float>(silent_volume), 0.0f));
    w.set_sound_volume(sound_thunder, thunder_volume);
    w.play_sound(sound_thunder, 0);
    if (depth > least_strike_depth && std::fabs(offset / depth) < strike_view_slope) break;
  }
  strike_active = true;
}
