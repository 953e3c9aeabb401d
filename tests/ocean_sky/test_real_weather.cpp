/*
 * Checks how a weather report in JSON becomes wind, waves, clouds, fog, rain, thunder, clock time
 * and console lines. Some tests hand the text straight to the parser; others send a real request
 * to a loopback server and poll the sky until the reply has been taken in. Both ways change the
 * same global world and scene, which the fixture resets before and after each test. A value is
 * found only if a comma follows it somewhere in the text, which is why many of the answers end in
 * a spare "x":0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "../platform/loopback_http_server.h"
#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sky.h"
#include "platform/net/http.h"
#include "support_sky.h"
#include "wait_for.h"

namespace {

constexpr float pi = 3.14159265f;
// Latitude and longitude are exact in binary, so they print as 52.500000 and 13.250000 in the
// request.
constexpr float latitude = 52.5f;
constexpr float longitude = 13.25f;

// Looks for a whole line, not a part of one. The message count can pass the number of lines kept,
// hence the bound.
bool console_has(const char* line) {
  const int n = std::min(g_world.message_count, console_line_count);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(g_world.messages[static_cast<size_t>(i)].data(), line) == 0) return true;
  return false;
}

class real_weather_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_sky_world();
    g_world.clear_messages();
    // A fetch of an earlier test sets the next automatic refresh.
    g_scene.sky.next_weather_refresh = 0;
  }
  void TearDown() override { reset_sky_world(); }

  void apply(const std::string& answer) { apply_weather_answer(answer, latitude, longitude); }
  // Starts the request against a loopback server and updates until it is
  // applied (each wait bounded by the request's own timeouts).
  void fetch(loopback_http_server& server) {
    // The port belongs to the server passed in, so the address is written anew for each fetch.
    std::snprintf(g_world.weather_url, sizeof g_world.weather_url, "http://127.0.0.1:%d", server.port());
    sky& s = g_scene.sky;
    ASSERT_TRUE(s.start_weather_request(latitude, longitude));
    // The poll returns true on the call that finishes the request, whether the reply was good or
    // an error; the tests with status 500 pass through here too.
    ASSERT_TRUE(wait_for([&s] { return s.poll_weather_request(); }));
  }
  // Built by the function that makes the real request, with an empty base, so the server's route
  // matches what the sky asks for, key included.
  static std::string path() { return weather_request_url("", g_world.weather_key, latitude, longitude); }
};

}  // namespace

TEST(json_value, values_end_at_a_comma_or_a_brace_and_stay_short) {
  char out[40];
  ASSERT_TRUE(json_value(R"({"a":1,"b":2})", "\"a\":", out));
  EXPECT_STREQ(out, "1");
  ASSERT_TRUE(json_value(R"({"a":1,"b":{"c":2},"d":3})", "\"c\":", out));
  EXPECT_STREQ(out, "2") << "the brace comes before the next comma";
  EXPECT_FALSE(json_value(R"({"a":1})", "\"a\":", out)) << "no comma anywhere after the key";
  EXPECT_FALSE(json_value(R"({"a":1,"b":2})", "\"x\":", out));
  // With its quotes the value has 47 characters, more than the 40 bytes of out; it is refused, not
  // cut short.
  const std::string long_value = "{\"a\":\"" + std::string(45, 'x') + "\",\"b\":1}";
  EXPECT_FALSE(json_value(long_value, "\"a\":", out));
  // The search never runs past the bytes given.
  const std::string text = R"({"a":12,"b":3})";
  // Six characters end the view right after the 1 of 12. The comma lies beyond it in the same
  // string, where a search up to the terminating zero would still find it.
  EXPECT_FALSE(json_value(std::string_view(text).substr(0, 6), "\"a\":", out));
}

TEST_F(real_weather_test, wind_10_from_90_degrees_makes_the_sea) {
  apply(R"({"wind":{"speed":10,"deg":90},"clouds":{"all":40},"dt":0,"timezone":0})");
  EXPECT_FLOAT_EQ(g_world.wind_speed, 10.0f);
  // The report gives the direction the wind comes from, the world keeps the one it blows to: 90
  // degrees is pi / 2, and half a turn is added.
  EXPECT_NEAR(g_world.wind_direction, pi / 2 + pi, 1e-5);
  EXPECT_FLOAT_EQ(g_scene.sky.wave_height, 1.25f);
  EXPECT_FLOAT_EQ(g_scene.sky.k_bump, 0.5f);
  // 1.25 m x 3.28 = 4.1 ft.
  EXPECT_TRUE(console_has("Wave Height = 4.1 ft"));
  EXPECT_TRUE(console_has("Wind Speed = 10 m/sec"));
  EXPECT_TRUE(console_has("Wind From = 90 deg"));
  EXPECT_TRUE(console_has("Clouds = 40 %"));
  EXPECT_TRUE(console_has("Real Weather For 13.25 East 52.50 North 70 Bytes Read"));
  EXPECT_NEAR(g_scene.sky.clouds.cover, 0.4f, 1e-6);
  EXPECT_EQ(g_app.use_buffet, 0) << "no gust in the answer";
}

TEST_F(real_weather_test, zones_and_times) {
  struct zone_case {
    const char* answer;
    const char* zone_line;
    const char* local_line;
    float time_of_day;
  };
  // 1700000000 is 22:13:20 UTC; five hours back gives 17:13:20. Half an hour west is cut to zone
  // +00 and leaves the clock alone. 81000 s is 22:30, and two hours on it passes midnight to
  // 00:30. The last case starts an hour before 1970, at 23:00, and its huge offset is held at 14
  // hours: 37 - 24 = 13:00.
  const zone_case cases[] = {
      {R"({"dt":1700000000,"timezone":-18000,"x":0})", "Time Zone = GMT - 05", "Local Time = 17:13:20", 17.2222f},
      {R"({"dt":1700000000,"timezone":-1800,"x":0})", "Time Zone = GMT + 00", "Local Time = 22:13:20", 22.2222f},
      {R"({"dt":81000,"timezone":7200,"x":0})", "Time Zone = GMT + 02", "Local Time = 00:30:00", 0.5f},
      {R"({"dt":-3600,"timezone":99999999,"x":0})", "Time Zone = GMT + 14", "Local Time = 13:00:00", 13.0f},
  };
  for (const zone_case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Without this a line from an earlier case could satisfy a later one. The last case's lines
    // stay for the UTC check after the loop.
    g_world.clear_messages();
    apply(c.answer);
    EXPECT_TRUE(console_has(c.zone_line));
    EXPECT_TRUE(console_has(c.local_line));
    EXPECT_NEAR(g_world.time_of_day, c.time_of_day, 1e-3);
  }
  EXPECT_TRUE(console_has("UTC Time = 23:00:00"));
}

TEST_F(real_weather_test, an_empty_answer_switches_the_weather_effects_off) {
  g_scene.sky.rain.set_intensity(1);
  g_scene.sky.snow.set_intensity(1);
  g_scene.sky.thunder = 1;
  g_app.use_buffet = 1;
  g_world.set_wind(4, 1);
  apply("");
  EXPECT_EQ(g_scene.sky.rain.intensity(), 0.0f);
  EXPECT_EQ(g_scene.sky.snow.intensity(), 0.0f);
  EXPECT_EQ(g_scene.sky.thunder, 0);
  EXPECT_EQ(g_app.use_buffet, 0);
  // The wind of 4 set above is not in the answer, yet the sea is still worked out: 0.0125 x 4 x 4
  // = 0.2, the same factor that gives 1.25 for a wind of 10.
  EXPECT_FLOAT_EQ(g_scene.sky.wave_height, 0.2f);
  EXPECT_EQ(g_world.message_count, 1) << "only the wave height";
}

TEST_F(real_weather_test, values_out_of_range_or_not_numbers_are_bounded_or_ignored) {
  g_world.fog_air = 5000;
  apply(R"({"visibility":0,"wind":{"speed":1e999,"deg":450,"gust":NaN},"clouds":{"all":250},"x":0})");
  EXPECT_FLOAT_EQ(g_world.fog_air, 10.0f) << "visibility 0 would divide the fog density by zero";
  EXPECT_FLOAT_EQ(g_world.wind_speed, 5.0f) << "an infinite speed is ignored";
  EXPECT_NEAR(g_world.wind_direction, 90.0f / 57.29578f + pi, 1e-5) << "450 degrees wraps to 90";
  EXPECT_EQ(g_app.use_buffet, 0) << "a gust that is not a number is no gust";
  EXPECT_FLOAT_EQ(g_scene.sky.clouds.cover, 1.0f);
  apply(R"({"visibility":1e9,"wind":{"speed":-3,"gust":500},"x":0})");
  EXPECT_FLOAT_EQ(g_world.fog_air, 100000.0f);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 0.0f);
  EXPECT_EQ(g_app.use_buffet, 1);
  // The gust of 500 is cut to 100, and the wind of -3 is held at 0.
  EXPECT_FLOAT_EQ(g_world.buffet_scale_x, 100.0f);
}

TEST_F(real_weather_test, a_gust_below_the_wind_still_turns_the_buffets_on) {
  apply(R"({"wind":{"speed":8,"gust":6},"x":0})");
  EXPECT_EQ(g_app.use_buffet, 1);
  // Gust less wind is -2, held at 0: the buffets are on but have no strength.
  EXPECT_FLOAT_EQ(g_world.buffet_scale_x, 0.0f);
}

TEST_F(real_weather_test, weather_words_count_only_in_the_weather_list) {
  apply(R"({"weather":[{"main":"Clear","description":"clear sky"}],"name":"Bahrain","x":0})");
  EXPECT_EQ(g_scene.sky.rain.intensity(), 0.0f) << "a place called Bahrain is not rain";
  apply(R"({"weather":[{"main":"Rain","description":"light rain"},{"description":"thunderstorm"}],"x":0})");
  EXPECT_EQ(g_scene.sky.rain.intensity(), 1.0f);
  EXPECT_EQ(g_scene.sky.thunder, 1);
  EXPECT_TRUE(console_has("Rain"));
  EXPECT_TRUE(console_has("Thunderstorm"));
  g_world.camera_altitude = 40;
  g_world.camera_height = 40;
  g_world.water_level = 2;
  apply(R"({"weather":[{"description":"mist"}],"x":0})");
  // The expected base is 500 above the water level of 2; the camera's 40 does not enter into it.
  EXPECT_FLOAT_EQ(g_world.cloud_base, 502.0f);
  EXPECT_FLOAT_EQ(g_world.fog_alt, 502.0f);
}

TEST_F(real_weather_test, a_fetched_answer_is_applied_then_the_sky_beeps) {
  loopback_http_server server({{path(), loopback_http_server::reply(200, R"({"wind":{"speed":12,"deg":0},"x":0})")}});
  fetch(server);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 12.0f);
  EXPECT_NE(server.last_request().find("User-Agent: InetURL/1.0"), std::string::npos);
  // The match stops at APPID=, just before the key.
  EXPECT_NE(server.last_request().find("lat=52.500000&lon=13.250000&units=metric&APPID="), std::string::npos);
  EXPECT_EQ(g_scene.sky.weather_request, nullptr) << "one request at a time, gone once applied";
}

namespace {
int weather_messages = 0;
void count_weather_message(int32_t type, int32_t slot) {
  // Other scene messages, or a weather message to a single player, do not count.
  if (type == scene_message_weather && slot == every_player_slot) ++weather_messages;
}
}  // namespace

TEST_F(real_weather_test, each_finished_request_goes_to_the_other_players_once) {
  weather_messages = 0;
  netplay_session::scene_message_hook = count_weather_message;
  loopback_http_server good({{path(), loopback_http_server::reply(200, R"({"wind":{"speed":12,"deg":0},"x":0})")}});
  fetch(good);
  EXPECT_EQ(weather_messages, 1);
  loopback_http_server bad({{path(), loopback_http_server::reply(500, "no")}});
  fetch(bad);
  EXPECT_EQ(weather_messages, 2) << "a failed one too: the others keep the same weather";
  // With the request gone a further poll reports nothing and sends nothing.
  EXPECT_FALSE(g_scene.sky.poll_weather_request());
  EXPECT_EQ(weather_messages, 2);
  netplay_session::scene_message_hook = nullptr;
}

TEST_F(real_weather_test, a_failing_reply_leaves_the_weather_as_it_was) {
  g_scene.sky.rain.set_intensity(1);
  g_world.set_wind(3, 0);
  // The error reply carries a body that would parse, so a sky that ignored the status would show a
  // wind of 30 and stop the rain.
  loopback_http_server server({{path(), loopback_http_server::reply(500, R"({"wind":{"speed":30},"x":0})")}});
  fetch(server);
  EXPECT_EQ(g_scene.sky.rain.intensity(), 1.0f);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 3.0f);
  EXPECT_EQ(g_world.message_count, 0);
}

TEST_F(real_weather_test, an_answer_over_8192_bytes_is_read_to_its_first_8192) {
  // The 9000 letters of padding push the visibility past byte 8192, while the wind sits in the
  // first few bytes.
  std::string body = R"({"wind":{"speed":9,"x":0},"pad":")" + std::string(9000, 'p') + R"(","visibility":77,"x":0})";
  loopback_http_server server({{path(), loopback_http_server::reply(200, body)}});
  g_world.fog_air = 5000;
  fetch(server);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 9.0f);
  EXPECT_FLOAT_EQ(g_world.fog_air, 5000.0f) << "the visibility lay beyond the cut";
  EXPECT_TRUE(console_has("Real Weather For 13.25 East 52.50 North 8192 Bytes Read"));
}

TEST_F(real_weather_test, frames_go_on_while_the_server_stalls_and_shut_down_cancels) {
  // The server never answers the request the frame makes for the camera's
  // place: it stays out however slowly the frames below run.
  g_world.camera_north = latitude;
  g_world.camera_east = longitude;
  loopback_http_server server({{path(), loopback_http_server::reply(200, "{}"), 0, true}});
  std::snprintf(g_world.weather_url, sizeof g_world.weather_url, "http://127.0.0.1:%d", server.port());
  g_app.real_weather_on = 1;
  // The refresh time was set to 0 in SetUp, so any later clock makes one due; the next follows
  // 1800000 ms, half an hour, after this one.
  g_world.now_ms = 1;
  sky& s = g_scene.sky;
  s.update();
  ASSERT_NE(s.weather_request, nullptr) << "the first refresh starts on the first frame";
  EXPECT_EQ(s.next_weather_refresh, 1 + 1800000);
  for (int k = 0; k < 5; ++k) {
    g_world.now_ms += 20;
    s.update();
  }
  ASSERT_NE(s.weather_request, nullptr);
  EXPECT_FALSE(s.weather_request->done()) << "the updates returned while the answer was still out";
  // Held by the server, not lost on the way.
  ASSERT_TRUE(wait_for([&] { return server.request_count() == 1; }));
  EXPECT_FALSE(s.weather_request->done());
  EXPECT_FALSE(s.start_weather_request(latitude, longitude)) << "one request at a time";
  // Must return and drop the request although the server still holds its answer.
  s.release();
  EXPECT_EQ(s.weather_request, nullptr);
}

TEST_F(real_weather_test, the_key_never_reaches_the_log) {
  loopback_http_server server({{path(), loopback_http_server::reply(404, "no")}});
  fetch(server);
  EXPECT_EQ(std::strstr(g_app.log_text, g_world.weather_key), nullptr);
  for (int i = 0; i < std::min(g_world.message_count, console_line_count); ++i)
    EXPECT_EQ(std::strstr(g_world.messages[static_cast<size_t>(i)].data(), g_world.weather_key), nullptr);
}

TEST_F(real_weather_test, the_answer_sets_the_running_sea) {
  auto water = std::make_unique<sea>();
  g_sea.store(water.get());
  apply(R"({"wind":{"speed":10,"deg":90}})");
  // Taken back before the checks, so the global does not outlive the sea it points to.
  g_sea.store(nullptr);
  EXPECT_FLOAT_EQ(water->wave_height, 1.25f);
  EXPECT_FLOAT_EQ(water->k_bump, 0.5f);
  // sqrt(1.25 / 0.06) is about 4.56.
  EXPECT_NEAR(water->wave_amplitude.load(), std::sqrt(1.25f / 0.06f), 1e-4);
}
