/*
 * These tests check how a vehicle is loaded from and written to its definition file, where a line
 * holds a value, a tab and a bracketed key. Two of them write a vehicle out with write_vehicle_cfg
 * and compare what comes back, one as text and one field by field. The others feed short texts
 * through the fixture's read and look at the resulting fields and at the log. Lines act in file
 * order, so a later line can override an earlier one, and a [type] line brings presets that
 * override what stood before it. Fields without a line keep a default, which the tests use to show
 * that a line was ignored.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "support_vehicle.h"

namespace {

// Tells the round-trip test what sort of text to make up for a key: a fraction, a whole number or
// a name.
enum form { number, integer, word };
// A key is spelt with its brackets, because it is pasted into the file text and looked up in the
// parsed output exactly as it stands here. A key added to the table is written, read and compared
// with no other change, unless it shares a field with another key or is multiplied by the scale
// factor; then it also belongs in same_field or in the scaled list.
struct key_form {
  const char* key;
  form f;
};

// Every key of the definition file but [type] and [engine_type].
const key_form all_keys[] = {
    {"[mass]", number},          {"[crew_mass]", number},      {"[water_mass]", number},
    {"[scale_factor]", number},  {"[wing_sur]", number},       {"[wing_span]", number},
    {"[wing_dihedral]", number}, {"[wing_height]", number},    {"[wing_x]", number},
    {"[wing_y]", number},        {"[wing_z]", number},         {"[wing_al0]", number},
    {"[wing_alm]", number},      {"[wing_cla]", number},       {"[wing_cd0]", number},
    {"[wing_cdi]", number},      {"[cd_flaps]", number},       {"[al_flaps]", number},
    {"[cd_spoilers]", number},   {"[al_spoilers]", number},    {"[cd_gear]", number},
    {"[body_area]", number},     {"[body_cd]", number},        {"[boat_length]", number},
    {"[boat_alt]", number},      {"[body_alt]", number},       {"[boat_cgy]", number},
    {"[body_cgy]", number},      {"[hydro_cruise]", number},   {"[hydro_angle]", number},
    {"[hydro_alt]", number},     {"[wave_resitance]", number}, {"[prop_walk]", number},
    {"[thruster_power]", number}, {"[splash_threshold]", number}, {"[splash_scale]", number},
    {"[wave_scale]", number},    {"[has_catamaran]", integer}, {"[has_azipods]", integer},
    {"[attach_props]", integer}, {"[has_deck]", integer},      {"[deck_alt]", number},
    {"[hide_water]", integer},   {"[has_sails]", integer},     {"[sur_sailb]", number},
    {"[sur_sails]", number},     {"[sur_spin]", number},       {"[clmax_sailb]", number},
    {"[clmax_sails]", number},   {"[almax_sailb]", number},    {"[almax_sails]", number},
    {"[almin_sailb]", number},   {"[almin_sails]", number},    {"[upwind_angle]", number},
    {"[has_engine]", integer},   {"[fuel_time]", number},      {"[rpm_max]", number},
    {"[rpm_min]", number},       {"[motor_hp]", number},       {"[prop_diam]", number},
    {"[max_thrust]", number},    {"[max_altitude]", number},   {"[num_props]", integer},
    {"[ccw_left]", integer},     {"[ccw_right]", integer},     {"[has_vector]", integer},
    {"[has_rcs]", integer},      {"[thrust_angle]", number},   {"[num_blades]", integer},
    {"[rotor_radius]", number},  {"[rotor_chord]", number},    {"[rotor_height]", number},
    {"[rotor_tilt]", number},    {"[rotor_mass]", number},     {"[spool_rpm]", number},
    {"[rotor_cla]", number},     {"[rotor_cd0]", number},      {"[rotor_cdi]", number},
    {"[rotor_al0]", number},     {"[rotor_alm]", number},      {"[ccw_rotor]", integer},
    {"[is_hot_air]", integer},   {"[input_rate]", number},     {"[output_rate]", number},
    {"[volume]", number},        {"[has_gear]", integer},      {"[main_gear_x]", number},
    {"[main_gear_y]", number},   {"[main_gear_z]", number},    {"[nose_gear_y]", number},
    {"[nose_gear_z]", number},   {"[gear_min_kf]", number},    {"[gear_max_kf]", number},
    {"[has_brakes]", integer},   {"[has_flaps]", integer},     {"[has_skids]", integer},
    {"[has_floats]", integer},   {"[steer_angle]", number},    {"[max_g]", number},
    {"[min_g]", number},         {"[sink_max]", number},       {"[max_tilt]", number},
    {"[max_temp]", number},      {"[vario_climb]", number},    {"[vario_sink]", number},
    {"[pilot_name]", word},      {"[pilot_x]", number},        {"[pilot_y]", number},
    {"[pilot_z]", number},       {"[pilot_scale]", number},    {"[eject_name]", word},
    {"[parachute_x]", number},   {"[parachute_y]", number},    {"[parachute_z]", number},
    {"[parachute_scale]", number}, {"[camera_x]", number},     {"[camera_y]", number},
    {"[camera_z]", number},      {"[cockpit_size]", number},   {"[panel_name]", word},
    {"[panel_x]", number},       {"[panel_y]", number},        {"[panel_z]", number},
    {"[panel_scale]", number},   {"[panel_alfa]", number},     {"[panel_beta]", number},
    {"[panel_gama]", number},    {"[is_panel_outside]", integer}, {"[cable_x]", number},
    {"[cable_y]", number},       {"[cable_z]", number},        {"[hook_x]", number},
    {"[hook_y]", number},        {"[hook_z]", number},         {"[doors_angle]", number},
    {"[doors_move]", number},    {"[sweeps_angle]", number},   {"[folds_angle]", number},
    {"[revs_angle]", number},    {"[is_simple_mesh]", integer}, {"[is_full_color]", integer},
    {"[smoke_scale]", number},   {"[auto_pilot_gain]", number}, {"[controls_delay]", number},
    {"[axis_allied]", integer},
};

// Key -> value text, from a file in the definition format.
std::map<std::string, std::string> values_of(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The first tab splits the line: "25\t[mass]" is stored as out["[mass]"] = "25". Lines without
    // a tab are dropped. What follows the tab is the key down to the end of the line, so a
    // trailing comment would become part of it. If a key occurs twice, the last value wins.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    out[line.substr(tab + 1)] = line.substr(0, tab);
  }
  return out;
}

// An empty result shows up in the caller, where the check for the type line at the start of the
// text fails.
std::string read_file(const char* path) {
  std::string text;
  fs_read_whole_file(path, text);
  return text;
}

// Keys that share a field with a later key: both get the later one's value.
const std::map<std::string, std::string> same_field = {
    {"[boat_alt]", "[body_alt]"}, {"[boat_cgy]", "[body_cgy]"}, {"[parachute_x]", "[hook_x]"},
    {"[parachute_y]", "[hook_y]"}, {"[parachute_z]", "[hook_z]"}};

}  // namespace

// Makes a text for each key, loads it, writes the vehicle again and compares the two texts key by
// key. Comparing text rather than fields means a key missing from either the reader or the writer
// is noticed, without naming the fields here.
TEST_F(vehicle_test, every_key_survives_writing_and_reading_back) {
  // Distinct values of six significant digits or fewer; each shared pair
  // one value.
  std::map<std::string, std::string> given;
  int i = 0;
  for (const key_form& k : all_keys) {
    // Counting starts at 1, so no made-up value is zero and neighbouring keys differ. A field
    // mixed up with another one therefore gives a visible mismatch.
    ++i;
    char text[40];
    // The step is 1/32, which binary floating point holds exactly. The fourth key, [scale_factor],
    // gets 1.5 + 4 * 0.03125 = 1.625. The values stay below 10 with at most five decimals, so the
    // six digits of %g print them in full and the texts can be compared for equality later.
    if (k.f == number) std::snprintf(text, sizeof text, "%g", 1.5 + 0.03125 * i);
    if (k.f == integer) std::snprintf(text, sizeof text, "%d", i);
    if (k.f == word) std::snprintf(text, sizeof text, "figure_%d", i);
    given[k.key] = text;
  }
  // Six digits before the decimal point are the most that %g prints without an exponent, so this
  // value tests the upper end of what survives as plain text.
  given["[rpm_max]"] = "123457";
  given["[mass]"] = "25";
  // Both keys of a pair are written from one field, so the earlier key must expect the later key's
  // value. This has to run after the loop above, when given[b] has been filled.
  for (const auto& [a, b] : same_field) given[a] = given[b];
  // The type goes first because its presets would overwrite keys read before it; the [max_g] cases
  // further down show that effect.
  std::string file = "airplane\t[type]\njetab\t[engine_type]\n";
  for (const key_form& k : all_keys) file += given[k.key] + "\t" + k.key + "\n";

  auto first = read("Glider", file);
  EXPECT_EQ(first->type, vehicle_airplane);
  EXPECT_EQ(first->engine_type, engine_jet_afterburner);
  EXPECT_FLOAT_EQ(first->mass, 25.0f);
  EXPECT_STREQ(first->panel_name, given["[panel_name]"].c_str());
  ASSERT_TRUE(write_vehicle_cfg(*first, "vehicles\\Glider\\vehicle.cfg"));
  const std::string written = read_file("vehicles\\Glider\\vehicle.cfg");
  const auto out = values_of(written);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix and not
  // a search through the text.
  ASSERT_EQ(written.rfind("airplane\t[type]\n", 0), 0u) << "the type line comes first";
  EXPECT_EQ(out.at("[engine_type]"), "jetab");
  // The scale factor multiplied the placements once as the file was read.
  const std::string scaled[] = {"[nose_gear_y]", "[nose_gear_z]", "[main_gear_x]", "[main_gear_y]", "[main_gear_z]",
                                "[pilot_x]",     "[pilot_y]",     "[pilot_z]",     "[camera_x]",    "[camera_y]",
                                "[camera_z]",    "[panel_x]",     "[panel_y]",     "[panel_z]",     "[panel_scale]"};
  // This is 1.625, from the fourth entry of the table. A placement given as 2 would thus be
  // written as 3.25.
  const float scale = std::stof(given["[scale_factor]"]);
  for (const key_form& k : all_keys) {
    // The map holds a key once at most, so a count of 1 proves that the line was written. It
    // doesn't show that it was written only once.
    ASSERT_EQ(out.count(k.key), 1u) << k.key;
    bool is_scaled = false;
    for (const std::string& sc : scaled) is_scaled = is_scaled || sc == k.key;
    // The product can need more than six digits, so placements are compared as numbers with a
    // tolerance. The other keys must return the same characters that went in.
    if (is_scaled)
      EXPECT_NEAR(std::stof(out.at(k.key)), std::stof(given[k.key]) * scale, 1e-4) << k.key;
    else
      EXPECT_EQ(out.at(k.key), given[k.key]) << k.key;
  }
  EXPECT_FALSE(log_has("Paramter not recognized")) << g_app.log_text;
}

// Sets fields directly and leaves the scale factor alone, so placements such as pilot_x must come
// back unmultiplied. The fractions have six significant digits or fewer, which is as much as the
// text form is expected to keep.
TEST_F(vehicle_test, a_file_without_scale_reads_back_field_by_field) {
  auto v = make("Skiff");
  v->type = vehicle_boat;
  v->engine_type = engine_water_jet;
  v->mass = 1234.56f;
  v->boat_alt = 0.75f;
  v->hook_y = -2.5f;
  v->pilot_x = 0.333333f;
  v->rpm_min = 700;
  v->rpm_max = 3200;
  v->num_props = 2;
  v->has_deck = 1;
  std::snprintf(v->pilot_name, sizeof v->pilot_name, "skipper");
  // Nothing reads this empty file. It is there to put the vehicle's folder in place before
  // write_vehicle_cfg writes into it.
  write("vehicles/Skiff/x", "");
  ASSERT_TRUE(write_vehicle_cfg(*v, "vehicles\\Skiff\\vehicle.cfg"));
  // A second vehicle of the same name finds the file just written. As it starts from defaults, the
  // values set on v can only reach it through that file.
  auto back = make("Skiff");
  ASSERT_TRUE(back->load_vehicle_cfg());
  EXPECT_EQ(back->type, vehicle_boat);
  EXPECT_EQ(back->engine_type, engine_water_jet);
  EXPECT_FLOAT_EQ(back->mass, 1234.56f);
  EXPECT_FLOAT_EQ(back->boat_alt, 0.75f);
  EXPECT_FLOAT_EQ(back->hook_y, -2.5f);
  EXPECT_NEAR(back->pilot_x, 0.333333f, 1e-7);
  EXPECT_FLOAT_EQ(back->rpm_max, 3200.0f);
  EXPECT_EQ(back->num_props, 2);
  EXPECT_EQ(back->has_deck, 1);
  EXPECT_STREQ(back->pilot_name, "skipper");
  // This name was not set above, so the default has to survive the round trip as well.
  EXPECT_STREQ(back->eject_name, "eject_pilot");
  EXPECT_STREQ(back->panel_name, "") << "an empty word has no line";
  EXPECT_FALSE(log_has("Paramter")) << g_app.log_text;
}

// The order in the file decides: 3 then 2 leaves boat_alt at 2, and 4 then 7 leaves hook_y at 7. A
// key of a pair also works alone, as [body_cgy] does in setting boat_cgy to -1.
TEST_F(vehicle_test, shared_fields_take_the_later_key) {
  auto v = read("Skiff", "3\t[boat_alt]\n2\t[body_alt]\n4\t[hook_y]\n7\t[parachute_y]\n-1\t[body_cgy]\n");
  EXPECT_FLOAT_EQ(v->boat_alt, 2.0f);
  EXPECT_FLOAT_EQ(v->hook_y, 7.0f) << "the parachute line moves the hook";
  EXPECT_FLOAT_EQ(v->boat_cgy, -1.0f);
}

// Loads each text into a vehicle of its own and runs the check that belongs to it, so one case
// can't influence the next.
TEST_F(vehicle_test, lines_of_the_definition_file) {
  struct line_case {
    const char* what;
    const char* text;
    // A plain function pointer, so the lambdas in the table must not capture anything. What a
    // check needs has to come from the vehicle it is given.
    void (*check)(const vehicle&);
  };
  // A mass of 120 in these cases means that no line set it. That is how the swapped line, the
  // comment line and the nan are seen to have had no effect.
  const line_case cases[] = {
      {"value before the key", "2500\t[mass]\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 2500); }},
      {"key before the value", "[mass]\t2500\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 120); }},
      {"1.5 into an integer", "1.5\t[has_gear]\n", [](const vehicle& v) { EXPECT_EQ(v.has_gear, 1); }},
      {"submarine", "submarine\t[type]\n", [](const vehicle& v) { EXPECT_EQ(v.type, vehicle_submarine); }},
      {"motorboat", "motorboat\t[type]\n", [](const vehicle& v) { EXPECT_EQ(v.type, vehicle_boat); }},
      {"Boat finds no word and gives the boat's presets again", "Boat\t[type]\n",
       [](const vehicle& v) {
         // The type is a boat with or without this line, so the presets are what tell the
         // difference: max_g is 12 and has_engine 1 after a [type] line, against 6 and 0 in the
         // next case, which has none.
         EXPECT_EQ(v.type, vehicle_boat);
         EXPECT_FLOAT_EQ(v.max_g, 12);
         EXPECT_EQ(v.has_engine, 1);
       }},
      {"no [type] line leaves the constructor's boat", "2\t[crew_mass]\n",
       [](const vehicle& v) {
         EXPECT_FLOAT_EQ(v.max_g, 6);
         EXPECT_EQ(v.has_engine, 0);
       }},
      {"[wing_al0] before a boat's [type]", "0.2\t[wing_al0]\nboat\t[type]\n",
       [](const vehicle& v) { EXPECT_FLOAT_EQ(v.wing_al0, 0); }},
      {"[wing_al0] after a boat's [type]", "boat\t[type]\n0.2\t[wing_al0]\n",
       [](const vehicle& v) { EXPECT_FLOAT_EQ(v.wing_al0, 0.2f); }},
      {"[max_g] after [type]", "boat\t[type]\n9\t[max_g]\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.max_g, 9); }},
      {"[max_g] before [type]", "9\t[max_g]\nboat\t[type]\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.max_g, 12); }},
      {"jetab", "jetab\t[engine_type]\n", [](const vehicle& v) { EXPECT_EQ(v.engine_type, 3); }},
      {"waterjet", "waterjet\t[engine_type]\n", [](const vehicle& v) { EXPECT_EQ(v.engine_type, 8); }},
      {"propvp is a plain prop here", "jet\t[engine_type]\npropvp\t[engine_type]\n",
       [](const vehicle& v) { EXPECT_EQ(v.engine_type, 0); }},
      {"para_glider", "para_glider\t[type]\n", [](const vehicle& v) { EXPECT_EQ(v.type, 1); }},
      {"autogyro", "autogyro\t[type]\n", [](const vehicle& v) { EXPECT_EQ(v.type, 7); }},
      {"a glider of another kind", "sail_glider\t[type]\n", [](const vehicle& v) { EXPECT_EQ(v.type, 3); }},
      {"quad_rotor keeps the type", "quad_rotor\t[type]\n", [](const vehicle& v) { EXPECT_EQ(v.type, vehicle_boat); }},
      {"a trailing comment", "2500\t[mass] // kg\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 2500); }},
      {"a comment line", "// 2500\t[mass]\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 120); }},
      {"nan is no value", "nan\t[mass]\n", [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 120); }},
      {"scale factor 2",
       "2\t[scale_factor]\n1\t[pilot_x]\n1\t[camera_y]\n2\t[panel_scale]\n3\t[wing_span]\n1\t[cable_x]\n",
       [](const vehicle& v) {
         // Placements given in the text are doubled, and panel_scale goes from 2 to 4. The gear
         // positions have no line here, so it is their defaults that are multiplied: -2.4 comes
         // from -1.2 and 3 from 1.5.
         EXPECT_FLOAT_EQ(v.pilot_x, 2);
         EXPECT_FLOAT_EQ(v.camera_y, 2);
         EXPECT_FLOAT_EQ(v.panel_scale, 4);
         EXPECT_FLOAT_EQ(v.main_gear_y, -2.4f);
         EXPECT_FLOAT_EQ(v.nose_gear_z, 3);
         EXPECT_FLOAT_EQ(v.wing_span, 3) << "not scaled";
         EXPECT_FLOAT_EQ(v.cable_x, 1) << "not scaled";
       }},
      {"negative travels start the toggles", "-1\t[doors_angle]\n-1\t[folds_angle]\n",
       [](const vehicle& v) {
         // Only the toggles whose own travel was given as negative start at 1. The sliding and
         // sweeping doors have no such line and stay at 0.
         EXPECT_EQ(v.doors_open, 1);
         EXPECT_EQ(v.folded, 1);
         EXPECT_EQ(v.slide_door_open, 0);
         EXPECT_EQ(v.sweep_door_open, 0);
       }},
  };
  for (const line_case& c : cases) {
    // Adds the case's description to a failure message, since the checks share one loop and could
    // not be told apart otherwise.
    SCOPED_TRACE(c.what);
    // The vehicle returned by read is a temporary that lives until the end of this statement, long
    // enough for the check but not for keeping a reference.
    c.check(*read("Skiff", c.text));
  }
}

// Keys are matched with their case, so [Mass] is not [mass] and the mass keeps its default. The
// misspelt word in the expected message is the text the loader logs, and both must change
// together.
TEST_F(vehicle_test, unknown_keys_are_logged_as_spelt) {
  auto v = read("Skiff", "5\t[Mass]\n");
  EXPECT_FLOAT_EQ(v->mass, 120);
  EXPECT_TRUE(log_has("Paramter not recognized [Mass] on Skiff")) << g_app.log_text;
}

TEST_F(vehicle_test, a_long_line_is_passed_over_and_reading_goes_on) {
  // With the tab and the key this line has 307 characters. The whole of it must be skipped: if its
  // tail were taken for a new line, the [mass] at the end could be read as a key.
  const std::string long_line = std::string(300, 'x') + "\t[mass]\n";
  auto v = read("Skiff", "2\t[crew_mass]\n" + long_line + "3\t[boat_length]\n");
  EXPECT_FLOAT_EQ(v->crew_mass, 2);
  EXPECT_FLOAT_EQ(v->boat_length, 3);
  EXPECT_FLOAT_EQ(v->mass, 120);
  EXPECT_TRUE(log_has("Line too long")) << g_app.log_text;
  // A line of exactly 255 characters is still a line.
  const std::string fits = std::string(255 - 8, ' ') + "7\t[mass]";
  // 247 spaces and the 8 characters of "7\t[mass]" make 255. The line end added below is not part
  // of that length, and the leading spaces don't keep the 7 from being read.
  ASSERT_EQ(fits.size(), 255u - 8 + 8);
  EXPECT_FLOAT_EQ(read("Skiff", fits + "\n")->mass, 7);
}

TEST_F(vehicle_test, folder_names_are_refused_not_cut) {
  const std::string sixty(60, 'p');
  // A refused name leaves the field as it was, so panel_name stays empty and eject_name keeps its
  // default. The good pilot name after the long one shows that a refusal doesn't block a later
  // line for the same key.
  auto v = read("Skiff", sixty + "\t[pilot_name]\n..\t[panel_name]\na\\b\t[eject_name]\nok_pilot\t[pilot_name]\n");
  EXPECT_STREQ(v->pilot_name, "ok_pilot");
  EXPECT_STREQ(v->panel_name, "");
  EXPECT_STREQ(v->eject_name, "eject_pilot");
  // Loaded again without the good name, which would have hidden a shortened one in the field.
  v = read("Skiff", sixty + "\t[pilot_name]\n");
  EXPECT_STREQ(v->pilot_name, "") << "a long name is not cut into another folder's";
  EXPECT_TRUE(log_has("[pilot_name]")) << g_app.log_text;
  // 39 characters fit.
  const std::string fits(39, 'q');
  EXPECT_STREQ(read("Skiff", fits + "\t[panel_name]\n")->panel_name, fits.c_str());
}

// What counts is whether the file exists, not whether it says anything. A missing one returns
// false before any field is touched; an empty one still goes through the clamping that follows the
// reading.
TEST_F(vehicle_test, a_missing_file_fails_and_changes_nothing_an_empty_one_validates) {
  auto v = make("Nowhere");
  v->mass = 0.5f;
  EXPECT_FALSE(v->load_vehicle_cfg());
  EXPECT_FLOAT_EQ(v->mass, 0.5f) << "no clamping without a file";
  auto e = read("Skiff", "");
  EXPECT_FLOAT_EQ(e->mass, 120);
  EXPECT_FLOAT_EQ(e->water_mass, 30) << "the clamping ran";
}

TEST_F(vehicle_test, a_hundred_empty_lines_end_the_file) {
  // The newline after [crew_mass] ends that line, so exactly 100 empty ones follow. Reading stops
  // there and boat_length keeps its default of 15.
  auto v = read("Skiff", "2\t[crew_mass]\n" + std::string(100, '\n') + "3\t[boat_length]\n");
  EXPECT_FLOAT_EQ(v->crew_mass, 2);
  EXPECT_FLOAT_EQ(v->boat_length, 15);
  // One empty line fewer and the key is still reached, which pins the limit at exactly 100.
  auto w = read("Skiff", std::string(99, '\n') + "3\t[boat_length]\n");
  EXPECT_FLOAT_EQ(w->boat_length, 3);
}
