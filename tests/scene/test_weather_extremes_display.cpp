// The weather pages' extremes in the harbour and in the sample fleet: each
// situation loaded as the program loads it, every weather value a peer can
// send brought to an end of its page's range by the program's own holding
// and applied through the program's netplay table (the mean water level
// kept there, as the advanced page keeps a level it was dragged to), then
// every vehicle stepped for some simulated seconds of a fixed clock. No
// body's speed, spin or position may stop being a number or blow up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "network/netplay.h"
#include "network/netplay_scene.h"
#include "platform/win/win.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

// Beyond every range a page allows, as a peer might send it.
constexpr float sent_top = 3.4e38f, sent_bottom = -3.4e38f;
// 10 simulated seconds in frames of 20 ms.
constexpr int extreme_frames = 500;
constexpr uint32_t extreme_frame_ms = 20;

struct weather_extremes_display : world_window_test {
  weather_extremes_display() : world_window_test("weather_extremes_display", true) {}
  void TearDown() override {
    unpin_tick_count();
    world_window_test::TearDown();
  }
};

// The running weather with every value sent as `sent` and the water level
// as `level`, held as received and put into the world.
void apply_weather_at_ends(float sent, float level) {
  netplay_session session;
  const netplay_scene& table = real_netplay_scene();
  weather_payload w;
  table.fill_weather(session, w);
  w.header = netplay_weather;
  for (float weather_payload::*f :
       {&weather_payload::time_of_day, &weather_payload::time_offset, &weather_payload::wind_direction,
        &weather_payload::wind_speed, &weather_payload::fog_air, &weather_payload::fog_sea,
        &weather_payload::fog_above, &weather_payload::cloud_cover, &weather_payload::fog_alt,
        &weather_payload::cloud_base, &weather_payload::buffet_cell_size, &weather_payload::buffet_scale_x,
        &weather_payload::buffet_scale_y, &weather_payload::rain, &weather_payload::hail, &weather_payload::snow,
        &weather_payload::k_swell, &weather_payload::wave_cell, &weather_payload::k_bump, &weather_payload::sea_r,
        &weather_payload::sea_g, &weather_payload::sea_b, &weather_payload::wave_height,
        &weather_payload::current_x, &weather_payload::current_z})
    w.*f = sent;
  w.water_level = level;
  w.use_buffet = w.thunder = w.use_waves = 1;
  uint8_t bytes[netplay_max_payload];
  const size_t n = encode_payload(w, bytes);
  weather_payload held;
  ASSERT_TRUE(decode_payload(bytes, n, &held));
  table.apply_weather(session, held);
  g_world.tide_alt = held.water_level;
}

// Steps the world on a fixed clock of its own from `*clock_ms` on, which
// stays pinned, since the frame clock takes a step back for a loop of the
// counter. The first body refreshed, if any, comes back.
std::string step_world(uint32_t* clock_ms) {
  std::string refreshed;
  for (int k = 0; k < extreme_frames; ++k) {
    *clock_ms += extreme_frame_ms;
    pin_tick_count(*clock_ms);
    g_world.status_text[0] = '\0';
    g_scene.update();
    if (refreshed.empty() && std::strstr(g_world.status_text, "Refresh in body calculation"))
      refreshed = std::string(g_world.status_text) + " at frame " + std::to_string(k);
  }
  return refreshed;
}

}  // namespace

TEST_F(weather_extremes_display, every_vehicle_steps_finite_with_the_weather_at_the_ends_of_its_ranges) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  // On from the world's frame clock: the first frame steps by one frame too.
  uint32_t clock_ms = static_cast<uint32_t>(g_world.now_ms);
  struct ends {
    const char* what;
    float sent, level;
  };
  const ends rows[] = {
      {"every value at its top", sent_top, sent_top},
      {"every value at its bottom", sent_bottom, sent_bottom},
      {"the tops, the water at its bottom", sent_top, sent_bottom},
      {"the bottoms, the water at its top", sent_bottom, sent_top},
  };
  struct place {
    const char* path;
    int vehicles;
  };
  const place situations[] = {{"situations\\Harbour Departure.txt", 7}, {"situations\\Sample Bay Fleet.txt", 23}};
  for (const place& s : situations) {
    for (const ends& r : rows) {
      SCOPED_TRACE(std::string(s.path) + ", " + r.what);
      ASSERT_TRUE(g_scene.load_situation(s.path));
      ASSERT_EQ(g_scene.present_vehicle_count(), s.vehicles);
      apply_weather_at_ends(r.sent, r.level);
      if (HasFatalFailure()) return;
      g_app.log_text[0] = '\0';
      EXPECT_EQ(step_world(&clock_ms), "");
      EXPECT_EQ(log_count("was not a number"), 0) << g_app.log_text;
    }
  }
}
