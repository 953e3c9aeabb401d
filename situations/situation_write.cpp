// The editor's writer: every value the record holds, in the format the
// reader reads, so that an edited situation loses nothing of the file it
// came from.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "situations/situation.h"
#include "situations/situation_text.h"

namespace {

// Leaves the key out when the record holds no value for it, so that a value not given stays not
// given after a save.
void float_line(situation_text& out, const char* format, float value) {
  if (situation::has_float_value(value)) out.line(format, static_cast<double>(value));
}

// Colour and precipitation are written as fractions; a value not given is
// left out (written, it would read back as 0: a black sea).
void fraction_line(situation_text& out, const char* format, int32_t value, double scale) {
  // `scale` is a double, so the division keeps its fraction: a colour of 51 over 255.0 is written
  // as 0.20, where whole-number division would give 0.
  if (situation::has_int_value(value)) out.line(format, value / scale);
}

const char* scenery_name_of(const situation& s) {
  // The record counts sceneries from 1: index 1 is the first name in the list, and index 0 becomes
  // -1 here and gives the empty name.
  const int32_t i = s.scenery_index - 1;
  if (i < 0 || i >= std::min(g_world.scenery_count, scenery_index_capacity)) return "";
  return g_world.scenery_names[i].data();
}

// Writes one vehicle's block. The name must be its first line, because the keys after it belong to
// the vehicle named last. The caller has already checked that name; the script and replay names
// are checked here.
void write_vehicle(situation_text& out, const situation& s, int32_t i) {
  out.line("%s\t[vehicle_name]", s.vehicle_name[i].data());
  out.line("%8.6f\t[vehicle_east]", static_cast<double>(s.vehicle_east[i]));
  out.line("%8.6f\t[vehicle_north]", static_cast<double>(s.vehicle_north[i]));
  out.line("%4.2f\t[vehicle_alt]", static_cast<double>(s.vehicle_alt[i]));
  out.line("%4.2f\t[vehicle_beta]", static_cast<double>(s.vehicle_beta[i]));
  // Written for one vehicle at most; with an `own_index` that matches no written vehicle the file
  // has no such line.
  if (i == s.own_index) out.line("%d\t[vehicle_own]", 1);
  // Values only the live scene used to write: kept when the record has them.
  const struct {
    const char* format;
    float value;
  } extras[] = {{"%4.2f\t[vehicle_speed]", s.vehicle_speed[i]},       {"%4.2f\t[vehicle_rpm]", s.vehicle_rpm[i]},
                {"%4.2f\t[vehicle_fuel]", s.vehicle_fuel[i]},         {"%4.2f\t[vehicle_reefb]", s.vehicle_reefb[i]},
                {"%4.2f\t[vehicle_reefs]", s.vehicle_reefs[i]},       {"%4.2f\t[vehicle_beta_sb]", s.vehicle_beta_sb[i]},
                {"%4.2f\t[vehicle_beta_ss]", s.vehicle_beta_ss[i]},   {"%4.2f\t[vehicle_apspeed]", s.vehicle_apspeed[i]},
                {"%4.2f\t[vehicle_apheading]", s.vehicle_apheading[i]}};
  // Zero stands for "not recorded" in these fields and is left out, so a recorded speed of exactly
  // 0 is not written either.
  for (const auto& extra : extras)
    if (extra.value != 0.0f) out.line(extra.format, static_cast<double>(extra.value));
  // The count comes from the record, so it is held to the array's size before it drives the loop.
  const int32_t waypoints = std::clamp(s.waypoint_count[i], 0, situation_max_waypoints);
  for (int32_t k = 0; k < waypoints; ++k) {
    // Waypoint lines carry no number; their order in the file is the only thing that tells them
    // apart, so they go out in array order, zeros included.
    const vec3& p = s.vehicle_waypoint[i][k];
    out.line("%8.6f\t%8.6f\t%8.6f\t[vehicle_waypoint]", static_cast<double>(p.x), static_cast<double>(p.y),
             static_cast<double>(p.z));
  }
  const struct {
    const char* format;
    int32_t value;
  } flags[] = {{"%d\t[vehicle_next_waypoint]", s.vehicle_next_waypoint[i]},
               {"%d\t[vehicle_is_broken]", s.vehicle_is_broken[i]},
               {"%d\t[vehicle_dock_flags]", s.vehicle_dock_flags[i]}};
  for (const auto& flag : flags)
    if (flag.value != 0) out.line(flag.format, flag.value);
  // Unused slots are skipped, so each line starts with its slot number: with only slot 2 set, the
  // single line begins with 2.
  for (int32_t k = 0; k < situation_max_docks; ++k) {
    const vec3& p = s.vehicle_docks_pos[i][k];
    if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
      out.line("%d\t%4.2f\t%4.2f\t%4.2f\t[vehicle_docks_pos]", k, static_cast<double>(p.x),
               static_cast<double>(p.y), static_cast<double>(p.z));
  }
  // Two kinds of "off" are kept apart here: 0 means the flags were not given and writes nothing,
  // while situation_flags_given_off means they were given as 0 and writes a 0.
  const int32_t other = s.vehicle_other_flags[i];
  const struct {
    const char* format;
    int32_t value;
    // Separate from `value`, since a word that was given may still have to be written as 0.
    bool given;
  } words[] = {{"%d\t[vehicle_auto_flags]", s.vehicle_auto_flags[i], s.vehicle_auto_flags[i] != 0},
               {"%d\t[vehicle_other_flags]", other == situation_flags_given_off ? 0 : other, other != 0},
               {"%d\t[vehicle_light_flags]", s.vehicle_light_flags[i], s.vehicle_light_flags[i] != 0}};
  for (const auto& word : words)
    if (word.given) out.line(word.format, word.value);
  // A script goes before a replay, and a vehicle gets one or the other. The choice depends on the
  // script name being present, not on its being writable: a script name that is refused is logged,
  // and the replay is not written in its place. The position goes out only together with its name.
  if (s.script_name[i][0]) {
    if (situation_writable_name(s.script_name[i].data(), "script")) {
      out.line("%s\t[vehicle_script]", s.script_name[i].data());
      out.line("%d\t[vehicle_script_pos]", s.vehicle_script_pos[i]);
    }
  } else if (s.replay_name[i][0]) {
    if (situation_writable_name(s.replay_name[i].data(), "replay")) {
      out.line("%s\t[vehicle_replay]", s.replay_name[i].data());
      out.line("%d\t[vehicle_replay_pos]", s.vehicle_replay_pos[i]);
    }
  }
  const vec3& traffic = s.vehicle_traffic[i];
  // The first component alone decides: when it is 0 the whole line is left out, whatever the other
  // two hold.
  if (traffic.x != 0.0f)
    out.line("%3.1f\t%3.1f\t%3.1f\t[vehicle_traffic]", static_cast<double>(traffic.x),
             static_cast<double>(traffic.y), static_cast<double>(traffic.z));
  // These three are not compared with 0 as the values above are, since 0 can be a real reading:
  // ballast tanks at level 0 are full.
  float_line(out, situation_envelope_heat_format, s.vehicle_envelope_heat[i]);
  float_line(out, situation_envelope_volume_format, s.vehicle_envelope_volume[i]);
  float_line(out, situation_ballast_format, s.vehicle_ballast[i]);
  out.empty_line();
}

}  // namespace

// Looks up the scenery name by the record's index. An index outside the list gives an empty name,
// which leaves out the [scenery_name] line and makes null notes read as saved in the global
// scenery.
bool write_situation(situation& s, const char* path, const char* notes) {
  return write_situation(s, path, notes, scenery_name_of(s));
}

// Builds the whole text in memory and changes the record only after the write has succeeded, so a
// failed save leaves path, name and camera as they were.
bool write_situation(situation& s, const char* path, const char* notes, const char* scenery_name) {
  if (!path) return false;
  // Local copies: the user's own vehicle, when there is one, sets the camera's place in the file,
  // but the record takes these values only at the end.
  float camera_east = s.camera_east, camera_north = s.camera_north;
  if (s.own_index >= 0 && s.own_index < s.vehicle_count) {
    camera_east = s.vehicle_east[s.own_index];
    camera_north = s.vehicle_north[s.own_index];
  }
  situation_text out;
  out.header();
  const char* scenery = scenery_name ? scenery_name : "";
  if (scenery[0]) out.line("%s\t[scenery_name]", scenery);
  out.line("%8.6f\t[camera_east]", static_cast<double>(camera_east));
  out.line("%8.6f\t[camera_north]", static_cast<double>(camera_north));
  if (s.chase_given) out.line("%f\t[chase_dist]", static_cast<double>(s.chase_dist));
  float_line(out, "%4.2f\t[camera_alt]", s.camera_alt);
  float_line(out, "%4.2f\t[camera_beta]", s.camera_beta);
  float_line(out, "%4.2f\t[camera_alfa]", s.camera_alfa);
  // `camera_upright` decides for both lines, so the camera position is never written without it.
  if (situation::has_int_value(s.camera_upright)) {
    out.line("%4.2f\t%4.2f\t%4.2f\t[camera_pos]", static_cast<double>(s.camera_pos.x),
             static_cast<double>(s.camera_pos.y), static_cast<double>(s.camera_pos.z));
    out.line("%d\t[camera_upright]", s.camera_upright);
  }
  out.empty_line();
  float_line(out, "%4.2f\t[time_of_day]", s.time_of_day);
  float_line(out, "%4.2f\t[time_offset]", s.time_offset);
  // 1000000 marks a setting that was not given; 0 is written like any other value.
  if (s.daylight_saving != 1000000) out.line("%d\t[daylight_saving]", s.daylight_saving);
  float_line(out, "%4.2f\t[fog_alt]", s.fog_alt);
  float_line(out, "%4.2f\t[cloud_base]", s.cloud_base);
  float_line(out, "%4.2f\t[low_clouds]", s.low_clouds);
  float_line(out, "%4.2f\t[fog_air]", s.fog_air);
  float_line(out, "%4.2f\t[wind_speed]", s.wind_speed);
  float_line(out, "%4.2f\t[wind_beta]", s.wind_beta);
  float_line(out, "%4.2f\t[current_speed]", s.current_speed);
  float_line(out, "%4.2f\t[current_beta]", s.current_beta);
  fraction_line(out, "%4.2f\t[sea_r]", s.sea_r, 255.0);
  fraction_line(out, "%4.2f\t[sea_g]", s.sea_g, 255.0);
  fraction_line(out, "%4.2f\t[sea_b]", s.sea_b, 255.0);
  float_line(out, "%4.2f\t[fog_sea]", s.fog_sea);
  float_line(out, "%4.2f\t[wave_height]", s.wave_height);
  float_line(out, "%4.2f\t[k_bump]", s.k_bump);
  float_line(out, "%4.2f\t[k_swell]", s.k_swell);
  float_line(out, "%4.2f\t[tide_alt]", s.tide_alt);
  float_line(out, "%4.2f\t[tide_amp]", s.tide_amp);
  // The water level has no key of its own; the three-value tide line holds
  // it after the other two.
  if (situation::has_float_value(s.sea_level))
    out.line("%4.2f\t%4.2f\t%4.2f\t[tide]", static_cast<double>(s.tide_alt), static_cast<double>(s.tide_amp),
             static_cast<double>(s.sea_level));
  // Precipitation levels count in 1024ths: a level of 512 is written as 0.50.
  fraction_line(out, "%4.2f\t[rain]", s.rain_level, 1024.0);
  fraction_line(out, "%4.2f\t[hail]", s.hail_level, 1024.0);
  fraction_line(out, "%4.2f\t[snow]", s.snow_level, 1024.0);
  if (situation::has_int_value(s.thunder)) out.line("%d\t[thunder]", s.thunder);
  for (int32_t k = 0; k < std::clamp(s.unknown_line_count, 0, situation_max_unknown_lines); ++k)
    out.line("%s", s.unknown_lines[k].data());
  out.empty_line();
  // Animal names are read as one word, so a name with a blank in it is logged and left out.
  for (int32_t k = 0; k < std::clamp(s.animal_count, 0, situation_max_animals); ++k)
    if (situation_writable_name(s.animal_name[k].data(), "animal", true))
      out.line("%s\t[animal]", s.animal_name[k].data());

  for (int32_t i = 0; i < std::clamp(s.vehicle_count, 0, situation_max_vehicles); ++i) {
    // A name the reader would not take back would hand this block's keys to
    // the vehicle before it.
    if (!situation_writable_name(s.vehicle_name[i].data(), "vehicle")) continue;
    write_vehicle(out, s, i);
  }
  // Every pair up to the last one in use, so that the pairs keep their
  // places.
  int32_t pairs = 0;
  // Finds the last pair in use: with only tow[2] set, `pairs` is 3, and the two empty pairs before
  // it are written as zeros so that it reads back as the third.
  for (int32_t k = 0; k < situation_max_tows; ++k)
    if (s.tow[k].tow_index != 0 || s.tow[k].index_tow != 0) pairs = k + 1;
  for (int32_t k = 0; k < pairs; ++k) {
    out.line("%d\t[tow_index]", s.tow[k].tow_index);
    out.line("%d\t[index_tow]", s.tow[k].index_tow);
    out.empty_line();
  }
  out.notes(notes, scenery);
  // The failure is already logged by `write`, and nothing in the record has changed yet.
  if (!out.write(path)) return false;

  std::snprintf(s.file_path, sizeof s.file_path, "%s", path);
  s.camera_east = camera_east;
  s.camera_north = camera_north;
  // The situation's name is the path after its last backslash and without its last extension:
  // "situations\harbour.old.sit" gives "harbour.old". A path without a backslash is taken whole.
  const char* slash = std::strrchr(path, '\\');
  std::snprintf(s.situation_name, sizeof s.situation_name, "%s", slash ? slash + 1 : path);
  if (char* dot = std::strrchr(s.situation_name, '.')) *dot = '\0';
  return true;
}
