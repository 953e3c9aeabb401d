#pragma once
// The sky: the one owner of everything above the ground. It holds the scene
// light (the sun or the moon as a directional light), the colour map that
// turns the sun's height into light, fog and sky colours, the sun and moon
// positions for the date, time and place, the weather step with its
// forecast, the real-weather refresh and the lightning of a thunderstorm.
// It draws the dome, the sun, the moon and the stars around the camera,
// the light cone under water and the lightning bolt, and owns the clouds
// and the four precipitation boxes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ocean_sky/clouds.h"
#include "ocean_sky/rain.h"
#include "ocean_sky/stars.h"
#include "platform/gfx/gfx_types.h"
#include "platform/math/math_types.h"

struct light;
class gfx_texture;
class gfx_vertex_buffer;
class http_request;

// Colour-map tables: seven rows of (r, g, b, x, key); keys rise from row 0
// to row 6 on a circle of 240 and row 6's key lies above 120.
using color_table = std::array<std::array<int32_t, 5>, 7>;
constexpr int forecast_entries = 11;
// The lightning textures "graphics\thund0.dds" to "thund3.dds".
constexpr int lightning_texture_count = 4;
// The weather service's answers are cut at this many bytes.
constexpr size_t weather_answer_size = 8192;

// Vertices of the sky's geometry: position and colour (dome, light cone),
// position, normal and texture pair (moon disc), position, colour and
// texture pair (sun layers, bolt).
struct sky_vertex {
  float x, y, z;
  uint32_t colour;
};
struct sky_lit_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
struct sky_sprite_vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
constexpr int32_t dome_vertex_capacity = 1296;
constexpr int32_t moon_disc_capacity = 640;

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
  class stars stars;
  class clouds clouds;
  class rain bubbles, snow, hail, rain;

  mat4 sun_matrix;
  mat4 moon_matrix;
  gfx_texture* sun_texture = nullptr;
  gfx_texture* moon_texture = nullptr;
  gfx_material moon_material{};
  // Sun and moon of the last lighting update, and the moon's phase then
  // (0 new, 1 full).
  sky_position position;
  float moon_phase = 0;

  // The dome (a unit cone with a skirt), the light cone under water and the
  // moon's disc, built at load; the sun's two breathing phases (radians).
  int32_t dome_vertex_count = 0;
  gfx_vertex_buffer* dome_buffer = nullptr;
  int32_t light_cone_vertex_count = 0;
  gfx_vertex_buffer* light_cone_buffer = nullptr;
  int32_t moon_disc_count = 0;
  std::array<sky_lit_vertex, moon_disc_capacity> moon_disc{};
  float sun_phase_a = 0;
  float sun_phase_b = 0;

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

  // The scene light, the dome and light cone, the textures, the
  // precipitation, the stars, the moon disc, the colour map and the clouds,
  // in this order.
  void load();
  // Sizes, speeds and textures of the four precipitation boxes.
  void set_up_precipitation();
  // Everything load made; a real-weather request under way is cancelled
  // and its thread joined.
  void release();
  // False when the file cannot be opened, a section tag is wrong or the
  // tables it gives are not usable (the tables may be partly filled then).
  bool read_color_map(const char* path);
  void set_default_color_map();

  // Geometry of the dome and the light cone (false when a buffer cannot be
  // made) and of the moon disc.
  bool build_dome();
  bool build_light_cone();
  void build_moon_disc();
  // Dome, sun, stars and moon around the camera. With `sky_behind` they
  // are drawn after the opaque land and sea, at the far depth and tested
  // against it, so that only the pixels those left uncovered are shaded;
  // any other value draws them first, untested.
  static constexpr int32_t sky_behind = 2;
  void render(int32_t pass);
  void draw_dome();
  void draw_sun();
  void draw_moon();
  void render_underwater_light();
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
