// Vehicles of the older format: one file per vehicle kind ("plane.cfg",
// "boat.cfg", ...) of value and key words, boats in feet and knots, the
// other kinds with keys in square brackets. The converter writes the
// current vehicle.cfg, parts.cfg and readme.txt from it; all three are put
// in place together once the whole older file was converted, so that a
// failed conversion leaves no empty vehicle.cfg that would hide the
// vehicle for good.
#include <strings.h>

#include <array>
#include <cctype>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "design/importer.h"
#include "design/older_objects.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/number_text.h"

namespace {

// Words of the older file are shorter than this; an entry with a longer
// word is skipped.
constexpr size_t word_limit = 120;
// Boats are converted by division: 60 feet / 3.28084 = 18.29 m.
constexpr float feet_per_metre = 3.28084f;
constexpr float knots_per_metre_second = 1.945f;
constexpr float metres_per_inch = 0.0254f;
// Boats at least this long (feet) carry their centre of gravity above the
// waterline.
constexpr float long_boat_feet = 50.1f;
constexpr int boat_kind = 4;

// How one older format is recognised and begun: the file that marks it, the number that picks the
// key table and the fixed text for the head of vehicle.cfg. The plane has no fixed text, since its
// type line comes later from [glider_type].
struct older_kind {
  const char* file;
  int kind;            // 1 plane, 2 gyro, 3 heli, 4 boat, 5 balloon, 6 car
  const char* lines;   // the kind line(s) vehicle.cfg starts with
};
// Tested in this order: the first file found decides.
constexpr older_kind older_kinds[] = {
    {"plane.cfg", 1, ""},
    {"gyro.cfg", 2, "autogyro\t[type]\n"},
    {"heli.cfg", 3, "helicopter\t[type]\n"},
    {"boat.cfg", boat_kind, "boat\t[type]\n0.3048\t[scale_factor]\n"},
    {"balloon.cfg", 5, "balloon\t[type]\n"},
    {"car.cfg", 6, "automobile\t[type]\n"},
};

// One entry of the older file: its two words and the value word's number.
struct entry {
  // The words are kept beside the number because names, readme text and copied parts.cfg lines
  // need them as written.
  std::string value_word, key_word;
  float v = 0;
};

// Reads the older file word by word and, in readme mode, line by line.
class older_reader {
 public:
  explicit older_reader(FILE* f) : f_(f) {}
  // The next word; false at the end of the file. *too_long when it had
  // word_limit characters or more (its text is then cut).
  bool word(std::string* out, bool* too_long) {
    // Line ends count as white space here, so an entry's two words may stand on different lines.
    int c = std::fgetc(f_);
    while (c != EOF && std::isspace(c)) c = std::fgetc(f_);
    if (c == EOF) return false;
    out->clear();
    // Counts the whole word while the text stops at word_limit, so a long word is still read to
    // its end and the next one starts at the right place.
    size_t length = 0;
    for (; c != EOF && !std::isspace(c); c = std::fgetc(f_), ++length)
      if (out->size() < word_limit) out->push_back(static_cast<char>(c));
    // The character after the word goes back into the file. line() needs this: when the word ended
    // its line, the newline must still be there, or the following line would be taken for the rest
    // of this one.
    if (c != EOF) std::ungetc(c, f_);
    *too_long = length >= word_limit;
    return true;
  }
  // Both words of an entry; false at the end of the file. *skipped for an
  // entry with a word that is too long.
  bool next(entry* e, bool* skipped) {
    bool long_value = false, long_key = false;
    // A value word without a key at the end of the file is dropped, as no entry can be made of it.
    if (!word(&e->value_word, &long_value) || !word(&e->key_word, &long_key)) return false;
    *skipped = long_value || long_key;
    e->v = 0.0f;
    if (!scan_number(e->value_word.c_str(), &e->v)) e->v = 0.0f;
    return true;
  }
  // The rest of the current line without its end; false at the end of the
  // file.
  bool line(std::string* out) {
    out->clear();
    int c = std::fgetc(f_);
    // Only an end met before any character ends the reading: an empty line gives true with empty
    // text, and a last line without a newline is still returned.
    if (c == EOF) return false;
    // Carriage returns are dropped, so files with either kind of line end give the same text.
    for (; c != EOF && c != '\n'; c = std::fgetc(f_))
      if (c != '\r') out->push_back(static_cast<char>(c));
    return true;
  }

 private:
  FILE* f_;
};

// What has to be remembered from one entry to the next, and where the output goes. The pointers
// are borrowed from convert_vehicle_cfg(), which keeps the files and the reader alive for the
// whole conversion.
struct conversion {
  FILE* vehicle = nullptr;
  FILE* parts = nullptr;
  FILE* readme = nullptr;
  older_reader* reader = nullptr;
  float boat_length = 0;   // the latest boat length read, feet
  // Set by has_engine() and read by engine_power(), so it counts only for a power entry that comes
  // later in the file; until then it is 0 and power is written as [motor_hp].
  float engine_kind = 0;
  std::array<float, 3> panel_direction{};
  int panel_components = 0;
  // Set by the two readme writers and not cleared again: everything after that point of the file
  // is readme text.
  bool readme_mode = false;
};

using entry_writer = void (*)(conversion&, const entry&);

struct line_spec {
  const char* format;  // one float conversion at most
  float factor;
};

// With whole the full key is compared without regard to case; with contains the text may stand
// anywhere in the key, but case counts.
enum class match { whole, contains };

// One row of a key table: the lines it writes with the entry's number times
// their factors, or a writer of its own.
struct key_row {
  const char* key;
  match how;
  // Concerns the format lines only; a writer chooses its file itself.
  bool to_parts;
  line_spec lines[2];
  entry_writer writer;
};

bool row_matches(const key_row& row, const std::string& key) {
  return row.how == match::whole ? strcasecmp(row.key, key.c_str()) == 0 : key.find(row.key) != std::string::npos;
}

// Tries every row instead of stopping at the first that fits, so one entry can write through
// several rows, in table order. A key that fits none writes nothing.
void write_rows(conversion& c, const entry& e, const key_row* rows, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const key_row& row = rows[k];
    if (!row_matches(row, e.key_word)) continue;
    if (row.writer) {
      row.writer(c, e);
      continue;
    }
    // A format without a conversion, such as the fixed rpm lines after motor_hp, simply leaves the
    // number unused, which printf allows.
    for (const line_spec& line : row.lines)
      if (line.format) std::fprintf(row.to_parts ? c.parts : c.vehicle, line.format, e.v * line.factor);
  }
}

// A panel is a folder of its own: only a plain name may name it.
void write_panel_name(conversion& c, const entry& e) {
  if (!is_safe_file_name(e.value_word)) {
    g_app.log_message("Vehicle import dropped the panel name %s", e.value_word.c_str());
    return;
  }
  std::fprintf(c.vehicle, "%s\t[panel_name]\n", e.value_word.c_str());
}

// ---- Boats ---------------------------------------------------------------

void boat_alt(conversion& c, const entry& e) {
  std::fprintf(c.vehicle, "%4.2f\t[boat_alt]\n", e.v / feet_per_metre);
  // Half the value, positive for a long boat and negative for a shorter one. An altitude of 10
  // feet gives 1.52 at a length of 60 feet and -1.52 at 30. The length entry must come first in
  // the file: until then the length is 0 and counts as short.
  std::fprintf(c.vehicle, "%4.2f\t[boat_cgy]\n", 0.5f * e.v * sign_of(c.boat_length - long_boat_feet) / feet_per_metre);
}

// Writes metres but keeps feet, because boat_alt() compares in feet. The table leads two spellings
// of the key here.
void boat_length(conversion& c, const entry& e) {
  std::fprintf(c.vehicle, "%4.2f\t[boat_length]\n", e.v / feet_per_metre);
  c.boat_length = e.v;
}

void has_elevator(conversion& c, const entry& e) {
  if (e.v != 0.0f) std::fputs("submarine\t[type]\n", c.vehicle);
}

void panel_number(conversion& c, const entry& e) {
  std::fprintf(c.vehicle, "panel_%d\t[panel_name]\n", truncate_to_int32(e.v));
}

// The panel's facing from its three direction components, once all three
// were read; a direction of no length gives no angles.
void panel_direction(conversion& c, const entry& e) {
  static constexpr const char* components[] = {"panel_dx", "panel_dy", "panel_dz"};
  // The components may come in any order; each is stored at its own place and counted.
  for (size_t k = 0; k < 3; ++k)
    if (strcasecmp(e.key_word.c_str(), components[k]) == 0) {
      c.panel_direction[k] = e.v;
      ++c.panel_components;
    }
  // The angles wait until the third component has come; the first two calls only store.
  if (c.panel_components != 3) return;
  const auto& d = c.panel_direction;
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The negated test also turns away NaN, which is not greater than 0 and would otherwise reach
  // the division.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  // Dividing by the length keeps the argument of asin between -1 and 1, and the results are
  // radians. A direction of (0, 3, 4) has length 5 and gives alfa -0.64 and beta 0.00; (3, 0, 4)
  // gives beta 0.64.
  std::fprintf(c.vehicle, "%4.2f\t[panel_alfa]\n", -std::asin(d[1] / length));
  std::fprintf(c.vehicle, "%4.2f\t[panel_beta]\n", std::asin(d[0] / length));
}

// Parts of the boat's rigs keep their key, lower-cased, in parts.cfg.
void part_key(conversion& c, const entry& e) {
  std::fprintf(c.parts, "%4.2f\t[%s]\n", e.v, lower_cased(e.key_word).c_str());
}

constexpr line_spec none{nullptr, 0};
constexpr line_spec same(const char* format) { return {format, 1.0f}; }

// The keys here have no brackets. Apart from panel_d, the contains rows pass on rig parts by
// prefix, and a numbered prefix needs a row of its own, because "prop2_" does not contain "prop_".
constexpr key_row boat_rows[] = {
    {"boat_alt", match::whole, false, {none, none}, boat_alt},
    {"boat_length", match::whole, false, {none, none}, boat_length},
    {"boat_lenght", match::whole, false, {none, none}, boat_length},
    {"has_elevator", match::whole, false, {none, none}, has_elevator},
    {"has_engine", match::whole, false, {same("%4.2f\t[has_engine]\n"), none}, nullptr},
    {"motor_hp", match::whole, false, {same("%4.2f\t[motor_hp]\n"), same("50\t\t[rpm_min]\n500\t\t[rpm_max]\n")}, nullptr},
    {"max_fuel_time", match::whole, false, {same("%4.2f\t[fuel_time]\n"), none}, nullptr},
    {"mass", match::whole, false, {same("%4.2f\t[mass]\n"), none}, nullptr},
    {"cross_section_sur", match::whole, false, {same("%4.2f\t[body_area]\n"), none}, nullptr},
    {"cdf", match::whole, false, {same("%4.3f\t[body_cd]\n"), none}, nullptr},
    {"hydro_cdf", match::whole, false, {same("%4.3f\t[body_cd]\n"), none}, nullptr},
    {"hydro_cruise", match::whole, false, {{"%4.2f\t[hydro_cruise]\n", knots_per_metre_second}, none}, nullptr},
    {"hydro_angle", match::whole, false, {same("%4.2f\t[hydro_angle]\n"), none}, nullptr},
    {"hydro_alt", match::whole, false, {{"%4.2f\t[hydro_alt]\n", 1.0f / feet_per_metre}, none}, nullptr},
    {"bridge_x", match::whole, false, {same("%4.2f\t[camera_x]\n"), none}, nullptr},
    {"bridge_y", match::whole, false, {same("%4.2f\t[camera_y]\n"), none}, nullptr},
    {"bridge_z", match::whole, false, {same("%4.2f\t[camera_z]\n"), none}, nullptr},
    {"panel_name", match::whole, false, {none, none}, write_panel_name},
    {"panel_number", match::whole, false, {none, none}, panel_number},
    {"panel_scale", match::whole, false, {same("%4.2f\t[panel_scale]\n"), none}, nullptr},
    {"panel_x", match::whole, false, {same("%4.2f\t[panel_x]\n"), none}, nullptr},
    {"panel_y", match::whole, false, {same("%4.2f\t[panel_y]\n"), none}, nullptr},
    {"panel_z", match::whole, false, {same("%4.2f\t[panel_z]\n"), none}, nullptr},
    {"sur_sailb", match::whole, false, {same("%4.2f\t[sur_sailb]\n"), none}, nullptr},
    {"sur_sails", match::whole, false, {same("%4.2f\t[sur_sails]\n"), none}, nullptr},
    {"sur_spin", match::whole, false, {same("%4.2f\t[sur_spin]\n"), none}, nullptr},
    {"has_sails", match::whole, false, {same("%4.2f\t[has_sails]\n"), none}, nullptr},
    {"clmax_sailb", match::whole, false, {same("%4.2f\t[clmax_sailb]\n"), none}, nullptr},
    {"clmax_sails", match::whole, false, {same("%4.2f\t[clmax_sails]\n"), none}, nullptr},
    {"thrust_vectoring", match::whole, true, {same("%4.2f\t[thrust_angle]\n"), none}, nullptr},
    {"attach_props", match::whole, true, {same("%4.2f\t[attach_props]\n"), none}, nullptr},
    {"sailb_separate", match::whole, true, {same("%4.2f\t[sailb_separate]\n"), none}, nullptr},
    {"sails_separate", match::whole, true, {same("%4.2f\t[sails_separate]\n"), none}, nullptr},
    {"panel_d", match::contains, false, {none, none}, panel_direction},
    {"helm_", match::contains, true, {none, none}, part_key},
    {"helm2_", match::contains, true, {none, none}, part_key},
    {"helm3_", match::contains, true, {none, none}, part_key},
    {"prop_", match::contains, true, {none, none}, part_key},
    {"prop2_", match::contains, true, {none, none}, part_key},
    {"prop3_", match::contains, true, {none, none}, part_key},
    {"rudder_", match::contains, true, {none, none}, part_key},
    {"rudder2_", match::contains, true, {none, none}, part_key},
    {"rudder3_", match::contains, true, {none, none}, part_key},
    {"elev_", match::contains, true, {none, none}, part_key},
    {"elev2_", match::contains, true, {none, none}, part_key},
    {"elev3_", match::contains, true, {none, none}, part_key},
    {"radar_", match::contains, true, {none, none}, part_key},
    {"radar2_", match::contains, true, {none, none}, part_key},
    {"radar3_", match::contains, true, {none, none}, part_key},
    {"sailb_", match::contains, true, {none, none}, part_key},
    {"sailb2_", match::contains, true, {none, none}, part_key},
    {"sailb3_", match::contains, true, {none, none}, part_key},
    {"sails_", match::contains, true, {none, none}, part_key},
    {"sails2_", match::contains, true, {none, none}, part_key},
    {"sails3_", match::contains, true, {none, none}, part_key},
    {"spin_", match::contains, true, {none, none}, part_key},
    {"prop4_", match::contains, true, {none, none}, part_key},
    {"rudder4_", match::contains, true, {none, none}, part_key},
};

// ---- Aircraft, balloons and cars -------------------------------------------

void glider_type(conversion& c, const entry& e) {
  // Small whole numbers are exact in float, so the plain comparison holds; any other value writes
  // no type line. A word that is no number reads as 0 and so gives a trike.
  if (e.v == 0.0f) std::fputs("trike\t[type]\n", c.vehicle);
  if (e.v == 1.0f) std::fputs("airplane\t[type]\n", c.vehicle);
  if (e.v == 2.0f) std::fputs("paraplane\t[type]\n", c.vehicle);
}

void engine_type(conversion& c, const entry& e) {
  if (e.v == 1.0f) std::fputs("prop\t\t[engine_type]\n", c.vehicle);
  if (e.v == 2.0f) std::fputs("jet\t\t\t[engine_type]\n", c.vehicle);
  if (e.v == 3.0f) std::fputs("rocket\t\t[engine_type]\n", c.vehicle);
}

void has_engine(conversion& c, const entry& e) {
  c.engine_kind = e.v;
  // Values 2 and 3 carry the kind of engine in this one number, so each becomes two lines,
  // has_engine 1 and the engine type. Other values, 0 and 1 among them, are passed on as they are.
  if (e.v == 2.0f)
    std::fputs("1\t[has_engine]\njet\t[engine_type]\n", c.vehicle);
  else if (e.v == 3.0f)
    std::fputs("1\t[has_engine]\nrocket\t[engine_type]\n", c.vehicle);
  else
    std::fprintf(c.vehicle, "%4.2f\t[has_engine]\n", e.v);
}

// Jets and rockets give their power as thrust.
void engine_power(conversion& c, const entry& e) {
  // With kind 2 or 3 a value of 500 becomes 500.00 [max_thrust], otherwise 500.00 [motor_hp].
  std::fprintf(c.vehicle, c.engine_kind >= 2.0f ? "%4.2f\t[max_thrust]\n" : "%4.2f\t[motor_hp]\n", e.v);
}

void landing_gear_stiffness(conversion& c, const entry& e) {
  // A stiffness is turned into a yes or no: 0.5 writes the skids line, 0.1 writes nothing.
  if (e.v > 0.2f) std::fputs("1\t[has_skids]\n", c.vehicle);
}

// Repeats both words instead of the number, so no digits are lost to rounding.
void copy_to_parts(conversion& c, const entry& e) {
  std::fprintf(c.parts, "%s\t%s\n", e.value_word.c_str(), e.key_word.c_str());
}

// The wheel count, then four entries for each wheel, all as they stand.
void wheels(conversion& c, const entry& e) {
  copy_to_parts(c, e);
  entry wheel;
  bool skipped = false;
  // A count of 3 takes the next 12 entries from the reader here, so they never come to the key
  // table. A negative count or 0 takes none.
  for (float k = 0; k < e.v; ++k)
    for (int n = 0; n < 4; ++n) {
      if (!c.reader->next(&wheel, &skipped)) return;
      // An entry with a too long word is left out but still counts as one of the four, which keeps
      // the wheels in step.
      if (!skipped) copy_to_parts(c, wheel);
    }
}

// The readme begins after an "@" in the value word. By then the key word has been read as well, so
// it is written first and the rest of its line follows. From "@ Welcome to all" next() takes "@"
// and "Welcome", and line() then gives " to all".
void readme_after_value(conversion& c, const entry& e) {
  if (e.value_word.find('@') == std::string::npos) return;
  c.readme_mode = true;
  std::fputs(e.key_word.c_str(), c.readme);
}

// The "@" stands in the key word, so no word of the readme has been read yet. An "@" in the value
// word is left to readme_after_value().
void readme_after_key(conversion& c, const entry& e) {
  if (e.value_word.find('@') != std::string::npos || e.key_word.find('@') == std::string::npos) return;
  c.readme_mode = true;
}

// Keys for all kinds but boats. Several older keys may lead to one new key, as [x_panel] and [xp]
// do. Factors of -1 turn the sign: [g_max] 4 gives max_g 4.00 and min_g -4.00. [spn_w] 10 gives a
// span of 10.00 and main_gear_x 1.00, and [prop_diam] 60 gives 1.52.
constexpr key_row other_rows[] = {
    {"[glider_type]", match::whole, false, {none, none}, glider_type},
    {"[eng_type]", match::whole, false, {none, none}, engine_type},
    {"[mass]", match::whole, false, {same("%4.2f\t[mass]\n"), none}, nullptr},
    {"[sink_max]", match::whole, false, {{"%4.2f\t[sink_max]\n", -1.0f}, none}, nullptr},
    {"[lg_kf]", match::whole, false, {none, none}, landing_gear_stiffness},
    {"[g_max]", match::whole, false, {same("%4.2f\t[max_g]\n"), {"%4.2f\t[min_g]\n", -1.0f}}, nullptr},
    {"[has_engine]", match::whole, false, {none, none}, has_engine},
    {"[pitch_ratio]", match::whole, false, {same("vpitch\t[engine_type]\n"), none}, nullptr},
    {"[hp]", match::whole, false, {none, none}, engine_power},
    {"[th0]", match::whole, false, {same("%4.2f\t[max_thrust]\n"), none}, nullptr},
    {"[rpm_max]", match::whole, false, {same("%4.2f\t[rpm_max]\n"), none}, nullptr},
    {"[rpm_min]", match::whole, false, {same("%4.2f\t[rpm_min]\n"), none}, nullptr},
    {"[time_fuel]", match::whole, false, {same("%4.2f\t[fuel_time]\n"), none}, nullptr},
    {"[prop_diam]", match::whole, false, {{"%4.2f\t[prop_diam]\n", metres_per_inch}, none}, nullptr},
    {"[prop_num]", match::whole, false, {same("%4.2f\t[num_props]\n"), none}, nullptr},
    {"[ccw_left]", match::whole, false, {same("%4.2f\t[ccw_left]\n"), none}, nullptr},
    {"[ccw_right]", match::whole, false, {same("%4.2f\t[ccw_right]\n"), none}, nullptr},
    {"[r_blade]", match::whole, false, {same("%4.2f\t[rotor_radius]\n"), none}, nullptr},
    {"[c_blade]", match::whole, false, {same("%4.2f\t[rotor_chord]\n"), none}, nullptr},
    {"[n_blade]", match::whole, false, {same("%4.2f\t[num_blades]\n"), none}, nullptr},
    {"[cla_blade]", match::whole, false, {same("%4.2f\t[rotor_cla]\n"), none}, nullptr},
    {"[cd_blade]", match::whole, false, {same("%4.2f\t[rotor_cd0]\n"), none}, nullptr},
    {"[alfa_0]", match::whole, false, {same("%4.2f\t[rotor_al0]\n"), none}, nullptr},
    {"[sur_w]", match::whole, false, {same("%4.2f\t[wing_sur]\n"), none}, nullptr},
    {"[spn_w]", match::whole, false, {same("%4.2f\t[wing_span]\n"), {"%4.2f\t[main_gear_x]\n", 0.1f}}, nullptr},
    {"[al_max]", match::whole, false, {same("%4.2f\t[wing_alm]\n"), none}, nullptr},
    {"[al_dihed]", match::whole, false, {same("%4.2f\t[wing_dihedral]\n"), none}, nullptr},
    {"[al_inst]", match::whole, false, {same("%4.2f\t[wing_al0]\n"), none}, nullptr},
    {"[cla_w]", match::whole, false, {same("%4.2f\t[wing_cla]\n"), none}, nullptr},
    {"[cd0_w]", match::whole, false, {same("%4.2f\t[wing_cd0]\n"), none}, nullptr},
    {"[cdi_w]", match::whole, false, {same("%4.2f\t[wing_cdi]\n"), none}, nullptr},
    {"[has_flaps]", match::whole, false, {same("%4.2f\t[has_flaps]\n"), none}, nullptr},
    {"[has_brakes]", match::whole, false, {same("%4.2f\t[has_brakes]\n"), none}, nullptr},
    {"[camera_x0]", match::whole, false, {same("%4.2f\t[camera_x]\n"), none}, nullptr},
    {"[camera_x]", match::whole, false, {same("%4.2f\t[camera_x]\n"), none}, nullptr},
    {"[camera_y0]", match::whole, false, {same("%4.2f\t[camera_y]\n"), none}, nullptr},
    {"[camera_y]", match::whole, false, {same("%4.2f\t[camera_y]\n"), none}, nullptr},
    {"[camera_z0]", match::whole, false, {same("%4.2f\t[camera_z]\n"), none}, nullptr},
    {"[camera_z]", match::whole, false, {same("%4.2f\t[camera_z]\n"), none}, nullptr},
    {"[x_lg1]", match::whole, false, {{"%4.2f\t[main_gear_z]\n", -1.0f}, none}, nullptr},
    {"[y_lg1]", match::whole, false, {{"%4.2f\t[main_gear_y]\n", -1.0f}, none}, nullptr},
    {"[x_lg2]", match::whole, false, {{"%4.2f\t[nose_gear_z]\n", -1.0f}, none}, nullptr},
    {"[y_lg2]", match::whole, false, {{"%4.2f\t[nose_gear_y]\n", -1.0f}, none}, nullptr},
    {"[panel]", match::whole, false, {none, none}, write_panel_name},
    {"[panel_name]", match::whole, false, {none, none}, write_panel_name},
    {"[panel_scale]", match::whole, false, {same("%4.2f\t[panel_scale]\n"), none}, nullptr},
    {"[x_panel]", match::whole, false, {same("%4.2f\t[panel_x]\n"), none}, nullptr},
    {"[xp]", match::whole, false, {same("%4.2f\t[panel_x]\n"), none}, nullptr},
    {"[y_panel]", match::whole, false, {same("%4.2f\t[panel_y]\n"), none}, nullptr},
    {"[yp]", match::whole, false, {same("%4.2f\t[panel_y]\n"), none}, nullptr},
    {"[z_panel]", match::whole, false, {same("%4.2f\t[panel_z]\n"), none}, nullptr},
    {"[zp]", match::whole, false, {same("%4.2f\t[panel_z]\n"), none}, nullptr},
    {"[is_hot_air]", match::whole, false, {same("%4.2f\t[is_hot_air]\n"), none}, nullptr},
    {"[volume]", match::whole, false, {same("%4.2f\t[volume]\n"), none}, nullptr},
    {"[heat_rate]", match::whole, false, {same("%4.2f\t[input_rate]\n"), none}, nullptr},
    {"[cool_rate]", match::whole, false, {same("%4.2f\t[output_rate]\n"), none}, nullptr},
    {"[sur_b]", match::whole, false, {same("%4.2f\t[body_area]\n"), none}, nullptr},
    {"[cd0]", match::whole, false, {same("%4.3f\t[body_cd]\n"), none}, nullptr},
    {"[sur]", match::whole, false, {same("%4.2f\t[body_area]\n"), none}, nullptr},
    {"x_st]", match::contains, true, {none, none}, copy_to_parts},
    {"y_st]", match::contains, true, {none, none}, copy_to_parts},
    {"z_st]", match::contains, true, {none, none}, copy_to_parts},
    {"[n_wheels]", match::whole, true, {none, none}, wheels},
    {"", match::contains, false, {none, none}, readme_after_value},
    {"", match::contains, false, {none, none}, readme_after_key},
};

// Converts the whole older file; the three outputs are open.
void convert_entries(conversion& c, int kind) {
  entry e;
  bool skipped = false;
  std::string line;
  while (true) {
    // Looked at before each read, since a writer may have switched the mode during the entry just
    // handled; from then on whole lines are copied until the file ends.
    if (c.readme_mode) {
      if (!c.reader->line(&line)) return;
      std::fprintf(c.readme, "%s\n", line.c_str());
      continue;
    }
    if (!c.reader->next(&e, &skipped)) return;
    if (skipped) {
      g_app.log_message("Vehicle import skipped an entry with a word of %d characters or more",
                        static_cast<int>(word_limit));
      continue;
    }
    if (kind == boat_kind)
      write_rows(c, e, boat_rows, std::size(boat_rows));
    else
      write_rows(c, e, other_rows, std::size(other_rows));
  }
}

// The older picture as vehicle.jpg; a boat picture, tried second, replaces
// a glider picture.
void convert_pictures(const std::string& folder) {
  for (const char* base : {"glider", "boat"}) {
    std::string path = folder + "\\" + base + ".jpg";
    if (!fs_exists(path)) path = folder + "\\" + base + ".bmp";
    image picture;
    if (!fs_exists(path) || image_read_file(path.c_str(), picture) != S_OK) continue;
    if (image_write_file((folder + "\\vehicle.jpg").c_str(), picture, image_file_format::jpg) != S_OK)
      g_app.log_message("Could not write %s\\vehicle.jpg", folder.c_str());
  }
}

bool open_output(fs_atomic_file& file, const std::string& folder, const char* name) {
  if (file.open(folder + "\\" + name)) return true;
  g_app.log_message("Vehicle import could not write %s\\%s", folder.c_str(), name);
  return false;
}

}  // namespace

// Finds the older file, converts it into three uncommitted outputs, commits them and then has the
// vehicle read from the new files. It returns without a message for a folder that holds none of
// the older files.
void convert_vehicle_cfg(scene_proxie& world, const char* folder_name) {
  // The index reads the new vehicle.cfg, and converts a folder whose
  // vehicle.cfg it cannot open: never twice in one call.
  static bool converting = false;
  std::string folder;
  if (converting || !folder_name || !join_in_folder("vehicles", folder_name, folder)) return;

  const older_kind* kind = nullptr;
  for (const older_kind& k : older_kinds)
    if (fs_exists(folder + "\\" + k.file)) {
      kind = &k;
      break;
    }
  if (!kind) return;

  // Binary mode, so carriage returns may reach the reader, where line() drops them and word()
  // takes them as white space.
  FILE* older = fs_fopen(folder + "\\" + kind->file, "rb");
  if (!older) return;
  // Put in place by commit() at the end, so each earlier return leaves the folder without a new
  // vehicle.cfg.
  fs_atomic_file vehicle, parts, readme;
  if (!open_output(vehicle, folder, "vehicle.cfg") || !open_output(parts, folder, "parts.cfg") ||
      !open_output(readme, folder, "readme.txt")) {
    std::fclose(older);
    return;
  }
  older_reader reader(older);
  conversion c;
  c.vehicle = vehicle.file();
  c.parts = parts.file();
  c.readme = readme.file();
  c.reader = &reader;
  std::fprintf(c.vehicle, "Automatically saved configuration file for %s\n\n", folder_name);
  std::fputs(kind->lines, c.vehicle);
  convert_entries(c, kind->kind);
  // Asked before the file is closed. A read error looks like the end of the file to the reader, so
  // only this tells a cut conversion from a complete one.
  const bool read_whole = !std::ferror(older);
  std::fclose(older);
  // vehicle.cfg last: its presence marks a converted folder.
  if (!read_whole || !readme.commit() || !parts.commit() || !vehicle.commit()) {
    g_app.log_message("Vehicle import of %s failed: its files were not written", folder_name);
    return;
  }

  // After the commits, so that a failed conversion leaves the pictures as they were.
  convert_pictures(folder);
  // Set only round the read, which may lead back into this function; it must be cleared again or
  // no later vehicle could be converted.
  converting = true;
  world.read_vehicle_type(folder_name);
  converting = false;
  g_app.log_message("Inporting Vehicle %s", folder_name);
}
