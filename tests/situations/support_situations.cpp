/*
 * Provides the scratch folder, sample indexes, file text and record comparison that situation
 * tests share. A situation_folder makes a temporary directory the working folder for as long as it
 * lives, so relative paths in write and read land inside it. The index and log helpers change
 * globals and undo nothing themselves, so a test that needs other values must set them again.
 */
#include "tests/situations/support_situations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/globals.h"
#include "platform/fs/fs.h"

// mkdtemp replaces the XXXXXX in place, which is why it gets the string's own buffer. If it fails,
// dir_ stays empty and the destructor has nothing to remove. Success also needs the subfolder made
// and the working folder changed.
situation_folder::situation_folder() {
  old_dir_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "korrin_situations_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  dir_ = pattern;
  std::error_code ec;
  std::filesystem::create_directory(dir_ / "situations", ec);
  ok_ = !ec && fs_set_working_folder(dir_.string());
}

// The old working folder comes back first, so the process is not left in a removed directory.
// Owner rights on "situations" are restored because a test may have made it read-only, which would
// stop the removal. The error codes are ignored, as a destructor must not throw.
situation_folder::~situation_folder() {
  fs_set_working_folder(old_dir_.string());
  std::error_code ec;
  if (!dir_.empty()) {
    std::filesystem::permissions(dir_ / "situations", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
}

// Binary mode keeps line ends exactly as given, which matters for text built with "\r\n".
void situation_folder::write(const std::string& path, const std::string& bytes) const {
  std::ofstream out(fs_native_path(path), std::ios::binary);
  out << bytes;
}

// The marker tells a file that cannot be read from one that is empty.
std::string situation_folder::read(const std::string& path) const {
  std::string text;
  if (!fs_read_whole_file(path, text)) return "<missing>";
  return text;
}

// "Bay" lies wholly inside "Wide": the point (10.5, 50.5) is in both areas, while (9.5, 49.5) is
// only in "Wide".
void set_test_indexes() {
  g_world.scenery_count = 2;
  std::snprintf(g_world.scenery_names[0].data(), index_name_size, "%s", "Bay");
  g_world.left_map_x[0] = 10.0f;
  g_world.right_map_x[0] = 11.0f;
  g_world.lower_map_y[0] = 50.0f;
  g_world.upper_map_y[0] = 51.0f;
  std::snprintf(g_world.scenery_names[1].data(), index_name_size, "%s", "Wide");
  g_world.left_map_x[1] = 9.0f;
  g_world.right_map_x[1] = 12.0f;
  g_world.lower_map_y[1] = 49.0f;
  g_world.upper_map_y[1] = 52.0f;
  g_world.vehicle_index_count = 2;
  std::snprintf(g_world.vehicle_names[0].data(), index_name_size, "%s", "Sloop");
  g_world.vehicle_types[0] = 11;
  std::snprintf(g_world.vehicle_names[1].data(), index_name_size, "%s", "Kite");
  g_world.vehicle_types[1] = 4;
}

// The key lines come in with plain "\n" ends and go out with "\r\n": "a\nb" becomes two full
// lines, with or without a last newline. The "@" follows the keys, and the notes come after it.
std::string situation_file(const std::string& key_lines) {
  std::string text = "\r\n// Korrin Situation File\r\n\r\n";
  std::istringstream lines(key_lines);
  std::string line;
  while (std::getline(lines, line)) text += line + "\r\n";
  text += "@\r\nNotes\r\n\r\n";
  return text;
}

namespace {
// NaN differs from itself, so the second test makes two NaNs count as equal; without it a record
// holding one would never match its own copy.
bool same(float a, float b) { return a == b || (a != a && b != b); }
bool same(const vec3& a, const vec3& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z); }
bool same(int32_t a, int32_t b) { return a == b; }
bool same(bool a, bool b) { return a == b; }
bool same(const situation_tow& a, const situation_tow& b) {
  return a.tow_index == b.tow_index && a.index_tow == b.index_tow;
}
// Elements of built-in type find only the overloads declared above this template, so those must
// stay ahead of it.
template <typename T, size_t N>
bool same(const std::array<T, N>& a, const std::array<T, N>& b) {
  for (size_t i = 0; i < N; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
// Text is compared up to its terminator, so leftover bytes behind it do not count, and N bounds
// the search if there is none.
template <size_t N>
bool same(const char (&a)[N], const char (&b)[N]) {
  return std::strncmp(a, b, N) == 0;
}
template <size_t N>
bool same(const std::array<char, N>& a, const std::array<char, N>& b) {
  return std::strncmp(a.data(), b.data(), N) == 0;
}
}  // namespace

// Gives the name of the first field that differs, in the order listed, or an empty string when all
// listed fields match. A new field of the record goes unnoticed until it is added to the list.
std::string record_difference(const situation& a, const situation& b) {
// Each use expands to a test with its own return, and #field turns the field's name into the text
// returned. The count of unknown lines is compared before the loop over them, so one count serves
// both records.
#define KORRIN_SAME(field) \
  if (!same(a.field, b.field)) return #field;
  KORRIN_SAME(chase_given) KORRIN_SAME(is_protected) KORRIN_SAME(scenery_key_seen) KORRIN_SAME(file_path)
  KORRIN_SAME(vehicle_name) KORRIN_SAME(script_name) KORRIN_SAME(replay_name) KORRIN_SAME(animal_name)
  KORRIN_SAME(vehicle_east) KORRIN_SAME(vehicle_alt) KORRIN_SAME(vehicle_north) KORRIN_SAME(vehicle_beta)
  KORRIN_SAME(vehicle_speed) KORRIN_SAME(vehicle_rpm) KORRIN_SAME(vehicle_fuel) KORRIN_SAME(vehicle_reefb)
  KORRIN_SAME(vehicle_reefs) KORRIN_SAME(vehicle_beta_sb) KORRIN_SAME(vehicle_beta_ss)
  KORRIN_SAME(vehicle_apspeed) KORRIN_SAME(vehicle_apheading) KORRIN_SAME(waypoint_count)
  KORRIN_SAME(vehicle_next_waypoint) KORRIN_SAME(vehicle_waypoint) KORRIN_SAME(vehicle_script_pos)
  KORRIN_SAME(vehicle_replay_pos) KORRIN_SAME(vehicle_is_broken) KORRIN_SAME(vehicle_dock_flags)
  KORRIN_SAME(vehicle_auto_flags) KORRIN_SAME(vehicle_other_flags) KORRIN_SAME(vehicle_light_flags)
  KORRIN_SAME(vehicle_docks_pos) KORRIN_SAME(tow) KORRIN_SAME(vehicle_traffic) KORRIN_SAME(vehicle_envelope_heat)
  KORRIN_SAME(vehicle_envelope_volume) KORRIN_SAME(vehicle_ballast) KORRIN_SAME(own_index)
  KORRIN_SAME(vehicle_count) KORRIN_SAME(animal_count) KORRIN_SAME(rain_level) KORRIN_SAME(hail_level)
  KORRIN_SAME(snow_level) KORRIN_SAME(thunder) KORRIN_SAME(sea_r) KORRIN_SAME(sea_g) KORRIN_SAME(sea_b)
  KORRIN_SAME(camera_east) KORRIN_SAME(camera_north) KORRIN_SAME(camera_alt) KORRIN_SAME(camera_alfa)
  KORRIN_SAME(camera_beta) KORRIN_SAME(chase_dist) KORRIN_SAME(time_of_day) KORRIN_SAME(time_offset)
  KORRIN_SAME(daylight_saving) KORRIN_SAME(fog_alt) KORRIN_SAME(cloud_base) KORRIN_SAME(low_clouds)
  KORRIN_SAME(fog_air) KORRIN_SAME(wind_speed) KORRIN_SAME(wind_beta) KORRIN_SAME(current_speed)
  KORRIN_SAME(current_beta) KORRIN_SAME(fog_sea) KORRIN_SAME(wave_height) KORRIN_SAME(k_bump)
  KORRIN_SAME(k_swell) KORRIN_SAME(tide_alt) KORRIN_SAME(tide_amp) KORRIN_SAME(sea_level)
  KORRIN_SAME(camera_pos) KORRIN_SAME(camera_upright) KORRIN_SAME(situation_name)
  KORRIN_SAME(own_vehicle_name) KORRIN_SAME(selected_vehicle) KORRIN_SAME(selected_waypoint)
  KORRIN_SAME(scenery_index) KORRIN_SAME(selected_mark) KORRIN_SAME(cursor_east) KORRIN_SAME(cursor_north)
  KORRIN_SAME(cursor_value) KORRIN_SAME(unknown_line_count)
#undef KORRIN_SAME
  for (int32_t k = 0; k < a.unknown_line_count && k < situation_max_unknown_lines; ++k)
    if (!same(a.unknown_lines[k], b.unknown_lines[k])) return "unknown_lines";
  return "";
}

std::string app_log_text() { return g_app.log_text; }
// A terminator in the first byte is enough, since the log is read as a C string.
void clear_app_log() { g_app.log_text[0] = '\0'; }
