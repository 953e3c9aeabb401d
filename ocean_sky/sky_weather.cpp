// Real weather: the current weather at the camera's place from an outside
// web service, fetched on a thread of its own so that the frames go on, and
// applied on the main thread once the answer is in. The answer is JSON,
// searched as text for the few keys the weather uses; every value is
// checked before it reaches the world.
#include <algorithm>
#include <cstdarg>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sky.h"
#include "platform/math/math.h"
#include "platform/net/http.h"

namespace {

constexpr const char* weather_path = "/data/2.5/weather";
constexpr const char* weather_agent = "InetURL/1.0";
constexpr long weather_connect_ms = 5000;
constexpr long weather_timeout_ms = 15000;
constexpr int32_t sound_beep = 7;
// Values shorter than this many characters are taken.
constexpr size_t value_size = 40;
// Ranges of the values taken from an answer.
constexpr double least_visibility = 10.0;       // m: 0 would make the fog infinitely dense
constexpr double most_visibility = 100000.0;    // m
constexpr double most_wind = 100.0;             // m/s, also for gusts
constexpr double most_zone_seconds = 14 * 3600;  // the widest zones on earth
constexpr int64_t seconds_a_day = 86400;
// Mist and clouds lie this far above the surface under the camera, m.
constexpr float low_cloud_height = 500.0f;
// The sea's waves from the wind: height per (m/s)^2, m, and the bump
// strength, full at 20 m/s.
constexpr float wave_height_per_wind2 = 0.0125f;
constexpr float full_bump_wind = 20.0f;
constexpr float feet_per_metre = 3.28084f;
constexpr float degrees_per_radian = 57.29578f;

void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...) {
  char line[console_line_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_world.push_message(line);
}

// The number at the start of a value (blanks skipped), when it is a finite
// one.
bool finite_number(const char* text, double* out) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text == '+') ++text;
  const char* end = text + std::strlen(text);
  double v = 0;
  const auto [stop, error] = std::from_chars(text, end, v);
  if (error != std::errc() || stop == text || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool whole_number(const char* text, int64_t* out) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text == '+') ++text;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, *out);
  return error == std::errc() && stop != text;
}

// The answer's "weather" list, where the service names rain, snow, mist
// and thunderstorms; empty without one. A place name elsewhere in the
// answer must not turn the rain on.
std::string_view weather_part(std::string_view answer) {
  const size_t key = answer.find("\"weather\":");
  if (key == std::string_view::npos) return {};
  const size_t end = answer.find(']', key);
  return answer.substr(key, end == std::string_view::npos ? std::string_view::npos : end - key);
}

// The surface under the camera, absolute m: the higher of ground and water.
float surface_under_camera() {
  return std::max(g_world.camera_altitude - g_world.camera_height, g_world.water_level);
}

}  // namespace

bool json_value(std::string_view answer, std::string_view key, char (&out)[40]) {
  const size_t at = answer.find(key);
  if (at == std::string_view::npos) return false;
  const size_t start = at + key.size();
  const size_t comma = answer.find(',', start);
  if (comma == std::string_view::npos) return false;
  const size_t brace = answer.find('}', start);
  const size_t end = comma < brace ? comma : brace;
  const size_t length = end - start;
  if (length >= value_size) return false;
  std::memcpy(out, answer.data() + start, length);
  out[length] = 0;
  return true;
}

std::string weather_request_url(const char* base, const char* key, float latitude, float longitude) {
  std::string url(base);
  while (!url.empty() && url.back() == '/') url.pop_back();
  char query[160];
  std::snprintf(query, sizeof query, "%s?lat=%.6f&lon=%.6f&units=metric&APPID=", weather_path,
                static_cast<double>(latitude), static_cast<double>(longitude));
  return url + query + key;
}

void apply_weather_answer(std::string_view answer, float latitude, float longitude) {
  scene_proxie& w = g_world;
  sky& s = g_scene.sky;
  answer = answer.substr(0, std::min(answer.size(), weather_answer_size));
  if (!answer.empty()) {
    w.push_message("");
    report("Real Weather For %4.2f East %4.2f North %d Bytes Read", static_cast<double>(longitude),
           static_cast<double>(latitude), static_cast<int>(answer.size()));
  }
  char text[value_size];
  double v = 0;
  if (json_value(answer, "\"temp\":", text) && finite_number(text, &v)) report("Temp = %s c", text);
  if (json_value(answer, "\"visibility\":", text) && finite_number(text, &v)) {
    report("Visibility = %s m", text);
    w.fog_air = static_cast<float>(std::clamp(v, least_visibility, most_visibility));
    w.fog_alt = w.cloud_base;
  }
  if (json_value(answer, "\"speed\":", text) && finite_number(text, &v)) {
    report("Wind Speed = %s m/sec", text);
    w.set_wind(static_cast<float>(std::clamp(v, 0.0, most_wind)), w.wind_direction);
  }
  if (json_value(answer, "\"deg\":", text) && finite_number(text, &v)) {
    report("Wind From = %s deg", text);
    const float from = static_cast<float>(std::fmod(v, 360.0));
    w.set_wind(w.wind_speed, from / degrees_per_radian + math_pi);
  }
  if (json_value(answer, "\"gust\":", text) && finite_number(text, &v)) {
    report("Wind Gust = %s m/sec", text);
    g_app.use_buffet = 1;
    w.buffet_scale_x = std::max(0.0f, static_cast<float>(std::clamp(v, 0.0, most_wind)) - w.wind_speed);
  } else {
    g_app.use_buffet = 0;
  }
  if (json_value(answer, "\"all\":", text) && finite_number(text, &v)) {
    report("Clouds = %s %%", text);
    s.clouds.set_cover(0.01f * static_cast<float>(std::clamp(v, 0.0, 100.0)));
    w.cloud_base = w.fog_alt = surface_under_camera() + low_cloud_height;
  }
  const std::string_view weather = weather_part(answer);
  const bool rain = weather.find("rain") != std::string_view::npos;
  const bool snow = weather.find("snow") != std::string_view::npos;
  const bool mist = weather.find("mist") != std::string_view::npos;
  const bool thunder = weather.find("thunderstorm") != std::string_view::npos;
  if (rain) report("Rain");
  s.rain.set_intensity(rain ? 1 : 0);
  if (snow) report("Snow");
  s.snow.set_intensity(snow ? 1 : 0);
  if (mist) {
    report("Mist");
    w.cloud_base = w.fog_alt = surface_under_camera() + low_cloud_height;
  }
  if (thunder) report("Thunderstorm");
  s.thunder = thunder ? 1 : 0;

  int64_t dt = 0;
  if (json_value(answer, "\"dt\":", text) && whole_number(text, &dt)) {
    int64_t of_day = dt % seconds_a_day;
    if (of_day < 0) of_day += seconds_a_day;
    const int hour = static_cast<int>(of_day / 3600), minute = static_cast<int>(of_day / 60 % 60),
              second = static_cast<int>(of_day % 60);
    report("UTC Time = %02d:%02d:%02d", hour, minute, second);
    if (json_value(answer, "\"timezone\":", text) && finite_number(text, &v)) {
      const int z = static_cast<int>(std::clamp(v, -most_zone_seconds, most_zone_seconds) / 3600.0);
      if (z < 0)
        report("Time Zone = GMT - %02d", -z);
      else
        report("Time Zone = GMT + %02d", z);
      const int local_hour = ((hour + z) % 24 + 24) % 24;
      report("Local Time = %02d:%02d:%02d", local_hour, minute, second);
      w.time_of_day = static_cast<float>(local_hour) + static_cast<float>(minute) / 60.0f +
                      static_cast<float>(second) / 3600.0f;
    }
  }

  // The sea follows the wind, whatever the answer held.
  s.wave_height = wave_height_per_wind2 * w.wind_speed * w.wind_speed;
  s.k_bump = std::min(1.0f, w.wind_speed / full_bump_wind);
  report("Wave Height = %3.1f ft", static_cast<double>(s.wave_height * feet_per_metre));
  s.hand_sea_state();
}

void sky::hand_sea_state() const {
  sea* target = g_sea.load(std::memory_order_acquire);
  if (!target) return;
  // The bump's share is 0..1; a value that is not a number keeps the last.
  if (std::isfinite(k_bump)) target->k_bump = std::clamp(k_bump, 0.0f, 1.0f);
  // The rebuild itself refuses negative and non-finite heights.
  target->wave_height = wave_height;
  target->init_spectrum(false);
}

bool sky::start_weather_request(float latitude, float longitude) {
  if (weather_request && !weather_request->done()) return false;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
  if (!weather_request) weather_request = std::make_unique<http_request>();
  http_options options;
  options.user_agent = weather_agent;
  options.max_body = weather_answer_size;
  options.keep_truncated = true;
  options.connect_timeout_ms = weather_connect_ms;
  options.timeout_ms = weather_timeout_ms;
  weather_latitude = latitude;
  weather_longitude = longitude;
  return weather_request->start(weather_request_url(g_world.weather_url, g_world.weather_key, latitude, longitude),
                                options);
}

bool sky::poll_weather_request() {
  if (!weather_request || !weather_request->done()) return false;
  const http_response& r = weather_request->response();
  // A failed request or a reply that is not a success leaves the weather
  // as it was, silently.
  if (r.ok()) apply_weather_answer(r.body, weather_latitude, weather_longitude);
  weather_request.reset();
  g_world.play_sound(sound_beep, 0);
  g_netplay.send_scene_message(scene_message_weather, every_player_slot);
  return true;
}
