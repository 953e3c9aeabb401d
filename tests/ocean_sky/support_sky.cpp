#include "support_sky.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"

float date_counter(int year, int month, int day) {
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int n = day;
  for (int m = 0; m + 1 < month; ++m) n += lengths[m];
  return static_cast<float>(n) * 24.0f / 365.0f + static_cast<float>(year - 2005) * 24.0f;
}

void reset_sky_world() {
  // The sky lets go of its textures before the application empties its
  // texture cache.
  sky& s = g_scene.sky;
  s.release();
  g_scene.globe.release();
  g_app.reset();
  g_world = scene_proxie{};
  for (rain* box : {&s.rain, &s.hail, &s.snow, &s.bubbles}) box->reset();
  s.clouds.reset();
  s.thunder = 0;
  s.strike_active = false;
  s.light_scale = 1.0f;
  s.strike_timer = 5.0f;
  s.wave_height = s.k_bump = 0;
  s.sun_matrix = s.moon_matrix = mat4_identity();
  s.sun_phase_a = s.sun_phase_b = 0;
  s.flash_color = 0xFFFFFFFFu;
  s.strike_texture = 0;
  s.strike_x = s.strike_z = 0;
  s.last_forecast_step = 0;
  s.next_weather_refresh = 0;
}

sky_test_folder::sky_test_folder() {
  static std::atomic<int> serial{0};
  previous_ = fs_working_folder();
  path_ = fs_temp_folder() + "korrin_sky_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  fs_remove_tree(path_);
  EXPECT_TRUE(fs_create_directories(path_));
  EXPECT_TRUE(fs_set_working_folder(path_));
}

sky_test_folder::~sky_test_folder() {
  fs_set_working_folder(previous_);
  fs_remove_tree(path_);
}

void sky_test_folder::write(const std::string& relative, const std::string& contents) const {
  const std::string full = path_ + "/" + relative;
  fs_create_directories(full.substr(0, full.rfind('/')));
  ASSERT_TRUE(fs_write_file_atomic(full, contents.data(), contents.size())) << full;
}
