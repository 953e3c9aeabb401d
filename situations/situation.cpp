// The situation record: clearing, defaults, the scenery it lies in, vehicle
// removal and the summary the situation pages show.
#include "situations/situation.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/globals.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

// Bounded copy that always terminates; a longer name is cut.
void copy_name(char* to, size_t size, const char* from) {
  // Needs size of at least 1, since size - 1 would wrap at 0. The source may lack a terminator
  // within its first size - 1 characters: with size 8, a ten-letter name gives seven letters and
  // the terminator.
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// By the vehicle index's type codes: 0 is a definition without a type line,
// 1 to 9 the aircraft kinds, then car, boat, sub, balloon and quad rotor.
const char* const type_names[] = {"Undefined", "HangGlider", "ParaGlider", "UltraLight", "Glider",
                                  "Plane",     "Trike",      "ParaPlane",  "AutoGyro",   "Helicopter",
                                  "Car",       "Boat",       "Sub",        "Balloon",    "QuadRotor"};
// Taken from the table itself, so the range check in vehicle_type_display_name follows it when a
// kind is added; the order of the names must stay that of the codes.
constexpr int32_t type_name_count = static_cast<int32_t>(sizeof type_names / sizeof type_names[0]);

// The chase camera's farthest from its vehicle, m (camera::max_chase_distance):
// a camera a file gives within it stood by the user's vehicle, as the
// scene's writer saves a chase camera.
constexpr double camera_reach_m = 1000.0;
// Sixty nautical miles of 1852 m: one degree of latitude. A degree of longitude is this times the
// cosine of the latitude.
constexpr double metres_per_degree = 111120.0;
constexpr double radians_per_degree = 0.017453292519943295;

// The vehicles' values that carry the floats' not-given marker.
constexpr std::array<float, situation_max_vehicles> situation::* marked_vehicle_floats[] = {
    &situation::vehicle_envelope_heat, &situation::vehicle_envelope_volume, &situation::vehicle_ballast};

// Appends to a bounded text; what does not fit is cut.
void append(char* text, size_t size, size_t& used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// `used` is the length so far without the terminator, and the caller starts it at 0. vsnprintf
// returns the length the piece would have needed, so the sum is held to size - 1: with size 10 and
// 6 used, a piece of 8 leaves `used` at 9, and later calls return at once.
void append(char* text, size_t size, size_t& used, const char* format, ...) {
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text + used, size - used, format, args);
  va_end(args);
  if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
}

}  // namespace

situation::situation() { clear(); }

// The limit works on the magnitude, so large values of either sign count as not given. A NaN fails
// the comparison and counts as not given too.
bool situation::has_float_value(float value) { return std::fabs(static_cast<double>(value)) < 900000.0; }

// The integer counterpart: any negative value means not given, such as the -1 that clear() puts in
// the weather levels and the sea colour.
bool situation::has_int_value(int32_t value) { return value >= 0; }

// Puts the record in the state before a file is read: scene values get not-given markers rather
// than usable settings, so that a reader can tell what was set. default_situation is the one that
// fills in usable weather, time and camera values.
void situation::clear() {
  chase_given = false;
  is_protected = false;
  scenery_key_seen = false;
  file_path[0] = '\0';
  for (auto* table : {&vehicle_name, &script_name, &replay_name, &animal_name})
    for (auto& name : *table) name.fill('\0');
  for (auto* values : {&vehicle_east, &vehicle_alt, &vehicle_north, &vehicle_beta, &vehicle_speed, &vehicle_rpm,
                       &vehicle_fuel, &vehicle_reefb, &vehicle_reefs, &vehicle_beta_sb, &vehicle_beta_ss,
                       &vehicle_apspeed, &vehicle_apheading})
    values->fill(0.0f);
  for (auto* values : {&waypoint_count, &vehicle_next_waypoint, &vehicle_script_pos, &vehicle_replay_pos,
                       &vehicle_is_broken, &vehicle_dock_flags, &vehicle_auto_flags, &vehicle_other_flags,
                       &vehicle_light_flags})
    values->fill(0);
  // Zero passes has_float_value as a real value, so these three need the marker to tell a given 0
  // from nothing given.
  for (auto values : marked_vehicle_floats) (this->*values).fill(situation_no_float);
  for (auto& points : vehicle_waypoint) points.fill(vec3{});
  for (auto& points : vehicle_docks_pos) points.fill(vec3{});
  tow.fill(situation_tow{});
  vehicle_traffic.fill(vec3{});
  // No user's vehicle. Code that indexes by own_index has to check for this first, as
  // situation_camera_place and find_scenery do.
  own_index = -1;
  vehicle_count = 0;
  animal_count = 0;
  rain_level = hail_level = snow_level = thunder = -1;
  sea_r = sea_g = sea_b = -1;
  camera_east = camera_north = camera_alt = camera_alfa = camera_beta = chase_dist = situation_no_float;
  time_of_day = time_offset = situation_no_float;
  daylight_saving = 1000000;
  for (float* value : {&fog_alt, &cloud_base, &low_clouds, &fog_air, &wind_speed, &wind_beta, &current_speed,
                       &current_beta, &fog_sea, &wave_height, &k_bump, &k_swell, &tide_alt, &tide_amp, &sea_level})
    *value = situation_no_float;
  situation_name[0] = '\0';
  own_vehicle_name[0] = '\0';
  selected_vehicle = selected_waypoint = scenery_index = selected_mark = 0;
  cursor_east = cursor_north = cursor_value = 0.0f;
  unknown_line_count = 0;
  // Only the count is reset; the old note texts stay in their slots until add_held_note writes
  // over them.
  held_note_count = 0;
  // camera_pos, camera_upright, the child rectangle, the zoom and the editor
  // flags stay: an upright camera read from one file holds until another
  // file says otherwise.
}

// Makes a situation that can be used without a file: open sea, mid-morning, light wind and no
// vehicles. The current and tide values are not written here and keep what the record held, which
// after clear() is the not-given marker.
void default_situation(situation& s) {
  s.chase_given = s.is_protected = s.scenery_key_seen = false;
  s.map_redraw = s.refresh_children = s.refresh_lists = true;
  s.own_index = -1;
  s.vehicle_count = s.animal_count = 0;
  s.rain_level = s.hail_level = s.snow_level = s.thunder = 0;
  // The open sea's blue.
  s.sea_r = 0;
  s.sea_g = 104;
  s.sea_b = 165;
  s.camera_east = s.camera_north = 0.0f;
  s.camera_alt = 10.0f;
  s.camera_alfa = s.camera_beta = 0.0f;
  s.chase_dist = 10.0f;
  // Unlike clear(), this also resets the camera position and the upright setting, so nothing of an
  // earlier file's camera remains.
  s.camera_pos = vec3{};
  s.camera_upright = -1;
  s.daylight_saving = 1;
  s.time_of_day = 10.0f;
  s.time_offset = 400.0f;
  s.fog_air = 10000.0f;
  s.fog_sea = 50.0f;
  s.fog_alt = 1000.0f;
  s.cloud_base = 1000.0f;
  s.low_clouds = 0.25f;
  s.wind_speed = 5.0f;
  s.wind_beta = 3.1415927f;
  s.wave_height = 1.0f;
  s.k_bump = 1.0f;
  s.k_swell = 0.5f;
  s.sea_level = 0.0f;
  s.selected_vehicle = s.selected_waypoint = s.scenery_index = s.selected_mark = 0;
  s.cursor_east = s.cursor_north = s.cursor_value = 0.0f;
  s.file_path[0] = '\0';
  s.situation_name[0] = '\0';
  s.own_vehicle_name[0] = '\0';
  for (auto* table : {&s.vehicle_name, &s.script_name, &s.replay_name})
    for (auto& name : *table) name.fill('\0');
  for (auto* values : {&s.vehicle_east, &s.vehicle_alt, &s.vehicle_north, &s.vehicle_beta, &s.vehicle_speed,
                       &s.vehicle_rpm, &s.vehicle_fuel, &s.vehicle_reefb, &s.vehicle_reefs, &s.vehicle_beta_sb,
                       &s.vehicle_beta_ss, &s.vehicle_apspeed, &s.vehicle_apheading})
    values->fill(0.0f);
  for (auto* values : {&s.waypoint_count, &s.vehicle_next_waypoint, &s.vehicle_script_pos, &s.vehicle_replay_pos,
                       &s.vehicle_is_broken, &s.vehicle_dock_flags, &s.vehicle_auto_flags, &s.vehicle_other_flags,
                       &s.vehicle_light_flags})
    values->fill(0);
  // Even among the defaults these stay not given, the same state clear() and
  // clear_situation_vehicle leave them in.
  for (auto values : marked_vehicle_floats) (s.*values).fill(situation_no_float);
  for (auto& points : s.vehicle_waypoint) points.fill(vec3{});
  for (auto& points : s.vehicle_docks_pos) points.fill(vec3{});
  s.tow.fill(situation_tow{});
  s.vehicle_traffic.fill(vec3{});
  s.unknown_line_count = 0;
  s.held_note_count = 0;
}

// Notes beyond the capacity are counted but not stored, so held_note_count can exceed the number
// of texts: anyone walking held_notes must stop at situation_max_held_notes. A null text is kept
// as an empty note.
void add_held_note(situation& s, const char* text) {
  // A negative count would turn into a huge index in the cast below.
  if (s.held_note_count < 0) s.held_note_count = 0;
  if (s.held_note_count < situation_max_held_notes)
    copy_name(s.held_notes[static_cast<size_t>(s.held_note_count)].data(), situation_note_size, text ? text : "");
  // Stops at the largest value, because going one further would overflow a signed integer.
  if (s.held_note_count < INT32_MAX) ++s.held_note_count;
}

// Keeps the camera as given when there is no usable user's vehicle or when the camera stands
// within reach of it; otherwise the camera goes to the vehicle. The two flags tell separately
// whether east and north can be used.
situation_place situation_camera_place(const situation& s) {
  situation_place p;
  // Each coordinate is tested with zeros for the others, so a bad north does not also rule out a
  // good east.
  p.east_given = situation::has_float_value(s.camera_east) && place_in_world(s.camera_east, 0, 0);
  p.north_given = situation::has_float_value(s.camera_north) && place_in_world(0, s.camera_north, 0);
  p.east = s.camera_east;
  p.north = s.camera_north;
  const int32_t own = s.own_index;
  // The index is held to both the count and the array capacity, since the count alone does not
  // prove that the slot exists.
  if (own < 0 || own >= std::min(s.vehicle_count, situation_max_vehicles)) return p;
  const float east = s.vehicle_east[static_cast<size_t>(own)], north = s.vehicle_north[static_cast<size_t>(own)];
  // A vehicle outside the world is left out: the camera stays as given.
  if (!place_in_world(east, north, 0)) return p;
  // With either coordinate missing no distance can be measured, and the vehicle's place is taken
  // whole rather than mixed with the half that was given.
  if (p.east_given && p.north_given) {
    // Degrees east shrink with latitude. At 60 degrees north an offset of 0.01 degree east is
    // about 556 m and keeps the camera, while 0.01 degree north is about 1111 m and moves it to
    // the vehicle.
    const double dx = (static_cast<double>(p.east) - east) * metres_per_degree * std::cos(north * radians_per_degree);
    const double dz = (static_cast<double>(p.north) - north) * metres_per_degree;
    if (std::hypot(dx, dz) <= camera_reach_m) return p;
  }
  return {true, true, east, north};
}

// Fills the fields derived from others: scenery index, user's vehicle name, map cursor and
// situation name. The camera, the vehicles, own_index and file_path must therefore be set before
// the call.
void situation::find_scenery() {
  // Where the camera will stand: the scenery the situation is loaded in,
  // and where its map opens.
  const situation_place camera = situation_camera_place(*this);
  const float east_at = camera.east_given ? camera.east : camera_east;
  const float north_at = camera.north_given ? camera.north : camera_north;
  // The index is one-based with 0 for none, so a scenery already chosen is kept and only an open
  // choice is searched.
  if (scenery_index == 0) {
    float best_width = 360.0f;  // degrees: wider than any scenery
    const int32_t count = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
    for (int32_t i = 0; i < count; ++i) {
      const float west = g_world.left_map_x[i], east = g_world.right_map_x[i];
      const float south = g_world.lower_map_y[i], north = g_world.upper_map_y[i];
      const float width = std::fabs(west - east);
      // The narrowest map around the point wins, so a detailed scenery lying inside a wide one is
      // preferred: of widths 10 and 2 degrees, the 2 is taken. Equal widths keep the earlier
      // entry, and a point exactly on an edge is outside.
      if (west < east_at && east_at < east && south < north_at && north_at < north && width < best_width) {
        scenery_index = i + 1;
        best_width = width;
      }
    }
  }
  // Without a valid user's vehicle the name keeps what it held before.
  if (own_index >= 0 && own_index < vehicle_count)
    copy_name(own_vehicle_name, sizeof own_vehicle_name, vehicle_name[own_index].data());
  cursor_east = east_at;
  cursor_north = north_at;
  cursor_value = camera_beta;
  // The name is the part after the last backslash, or the whole path without one. Only the last
  // extension is then cut: "a\harbour.v2.txt" gives "harbour.v2".
  const char* slash = std::strrchr(file_path, '\\');
  copy_name(situation_name, sizeof situation_name, slash ? slash + 1 : file_path);
  if (char* dot = std::strrchr(situation_name, '.')) *dot = '\0';
}

// A vehicle without a route of its own borrows the length of the user's route; if that is empty
// too, the full waypoint capacity is the limit.
int32_t next_waypoint_reach(int32_t own_route, int32_t users_route) {
  if (own_route > 0) return own_route;
  return users_route > 0 ? users_route : situation_max_waypoints;
}

// An index outside the vehicles counts as an empty route, and so does a missing user's vehicle.
// With no waypoints of its own and five on the user's route, a vehicle gets 5.
int32_t situation_waypoint_reach(const situation& s, int32_t index) {
  const int32_t vehicles = std::clamp(s.vehicle_count, 0, situation_max_vehicles);
  auto route_of = [&s, vehicles](int32_t i) {
    return i >= 0 && i < vehicles ? std::clamp(s.waypoint_count[static_cast<size_t>(i)], 0, situation_max_waypoints)
                                  : 0;
  };
  return next_waypoint_reach(route_of(index), route_of(s.own_index));
}

void remove_situation_vehicle(situation& s, int32_t index) {
  if (index < 0 || index >= s.vehicle_count) return;
  // Goes upward so that each slot is read before it is overwritten. Removing index 1 of 4 copies 2
  // to 1 and 3 to 2; slot 3 keeps its old contents, hidden by the smaller count.
  for (int32_t i = index; i + 1 < s.vehicle_count; ++i) {
    const int32_t from = i + 1;
    s.vehicle_name[i] = s.vehicle_name[from];
    s.script_name[i] = s.script_name[from];
    s.replay_name[i] = s.replay_name[from];
    for (auto* values : {&s.vehicle_east, &s.vehicle_alt, &s.vehicle_north, &s.vehicle_beta, &s.vehicle_speed,
                         &s.vehicle_rpm, &s.vehicle_fuel, &s.vehicle_reefb, &s.vehicle_reefs, &s.vehicle_beta_sb,
                         &s.vehicle_beta_ss, &s.vehicle_apspeed, &s.vehicle_apheading})
      (*values)[i] = (*values)[from];
    for (auto* values : {&s.waypoint_count, &s.vehicle_next_waypoint, &s.vehicle_script_pos,
                         &s.vehicle_replay_pos, &s.vehicle_is_broken, &s.vehicle_dock_flags,
                         &s.vehicle_auto_flags, &s.vehicle_other_flags, &s.vehicle_light_flags})
      (*values)[i] = (*values)[from];
    for (auto values : marked_vehicle_floats) (s.*values)[i] = (s.*values)[from];
    s.vehicle_waypoint[i] = s.vehicle_waypoint[from];
    s.vehicle_docks_pos[i] = s.vehicle_docks_pos[from];
    s.vehicle_traffic[i] = s.vehicle_traffic[from];
  }
  --s.vehicle_count;
  // The callers remove the user's vehicle: the one before it takes over.
  if (s.own_index >= 0) --s.own_index;
  // The bound includes the count itself: with three vehicles left, a selection of 4 becomes 3.
  s.selected_vehicle = std::min(s.selected_vehicle, s.vehicle_count);
}

// Empties one slot without moving the others or changing the count. The check is against the
// capacity, so a slot past the present count can be cleared as well.
void clear_situation_vehicle(situation& s, int32_t index) {
  if (index < 0 || index >= situation_max_vehicles) return;
  const size_t i = static_cast<size_t>(index);
  for (auto* table : {&s.vehicle_name, &s.script_name, &s.replay_name}) (*table)[i].fill('\0');
  for (auto* values : {&s.vehicle_east, &s.vehicle_alt, &s.vehicle_north, &s.vehicle_beta, &s.vehicle_speed,
                       &s.vehicle_rpm, &s.vehicle_fuel, &s.vehicle_reefb, &s.vehicle_reefs, &s.vehicle_beta_sb,
                       &s.vehicle_beta_ss, &s.vehicle_apspeed, &s.vehicle_apheading})
    (*values)[i] = 0.0f;
  for (auto* values : {&s.waypoint_count, &s.vehicle_next_waypoint, &s.vehicle_script_pos, &s.vehicle_replay_pos,
                       &s.vehicle_is_broken, &s.vehicle_dock_flags, &s.vehicle_auto_flags, &s.vehicle_other_flags,
                       &s.vehicle_light_flags})
    (*values)[i] = 0;
  for (auto values : marked_vehicle_floats) (s.*values)[i] = situation_no_float;
  s.vehicle_waypoint[i].fill(vec3{});
  s.vehicle_docks_pos[i].fill(vec3{});
  s.vehicle_traffic[i] = vec3{};
}

const char* vehicle_type_display_name(int32_t type) {
  // Codes outside the table read as "Undefined", the same as code 0, so the result is never null.
  if (type < 0 || type >= type_name_count) return type_names[0];
  return type_names[type];
}

void situation_summary(const situation& s, char* text, size_t size) {
  // With no room even for the terminator, nothing may be written.
  if (size == 0) return;
  text[0] = '\0';
  size_t used = 0;
  append(text, size, used, "%s\n\n", s.situation_name);
  // Back to a zero-based index: 0, meaning none found, becomes -1 and is shown as "global".
  const int32_t scenery = s.scenery_index - 1;
  const bool named = scenery >= 0 && scenery < std::min(g_world.scenery_count, scenery_index_capacity);
  append(text, size, used, "You are in %s scenery.\n", named ? g_world.scenery_names[scenery].data() : "global");
  if (s.vehicle_count <= 0) return;
  append(text, size, used, "There are %d vehicles:\n\n", s.vehicle_count);
  const int32_t indexed = std::clamp(g_world.vehicle_index_count, 0, vehicle_index_capacity);
  for (int32_t i = 0; i < s.vehicle_count && i < situation_max_vehicles; ++i) {
    const char* name = s.vehicle_name[i].data();
    // The first index entry whose name matches, ignoring case, supplies the type. It stays -1 for
    // a vehicle that is not in the index, which is then listed with a note in place of its type.
    int32_t found = -1;
    for (int32_t k = 0; k < indexed && found < 0; ++k)
      if (strcasecmp(g_world.vehicle_names[k].data(), name) == 0) found = k;
    const bool own = i == s.own_index;
    if (found >= 0) {
      const char* type = vehicle_type_display_name(g_world.vehicle_types[found]);
      if (own)
        append(text, size, used, "%d) %s - %s - My Boat\n", i + 1, type, name);
      else
        append(text, size, used, "%d) %s - %s\n", i + 1, type, name);
    } else if (own) {
      append(text, size, used, "%d) My %s is %s \n", i + 1, "[vehicle not found]", name);
    } else {
      append(text, size, used, "%d) %s is %s \n", i + 1, "[vehicle not found]", name);
    }
  }
}
