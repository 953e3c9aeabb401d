// The ranges of a situation's values before they reach the world, and the
// notes of the values held.
#include "situations/situation_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "gui/weather_parts.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

// Precipitation levels are intensities x 1024; sea colours bytes.
constexpr int32_t most_level = 1024, most_colour = 255;
constexpr float level_scale = 1024.0f;
// A weather control's slider runs over these steps.
constexpr float first_control_step = 0.0f, last_control_step = 255.0f;

// A weather value of the record and where a peer's weather carries it.
struct weather_row {
  const char* name;
  float situation::*field;
  float weather_payload::*carried;
  shown_unit unit;
};
// Not the wind's direction: a direction outside one turn is the same
// direction, and the loader takes it as it is.
const weather_row weather_rows[] = {
    {"time of day", &situation::time_of_day, &weather_payload::time_of_day, shown_unit::hours},
    {"date (time offset)", &situation::time_offset, &weather_payload::time_offset, shown_unit::plain},
    {"wind speed", &situation::wind_speed, &weather_payload::wind_speed, shown_unit::knots},
    {"visibility", &situation::fog_air, &weather_payload::fog_air, shown_unit::metres},
    {"underwater visibility", &situation::fog_sea, &weather_payload::fog_sea, shown_unit::metres},
    {"cloud cover", &situation::low_clouds, &weather_payload::cloud_cover, shown_unit::plain},
    {"fog altitude", &situation::fog_alt, &weather_payload::fog_alt, shown_unit::metres},
    {"cloud base", &situation::cloud_base, &weather_payload::cloud_base, shown_unit::metres},
    {"swell", &situation::k_swell, &weather_payload::k_swell, shown_unit::plain},
    {"water bump", &situation::k_bump, &weather_payload::k_bump, shown_unit::plain},
    {"wave height", &situation::wave_height, &weather_payload::wave_height, shown_unit::metres},
    {"water level", &situation::sea_level, &weather_payload::water_level, shown_unit::metres},
};

struct level_row {
  const char* name;
  int32_t situation::*field;
  int32_t most;
};
const level_row level_rows[] = {
    {"rain", &situation::rain_level, most_level},         {"hail", &situation::hail_level, most_level},
    {"snow", &situation::snow_level, most_level},         {"sea colour red", &situation::sea_r, most_colour},
    {"sea colour green", &situation::sea_g, most_colour}, {"sea colour blue", &situation::sea_b, most_colour},
};

void note(situation& s, const std::string& text) {
  if (!text.empty()) add_held_note(s, text.c_str());
}

// `field` held to `r`, noted as `what`.
void hold_noted(situation& s, float& field, value_range r, const std::string& what, shown_unit unit) {
  const float held = std::clamp(field, r.least, r.most);
  note(s, held_text(what, field, held, unit));
  field = held;
}

void hold_weather_values(situation& s) {
  weather_payload held = situation_weather(s);
  hold_weather(held);
  for (const weather_row& r : weather_rows) {
    float& field = s.*r.field;
    if (!situation::has_float_value(field)) continue;
    note(s, held_text(r.name, field, held.*r.carried, r.unit));
    field = held.*r.carried;
  }
  for (const level_row& r : level_rows) {
    int32_t& field = s.*r.field;
    if (!situation::has_int_value(field) || field <= r.most) continue;
    const bool level = r.most == most_level;
    const float shown = level ? static_cast<float>(field) / level_scale : static_cast<float>(field);
    note(s, held_text(r.name, shown, level ? 1.0f : static_cast<float>(r.most),
                      level ? shown_unit::plain : shown_unit::whole));
    field = r.most;
  }
  if (situation::has_float_value(s.tide_alt)) {
    const float level = held_mean_water_level(s.tide_alt);
    note(s, held_text("mean water level", s.tide_alt, level, shown_unit::metres));
    s.tide_alt = level;
  }
  if (situation::has_float_value(s.tide_amp)) {
    const float amplitude = held_tide_amplitude(s.tide_amp);
    note(s, held_text("tide amplitude", s.tide_amp, amplitude, shown_unit::metres));
    s.tide_amp = amplitude;
  }
}

// A waypoint by the letter the maps show it with, A for the first; past Z
// by its number.
std::string waypoint_name(int32_t k) {
  constexpr int32_t letters = 26;
  return k < letters ? std::string(1, static_cast<char>('A' + k)) : std::to_string(k + 1);
}

// The parts of a route point that holding changed, as the maps read them:
// latitude, longitude, then its height.
void changed_parts(const vec3& read, const vec3& held, std::string* from, std::string* to) {
  const struct {
    float read, held;
    const char* format;
  } parts[] = {{read.y, held.y, "%.4f N"}, {read.x, held.x, "%.4f E"}, {read.z, held.z, "%.2f m"}};
  for (const auto& p : parts) {
    char a[48], b[48];
    std::snprintf(a, sizeof a, p.format, static_cast<double>(p.read));
    std::snprintf(b, sizeof b, p.format, static_cast<double>(p.held));
    if (std::string(a) == b) continue;
    *from += (from->empty() ? "" : " ") + std::string(a);
    *to += (to->empty() ? "" : " ") + std::string(b);
  }
}

void hold_vehicle_values(situation& s, int32_t i) {
  const std::string of = std::string(" of ") + s.vehicle_name[static_cast<size_t>(i)].data();
  hold_noted(s, s.vehicle_alt[i], table_range(vehicle_value::altitude), "altitude" + of, shown_unit::metres);
  // Not given is 0; a reef below 0.001 is the reader's mark of one given
  // as 0.
  if (s.vehicle_rpm[i] != 0.0f)
    hold_noted(s, s.vehicle_rpm[i], table_range(vehicle_value::lever), "engine lever" + of, shown_unit::plain);
  if (s.vehicle_reefb[i] != 0.0f)
    hold_noted(s, s.vehicle_reefb[i], table_range(vehicle_value::reef), "main sail reef" + of, shown_unit::plain);
  if (s.vehicle_reefs[i] != 0.0f)
    hold_noted(s, s.vehicle_reefs[i], table_range(vehicle_value::reef), "jib reef" + of, shown_unit::plain);

  const value_range reach = table_range(vehicle_value::dock_reach);
  for (int32_t k = 0; k < situation_max_docks; ++k) {
    vec3& p = s.vehicle_docks_pos[i][static_cast<size_t>(k)];
    const vec3 held{std::clamp(p.x, reach.least, reach.most), std::clamp(p.y, reach.least, reach.most),
                    std::clamp(p.z, reach.least, reach.most)};
    note(s, held_text("end of dock line " + std::to_string(k) + of, p, held, shown_unit::metres));
    p = held;
  }

  // A waypoint beyond the poles or more than a turn round the globe is no
  // place; it stays in the route, whose letters a script and the next
  // waypoint count by, held to the world's edge.
  const value_range east = table_range(vehicle_value::east), north = table_range(vehicle_value::north);
  const value_range altitude = table_range(vehicle_value::altitude);
  const int32_t count = std::clamp(s.waypoint_count[i], 0, situation_max_waypoints);
  for (int32_t k = 0; k < count; ++k) {
    vec3& p = s.vehicle_waypoint[i][static_cast<size_t>(k)];
    const vec3 held{std::clamp(p.x, east.least, east.most), std::clamp(p.y, north.least, north.most),
                    std::clamp(p.z, altitude.least, altitude.most)};
    std::string from, to;
    changed_parts(p, held, &from, &to);
    if (!from.empty())
      note(s, "waypoint " + waypoint_name(k) + of + " at " + from + ": outside the world, held to " + to);
    p = held;
  }
  const int32_t next = std::clamp(s.vehicle_next_waypoint[i], 0, situation_waypoint_reach(s, i));
  note(s, held_text("next waypoint" + of, static_cast<float>(s.vehicle_next_waypoint[i]), static_cast<float>(next),
                    shown_unit::whole));
  s.vehicle_next_waypoint[i] = next;

  const struct {
    std::array<float, situation_max_vehicles> situation::*field;
    vehicle_value which;
    const char* what;
  } envelope_and_ballast[] = {
      {&situation::vehicle_envelope_heat, vehicle_value::envelope_heat, "envelope heat"},
      {&situation::vehicle_envelope_volume, vehicle_value::gas_volume, "gas volume"},
      {&situation::vehicle_ballast, vehicle_value::ballast, "ballast level"},
  };
  for (const auto& row : envelope_and_ballast) {
    float& value = (s.*row.field)[static_cast<size_t>(i)];
    if (situation::has_float_value(value))
      hold_noted(s, value, table_range(row.which), row.what + of, shown_unit::plain);
  }

  // Below a spawn distance of 0 a vehicle is in no traffic.
  vec3& traffic = s.vehicle_traffic[i];
  if (traffic.x > 0.0f) {
    hold_noted(s, traffic.x, table_range(vehicle_value::traffic_spawn), "traffic spawn distance" + of,
               shown_unit::metres);
    hold_noted(s, traffic.y, table_range(vehicle_value::traffic_leg), "traffic leg" + of, shown_unit::metres);
    hold_noted(s, traffic.z, table_range(vehicle_value::traffic_speed), "traffic speed" + of, shown_unit::knots);
  }
}

}  // namespace

std::string shown_value(float value, shown_unit unit) {
  // By shown_unit; knots as the wind speed's label shows them.
  constexpr const char* formats[] = {"%.2f", "%.0f", "%.2f m", "%.1f kt", "%.2f h", "%.0f s"};
  const auto k = static_cast<size_t>(unit);
  if (k >= std::size(formats)) return "";
  const float shown = unit == shown_unit::knots ? value * wind_speed_control.label_scale : value;
  char text[64];
  std::snprintf(text, sizeof text, formats[k], static_cast<double>(shown));
  return text;
}

std::string held_text(const std::string& what, float read, float held, shown_unit unit) {
  const std::string from = shown_value(read, unit), to = shown_value(held, unit);
  if (from == to) return "";
  return what + " " + from + ": held to " + to;
}

std::string held_text(const std::string& what, const vec3& read, const vec3& held, shown_unit unit) {
  auto shown = [unit](const vec3& p) {
    return shown_value(p.x, unit) + ", " + shown_value(p.y, unit) + ", " + shown_value(p.z, unit);
  };
  const std::string from = shown(read), to = shown(held);
  if (from == to) return "";
  return what + " " + from + ": held to " + to;
}

weather_payload situation_weather(const situation& r) {
  weather_payload w;
  for (const weather_row& row : weather_rows) w.*row.carried = r.*row.field;
  w.wind_direction = r.wind_beta;
  w.rain = static_cast<float>(r.rain_level) / level_scale;
  w.hail = static_cast<float>(r.hail_level) / level_scale;
  w.snow = static_cast<float>(r.snow_level) / level_scale;
  w.sea_r = sea_channel_to_wire(r.sea_r);
  w.sea_g = sea_channel_to_wire(r.sea_g);
  w.sea_b = sea_channel_to_wire(r.sea_b);
  w.current_x = r.current_speed * std::sin(r.current_beta);
  w.current_z = r.current_speed * std::cos(r.current_beta);
  return w;
}

float held_mean_water_level(float level) {
  weather_payload w;
  w.water_level = level;
  hold_weather(w);
  return w.water_level;
}

float held_tide_amplitude(float amplitude) {
  return std::clamp(amplitude, control_value(tide_amplitude_control, first_control_step),
                    control_value(tide_amplitude_control, last_control_step));
}

void hold_situation_values(situation& s) {
  hold_weather_values(s);
  const int32_t vehicles = std::clamp(s.vehicle_count, 0, situation_max_vehicles);
  // Held before the vehicles, whose next waypoints may count in the user's
  // vehicle's route; noted after them. The file counts its vehicles from 1.
  const int32_t own = s.own_index;
  const bool own_outside = own >= vehicles || own < -1;
  if (own_outside) s.own_index = -1;
  for (int32_t i = 0; i < vehicles; ++i) hold_vehicle_values(s, i);
  if (own_outside)
    note(s, "user's vehicle " + std::to_string(static_cast<int64_t>(own) + 1) +
                ": not among the file's vehicles, none taken");
}
