// The designer's vehicle settings. The keys and their fields are the
// definition file reader's (`parse_vehicle_line` and its table): a typed
// value goes in as one "value [key]" line, and a key the reader does not
// know is neither shown nor written, since it would not read back.
#include "design/vehicle_preferences.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/globals.h"
#include "effects/sprinkle.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"
#include "vehicle/vehicle_files.h"

namespace {

// Picks the printf format in formatted(); integer also makes apply_vehicle_preference drop the
// fraction before the reader sees the value.
enum class pref_form { two_places, three_places, integer };

// The key is stored with its brackets because find_pref_key compares it whole and the line passed
// to the reader ends with it unchanged.
struct pref_key {
  const char* key;
  pref_form form;
};

// Every key the designer edits, with the form it is written in. The rows of
// the list show two places for every real but [body_cd].
constexpr pref_key pref_keys[] = {
    {"[mass]", pref_form::two_places},          {"[crew_mass]", pref_form::two_places},
    {"[wing_sur]", pref_form::two_places},      {"[wing_cla]", pref_form::two_places},
    {"[wing_cd0]", pref_form::two_places},      {"[wing_cdi]", pref_form::two_places},
    {"[wing_al0]", pref_form::two_places},      {"[wing_alm]", pref_form::two_places},
    {"[wing_span]", pref_form::two_places},     {"[wing_dihedral]", pref_form::two_places},
    {"[al_flaps]", pref_form::two_places},      {"[cd_flaps]", pref_form::two_places},
    {"[al_spoilers]", pref_form::two_places},   {"[cd_spoilers]", pref_form::two_places},
    {"[fuel_time]", pref_form::two_places},     {"[rpm_max]", pref_form::two_places},
    {"[rpm_min]", pref_form::two_places},       {"[motor_hp]", pref_form::two_places},
    {"[prop_diam]", pref_form::two_places},     {"[max_thrust]", pref_form::two_places},
    {"[main_gear_x]", pref_form::two_places},   {"[main_gear_y]", pref_form::two_places},
    {"[main_gear_z]", pref_form::two_places},   {"[nose_gear_y]", pref_form::two_places},
    {"[nose_gear_z]", pref_form::two_places},   {"[deck_alt]", pref_form::two_places},
    {"[min_g]", pref_form::two_places},         {"[max_g]", pref_form::two_places},
    {"[sink_max]", pref_form::two_places},      {"[cockpit_size]", pref_form::two_places},
    {"[auto_pilot_gain]", pref_form::two_places}, {"[body_area]", pref_form::two_places},
    {"[rotor_radius]", pref_form::two_places},  {"[rotor_chord]", pref_form::two_places},
    {"[rotor_mass]", pref_form::two_places},    {"[rotor_tilt]", pref_form::two_places},
    {"[rotor_height]", pref_form::two_places},  {"[rotor_cla]", pref_form::two_places},
    {"[rotor_cd0]", pref_form::two_places},     {"[rotor_cdi]", pref_form::two_places},
    {"[rotor_al0]", pref_form::two_places},     {"[rotor_alm]", pref_form::two_places},
    {"[temp]", pref_form::two_places},          {"[volume]", pref_form::two_places},
    {"[input_rate]", pref_form::two_places},    {"[output_rate]", pref_form::two_places},
    {"[body_alt]", pref_form::two_places},      {"[body_cgy]", pref_form::two_places},
    {"[thrust_angle]", pref_form::two_places},  {"[controls_delay]", pref_form::two_places},
    {"[boat_length]", pref_form::two_places},   {"[boat_alt]", pref_form::two_places},
    {"[boat_cgy]", pref_form::two_places},      {"[max_tilt]", pref_form::two_places},
    {"[sur_sailb]", pref_form::two_places},     {"[sur_sails]", pref_form::two_places},
    {"[sur_spin]", pref_form::two_places},      {"[thruster_power]", pref_form::two_places},
    {"[splash_threshold]", pref_form::two_places}, {"[splash_scale]", pref_form::two_places},
    {"[wave_scale]", pref_form::two_places},    {"[body_cd]", pref_form::three_places},
    {"[upwind_angle]", pref_form::three_places}, {"[prop_walk]", pref_form::three_places},
    {"[hydro_cruise]", pref_form::three_places}, {"[hydro_angle]", pref_form::three_places},
    {"[hydro_alt]", pref_form::three_places},   {"[num_props]", pref_form::integer},
    {"[has_engine]", pref_form::integer},       {"[has_gear]", pref_form::integer},
    {"[has_flaps]", pref_form::integer},        {"[has_brakes]", pref_form::integer},
    {"[has_vector]", pref_form::integer},       {"[has_deck]", pref_form::integer},
    {"[hide_water]", pref_form::integer},       {"[num_blades]", pref_form::integer},
    {"[is_hot_air]", pref_form::integer},       {"[has_catamaran]", pref_form::integer},
    {"[has_azipods]", pref_form::integer},      {"[is_simple_mesh]", pref_form::integer},
    {"[is_full_color]", pref_form::integer},    {"[is_panel_outside]", pref_form::integer},
    {"[attach_props]", pref_form::integer},
};

// The rows of each type group, for the file and for the list: key names
// without brackets, "|" a blank row of the list, "flaps(" ... ")" rows only
// with flaps (likewise spoilers, engine, sails).
struct group_rows {
  // Row order of the section that preferences_section writes.
  const char* file;
  // Row order of vehicle_property_rows, with the "|" marks that become empty strings.
  const char* list;
};

// The pieces carry their own spaces at both ends: rows_of splits at spaces alone, so two pieces
// joined without one would fuse two key names into one unknown word.
constexpr const char* gear = " main_gear_x main_gear_y main_gear_z nose_gear_y nose_gear_z ";
constexpr const char* limits = " min_g max_g sink_max cockpit_size auto_pilot_gain ";

// The opening word must end in "(" with no space before it, and ")" must be a word of its own.
// Conditions cannot nest, because ")" simply turns the rows on again.
const std::string air_engine = " engine( fuel_time rpm_max rpm_min motor_hp prop_diam max_thrust num_props ) ";
// Leaves out fuel_time, which balloon_figures lists outside any condition, so a balloon without an
// engine still has that row.
const std::string balloon_engine = " engine( rpm_max rpm_min motor_hp prop_diam max_thrust num_props ) ";
const std::string deck = " has_deck hide_water deck_alt ";
const std::string aircraft_head =
    "mass wing_sur wing_cla wing_cd0 wing_cdi wing_al0 wing_alm wing_span wing_dihedral ";
const std::string aircraft_options = " flaps( al_flaps cd_flaps ) spoilers( al_spoilers cd_spoilers ) ";
const std::string aircraft_flags = " has_engine has_gear has_flaps has_brakes has_vector ";
const std::string rotor_head = "mass body_area body_cd ";
const std::string rotor_blades = " rotor_radius rotor_chord rotor_mass rotor_tilt rotor_height num_blades ";
const std::string rotor_figures = " rotor_cla rotor_cd0 rotor_cdi rotor_al0 rotor_alm ";
const std::string balloon_figures = " is_hot_air temp volume input_rate output_rate fuel_time ";
const std::string car_head = "mass body_area body_cd body_alt body_cgy ";
const std::string car_engine = " engine( fuel_time rpm_max rpm_min motor_hp ) ";
const std::string car_tail = " has_deck hide_water deck_alt cockpit_size auto_pilot_gain ";
const std::string boat_head =
    "mass crew_mass has_catamaran has_azipods is_simple_mesh is_full_color is_panel_outside attach_props "
    "thrust_angle controls_delay ";
// The sails condition reads has_sails, which is not a row itself, so editing a preference cannot
// bring these four rows in or out directly.
const std::string boat_hull =
    " boat_length boat_alt boat_cgy max_tilt body_area body_cd sails( sur_sailb sur_sails sur_spin upwind_angle ) ";
const std::string boat_engine = " engine( fuel_time rpm_max rpm_min motor_hp prop_diam prop_walk ) ";
const std::string boat_tail =
    " has_deck hide_water deck_alt cockpit_size auto_pilot_gain thruster_power splash_threshold splash_scale "
    "wave_scale ";
const std::string boat_hydro = " hydro_cruise hydro_angle hydro_alt ";

// Indexes the rows of group_texts, so the order here and there must agree; group_count stays last
// because it sizes that table.
enum type_group { group_air, group_rotor, group_balloon, group_car, group_boat, group_count };

// Column 0 is the file text and column 1 the list text. The table is concatenated at start-up from
// the strings above, so they must stay defined before it in this file.
const std::string group_texts[group_count][2] = {
    {aircraft_head + aircraft_options + air_engine + aircraft_flags + gear + deck + limits,
     aircraft_head + "|" + aircraft_options + "|" + air_engine + "|" + aircraft_flags + "|" + gear + "|" + limits +
         "|" + deck},
    {rotor_head + rotor_blades + rotor_figures + air_engine + gear + deck + limits,
     rotor_head + "|" + rotor_blades + "|" + rotor_figures + "|" + air_engine + "|" + gear + "|" + limits + "|" +
         deck},
    {rotor_head + balloon_figures + balloon_engine + gear + deck + limits,
     rotor_head + "|" + balloon_figures + "|" + balloon_engine + "|" + gear + "|" + limits + "|" + deck},
    {car_head + car_engine + gear + car_tail, car_head + "|" + car_engine + "|" + gear + "|" + car_tail},
    {boat_head + boat_hull + boat_engine + boat_tail + boat_hydro,
     boat_head + "|" + boat_hull + "|" + boat_engine + "|" + boat_tail + "|" + boat_hydro},
};

// -1 for a type without preferences (the quad rotor).
int group_of(int32_t type) {
  // A range test: it relies on the aircraft types being consecutive in the enumeration, and a type
  // inserted between these two would be treated as an aircraft.
  if (type >= vehicle_hang_glider && type <= vehicle_paraplane) return group_air;
  if (type == vehicle_autogyro || type == vehicle_helicopter) return group_rotor;
  if (type == vehicle_balloon) return group_balloon;
  if (type == vehicle_car) return group_car;
  if (type == vehicle_boat || type == vehicle_submarine) return group_boat;
  return -1;
}

// A condition name that is not listed here counts as true, so its rows are shown. Note that
// "spoilers" is decided by has_brakes.
bool condition_holds(const vehicle& v, std::string_view condition) {
  if (condition == "flaps") return v.has_flaps != 0;
  if (condition == "spoilers") return v.has_brakes != 0;
  if (condition == "engine") return v.has_engine != 0;
  if (condition == "sails") return v.has_sails != 0;
  return true;
}

// The keys of the group's rows that hold for the vehicle, "" for a blank.
std::vector<std::string> rows_of(const vehicle& v, bool list) {
  std::vector<std::string> rows;
  const int g = group_of(v.type);
  // With no group the list is empty, and preferences_section then yields only its heading and the
  // blank line after it.
  if (g < 0) return rows;
  const std::string& text = group_texts[g][list ? 1 : 0];
  // False only between a condition that fails and its ")". With has_flaps at 0, "flaps(" clears
  // it, al_flaps and cd_flaps are passed over, and ")" sets it again.
  bool shown = true;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    const std::string_view word(text.data() + at, end - at);
    at = end;
    // Spaces at the end of the text leave an empty word; stopping here also keeps word.back()
    // below from being called on an empty view.
    if (word.empty()) break;
    if (word == "|") {
      // Blank rows do not depend on the condition, so a group hidden between two "|" marks leaves
      // two blank rows in succession.
      rows.emplace_back();
    } else if (word == ")") {
      shown = true;
    } else if (word.back() == '(') {
      shown = condition_holds(v, word.substr(0, word.size() - 1));
    } else if (shown) {
      // The texts name keys bare while the table and the reader use brackets: "mass" becomes
      // "[mass]".
      rows.push_back("[" + std::string(word) + "]");
    }
  }
  return rows;
}

// Exact match, brackets included. The result points into the static table, and an empty key, as
// key_of_line gives for a line without one, finds nothing.
const pref_key* find_pref_key(std::string_view key) {
  for (const pref_key& k : pref_keys)
    if (key == k.key) return &k;
  return nullptr;
}

bool is_gear_key(std::string_view key) {
  return key == "[main_gear_x]" || key == "[main_gear_y]" || key == "[main_gear_z]" || key == "[nose_gear_y]" ||
         key == "[nose_gear_z]";
}

// The gear value as the file holds it. The loader multiplies the gear by a
// non-zero [scale_factor], and a car's builder moves it with the body it
// centres on its box (plus [body_cgy] in y); both are undone here so that
// the file reads back to the same live value. The other types' builders do
// not move the gear.
double file_gear_value(const vehicle& v, std::string_view key, double live) {
  // The shift is added before the division because loading works the other way round, scaling
  // first and moving second. For a car with scale_factor 2, a box from 1 to 3 in y and boat_cgy
  // 0.5, a live y of -1 gives (-1 + 2.5) / 2 = 0.75; reading back gives 0.75 * 2 - 2.5 = -1.
  double shift = 0;
  // The sideways gear position gets no shift, only the scale.
  if (v.type == vehicle_car && key != "[main_gear_x]") {
    const model_box b = vehicle_model_box(v);
    const bool height = key == "[main_gear_y]" || key == "[nose_gear_y]";
    shift = height ? 0.5 * (b.lo.y + b.hi.y) + v.boat_cgy : 0.5 * (b.lo.z + b.hi.z);
  }
  const double value = live + shift;
  // A scale of zero means the loader did not multiply, so there is nothing to divide out.
  return v.scale_factor != 0 ? value / v.scale_factor : value;
}

// The list flag matters only for three_places: 0.034 is written to the file as 0.034 but listed as
// 0.03, except for [body_cd], which keeps 0.034 in both.
std::string formatted(const pref_key& k, double value, bool list) {
  char text[64];
  switch (k.form) {
    case pref_form::integer: std::snprintf(text, sizeof text, "%d", static_cast<int>(value)); break;
    case pref_form::three_places:
      std::snprintf(text, sizeof text, list && std::strcmp(k.key, "[body_cd]") != 0 ? "%4.2f" : "%4.3f", value);
      break;
    case pref_form::two_places: std::snprintf(text, sizeof text, "%4.2f", value); break;
  }
  return text;
}

// The bracketed key of a line, empty when it has none.
std::string_view key_of_line(std::string_view line) {
  // Takes the first bracketed part, so "12.50", two tabs and "[mass]" gives "[mass]". The result
  // is a view into the line and lives no longer than its text.
  const size_t open = line.find('[');
  if (open == std::string_view::npos) return {};
  const size_t close = line.find(']', open);
  if (close == std::string_view::npos) return {};
  return line.substr(open, close - open + 1);
}

// An empty line counts as blank too.
bool is_blank_line(std::string_view line) {
  for (char c : line)
    if (!is_blank_char(c)) return false;
  return true;
}

// write_vehicle_cfg looks for this anywhere in a line, and the heading in preferences_section must
// go on containing it; otherwise the next save would not find the old section and would add a
// second one.
constexpr std::string_view marker_text = "user preferences";
constexpr const char* line_end = "\r\n";

// Sizes follow the model's width in x: with splash_scale 1.5 and a box from -2 to 2, burst_size is
// 6 and sprite_size 0.36. The burst must be set first, since the sprite is derived from it.
void set_splash_sizes(vehicle& v) {
  const model_box b = vehicle_model_box(v);
  if (v.splash) {
    v.splash->burst_size = v.splash_scale * (b.hi.x - b.lo.x);
    v.splash->sprite_size = 0.06f * v.splash->burst_size;
  }
}

// Grows with the square root of the model size: wave_scale 2 and model_size 9 give 0.25 * 2 * 3 =
// 1.5. The clamp at zero keeps a negative size from giving NaN.
void set_bow_spray_size(vehicle& v) {
  if (v.bow_spray) v.bow_spray->sprite_size = 0.25f * v.wave_scale * std::sqrt(std::max(0.0f, v.model_size));
}

// The deck cache is deleted before the texture is loaded, and the caller runs this after the
// reader has taken the new deck value.
void redraw_deck(vehicle& v) {
  v.apply_dock_flags(0);
  v.delete_deck_cache();
  v.load_deck_texture();
}

}  // namespace

// Shows live values, so gear rows can differ from the numbers in the file, which pass through
// file_gear_value. A row looks like "[mass] = 12.50".
std::vector<std::string> vehicle_property_rows(const vehicle& v) {
  std::vector<std::string> rows;
  for (const std::string& key : rows_of(v, true)) {
    if (key.empty()) {
      rows.emplace_back();
      continue;
    }
    const pref_key* k = find_pref_key(key);
    double value = 0;
    // The null test must come first, since k is dereferenced in the second half. A skipped key
    // leaves no gap in the list.
    if (!k || !read_vehicle_setting(v, k->key, &value)) continue;
    rows.push_back(key + " = " + formatted(*k, value, true));
  }
  return rows;
}

// Builds the section as text without touching the disk: heading, blank line, then rows such as
// "12.50", two tabs, "[mass]". write_vehicle_cfg places it in the file.
std::string preferences_section(const vehicle& v) {
  std::string text = "// user preferences";
  text += line_end;
  text += line_end;
  bool first = true;
  for (const std::string& key : rows_of(v, false)) {
    const pref_key* k = find_pref_key(key);
    double value = 0;
    if (!k || !read_vehicle_setting(v, k->key, &value)) continue;
    // The live gear has already been scaled, and for a car moved, so writing it as it stands would
    // apply both again at the next load.
    if (is_gear_key(key)) value = file_gear_value(v, key, value);
    text += formatted(*k, value, false);
    text += "\t\t";
    text += key;
    // The aircraft's first line has always carried a blank after its key.
    if (first && group_of(v.type) == group_air) text += ' ';
    text += line_end;
    // Cleared only once a row is written, so keys skipped above do not use up the first line's
    // extra blank.
    first = false;
  }
  return text;
}

// Checks the number before anything changes, so not_a_number leaves the vehicle untouched. Past
// that check the result is applied, even if key_text names no known key.
preference_result apply_vehicle_preference(vehicle& v, const char* key_text, const char* value_text) {
  float number = 0;
  // The null test guards the parse, and isfinite keeps infinities and NaN from reaching the
  // reader.
  if (!value_text || !leading_decimal(value_text, &number) || !std::isfinite(number))
    return preference_result::not_a_number;
  const std::string_view keys = key_text ? key_text : "";
  for (const pref_key& k : pref_keys) {
    // A search, not a comparison, so a whole list row such as "[mass] = 12.50" works as key_text.
    // Every key found in it gets the value. The brackets keep "[mass]" from matching inside
    // "[crew_mass]".
    if (keys.find(k.key) == std::string_view::npos) continue;
    double known = 0;
    // Only tests that the reader knows the key; the value read is not used.
    if (!read_vehicle_setting(v, k.key, &known)) continue;
    char line[96];
    if (k.form == pref_form::integer) {
      // Truncated toward zero, within the int32 range.
      const double whole = std::trunc(std::fmin(std::fmax(static_cast<double>(number), -2147483648.0), 2147483647.0));
      // 2.7 for [num_props] becomes the line "2 [num_props]".
      std::snprintf(line, sizeof line, "%.0f %s", whole, k.key);
    } else {
      // Nine significant digits are enough for a float to read back exactly, so the two-place form
      // used for the file does not round the live value.
      std::snprintf(line, sizeof line, "%.9g %s", static_cast<double>(number), k.key);
    }
    parse_vehicle_line(v, line);
    const std::string_view key = k.key;
    // These sizes are derived from the settings, so they are recomputed after the reader has
    // stored the new value.
    if (key == "[splash_scale]") set_splash_sizes(v);
    if (key == "[wave_scale]") set_bow_spray_size(v);
    if (key == "[hide_water]" || key == "[deck_alt]") redraw_deck(v);
  }
  // Runs once after the loop, however many keys were set.
  v.build_by_type();
  return preference_result::applied;
}

// Rebuilds the whole file from the lines before the section, a fresh section if wanted, and the
// foreign lines after it. Without preferences the old section is simply removed.
bool write_vehicle_cfg(vehicle& v, bool with_preferences, const char** why) {
  const char* ignored = nullptr;
  const char*& reason = why ? *why : ignored;
  const std::string path = vehicle_file_path(v, "vehicle.cfg");
  std::string old_text;
  if (!fs_read_whole_file(path, old_text)) {
    reason = "vehicle.cfg not found";
    return false;
  }
  // Views rather than copies: old_text must stay unchanged until the new text has been assembled.
  std::vector<std::string_view> before, after;
  bool past_marker = false;
  line_reader lines{old_text};
  std::string_view line;
  while (lines.next(&line)) {
    if (line.find(marker_text) != std::string_view::npos) {
      past_marker = true;
      // The heading itself is dropped, as is any repeated one further down, since
      // preferences_section writes its own.
      continue;
    }
    if (!past_marker) {
      before.push_back(line);
      continue;
    }
    // The section's own lines go; what was put after it stays.
    if (is_blank_line(line) || find_pref_key(key_of_line(line))) continue;
    // Kept lines land behind the new section, so they are past the marker again at the next save
    // and survive it by the same test.
    after.push_back(line);
  }
  // The empty lines that stood before the marker were the section's
  // separator: the file restored ends where its own lines end.
  while (!before.empty() && is_blank_line(before.back())) before.pop_back();

  std::string text;
  for (std::string_view l : before) {
    text += l;
    text += line_end;
  }
  if (with_preferences) {
    // Puts back exactly one separator in place of the blank lines trimmed above, so repeated saves
    // do not make the gap grow. A file with no lines of its own starts at the heading.
    if (!before.empty()) text += line_end;
    text += preferences_section(v);
  }
  for (std::string_view l : after) {
    text += l;
    text += line_end;
  }
  // Done before the write so that a read-only vehicle.cfg can be replaced; the flag is not set
  // again afterwards.
  fs_set_read_only(path, false);
  if (!fs_write_file_atomic(path, text.data(), text.size())) {
    g_app.log_message("Failed to save %s", path.c_str());
    reason = "vehicle.cfg could not be written";
    return false;
  }
  // Success clears the reason, so a caller reusing its pointer does not see an earlier message.
  reason = nullptr;
  return true;
}

// If loading fails it returns before the frame is moved or the vehicle rebuilt. Otherwise the
// model frame goes back to the origin before build_by_type runs.
bool reload_vehicle_cfg(vehicle& v) {
  if (!v.load_vehicle_cfg()) return false;
  if (v.model_frame) v.model_frame->set_position(0, 0, 0);
  v.build_by_type();
  return true;
}

// Works on the scene's own vehicle; having none is reported as no_vehicle before the texts are
// looked at.
preference_result apply_vehicle_preference(const char* key_text, const char* value_text) {
  if (!g_scene.own_vehicle) return preference_result::no_vehicle;
  return apply_vehicle_preference(*g_scene.own_vehicle, key_text, value_text);
}

bool write_vehicle_cfg(bool with_preferences, const char** why) {
  if (!g_scene.own_vehicle) {
    // The caller may pass null for why, and the overload that copes with that has not been reached
    // yet.
    if (why) *why = "No vehicle";
    return false;
  }
  return write_vehicle_cfg(*g_scene.own_vehicle, with_preferences, why);
}

// Without an own vehicle the && stops before the dereference and the result is false, the same as
// for a failed load.
bool reload_vehicle_cfg() { return g_scene.own_vehicle && reload_vehicle_cfg(*g_scene.own_vehicle); }
