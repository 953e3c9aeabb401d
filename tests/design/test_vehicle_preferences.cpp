// The designer's vehicle settings: the preferences section by type group,
// the rewrite of vehicle.cfg (twice the same bytes, restore, lines after the
// marker, long lines, a failed write), the gear written back, one typed
// value applied with its side effects, and the sample fleet saved and read
// back to the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/vehicle_preferences.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "platform/fs/fs.h"
#include "support_designer.h"
#include "support_full_disk.h"
#include "tools/datagen/sample_fleet.h"

namespace {

using preferences_test = designer_test;

// The key lines of a section: the lines after the marker and its empty line.
std::vector<std::string> key_lines(const std::string& section) {
  std::vector<std::string> lines = lines_of(section);
  EXPECT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "// user preferences");
  EXPECT_EQ(lines[1], "");
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

// Gives exactly one entry for each line, an empty string where there is no bracket, so an index
// found in the keys also picks the matching line. The cut ends at the closing bracket:
// "120.00\t\t[mass] " becomes "[mass]".
std::vector<std::string> keys_of(const std::vector<std::string>& lines) {
  std::vector<std::string> keys;
  for (const std::string& l : lines) {
    const size_t open = l.find('['), close = l.find(']');
    keys.push_back(open == std::string::npos ? "" : l.substr(open, close - open + 1));
  }
  return keys;
}

// One row of the table: a file text and the section expected from it. With key_lines at 0 the
// section is only the marker and its empty line, and the two pointers after it are null.
struct section_case {
  const char* name;
  const char* cfg;
  int32_t type;  // -1: as the file says
  size_t key_lines;
  const char* first_line;
  const char* last_key;
};

TEST_F(preferences_test, the_section_holds_the_key_lines_of_the_type_group_and_its_switches) {
  const section_case cases[] = {
      {"plain airplane", "airplane [type]\n0 [has_flaps]\n0 [has_brakes]\n0 [has_engine]\n", -1, 27,
       "120.00\t\t[mass] ", "[auto_pilot_gain]"},
      {"airplane with flaps, spoilers and engine", "airplane [type]\n1 [has_flaps]\n1 [has_brakes]\n1 [has_engine]\n",
       -1, 38, "120.00\t\t[mass] ", "[auto_pilot_gain]"},
      {"helicopter", "helicopter [type]\n1400 [mass]\n", -1, 34, "1400.00\t\t[mass]", "[auto_pilot_gain]"},
      // [temp] names no setting the reader knows: left out.
      {"balloon", "balloon [type]\n", -1, 21, "120.00\t\t[mass]", "[auto_pilot_gain]"},
      {"car", "auto [type]\n1200 [mass]\n", -1, 19, "1200.00\t\t[mass]", "[auto_pilot_gain]"},
      {"boat with sails", "boat [type]\n2100 [mass]\n1 [has_sails]\n", -1, 38, "2100.00\t\t[mass]",
       "[hydro_alt]"},
      {"boat without engine", "boat [type]\n0 [has_engine]\n", -1, 28, "120.00\t\t[mass]", "[hydro_alt]"},
      {"quad rotor", "boat [type]\n", 13, 0, nullptr, nullptr},
  };
  for (const section_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = read_vehicle("Type", c.cfg);
    // Set after reading, so the quad rotor row keeps a boat's settings and only the choice of type
    // group changes.
    if (c.type >= 0) v->type = c.type;
    const std::vector<std::string> lines = key_lines(preferences_section(*v));
    ASSERT_EQ(lines.size(), c.key_lines);
    // Nothing left to compare: front() needs a line, and first_line and last_key are null in such
    // a row.
    if (c.key_lines == 0) continue;
    // Compared whole, trailing blank included. The airplane rows expect a blank after [mass], the
    // others none. A file without a [mass] line shows the default, 120.00.
    EXPECT_EQ(lines.front(), c.first_line);
    EXPECT_EQ(keys_of(lines).back(), c.last_key);
  }
}

TEST_F(preferences_test, a_boat_writes_no_gear_or_wing_lines_and_its_sail_lines_stand_before_the_engine) {
  auto v = read_vehicle("Sloop", "boat [type]\n1 [has_sails]\n0.5 [body_cd]\n");
  const std::vector<std::string> lines = key_lines(preferences_section(*v));
  const std::vector<std::string> keys = keys_of(lines);
  for (const std::string& k : keys) {
    EXPECT_EQ(k.find("gear"), std::string::npos) << k;
    EXPECT_EQ(k.find("wing"), std::string::npos) << k;
  }
  // Position of a key among the key lines. A key that is absent gives keys.size(), which must not
  // be used as an index into the lines.
  const auto at = [&keys](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
  EXPECT_EQ(at("[sur_sailb]"), at("[body_cd]") + 1);
  EXPECT_EQ(at("[upwind_angle]"), at("[fuel_time]") - 1);
  const std::string& cd = lines[static_cast<size_t>(at("[body_cd]"))];
  // Counts from the point to the tab: in "0.500\t\t[body_cd]" the point is at 1 and the tab at 5,
  // so 4 is the point and three digits.
  EXPECT_EQ(cd.find('\t') - cd.find('.'), 4u) << cd << ": three places";
  // A switch is written as a bare integer, without decimal places, and it appears even though the
  // file never named it.
  EXPECT_EQ(lines[static_cast<size_t>(at("[has_azipods]"))], "0\t\t[has_azipods]");
}

TEST_F(preferences_test, saving_twice_gives_the_same_bytes_and_restoring_leaves_the_earlier_lines) {
  // The line ends are CR LF and one line is a comment, so the byte comparison after restoring also
  // shows that both come through a save unchanged.
  const std::string original = "boat [type]\r\n2500 [mass]\r\n// the keel\r\n0.5 [boat_alt]\r\n";
  auto v = read_vehicle("Launch", original);
  ASSERT_TRUE(write_vehicle_cfg(*v, true));
  const std::string once = file("vehicles/Launch/vehicle.cfg");
  const std::vector<std::string> lines = lines_of(once);
  ASSERT_GE(lines.size(), 8u);
  // Four original lines, an empty one, the marker and another empty one make seven; the first key
  // line is therefore lines[7].
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
            (std::vector<std::string>{"boat [type]", "2500 [mass]", "// the keel", "0.5 [boat_alt]", "",
                                      "// user preferences", ""}));
  EXPECT_EQ(lines[7], "2500.00\t\t[mass]");
  // The second save must replace the section the first one wrote. Appending another would make the
  // file grow with each save.
  ASSERT_TRUE(write_vehicle_cfg(*v, true));
  EXPECT_EQ(file("vehicles/Launch/vehicle.cfg"), once);
  ASSERT_TRUE(write_vehicle_cfg(*v, false));
  EXPECT_EQ(file("vehicles/Launch/vehicle.cfg"), original);
  // Restoring a file that has no section left succeeds and changes nothing.
  ASSERT_TRUE(write_vehicle_cfg(*v, false));
  EXPECT_EQ(file("vehicles/Launch/vehicle.cfg"), original);
}

TEST_F(preferences_test, lines_after_the_marker_that_hold_no_preference_key_and_long_lines_are_kept) {
  // 303 characters, to show that a rewrite neither cuts nor splits a line that would overrun a
  // small line buffer.
  const std::string long_line = "// " + std::string(300, 'x');
  // [mass] stands on both sides of the marker. The later line wins on reading, so the vehicle
  // starts at 2500 while the 900 above the marker stays as the value to go back to. The panel
  // lines lie behind the marker but are not preference keys.
  const std::string text = "boat [type]\n" + long_line + "\n900 [mass]\n// user preferences\n\n2500.00\t\t[mass]\n"
                           "launch\t[panel_name]\n0.5\t[panel_x]\n";
  auto v = read_vehicle("Panelled", text);
  ASSERT_TRUE(write_vehicle_cfg(*v, true));
  std::vector<std::string> lines = lines_of(file("vehicles/Panelled/vehicle.cfg"));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], long_line);
  EXPECT_EQ(lines[2], "900 [mass]");
  // The foreign lines move behind the new section, in their old order.
  EXPECT_EQ(lines[lines.size() - 2], "launch\t[panel_name]");
  EXPECT_EQ(lines.back(), "0.5\t[panel_x]");
  // One means the old line went and the new section wrote 2500 from the vehicle. Two would mean
  // that the old section was kept beside the new one.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "2500.00\t\t[mass]"), 1) << "the old section replaced";
  ASSERT_TRUE(write_vehicle_cfg(*v, false));
  lines = lines_of(file("vehicles/Panelled/vehicle.cfg"));
  // Restoring drops the marker, its empty lines and the preference keys; the panel lines then
  // follow directly on the user's own lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"boat [type]", long_line, "900 [mass]", "launch\t[panel_name]",
                                             "0.5\t[panel_x]"}));
  // With the section gone, the 900 above the marker counts again, and the panel keys are still
  // read.
  auto back = read_vehicle("Panelled", file("vehicles/Panelled/vehicle.cfg"));
  EXPECT_STREQ(back->panel_name, "launch");
  EXPECT_FLOAT_EQ(back->mass, 900);
}

TEST_F(preferences_test, the_gear_is_written_back_unscaled) {
  struct gear_case {
    float scale;
    const char* written;
  };
  // The vehicle holds scaled gear, so saving divides by the scale: 1 / 0.5 gives 2.00. A scale of
  // 0 cannot be divided by, and the value is written as it stands, 1.00.
  for (const gear_case& c : {gear_case{0.5f, "2.00\t\t[main_gear_x]"}, gear_case{0, "1.00\t\t[main_gear_x]"}}) {
    SCOPED_TRACE(c.scale);
    auto v = read_vehicle("Trainer", "airplane [type]\n");
    v->scale_factor = c.scale;
    v->main_gear_x = 1;
    const std::vector<std::string> lines = key_lines(preferences_section(*v));
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.written), lines.end());
  }
}

TEST_F(preferences_test, a_car_saved_with_a_scale_and_a_centred_body_reads_back_to_the_same_gear) {
  auto v = built_vehicle("Scaled Car", "auto [type]\n0.5 [scale_factor]\n0.3 [body_cgy]\n0.6 [main_gear_y]\n"
                                       "1.4 [nose_gear_z]\n");
  // The box is off centre in height and length, its middle at y 0.75 and z 0.25, so a shift that
  // is saved without being taken back out would show in the gear. The build has to run again
  // afterwards, because the first one did not see this box.
  v->model_frame->box_min = {-1, 0, -2};
  v->model_frame->box_max = {1, 1.5f, 2.5f};
  v->build_by_type();
  const float main_y = v->main_gear_y, nose_z = v->nose_gear_z;
  ASSERT_TRUE(write_vehicle_cfg(*v, true));
  ASSERT_TRUE(reload_vehicle_cfg(*v));
  // Near and not equal, since the file holds rounded decimals: a gear value printed to two places
  // can be off by 0.005 before scaling.
  EXPECT_NEAR(v->main_gear_y, main_y, 0.01f);
  EXPECT_NEAR(v->nose_gear_z, nose_z, 0.01f);
}

TEST_F(preferences_test, body_alt_applied_to_a_boat_is_its_boat_alt_and_is_saved_under_that_key) {
  auto v = built_vehicle("Hull", "boat [type]\n");
  EXPECT_EQ(apply_vehicle_preference(*v, "[body_alt] ", "0.75"), preference_result::applied);
  EXPECT_FLOAT_EQ(v->boat_alt, 0.75f);
  const std::vector<std::string> keys = keys_of(key_lines(preferences_section(*v)));
  // The value must appear once, under the boat's own key. A [body_alt] line beside it would give
  // the reader two sources for one height.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "[boat_alt]"), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "[body_alt]"), 0);
  const std::vector<std::string> lines = key_lines(preferences_section(*v));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "0.75\t\t[boat_alt]"), lines.end());
}

TEST_F(preferences_test, a_value_rebuilds_the_default_elements_and_a_text_without_a_number_changes_nothing) {
  auto v = built_vehicle("Launch", "boat [type]\n1200 [mass]\n");
  ASSERT_NE(v->main_element, nullptr);
  const int32_t defaults = v->element_count;
  // A hand-added element serves as a tell-tale: it survives as long as nothing is rebuilt, and a
  // rebuild brings the count back to the defaults.
  v->element_list[static_cast<size_t>(v->element_count++)] = v->main_element->add_element(element_mass, "extra");
  const rigid_body* before = v->main_element;
  EXPECT_EQ(apply_vehicle_preference(*v, "[mass] ", "abc"), preference_result::not_a_number);
  EXPECT_EQ(apply_vehicle_preference(*v, "[mass] ", ""), preference_result::not_a_number);
  // Number parsers such as strtof accept "inf", so it needs a refusal of its own; an infinite mass
  // would spoil the physics.
  EXPECT_EQ(apply_vehicle_preference(*v, "[mass] ", "inf"), preference_result::not_a_number);
  EXPECT_FLOAT_EQ(v->mass, 1200);
  EXPECT_EQ(v->main_element, before);
  // The same root element and the extra one still counted: a refused text does not even start a
  // rebuild.
  EXPECT_EQ(v->element_count, defaults + 1);
  // The leading number is taken and the rest of the text ignored.
  EXPECT_EQ(apply_vehicle_preference(*v, "[mass] ", "900 kg"), preference_result::applied);
  EXPECT_FLOAT_EQ(v->mass, 900);
  EXPECT_EQ(v->element_count, defaults);
  // A key the type does not list rebuilds too; an integer key truncates.
  EXPECT_EQ(apply_vehicle_preference(*v, "[num_blades] ", "-3.7"), preference_result::applied);
  // Towards zero: -3.7 becomes -3, where rounding or flooring would give -4.
  EXPECT_EQ(v->num_blades, -3);
  EXPECT_EQ(apply_vehicle_preference(nullptr, "1"), preference_result::no_vehicle);
}

TEST_F(preferences_test, the_splash_wave_and_deck_keys_set_up_the_spray_and_the_deck_anew) {
  auto v = built_vehicle("Spray", "boat [type]\n");
  v->model_frame->box_min = {-1, 0, -3};
  v->model_frame->box_max = {1, 2, 3};
  v->model_size = 16;
  // Both sprays must exist before the keys are applied, because the checks read the sizes through
  // these pointers.
  ASSERT_EQ(create_sprinkle(v->effects_frame, &v->splash), S_OK);
  ASSERT_EQ(create_sprinkle(v->effects_frame, &v->bow_spray), S_OK);
  apply_vehicle_preference(*v, "[splash_scale] ", "3");
  EXPECT_FLOAT_EQ(v->splash->burst_size, 6);
  EXPECT_FLOAT_EQ(v->splash->sprite_size, 0.36f);
  apply_vehicle_preference(*v, "[wave_scale] ", "2");
  EXPECT_FLOAT_EQ(v->bow_spray->sprite_size, 2);
  for (const char* key : {"[hide_water] ", "[deck_alt] "}) {
    SCOPED_TRACE(key);
    // Planted in each pass, since the pass before has already replaced it. The hook and the dock
    // flags are likewise set to non-zero values, so the zeros below can only come from applying
    // the key.
    folder.write("vehicles/Spray/deck.dds", "old deck");
    v->hook_down = 1;
    v->dock_flags = 16;
    apply_vehicle_preference(*v, key, "0");
    EXPECT_NE(file("vehicles/Spray/deck.dds"), "old deck") << "the cached deck is drawn anew";
    EXPECT_EQ(v->hook_down, 0);
    EXPECT_EQ(v->dock_flags, 0);
  }
}

TEST_F(preferences_test, a_missing_or_unwritable_file_keeps_its_bytes_and_the_write_says_so) {
  auto v = read_vehicle("Kept", "boat [type]\n2500 [mass]\n");
  auto gone = read_vehicle("Gone", "boat [type]\n");
  // Removed only after reading: the vehicle is valid, but there is no file left to rewrite.
  std::filesystem::remove(folder.path() + "/vehicles/Gone/vehicle.cfg");
  const char* why = nullptr;
  EXPECT_FALSE(write_vehicle_cfg(*gone, true, &why));
  EXPECT_STREQ(why, "vehicle.cfg not found");
  // A failed save must not leave a new file holding nothing but preferences.
  EXPECT_FALSE(folder.exists("vehicles/Gone/vehicle.cfg"));

  const std::string old = file("vehicles/Kept/vehicle.cfg");
  EXPECT_FALSE(with_full_disk(30, [&] { return write_vehicle_cfg(*v, true, &why); }));
  // The pointer still held the message of the first failure, so this text shows that the second
  // call set its own reason.
  EXPECT_STREQ(why, "vehicle.cfg could not be written");
  EXPECT_EQ(file("vehicles/Kept/vehicle.cfg"), old);
}

TEST_F(preferences_test, a_read_only_file_is_rewritten) {
  auto v = read_vehicle("Locked", "boat [type]\n");
  ASSERT_TRUE(fs_set_read_only("vehicles\\Locked\\vehicle.cfg", true));
  EXPECT_TRUE(write_vehicle_cfg(*v, true));
  EXPECT_NE(file("vehicles/Locked/vehicle.cfg").find("// user preferences"), std::string::npos);
}

TEST_F(preferences_test, reloading_reads_the_file_over_applied_values_and_puts_the_model_on_the_origin) {
  auto v = built_vehicle("Launch", "boat [type]\n1200 [mass]\n");
  // Changes the vehicle only. The file still says 1200, and that is what the reload must bring
  // back.
  apply_vehicle_preference(*v, "[mass] ", "900");
  v->model_frame->set_position(0, 3, 0);
  ASSERT_TRUE(reload_vehicle_cfg(*v));
  EXPECT_FLOAT_EQ(v->mass, 1200);
  EXPECT_NE(v->main_element, nullptr);
}

// The sample fleet as the generator writes it: every vehicle saved with its
// preferences reads back to the same rows, and restored to the same file.
TEST_F(preferences_test, every_sample_vehicle_saved_and_restored_reads_back_to_the_same_settings) {
  ASSERT_TRUE(write_sample_fleet(folder.path()));
  for (const char* name : sample_fleet_folders) {
    SCOPED_TRACE(name);
    const std::string path = std::string("vehicles/") + name + "/vehicle.cfg";
    const std::string original = file(path);
    auto v = built_vehicle(name, original);
    // Taken before saving, as the reference for the reread vehicle.
    const std::vector<std::string> rows = vehicle_property_rows(*v);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(write_vehicle_cfg(*v, true));
    EXPECT_NE(file(path).find("// user preferences"), std::string::npos);
    auto saved = built_vehicle(name, file(path));
    // The saved file holds the original lines and the section after them, so equal rows mean that
    // no rounding in the section altered a setting.
    EXPECT_EQ(vehicle_property_rows(*saved), rows);
    // Restored through the reread vehicle, which has only ever known the file with its section.
    ASSERT_TRUE(write_vehicle_cfg(*saved, false));
    EXPECT_EQ(lines_of(file(path)), lines_of(original));
  }
}

}  // namespace
