// The situation reader: key lines until "@", the older counted blocks, and
// the checks that keep every value inside the record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "situations/situation_numbers.h"
#include "situations/situation_ranges.h"

namespace {

// Lines examined before "@"; a file without "@" within them is not a
// situation.
constexpr int max_key_lines = 12000;
// The refusal texts below spell this limit out as 119, so a change to situation_line_size has to
// change them too.
constexpr size_t max_line_length = situation_line_size - 1;

// These are the six characters std::isspace accepts in the "C" locale. Plain comparisons also take
// a negative char, which isspace may not be given without a cast.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The words before a line's key, where its values stand; empty for a line
// without a key and for one that names a scenery, vehicle, animal, script
// or replay there.
std::string_view values_of(std::string_view line) {
  const size_t open = line.find('[');
  // A '[' that is never closed does not make a key, so such a line has no values to check.
  if (open == std::string_view::npos || line.find(']', open) == std::string_view::npos) return {};
  // A name is free text and may hold letters that read like a non-finite number, so lines that
  // carry one are kept out of that check.
  for (const char* key : {"[scenery_name]", "[animal]", "[vehicle_name]", "[vehicle_script]", "[vehicle_replay]"})
    if (line.find(key) != std::string_view::npos) return {};
  return line.substr(0, open);
}

// A name that is too long is cut, not refused: an array of 8 holds "abcdefghij" as "abcdefg". The
// zeroed tail leaves nothing of an earlier, longer name behind the terminator.
void copy_name(situation_name_text& to, std::string_view from) {
  const size_t n = std::min(from.size(), to.size() - 1);
  std::memcpy(to.data(), from.data(), n);
  to[n] = '\0';
  for (size_t i = n + 1; i < to.size(); ++i) to[i] = '\0';
}

// The state of one read. next_line and next_token move the same `pos`, so a counted block takes
// its own lines out of the stream and run() carries on behind it. The record and the text are held
// by reference and must outlive the reader.
struct situation_reader {
  situation& s;
  const std::string& text;
  const char* path;
  size_t pos = 0;
  int line_number = 0;
  // The tow pair being filled; it moves on only at "[index_tow]".
  int tow_counter = 0;
  bool refused = false;

  // The result is always false, so callers can write "return refuse(...)". Only the first reason
  // reaches the log.
  bool refuse(const char* why) {
    if (!refused) g_app.log_message("Situation %s refused at line %d: %s", path, line_number, why);
    refused = true;
    return false;
  }

  // The next line without its CR LF or LF; false at the end of the file.
  bool next_line(std::string_view& line) {
    // A final line feed does not add an empty line: "a\nb\n" and "a\nb" both give "a", then "b",
    // then false.
    if (pos >= text.size()) return false;
    const size_t end = text.find('\n', pos);
    const size_t stop = end == std::string::npos ? text.size() : end;
    // The line is a view into `text`, without a NUL at its end, so the callers copy it before they
    // use C string functions.
    line = std::string_view(text).substr(pos, stop - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;
    return true;
  }

  // A line inside a counted block: the file must not end there.
  bool block_line(std::string_view& line) {
    if (!next_line(line)) return refuse("the file ends inside a counted block");
    if (line.size() > max_line_length) return refuse("line longer than 119 characters");
    return true;
  }

  // The vehicle the per-vehicle keys apply to.
  int vehicle() const { return s.vehicle_count - 1; }

  bool append_vehicle(std::string_view name) {
    // The old count becomes the new vehicle's index, so the limit is tested before the count
    // grows.
    if (s.vehicle_count >= situation_max_vehicles) return refuse("more than 24 vehicles");
    // The full name is tested here, before copy_name may cut it.
    if (!is_safe_file_name(name)) return refuse("a vehicle name that is not a plain folder name");
    const int i = s.vehicle_count++;
    copy_name(s.vehicle_name[i], name);
    return true;
  }

  bool append_animal(std::string_view name) {
    if (s.animal_count >= situation_max_animals) return refuse("more than 24 animals");
    if (!is_safe_file_name(name)) return refuse("an animal name that is not a plain folder name");
    copy_name(s.animal_name[s.animal_count++], name);
    return true;
  }

  // These three are given the key line that holds the count or index, then read on from `pos`
  // themselves.
  bool num_animals(const char* line);
  bool num_vehicles(const char* line);
  bool private_waypoints(const char* line);
  bool key_line(std::string_view line, bool& at_end);
  bool run();
};

// The blank-separated token at `pos` in the whole text (across line ends),
// counting the line ends it passes.
bool next_token(situation_reader& r, std::string& token) {
  const std::string& t = r.text;
  while (r.pos < t.size() && is_blank(t[r.pos])) {
    if (t[r.pos] == '\n') ++r.line_number;
    ++r.pos;
  }
  // Only blanks were left. `token` keeps what it held before.
  if (r.pos >= t.size()) return false;
  const size_t start = r.pos;
  while (r.pos < t.size() && !is_blank(t[r.pos])) ++r.pos;
  token.assign(t, start, r.pos - start);
  return true;
}

bool situation_reader::num_animals(const char* line) {
  int32_t count = 0;
  // Without a readable count the line is passed over, and run() reads what follows as ordinary key
  // lines.
  if (scan_situation_numbers(line, "d", &count) < 1) return true;
  // This limits the count alone. append_animal tests the total again, because "[animal]" lines may
  // have added some before: with 20 held and a count of 10, the fifth name is refused.
  if (count < 0 || count > situation_max_animals) return refuse("an animal count outside 0..24");
  for (int32_t k = 0; k < count; ++k) {
    std::string_view name;
    // Empty lines before a name are skipped and do not use up the count.
    do {
      if (!block_line(name)) return false;
    } while (name.empty());
    if (!append_animal(name)) return false;
  }
  return true;
}

bool situation_reader::num_vehicles(const char* line) {
  int32_t count = 0;
  if (scan_situation_numbers(line, "d", &count) < 1) return true;
  if (count < 0 || count > situation_max_vehicles) return refuse("a vehicle count outside 0..24");
  // Each vehicle is a name line, two lines that are passed over, and key lines up to an empty one.
  // The empty line is needed after the last vehicle too, since a file that ends first is refused.
  for (int32_t k = 0; k < count; ++k) {
    std::string_view name;
    do {
      if (!block_line(name)) return false;
    } while (name.empty());
    if (!append_vehicle(name)) return false;
    std::string_view skipped;
    for (int n = 0; n < 2; ++n)
      if (!block_line(skipped)) return false;
    // Taken after append_vehicle, so it is the index of the vehicle just added.
    const int v = vehicle();
    std::string_view key;
    while (true) {
      if (!block_line(key)) return false;
      if (key.empty()) break;
      // These lines do not pass through key_line, so its check is made here as well.
      if (holds_non_finite_word(values_of(key))) return refuse("a value that is not a number");
      const std::string held(key);
      const char* l = held.c_str();
      float value = 0.0f;
      if (std::strstr(l, "[east]")) {
        // A number that cannot be read leaves the field as it was; this holds for each key of the
        // block.
        if (scan_situation_numbers(l, "f", &value) == 1) s.vehicle_east[v] = value;
      } else if (std::strstr(l, "[north]")) {
        if (scan_situation_numbers(l, "f", &value) == 1) s.vehicle_north[v] = value;
      } else if (std::strstr(l, "[alt]")) {
        if (scan_situation_numbers(l, "f", &value) == 1) s.vehicle_alt[v] = value;
      } else if (std::strstr(l, "[beta]")) {
        if (scan_situation_numbers(l, "f", &value) == 1) s.vehicle_beta[v] = value;
      } else if (std::strstr(l, "[next_waypoint]")) {
        int32_t next = 0;
        if (scan_situation_numbers(l, "d", &next) == 1) s.vehicle_next_waypoint[v] = next;
      }
    }
  }
  return true;
}

bool situation_reader::private_waypoints(const char* line) {
  int32_t n = 0;
  if (scan_situation_numbers(line, "d", &n) < 1) return true;
  // The index counts from 0 and the vehicle must already have been read: after two vehicles, 0 and
  // 1 pass and 2 is refused.
  if (n < 0 || n >= s.vehicle_count) return refuse("a waypoint block for a vehicle not in the file");
  // Tokens run across line ends: the count and each coordinate are followed
  // by one label word.
  std::string token;
  int32_t count = 0;
  if (!next_token(*this, token)) return refuse("the file ends inside a counted block");
  if (scan_situation_numbers(token.c_str(), "d", &count) < 1 || count < 0 || count > situation_max_waypoints)
    return refuse("a waypoint count outside 0..64");
  // This is the label word after the count; it is read and dropped. A block of two waypoints is 14
  // tokens: the count and its label, then three values with three labels for each point.
  if (!next_token(*this, token)) return refuse("the file ends inside a counted block");
  for (int32_t k = 0; k < count; ++k) {
    float xyz[3] = {};
    for (float& value : xyz) {
      if (!next_token(*this, token)) return refuse("the file ends inside a counted block");
      if (scan_situation_numbers(token.c_str(), "f", &value) < 1) return refuse("a waypoint that is not a number");
      if (!next_token(*this, token)) return refuse("the file ends inside a counted block");
    }
    s.vehicle_waypoint[n][k] = vec3{xyz[0], xyz[1], xyz[2]};
  }
  // Set once all points are in; they were stored from index 0, over any the vehicle had. `pos` now
  // stands right behind the last label, so run() next reads the rest of that line, normally an
  // empty one.
  s.waypoint_count[n] = count;
  return true;
}

// The name before the first tab of a line.
std::string_view before_tab(std::string_view line, bool& has_tab) {
  const size_t tab = line.find('\t');
  has_tab = tab != std::string_view::npos;
  return has_tab ? line.substr(0, tab) : line;
}

// Gives -1 for a value int_part_of does not accept.
int32_t int_part_or_none(double value) {
  int32_t out = -1;
  return int_part_of(value, out) ? out : -1;
}

// Handles one line by its key. The tests run in order and the first match returns, so their order
// decides for a line that holds more than one key. False means the file is refused; an unreadable
// number is not a reason for that and mostly leaves its field alone.
bool situation_reader::key_line(std::string_view view, bool& at_end) {
  const std::string held(view);
  const char* l = held.c_str();
  // Keys are searched with both brackets, so "[sea]" is not found in a "[sea_r]" line, nor
  // "[vehicle_script]" in "[vehicle_script_pos]".
  auto has = [l](const char* key) { return std::strstr(l, key) != nullptr; };
  float f[4] = {};
  int32_t d[4] = {};
  // This is -1 before the first vehicle. It cannot go stale, because the branches that add
  // vehicles return at once.
  const int v = vehicle();
  auto per_vehicle = [&]() {
    if (v < 0) return refuse("a vehicle key before the first vehicle");
    return true;
  };
  // The result tells whether the key is in the line, not whether a number was read.
  auto float_key = [&](const char* key, float& field) {
    if (!has(key)) return false;
    if (scan_situation_numbers(l, "f", &f[0]) == 1) field = f[0];
    return true;
  };
  auto int_key = [&](const char* key, int32_t& field) {
    if (!has(key)) return false;
    if (scan_situation_numbers(l, "d", &d[0]) == 1) field = d[0];
    return true;
  };
  // For per-vehicle keys: true when the key is in the line; `ok` false when
  // the line was refused.
  bool ok = true;
  // `ok` is tested before field[v], because v is -1 when per_vehicle refuses.
  auto vehicle_float = [&](const char* key, std::array<float, situation_max_vehicles>& field) {
    if (!has(key)) return false;
    ok = per_vehicle();
    if (ok && scan_situation_numbers(l, "f", &f[0]) == 1) field[v] = f[0];
    return true;
  };
  auto vehicle_int = [&](const char* key, std::array<int32_t, situation_max_vehicles>& field) {
    if (!has(key)) return false;
    ok = per_vehicle();
    if (ok && scan_situation_numbers(l, "d", &d[0]) == 1) field[v] = d[0];
    return true;
  };
  // A written 1 gives 255, while 1.5 leaves the field alone.
  auto colour_key = [&](const char* key, int32_t& field) {
    if (!has(key)) return false;
    // Held as 0..255, written as 0..1; a value above 1 is not a fraction.
    if (scan_situation_numbers(l, "f", &f[0]) == 1 && f[0] <= 1.0f) field = int_part_or_none(255.0 * f[0]);
    return true;
  };
  // Written as a fraction and held in 1024ths: 0.5 gives 512. A result int_part_of does not accept
  // leaves the level as it was.
  auto level_key = [&](const char* key, int32_t& field) {
    if (!has(key)) return false;
    if (scan_situation_numbers(l, "f", &f[0]) == 1) {
      int32_t level = 0;
      if (int_part_of(1024.0 * f[0], level)) field = level;
    }
    return true;
  };

  // This comes before every key, so "//" anywhere in a line, even behind a key, makes it a
  // comment.
  if (has("//")) return true;
  // The conversions of the format would read these as numbers; a situation
  // value is never one, and a file that holds one was written from a broken
  // world.
  if (holds_non_finite_word(values_of(view))) return refuse("a value that is not a number");
  if (has("[scenery]")) {
    s.scenery_key_seen = true;
    return true;
  }
  // Tested before "@", so a scenery name that contains that character does not end the reading.
  if (has("[scenery_name]")) {
    bool tab = false;
    const std::string name(before_tab(view, tab));
    // The clamp keeps the loop inside the table whatever the world's count says.
    const int32_t count = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
    for (int32_t i = 0; i < count; ++i)
      if (name == g_world.scenery_names[i].data()) {
        // Held from 1: the first entry of the table gives 1. A name that matches none leaves the
        // index as it was.
        s.scenery_index = i + 1;
        break;
      }
    return true;
  }
  if (has("@")) {
    at_end = true;
    return true;
  }
  if (has("[protected]")) {
    s.is_protected = true;
    return true;
  }
  if (has("[chase_dist]")) {
    if (scan_situation_numbers(l, "f", &f[0]) == 1) s.chase_dist = f[0];
    // Set for the key alone, even when its number could not be read.
    s.chase_given = true;
    return true;
  }
  // Each call is true once its key is found, so the || chain stops there; a line with none of
  // these keys falls through to the tests below.
  if (float_key("[camera_east]", s.camera_east) || float_key("[camera_north]", s.camera_north) ||
      float_key("[camera_alt]", s.camera_alt) || float_key("[camera_alfa]", s.camera_alfa) ||
      float_key("[camera_beta]", s.camera_beta))
    return true;
  if (has("[camera_pos]")) {
    // All three numbers or nothing: an incomplete position is dropped.
    if (scan_situation_numbers(l, "fff", &f[0], &f[1], &f[2]) == 3) s.camera_pos = vec3{f[0], f[1], f[2]};
    return true;
  }
  if (int_key("[camera_upright]", s.camera_upright) || float_key("[time_of_day]", s.time_of_day) ||
      float_key("[time_offset]", s.time_offset) || int_key("[daylight_saving]", s.daylight_saving) ||
      float_key("[fog_alt]", s.fog_alt) || float_key("[cloud_base]", s.cloud_base) ||
      float_key("[low_clouds]", s.low_clouds) || float_key("[fog_air]", s.fog_air) ||
      float_key("[fog_sea]", s.fog_sea) || float_key("[wind_beta]", s.wind_beta) ||
      float_key("[wind_speed]", s.wind_speed) || float_key("[current_beta]", s.current_beta) ||
      float_key("[current_speed]", s.current_speed) || float_key("[wave_height]", s.wave_height) ||
      float_key("[k_bump]", s.k_bump) || float_key("[k_swell]", s.k_swell) || colour_key("[sea_r]", s.sea_r) ||
      colour_key("[sea_g]", s.sea_g) || colour_key("[sea_b]", s.sea_b) || level_key("[rain]", s.rain_level) ||
      level_key("[hail]", s.hail_level) || level_key("[snow]", s.snow_level) || int_key("[thunder]", s.thunder) ||
      float_key("[tide_alt]", s.tide_alt) || float_key("[tide_amp]", s.tide_amp))
    return true;
  if (has("[sea]")) {
    // A short line fills the fields from the left: with two numbers only sea_r and sea_g change.
    // The colours are stored as written, without the factor 255 of colour_key.
    const int n = scan_situation_numbers(l, "dddf", &d[0], &d[1], &d[2], &f[0]);
    if (n >= 1) s.sea_r = d[0];
    if (n >= 2) s.sea_g = d[1];
    if (n >= 3) s.sea_b = d[2];
    if (n >= 4) s.fog_sea = f[0];
    return true;
  }
  if (has("[waves]")) {
    const int n = scan_situation_numbers(l, "fff", &f[0], &f[1], &f[2]);
    if (n >= 1) s.wave_height = f[0];
    if (n >= 2) s.k_bump = f[1];
    if (n >= 3) s.k_swell = f[2];
    return true;
  }
  if (has("[tide]")) {
    const int n = scan_situation_numbers(l, "fff", &f[0], &f[1], &f[2]);
    if (n >= 1) s.tide_alt = f[0];
    if (n >= 2) s.tide_amp = f[1];
    if (n >= 3) s.sea_level = f[2];
    return true;
  }
  if (has("[precipitation]")) {
    // These are the held levels themselves, not the fractions that "[rain]", "[hail]" and "[snow]"
    // carry.
    const int n = scan_situation_numbers(l, "dddd", &d[0], &d[1], &d[2], &d[3]);
    if (n >= 1) s.rain_level = d[0];
    if (n >= 2) s.hail_level = d[1];
    if (n >= 3) s.snow_level = d[2];
    if (n >= 4) s.thunder = d[3];
    return true;
  }
  if (has("[animal]")) {
    // The first blank-separated word, when one stands before the key.
    size_t start = 0;
    while (start < view.size() && is_blank(view[start])) ++start;
    size_t end = start;
    while (end < view.size() && !is_blank(view[end])) ++end;
    const std::string_view word = view.substr(start, end - start);
    // With nothing before the key, the first word is the key itself, and no animal is added.
    if (word.empty() || word.find("[animal]") != std::string_view::npos) return true;
    return append_animal(word);
  }
  if (has("[num_animals]")) return num_animals(l);
  if (has("[num_vehicles]")) return num_vehicles(l);
  if (has("[private_waypoints]")) return private_waypoints(l);
  if (has("[my_index]")) {
    // Written from 1 and held from 0: 3 becomes 2, and 0 becomes -1. INT32_MIN is set apart
    // because taking 1 from it would overflow.
    if (scan_situation_numbers(l, "d", &d[0]) == 1) s.own_index = d[0] > INT32_MIN ? d[0] - 1 : -1;
    return true;
  }
  if (has("[vehicle_name]")) {
    const size_t bracket = view.find("[vehicle_name]");
    // Without this test, bracket - 1 would wrap around and the whole line would be taken as the
    // name.
    if (bracket == 0) return refuse("a vehicle key with no name before it");
    // The character before the key, normally the tab, is not part of the
    // name.
    return append_vehicle(view.substr(0, bracket - 1));
  }
  if (vehicle_float("[vehicle_east]", s.vehicle_east) || vehicle_float("[vehicle_north]", s.vehicle_north) ||
      vehicle_float("[vehicle_alt]", s.vehicle_alt) || vehicle_float("[vehicle_beta]", s.vehicle_beta) ||
      vehicle_float("[vehicle_rpm]", s.vehicle_rpm) || vehicle_float("[vehicle_fuel]", s.vehicle_fuel))
    return ok;
  if (vehicle_float("[vehicle_reefb]", s.vehicle_reefb) || vehicle_float("[vehicle_reefs]", s.vehicle_reefs)) {
    // An explicit 0 must differ from the record's 0 for "not given".
    if (ok && s.vehicle_reefb[v] < 0.001f && has("[vehicle_reefb]")) s.vehicle_reefb[v] = 0.001f;
    // The key is looked for again so that only the field named in the line is raised; `ok` comes
    // first because v may be -1.
    if (ok && s.vehicle_reefs[v] < 0.001f && has("[vehicle_reefs]")) s.vehicle_reefs[v] = 0.001f;
    return ok;
  }
  if (vehicle_float("[vehicle_beta_sb]", s.vehicle_beta_sb) ||
      vehicle_float("[vehicle_beta_ss]", s.vehicle_beta_ss) ||
      vehicle_float("[vehicle_apspeed]", s.vehicle_apspeed) ||
      vehicle_float("[vehicle_apheading]", s.vehicle_apheading) ||
      vehicle_float("[vehicle_speed]", s.vehicle_speed))
    return ok;
  if (has("[vehicle_own]")) {
    if (!per_vehicle()) return false;
    // "[my_index]" sets the same field, so the later of the two lines wins.
    s.own_index = v;
    return true;
  }
  if (has("[vehicle_waypoint]")) {
    if (!per_vehicle()) return false;
    if (s.waypoint_count[v] >= situation_max_waypoints) return refuse("more than 64 waypoints for a vehicle");
    // A negative count starts at 0 with the first point. After a block of three points, this line
    // adds its own at index 3.
    if (s.waypoint_count[v] < 0) s.waypoint_count[v] = 0;
    // Missing numbers are 0, as the rest of a scanned line leaves them.
    scan_situation_numbers(l, "fff", &f[0], &f[1], &f[2]);
    s.vehicle_waypoint[v][s.waypoint_count[v]++] = vec3{f[0], f[1], f[2]};
    return true;
  }
  if (vehicle_int("[vehicle_next_waypoint]", s.vehicle_next_waypoint) ||
      vehicle_int("[vehicle_is_broken]", s.vehicle_is_broken))
    return ok;
  if (has("[vehicle_script]") || has("[vehicle_replay]")) {
    if (!per_vehicle()) return false;
    const bool script = has("[vehicle_script]");
    bool tab = false;
    const std::string_view name = before_tab(view, tab);
    if (!tab) return true;
    // An empty name before the tab is accepted and clears the stored one.
    if (!name.empty() && !is_safe_file_name(name)) return refuse("a script or replay name that is not a plain name");
    copy_name(script ? s.script_name[v] : s.replay_name[v], name);
    return true;
  }
  if (vehicle_int("[vehicle_script_pos]", s.vehicle_script_pos) ||
      vehicle_int("[vehicle_replay_pos]", s.vehicle_replay_pos) ||
      vehicle_int("[vehicle_dock_flags]", s.vehicle_dock_flags))
    return ok;
  if (has("[vehicle_docks_pos]")) {
    if (!per_vehicle()) return false;
    const int n = scan_situation_numbers(l, "dfff", &d[0], &f[0], &f[1], &f[2]);
    if (n < 1) return true;
    // The index is tested before it is used below. Missing coordinates are 0: "2 1.5" gives dock 2
    // the position 1.5, 0, 0.
    if (d[0] < 0 || d[0] >= situation_max_docks) return refuse("a dock line outside 0..15");
    s.vehicle_docks_pos[v][d[0]] = vec3{f[0], f[1], f[2]};
    return true;
  }
  if (has("[vehicle_other_flags]")) {
    if (!per_vehicle()) return false;
    // A written 0 is stored as situation_flags_given_off, not as 0.
    if (scan_situation_numbers(l, "d", &d[0]) == 1)
      s.vehicle_other_flags[v] = d[0] != 0 ? d[0] : situation_flags_given_off;
    return true;
  }
  if (vehicle_int("[vehicle_auto_flags]", s.vehicle_auto_flags) ||
      vehicle_int("[vehicle_light_flags]", s.vehicle_light_flags))
    return ok;
  // An older editor kept these lines, which it did not know, with the
  // scene's own: there they belong to no vehicle and are passed over.
  for (auto [key, field] : {std::pair{"[vehicle_envelope_heat]", &s.vehicle_envelope_heat},
                            std::pair{"[vehicle_envelope_volume]", &s.vehicle_envelope_volume},
                            std::pair{"[vehicle_ballast]", &s.vehicle_ballast}}) {
    if (!has(key)) continue;
    if (v >= 0 && scan_situation_numbers(l, "f", &f[0]) == 1) (*field)[v] = f[0];
    return true;
  }
  if (has("[tow_index]") || has("[index_tow]")) {
    if (tow_counter >= situation_max_tows) return refuse("more than 16 tow pairs");
    const bool hook = has("[index_tow]");
    if (scan_situation_numbers(l, "d", &d[0]) == 1) {
      if (hook)
        s.tow[tow_counter].index_tow = d[0];
      else
        s.tow[tow_counter].tow_index = d[0];
    }
    // The "[index_tow]" line closes a pair: "[tow_index]" and then "[index_tow]" fill pair 0, and
    // the next two lines fill pair 1.
    if (hook) ++tow_counter;
    return true;
  }
  if (has("[vehicle_traffic]")) {
    if (!per_vehicle()) return false;
    scan_situation_numbers(l, "fff", &f[0], &f[1], &f[2]);
    s.vehicle_traffic[v] = vec3{f[0], f[1], f[2]};
    return true;
  }
  // A key this reader does not know: kept for the editor's writer.
  const size_t open = view.find('[');
  // Lines beyond the limit are dropped without refusing the file.
  if (open != std::string_view::npos && view.find(']', open) != std::string_view::npos &&
      s.unknown_line_count < situation_max_unknown_lines) {
    auto& kept = s.unknown_lines[s.unknown_line_count++];
    kept.fill('\0');
    std::memcpy(kept.data(), view.data(), std::min(view.size(), kept.size() - 1));
  }
  return true;
}

bool situation_reader::run() {
  if (text.find('\0') != std::string::npos) {
    line_number = 1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find('\0'), '\n'));
    return refuse("a NUL byte");
  }
  // Counts the lines read by this loop; those inside counted blocks are not included.
  int examined = 0;
  std::string_view line;
  while (examined < max_key_lines) {
    if (!next_line(line)) return refuse("the file ends before \"@\"");
    ++examined;
    if (line.size() > max_line_length) return refuse("line longer than 119 characters");
    bool at_end = false;
    if (!key_line(line, at_end)) return false;
    if (at_end) return true;
  }
  return refuse("no \"@\" within 12000 lines");
}

}  // namespace

bool situation::read(const char* path) {
  std::string text;
  if (!path || !fs_read_whole_file(path, text)) {
    g_app.log_message("Situation %s could not be opened", path ? path : "");
    return false;
  }
  // Read into a copy: a refused file leaves this record as it was.
  situation fresh = *this;
  fresh.clear();
  // `fresh` has its own buffer, so `path` may point at this record's file_path without the two
  // overlapping.
  std::snprintf(fresh.file_path, sizeof fresh.file_path, "%s", path);
  situation_reader reader{fresh, text, path};
  // On refusal `fresh` is simply dropped; refuse() has already logged the reason.
  if (!reader.run()) return false;
  // The record holds what the world will take, and notes what that changed.
  hold_situation_values(fresh);
  fresh.find_scenery();
  *this = fresh;
  return true;
}
