#pragma once
// The sky: the one owner of everything above the ground. It holds the scene
// light (the sun or the moon as a directional light), the colour map that
// turns the sun's height into light, fog and sky colours, the sun and moon
// positions for the date, time and place, the weather step with its
// forecast, the real-weather refresh and the lightning of a thunderstorm.
// The dome, the sun and moon discs, the stars, the clouds and the
// precipitation are not drawn yet: their objects carry the values the
// weather and the lighting give them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"

struct light;
class gfx_texture;
class http_request;

// A particle emitter drawn around the camera: rain, hail, snow, or the
// bubbles seen under water. It has no particles yet, so it never holds
// vertices and nothing is drawn.
struct rain {
  int32_t intensity = 0;  // 0 or 1
  int32_t vertex_count = 0;
  void set_intensity(int32_t value) { intensity = value; }
  void update() {}
  void render();
};

// The cloud layer and its puffs: the weather sets their cover and thickness.
struct clouds {
  float cover = 0;        // fraction of the sky, 0..1
  float thickness = 1000.0f;  // m
  int32_t texture_number = 0;  // the cloud layer's picture, 0 for none
  void set_cover(float value) { cover = value; }
  void set_thickness(float value) { thickness = value; }
  void update() {}
  void render();
};

// The star field's orientation and colour, set by the lighting for the
// stars' drawing.
struct stars {
  mat4 matrix;
  color4 color{0, 0, 0, 1};
};

// Colour-map tables: seven rows of (r, g, b, x, key); keys rise from row 0
// to row 6 on a circle of 240 and row 6's key lies above 120.
using color_table = std::array<std::array<int32_t, 5>, 7>;
constexpr int forecast_entries = 11;
// The lightning textures "graphics\thund0.dds" to "thund3.dds".
constexpr int lightning_texture_count = 4;
// The weather service's answers are cut at this many bytes.
constexpr size_t weather_answer_size = 8192;

// Sun and moon above the horizon, radians; `sun_height` is the sine of the
// sun's altitude.
struct sky_position {
  float co_latitude = 0;
  float sidereal_angle = 0;
  float sun_altitude = 0;
  float sun_azimuth = 0;
  float moon_altitude = 0;
  float moon_azimuth = 0;
  float sun_hour_angle = 0;
  float moon_hour_angle = 0;
  float sun_height = 0;
};

// Where and when: the local clock (hours), the date (24 units a year
// counted from the start of 2005, 365-day years), the zone (hours east of
// universal time) and the place (degrees east and north).
sky_position compute_sun_and_moon(float time_of_day, float time_offset, int32_t time_zone, float east, float north);

// The colour of a table at a lookup key 0..120: rows interpolated between
// the first row whose key lies above it and the row before (row 6 before
// row 0). Columns r, g, b, x.
std::array<int32_t, 4> color_map_lookup(const color_table& table, int32_t key);

struct sky {
  color_table light_table{};
  color_table fog_table{};
  color_table sky_table{};
  std::array<int32_t, 3> high_fog{};
  std::array<int32_t, 3> high_sky{};

  light* scene_light = nullptr;
  struct stars stars;
  struct clouds clouds;
  struct rain rain, hail, snow, bubbles;

  mat4 sun_matrix;
  mat4 moon_matrix;
  gfx_texture* sun_texture = nullptr;
  gfx_texture* moon_texture = nullptr;
  gfx_material moon_material{};
  // Sun and moon of the last lighting update, and the moon's phase then
  // (0 new, 1 full).
  sky_position position;
  float moon_phase = 0;

  // Lightning: thunder is on, a flash is running, its grey, the bolt picture
  // (0..63), the light's multiplier, the seconds to the next flash, the
  // strike's world position, and the last thunder volume (hundredths of a
  // decibel).
  int32_t thunder = 0;
  bool strike_active = false;
  uint32_t flash_color = 0xFFFFFFFFu;
  int32_t strike_texture = 0;
  float light_scale = 1.0f;
  float strike_timer = 5.0f;
  float strike_x = 0;
  float strike_z = 0;
  int32_t thunder_volume = 0;
  std::array<gfx_texture*, lightning_texture_count> lightning_textures{};

  // The forecast's last applied step (hours of the local clock) and the
  // frame clock of the next real-weather refresh (ms).
  float last_forecast_step = 0;
  int32_t next_weather_refresh = 0;
  // The wave height the weather asks of the sea, m: the forecast blends it
  // and the real weather sets it from the wind.
  float wave_height = 0;
  float k_bump = 0;
  // Hands wave_height and k_bump to the running sea and rebuilds its
  // spectrum; nothing without a sea.
  void hand_sea_state() const;
  // The real-weather request under way; null when none runs.
  std::unique_ptr<http_request> weather_request;
  // The place it asks about, degrees.
  float weather_latitude = 0;
  float weather_longitude = 0;

  sky();
  ~sky();
  sky(const sky&) = delete;
  sky& operator=(const sky&) = delete;

  // The scene light, the textures and the colour map, in this order.
  void load();
  // Everything load made; a real-weather request under way is cancelled
  // and its thread joined.
  void release();
  // False when the file cannot be opened, a section tag is wrong or the
  // tables it gives are not usable (the tables may be partly filled then).
  bool read_color_map(const char* path);
  void set_default_color_map();

  // The dome, sun, moon and stars: plain (fixed function) or with the sky
  // shaders.
  void render(bool plain);
  void render_shaded();
  void render_lightning();
  // Per frame in the near world: buffet drift, forecast or real weather,
  // precipitation and lightning, then the lighting and the clouds.
  void update();
  // Sun and moon for the time of day, the light, fog and sky colours, the
  // tide and the far clipping distance.
  void update_lighting();
  // Passes a floating-origin shift on to what stays in the world.
  void shift_origin(float dx, float dy, float dz);

  // The weather forecast: a random next weather six hours ahead that the
  // weather approaches step by step.
  void generate_forecast();
  void capture_forecast_start();
  void step_forecast();
  void step_lightning();

  // Real weather: starts the request for a place (degrees) when none runs;
  // false when it could not start.
  bool start_weather_request(float latitude, float longitude);
  // Applies a finished request's answer on the main thread; true when one
  // had finished (whether or not it brought weather).
  bool poll_weather_request();
};

// The weather service's answer applied to the world: reports each value in
// the console history and sets the weather, the clock and the sea state.
// The answer is searched only within its bytes.
void apply_weather_answer(std::string_view answer, float latitude, float longitude);
// The value text after `key` in an answer: up to the first comma (when one
// comes before the first closing brace) or the first closing brace; shorter
// than 40 characters. False when not found.
bool json_value(std::string_view answer, std::string_view key, char (&out)[40]);
// The request's address: the service base, the place and the key.
std::string weather_request_url(const char* base, const char* key, float latitude, float longitude);
