// The vehicle definition file "vehicles\<name>\vehicle.cfg": one setting a
// line, the value first and then the key in square brackets. Keys are
// compared exactly; each value is read in its key's own form (number,
// integer or word); the [type] line writes the presets of the type it names,
// so it comes first in a file that means every line. The writer puts down
// every key in the same form for the data generator and the designer.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "vehicle/vehicle.h"

namespace {

// Lines are at most 255 characters; the buffer holds one more to tell a
// longer line, and the terminator.
constexpr int line_limit = 255;
// A file that is only empty lines from some point on ends there.
constexpr int max_empty_lines = 100;

enum class value_form { number, integer, word };

struct cfg_key {
  const char* key;
  value_form form;
  float vehicle::*number;
  int32_t vehicle::*integer;
  char (vehicle::*word)[vehicle_name_size];
  // A word that names a folder: one plain name.
  bool names_folder;
};

constexpr cfg_key num(const char* key, float vehicle::*f) { return {key, value_form::number, f, nullptr, nullptr, false}; }
constexpr cfg_key whole(const char* key, int32_t vehicle::*i) {
  return {key, value_form::integer, nullptr, i, nullptr, false};
}
constexpr cfg_key word(const char* key, char (vehicle::*w)[vehicle_name_size]) {
  return {key, value_form::word, nullptr, nullptr, w, true};
}

// Every key but [type] and [engine_type], in the order the writer puts them
// down. Shared fields have two keys each.
const cfg_key cfg_keys[] = {
    num("[mass]", &vehicle::mass),
    num("[crew_mass]", &vehicle::crew_mass),
    num("[water_mass]", &vehicle::water_mass),
    num("[scale_factor]", &vehicle::scale_factor),
    num("[wing_sur]", &vehicle::wing_sur),
    num("[wing_span]", &vehicle::wing_span),
    num("[wing_dihedral]", &vehicle::wing_dihedral),
    num("[wing_height]", &vehicle::wing_height),
    num("[wing_x]", &vehicle::wing_x),
    num("[wing_y]", &vehicle::wing_y),
    num("[wing_z]", &vehicle::wing_z),
    num("[wing_al0]", &vehicle::wing_al0),
    num("[wing_alm]", &vehicle::wing_alm),
    num("[wing_cla]", &vehicle::wing_cla),
    num("[wing_cd0]", &vehicle::wing_cd0),
    num("[wing_cdi]", &vehicle::wing_cdi),
    num("[cd_flaps]", &vehicle::cd_flaps),
    num("[al_flaps]", &vehicle::al_flaps),
    num("[cd_spoilers]", &vehicle::cd_spoilers),
    num("[al_spoilers]", &vehicle::al_spoilers),
    num("[cd_gear]", &vehicle::cd_gear),
    num("[body_area]", &vehicle::body_area),
    num("[body_cd]", &vehicle::body_cd),
    num("[boat_length]", &vehicle::boat_length),
    num("[boat_alt]", &vehicle::boat_alt),
    num("[body_alt]", &vehicle::boat_alt),
    num("[boat_cgy]", &vehicle::boat_cgy),
    num("[body_cgy]", &vehicle::boat_cgy),
    num("[hydro_cruise]", &vehicle::hydro_cruise),
    num("[hydro_angle]", &vehicle::hydro_angle),
    num("[hydro_alt]", &vehicle::hydro_alt),
    num("[wave_resitance]", &vehicle::wave_resitance),
    num("[prop_walk]", &vehicle::prop_walk),
    num("[thruster_power]", &vehicle::thruster_power),
    num("[splash_threshold]", &vehicle::splash_threshold),
    num("[splash_scale]", &vehicle::splash_scale),
    num("[wave_scale]", &vehicle::wave_scale),
    whole("[has_catamaran]", &vehicle::has_catamaran),
    whole("[has_azipods]", &vehicle::has_azipods),
    whole("[attach_props]", &vehicle::attach_props),
    whole("[has_deck]", &vehicle::has_deck),
    num("[deck_alt]", &vehicle::deck_alt),
    whole("[hide_water]", &vehicle::hide_water),
    whole("[has_sails]", &vehicle::has_sails),
    num("[sur_sailb]", &vehicle::sur_sailb),
    num("[sur_sails]", &vehicle::sur_sails),
    num("[sur_spin]", &vehicle::sur_spin),
    num("[clmax_sailb]", &vehicle::clmax_sailb),
    num("[clmax_sails]", &vehicle::clmax_sails),
    num("[almax_sailb]", &vehicle::almax_sailb),
    num("[almax_sails]", &vehicle::almax_sails),
    num("[almin_sailb]", &vehicle::almin_sailb),
    num("[almin_sails]", &vehicle::almin_sails),
    num("[upwind_angle]", &vehicle::upwind_angle),
    whole("[has_engine]", &vehicle::has_engine),
    num("[fuel_time]", &vehicle::fuel_time),
    num("[rpm_max]", &vehicle::rpm_max),
    num("[rpm_min]", &vehicle::rpm_min),
    num("[motor_hp]", &vehicle::motor_hp),
    num("[prop_diam]", &vehicle::prop_diam),
    num("[max_thrust]", &vehicle::max_thrust),
    num("[max_altitude]", &vehicle::max_altitude),
    whole("[num_props]", &vehicle::num_props),
    whole("[ccw_left]", &vehicle::ccw_left),
    whole("[ccw_right]", &vehicle::ccw_right),
    whole("[has_vector]", &vehicle::has_vector),
    whole("[has_rcs]", &vehicle::has_rcs),
    num("[thrust_angle]", &vehicle::thrust_angle),
    whole("[num_blades]", &vehicle::num_blades),
    num("[rotor_radius]", &vehicle::rotor_radius),
    num("[rotor_chord]", &vehicle::rotor_chord),
    num("[rotor_height]", &vehicle::rotor_height),
    num("[rotor_tilt]", &vehicle::rotor_tilt),
    num("[rotor_mass]", &vehicle::rotor_mass),
    num("[spool_rpm]", &vehicle::spool_rpm),
    num("[rotor_cla]", &vehicle::rotor_cla),
    num("[rotor_cd0]", &vehicle::rotor_cd0),
    num("[rotor_cdi]", &vehicle::rotor_cdi),
    num("[rotor_al0]", &vehicle::rotor_al0),
    num("[rotor_alm]", &vehicle::rotor_alm),
    whole("[ccw_rotor]", &vehicle::ccw_rotor),
    whole("[is_hot_air]", &vehicle::is_hot_air),
    num("[input_rate]", &vehicle::input_rate),
    num("[output_rate]", &vehicle::output_rate),
    num("[volume]", &vehicle::volume),
    whole("[has_gear]", &vehicle::has_gear),
    num("[main_gear_x]", &vehicle::main_gear_x),
    num("[main_gear_y]", &vehicle::main_gear_y),
    num("[main_gear_z]", &vehicle::main_gear_z),
    num("[nose_gear_y]", &vehicle::nose_gear_y),
    num("[nose_gear_z]", &vehicle::nose_gear_z),
    num("[gear_min_kf]", &vehicle::gear_min_kf),
    num("[gear_max_kf]", &vehicle::gear_max_kf),
    whole("[has_brakes]", &vehicle::has_brakes),
    whole("[has_flaps]", &vehicle::has_flaps),
    whole("[has_skids]", &vehicle::has_skids),
    whole("[has_floats]", &vehicle::has_floats),
    num("[steer_angle]", &vehicle::steer_angle),
    num("[max_g]", &vehicle::max_g),
    num("[min_g]", &vehicle::min_g),
    num("[sink_max]", &vehicle::sink_max),
    num("[max_tilt]", &vehicle::max_tilt),
    num("[max_temp]", &vehicle::max_temp),
    num("[vario_climb]", &vehicle::vario_climb),
    num("[vario_sink]", &vehicle::vario_sink),
    word("[pilot_name]", &vehicle::pilot_name),
    num("[pilot_x]", &vehicle::pilot_x),
    num("[pilot_y]", &vehicle::pilot_y),
    num("[pilot_z]", &vehicle::pilot_z),
    num("[pilot_scale]", &vehicle::pilot_scale),
    word("[eject_name]", &vehicle::eject_name),
    num("[parachute_x]", &vehicle::hook_x),
    num("[parachute_y]", &vehicle::hook_y),
    num("[parachute_z]", &vehicle::hook_z),
    num("[parachute_scale]", &vehicle::parachute_scale),
    num("[camera_x]", &vehicle::camera_x),
    num("[camera_y]", &vehicle::camera_y),
    num("[camera_z]", &vehicle::camera_z),
    num("[cockpit_size]", &vehicle::cockpit_size),
    word("[panel_name]", &vehicle::panel_name),
    num("[panel_x]", &vehicle::panel_x),
    num("[panel_y]", &vehicle::panel_y),
    num("[panel_z]", &vehicle::panel_z),
    num("[panel_scale]", &vehicle::panel_scale),
    num("[panel_alfa]", &vehicle::panel_alfa),
    num("[panel_beta]", &vehicle::panel_beta),
    num("[panel_gama]", &vehicle::panel_gama),
    whole("[is_panel_outside]", &vehicle::is_panel_outside),
    num("[cable_x]", &vehicle::cable_x),
    num("[cable_y]", &vehicle::cable_y),
    num("[cable_z]", &vehicle::cable_z),
    num("[hook_x]", &vehicle::hook_x),
    num("[hook_y]", &vehicle::hook_y),
    num("[hook_z]", &vehicle::hook_z),
    num("[doors_angle]", &vehicle::doors_angle),
    num("[doors_move]", &vehicle::doors_move),
    num("[sweeps_angle]", &vehicle::sweeps_angle),
    num("[folds_angle]", &vehicle::folds_angle),
    num("[revs_angle]", &vehicle::revs_angle),
    whole("[is_simple_mesh]", &vehicle::is_simple_mesh),
    whole("[is_full_color]", &vehicle::is_full_color),
    num("[smoke_scale]", &vehicle::smoke_scale),
    num("[auto_pilot_gain]", &vehicle::auto_pilot_gain),
    num("[controls_delay]", &vehicle::controls_delay),
    whole("[axis_allied]", &vehicle::axis_allied),
};

// Type words in the order they are searched: the first found wins, so the
// two glider kinds come before "glider" and "autogyro" before "auto".
struct coded_word {
  const char* word;
  int32_t code;
};
constexpr coded_word type_words[] = {
    {"hang_glider", vehicle_hang_glider}, {"para_glider", vehicle_para_glider}, {"ultra_light", vehicle_ultralight},
    {"glider", vehicle_glider},           {"airplane", vehicle_airplane},       {"trike", vehicle_trike},
    {"paraplane", vehicle_paraplane},     {"autogyro", vehicle_autogyro},       {"helicopter", vehicle_helicopter},
    {"auto", vehicle_car},                {"boat", vehicle_boat},               {"sub", vehicle_submarine},
    {"balloon", vehicle_balloon},
};
// Engine words: every one is searched and the last found wins, so "jetab"
// and "waterjet" beat the "jet" they contain. Code 1 is "vpitch" here while
// the elements file says "propvp": a "propvp" here is a plain prop, and files
// rely on that.
constexpr coded_word engine_words[] = {
    {"prop", engine_prop},         {"vpitch", engine_variable_pitch}, {"jet", engine_jet},
    {"jetab", engine_jet_afterburner}, {"rocket", engine_rocket},     {"car", engine_car},
    {"boat", engine_boat},         {"amphib", engine_amphibian},      {"waterjet", engine_water_jet},
};

// "%d" at the start of a text: blanks, a sign, digits, and the first
// character that is no digit ends it ("1.5" reads 1). Values beyond the
// int32 range saturate.
bool scan_leading_int(const char* text, int32_t* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *out = static_cast<int32_t>(value);
  return true;
}

const char* folder_name_of(const vehicle& v) { return v.vehicle_name; }

// The first blank-delimited word before `end`; false when there is none.
bool first_word(const char* line, const char* end, std::string* out) {
  const char* p = line;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const char* q = p;
  while (q < end && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') ++q;
  if (q == p) return false;
  out->assign(p, q);
  return true;
}

int read_word(vehicle& v, const cfg_key& k, const char* line, const char* key_start) {
  std::string w;
  if (!first_word(line, key_start, &w)) return 0;
  // A cut name would name another folder, and a name with separators or
  // ".." would reach outside the folder it is looked up in.
  if (w.size() >= static_cast<size_t>(vehicle_name_size)) {
    g_app.log_message("Name too long for %s on %s", k.key, folder_name_of(v));
    return 0;
  }
  if (k.names_folder && !is_safe_file_name(w)) {
    g_app.log_message("Name not a plain name for %s on %s", k.key, folder_name_of(v));
    return 0;
  }
  char* field = v.*k.word;
  std::memcpy(field, w.c_str(), w.size() + 1);
  return 1;
}

}  // namespace

int32_t vehicle_type_from_text(const char* text) {
  if (!text) return -1;
  for (const coded_word& w : type_words)
    if (std::strstr(text, w.word)) return w.code;
  return -1;
}

int32_t engine_type_from_text(const char* text) {
  int32_t found = -1;
  if (!text) return found;
  for (const coded_word& w : engine_words)
    if (std::strstr(text, w.word)) found = w.code;
  return found;
}

const char* vehicle_type_word(int32_t type) {
  for (const coded_word& w : type_words)
    if (w.code == type) return w.word;
  return nullptr;
}

const char* engine_type_word(int32_t engine) {
  for (const coded_word& w : engine_words)
    if (w.code == engine) return w.word;
  return nullptr;
}

void apply_type_presets(vehicle& v) {
  switch (v.type) {
    case vehicle_hang_glider:
    case vehicle_para_glider:
    case vehicle_glider:
      // m/s: the vario sounds from 1 m/s of climb and 3 m/s of sink.
      v.vario_climb = 1;
      v.vario_sink = -3;
      v.engine_type = engine_prop;
      break;
    case vehicle_ultralight:
    case vehicle_airplane:
    case vehicle_trike:
    case vehicle_paraplane:
    case vehicle_autogyro:
      v.has_engine = 1;
      v.engine_type = engine_prop;
      break;
    case vehicle_helicopter: v.has_engine = 1; break;
    case vehicle_balloon:
      v.has_engine = 0;
      v.engine_type = engine_prop;
      break;
    case vehicle_car:
      v.boat_cgy = -0.5f;
      v.sink_max = -25;
      v.max_g = 12;
      v.min_g = -12;
      v.has_engine = 1;
      v.engine_type = engine_car;
      break;
    case vehicle_boat:
      v.sink_max = -25;
      v.max_g = 12;
      v.min_g = -12;
      v.has_engine = 1;
      v.engine_type = engine_boat;
      // A boat's wing figures are its sails'.
      v.wing_al0 = 0;
      v.wing_alm = 0.3f;
      v.wing_cd0 = 0.1f;
      v.wing_cdi = 0.1f;
      break;
    case vehicle_submarine:
      v.sink_max = -25;
      v.max_g = 12;
      v.min_g = -12;
      v.has_engine = 1;
      v.engine_type = engine_boat;
      break;
    default: break;
  }
}

int parse_vehicle_line(vehicle& v, char* line) {
  if (!line) return 0;
  char* open = std::strchr(line, '[');
  char* close = std::strchr(line, ']');
  if (!open || !close) return 0;
  close[1] = 0;
  if (close < open) return 0;  // "]...[" holds no key
  const char* key = open;

  if (std::strcmp(key, "[type]") == 0) {
    const int32_t t = vehicle_type_from_text(line);
    if (t >= 0) v.type = t;
    apply_type_presets(v);
    return 1;
  }
  if (std::strcmp(key, "[engine_type]") == 0) {
    const int32_t e = engine_type_from_text(line);
    if (e >= 0) v.engine_type = e;
    return 1;
  }
  for (const cfg_key& k : cfg_keys) {
    if (std::strcmp(key, k.key) != 0) continue;
    switch (k.form) {
      case value_form::number: {
        float value = 0;
        // "inf" and "nan" scan as numbers but are no setting of a vehicle.
        if (!scan_number(line, &value) || !std::isfinite(value)) return 0;
        v.*k.number = value;
        return 1;
      }
      case value_form::integer: {
        int32_t value = 0;
        if (!scan_leading_int(line, &value)) return 0;
        v.*k.integer = value;
        return 1;
      }
      case value_form::word: return read_word(v, k, line, open);
    }
  }
  g_app.log_message("Paramter not recognized %s on %s", key, v.vehicle_name);
  return 0;
}

bool read_vehicle_setting(const vehicle& v, const char* key, double* value) {
  if (!key || !value) return false;
  for (const cfg_key& k : cfg_keys) {
    if (std::strcmp(key, k.key) != 0) continue;
    switch (k.form) {
      case value_form::number: *value = v.*k.number; return true;
      case value_form::integer: *value = v.*k.integer; return true;
      case value_form::word: return false;
    }
  }
  return false;
}

bool vehicle::load_vehicle_cfg() {
  std::string path = "vehicles\\";
  path += vehicle_name;
  path += "\\vehicle.cfg";
  FILE* f = fs_fopen(path, "r");
  if (!f) return false;
  char line[line_limit + 2];
  int empty_lines = 0;
  while (empty_lines < max_empty_lines && std::fgets(line, sizeof line, f)) {
    size_t len = std::strlen(line);
    const bool complete = len > 0 && line[len - 1] == '\n';
    if (!complete && !std::feof(f)) {
      // Longer than a line may be: the rest of it is passed over and the
      // next line is read, rather than taking the rest for a line of its own.
      g_app.log_message("Line too long in %s", path.c_str());
      int c = 0;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      empty_lines = 0;
      continue;
    }
    line[std::strcspn(line, "\r\n")] = 0;
    len = std::strlen(line);
    empty_lines = len == 0 ? empty_lines + 1 : 0;
    // What stands after "//" is a comment; the setting before it counts.
    if (char* comment = std::strstr(line, "//")) *comment = 0;
    if (line[0]) parse_vehicle_line(*this, line);
  }
  std::fclose(f);
  // The moving parts start at the end their travel's sign points to.
  doors_open = doors_angle < 0 ? 1 : 0;
  slide_door_open = doors_move < 0 ? 1 : 0;
  sweep_door_open = sweeps_angle < 0 ? 1 : 0;
  folded = folds_angle < 0 ? 1 : 0;
  apply_scale_factor();
  validate_settings();
  return true;
}

void vehicle::apply_scale_factor() {
  if (scale_factor == 0) return;
  float* placements[] = {&nose_gear_y, &nose_gear_z, &main_gear_x, &main_gear_y, &main_gear_z,
                         &pilot_x,     &pilot_y,     &pilot_z,     &camera_x,    &camera_y,
                         &camera_z,    &panel_x,     &panel_y,     &panel_z,     &panel_scale};
  for (float* p : placements) *p *= scale_factor;
}

bool write_vehicle_cfg(const vehicle& v, const char* path) {
  if (!path) return false;
  std::string text;
  char number[32];
  auto put = [&text](const char* value, const char* key) {
    text += value;
    text += '\t';
    text += key;
    text += '\n';
  };
  // The [type] line first: its presets would overwrite the lines before it.
  if (const char* w = vehicle_type_word(v.type)) put(w, "[type]");
  if (const char* w = engine_type_word(v.engine_type)) put(w, "[engine_type]");
  for (const cfg_key& k : cfg_keys) {
    switch (k.form) {
      case value_form::number:
        format_number(number, sizeof number, v.*k.number);
        put(number, k.key);
        break;
      case value_form::integer:
        std::snprintf(number, sizeof number, "%d", static_cast<int>(v.*k.integer));
        put(number, k.key);
        break;
      case value_form::word:
        // An empty word has no line: the key alone would read as the word.
        if ((v.*k.word)[0]) put(v.*k.word, k.key);
        break;
    }
  }
  return fs_write_file_atomic(path, text.data(), text.size());
}
