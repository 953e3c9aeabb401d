#pragma once
// The one parsed situation: scenery, camera, clock, weather, sea, animals and
// up to 24 vehicles, plus the working state that the situation editor and the
// scenery map page embedded in it share.
//
// Optional values carry a not-given marker: 1000000 for floats (given while
// the magnitude is below 900000) and -1 for integers (given at 0 or more).
// The loader applies only given values, so a file naming a few keys leaves
// the rest of the world as it is.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/math/math_types.h"

constexpr int situation_max_vehicles = 24;
constexpr int situation_max_animals = 24;
constexpr int situation_max_waypoints = 64;
constexpr int situation_max_docks = 16;
constexpr int situation_max_tows = 16;
constexpr int situation_name_size = 40;
// Key lines the reader does not know, kept so that an editor save writes them
// back; bounded so that a file of unknown lines cannot grow the record.
constexpr int situation_max_unknown_lines = 32;
constexpr int situation_line_size = 120;  // 119 characters and the terminator
// Values the reader held to their ranges, told when the file is loaded; a
// file holding more is told by their count.
constexpr int situation_max_held_notes = 32;
constexpr int situation_note_size = 160;
constexpr float situation_no_float = 1000000.0f;
constexpr int32_t situation_no_int = -1;
// [vehicle_other_flags] written as 0: every switch off, given. Without the
// line the load's own start holds (engine running in the air, lights on
// at night); 0 is not given in the record, so a given 0 is kept as this.
constexpr int32_t situation_flags_given_off = INT32_MIN;

struct situation_tow {
  int32_t tow_index = 0;  // vehicle whose tow cable holds the line
  int32_t index_tow = 0;  // vehicle whose hook holds it
};

using situation_name_text = std::array<char, situation_name_size>;

struct situation {
  bool chase_given = false;
  bool is_protected = false;
  bool scenery_key_seen = false;
  char file_path[260] = {};
  std::array<situation_name_text, situation_max_vehicles> vehicle_name{};
  std::array<situation_name_text, situation_max_vehicles> script_name{};
  std::array<situation_name_text, situation_max_vehicles> replay_name{};
  std::array<situation_name_text, situation_max_animals> animal_name{};
  std::array<float, situation_max_vehicles> vehicle_east{};   // degrees
  std::array<float, situation_max_vehicles> vehicle_alt{};    // m above sea level
  std::array<float, situation_max_vehicles> vehicle_north{};  // degrees
  std::array<float, situation_max_vehicles> vehicle_beta{};   // heading, rad
  std::array<float, situation_max_vehicles> vehicle_speed{};  // m/s
  std::array<float, situation_max_vehicles> vehicle_rpm{};    // throttle 0..1
  std::array<float, situation_max_vehicles> vehicle_fuel{};   // negative: full
  std::array<float, situation_max_vehicles> vehicle_reefb{};
  std::array<float, situation_max_vehicles> vehicle_reefs{};
  std::array<float, situation_max_vehicles> vehicle_beta_sb{};  // rad
  std::array<float, situation_max_vehicles> vehicle_beta_ss{};  // rad
  std::array<float, situation_max_vehicles> vehicle_apspeed{};
  std::array<float, situation_max_vehicles> vehicle_apheading{};  // rad
  std::array<int32_t, situation_max_vehicles> waypoint_count{};
  std::array<int32_t, situation_max_vehicles> vehicle_next_waypoint{};  // 1-based, 0 none
  // x longitude, y latitude (degrees), z the route point's third value.
  std::array<std::array<vec3, situation_max_waypoints>, situation_max_vehicles> vehicle_waypoint{};
  std::array<int32_t, situation_max_vehicles> vehicle_script_pos{};
  std::array<int32_t, situation_max_vehicles> vehicle_replay_pos{};
  std::array<int32_t, situation_max_vehicles> vehicle_is_broken{};
  std::array<int32_t, situation_max_vehicles> vehicle_dock_flags{};
  std::array<int32_t, situation_max_vehicles> vehicle_auto_flags{};
  // 1 engine on, 2 master light switch, 4 hook down, 8 automatic sail off;
  // 0 not given, situation_flags_given_off given as 0.
  std::array<int32_t, situation_max_vehicles> vehicle_other_flags{};
  // 1 master, 2 mesh lights, 4 source lights, 8 cabin, 16 running, 32 anchor.
  std::array<int32_t, situation_max_vehicles> vehicle_light_flags{};
  // Far end of each dock line relative to the vehicle, m.
  std::array<std::array<vec3, situation_max_docks>, situation_max_vehicles> vehicle_docks_pos{};
  std::array<situation_tow, situation_max_tows> tow{};
  // Spawn distance (m), leg distance (m), sailing speed (m/s); x 0: no traffic.
  std::array<vec3, situation_max_vehicles> vehicle_traffic{};
  // A balloon's envelope, its air's heat (degrees Celsius) or its gas's
  // volume (m3), and the ballast tanks' level (0 full, 1 blown); not given,
  // the floats' marker.
  std::array<float, situation_max_vehicles> vehicle_envelope_heat{};
  std::array<float, situation_max_vehicles> vehicle_envelope_volume{};
  std::array<float, situation_max_vehicles> vehicle_ballast{};
  int32_t own_index = -1;
  int32_t vehicle_count = 0;
  int32_t animal_count = 0;
  int32_t rain_level = -1;  // intensity x 1024
  int32_t hail_level = -1;
  int32_t snow_level = -1;
  int32_t thunder = -1;
  int32_t sea_r = -1;  // 0..255
  int32_t sea_g = -1;
  int32_t sea_b = -1;
  float camera_east = situation_no_float;
  float camera_north = situation_no_float;
  float camera_alt = situation_no_float;
  float camera_alfa = situation_no_float;  // pitch, rad
  float camera_beta = situation_no_float;  // heading, rad
  float chase_dist = situation_no_float;   // m
  float time_of_day = situation_no_float;  // hours
  // 24 units a year from the start of 2005.
  float time_offset = situation_no_float;
  int32_t daylight_saving = 1000000;  // hours; applied only within -5..5
  float fog_alt = situation_no_float;
  float cloud_base = situation_no_float;
  float low_clouds = situation_no_float;
  float fog_air = situation_no_float;
  float wind_speed = situation_no_float;  // m/s
  float wind_beta = situation_no_float;   // direction blown towards, rad
  float current_speed = situation_no_float;
  float current_beta = situation_no_float;
  float fog_sea = situation_no_float;
  float wave_height = situation_no_float;
  float k_bump = situation_no_float;
  float k_swell = situation_no_float;
  float tide_alt = situation_no_float;
  float tide_amp = situation_no_float;
  float sea_level = situation_no_float;
  vec3 camera_pos{};  // on-board camera in the own vehicle, m
  int32_t camera_upright = -1;
  char situation_name[situation_name_size] = {};
  char own_vehicle_name[situation_name_size] = {};
  int32_t selected_vehicle = 0;   // index + 1
  int32_t selected_waypoint = 0;  // index + 1
  int32_t scenery_index = 0;      // index + 1 into the scenery index; 0 global
  int32_t selected_mark = 0;
  float cursor_east = 0.0f;
  float cursor_north = 0.0f;
  float cursor_value = 0.0f;
  float child_x1 = -0.85f;  // GUI units
  float child_y1 = -1.0f;
  float child_x2 = 0.85f;
  float child_y2 = 1.0f;
  float map_zoom = 6000.0f;
  bool map_redraw = false;
  bool move_selected = false;
  bool refresh_children = false;
  bool refresh_lists = false;
  int32_t unknown_line_count = 0;
  std::array<std::array<char, situation_line_size>, situation_max_unknown_lines> unknown_lines{};
  // Each value the last reading held to its range, as the load's notice
  // names it ("wind speed 500.3 kt: held to 49.6 kt"); the count goes on
  // past the notes kept.
  int32_t held_note_count = 0;
  std::array<std::array<char, situation_note_size>, situation_max_held_notes> held_notes{};

  situation();
  void clear();
  // Reads the file into the record. False when the file cannot be opened or
  // is refused (logged with the file and line); the record is then unchanged.
  bool read(const char* path);
  void find_scenery();
  static bool has_float_value(float value);
  static bool has_int_value(int32_t value);
};

void default_situation(situation& s);
// Adds a note of a value held to its range.
void add_held_note(situation& s, const char* text);
// The place the camera stands once the record is applied, degrees east and
// north. The camera goes to the user's vehicle, so a camera place beyond
// the chase camera's reach of it gives way to the vehicle's place; without
// a user's vehicle in the world, the camera's own place. A longitude or
// latitude outside the world is no place: where neither gives one, the
// camera keeps its own.
struct situation_place {
  bool east_given = false, north_given = false;
  float east = 0.0f, north = 0.0f;
};
situation_place situation_camera_place(const situation& s);
// The editor's writer. False (logged) when the file was not written; the old
// file then stays, and `file_path` and `situation_name` keep their values.
// The scenery is named by the record's index into the world's scenery list.
bool write_situation(situation& s, const char* path, const char* notes);
// The same with the scenery named by the caller ("" or null: none), for a
// writer without the world's list, such as the data generator.
bool write_situation(situation& s, const char* path, const char* notes, const char* scenery_name);
// The farthest the next waypoint of a vehicle reaches, counted in the
// route it steers by once loaded: its own route of `own_route` points; or
// without one the user's vehicle's of `users_route`, which the load shares
// with every vehicle that has none; or with neither any point of a list
// still to come (the autopilot steers by one when it comes).
int32_t next_waypoint_reach(int32_t own_route, int32_t users_route);
// The same for vehicle `index` of the record.
int32_t situation_waypoint_reach(const situation& s, int32_t index);
void remove_situation_vehicle(situation& s, int32_t index);
// Entry `index` as a fresh record has it: no name, route, script, replay,
// docks, flags or traffic (a removal leaves the freed entry as it was).
void clear_situation_vehicle(situation& s, int32_t index);
// Writes the summary into `text` (`size` bytes, always terminated).
void situation_summary(const situation& s, char* text, size_t size);
// The type name the summary shows for a vehicle type code; "Undefined" for
// codes outside the table.
const char* vehicle_type_display_name(int32_t type);
