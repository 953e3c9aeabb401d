/*
 * Checks how the program's settings are written to a text file and read back into the global
 * objects that own them. A test sets or resets those globals, writes or reads a small file in a
 * temporary folder, then compares the text or the owners' fields. The expected text is built from
 * one default layout plus a keyboard block, so a change in the writer's keys, order or defaults
 * must be followed there. The second fixture adds virtual joysticks, since the joystick blocks are
 * written and applied only with matching devices. Because the owners are shared globals, they are
 * reset around each test and between the cases of a table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/settings_file.h"
#include "../devices/support_virtual_joysticks.h"
#include "support_scene.h"

namespace {

// The value keys as the writer lays them out, with the construction values
// of their owners (the window keys as a 1000 x 700 window).
const char* const default_value_keys =
    "1\t[window_mode]\n"
    "1000\t[window_width]\n"
    "700\t[window_height]\n"
    "\n"
    "1\t[music_on]\n"
    "1\t[speech_on]\n"
    "1\t[sound_on]\n"
    "\n"
    "0\t[use_joystick]\n"
    "0\t[dead_zone]\n"
    "1\t[in_background]\n"
    "\n"
    "-1500\t[volume_wind]\n"
    "-1000\t[volume_wave]\n"
    "-500\t[volume_engine]\n"
    "0\t[volume_sounds]\n"
    "500\t[volume_music]\n"
    "\n"
    "0\t[sleep_time]\n"
    "1000\t[replay_time]\n"
    "0\t[color_scheme]\n"
    "255\t[transparency]\n"
    "0.1\t[damping]\n"
    "0.01\t[viscosity]\n"
    "\n"
    "1\t[use_refmap]\n"
    "1\t[use_refrac]\n"
    "1\t[use_waves]\n"
    "1\t[use_tiles]\n"
    "0\t[use_displacement]\n"
    "1\t[use_objects_in_ref]\n"
    "\n"
    "0\t[use_vertical_sync]\n"
    "1\t[use_anti_aliasing]\n"
    "1\t[use_caustics]\n"
    "0\t[use_offset]\n"
    "1\t[use_arrays]\n"
    "1\t[use_plants]\n"
    "1\t[use_shadow]\n"
    "1\t[use_curvature]\n"
    "1\t[use_verbose]\n"
    "1\t[use_console]\n"
    "1\t[see_controls]\n"
    "0\t[hide_mouse]\n"
    "1\t[use_info]\n"
    "0\t[use_buffet]\n"
    "0\t[use_simple_mesh]\n"
    "0\t[use_double_sided]\n"
    "0\t[limited_ammo]\n"
    "1\t[collision_horn]\n"
    "1\t[check_collision]\n"
    "1\t[check_limits]\n"
    "0\t[loop_waypoints]\n"
    "1\t[hide_water]\n"
    "0\t[see_panel_outside]\n"
    "1\t[pass_under_bridge]\n"
    "1\t[controls_autozero]\n"
    "0\t[resume_realtime]\n"
    "1\t[wave_reduction]\n"
    "0\t[auto_save]\n"
    "1\t[see_labels]\n"
    "1\t[see_tips]\n"
    "1\t[see_waypoints]\n"
    "0\t[check_the_news]\n"
    "1\t[wide_fov]\n"
    "0\t[real_effects]\n"
    "0\t[use_3d_arrays]\n"
    "0\t[use_tide]\n"
    "1\t[use_dense]\n"
    "0\t[use_forecast]\n"
    "0\t[full_color]\n"
    "0\t[old_map_color]\n"
    "0\t[controls_delay]\n"
    "\n"
    "10\t[num_anchors]\n"
    "2000\t[size_anchor]\n"
    "\n"
    "3000\t[max_objects_alt]\n"
    "7000\t[max_objects_dist]\n"
    "0.5\t[array_complexity]\n"
    "500\t[shadow_alt]\n"
    "100\t[dense_alt]\n"
    "\n"
    "5\t[buffet_cell_size]\n"
    "1\t[buffet_scale_x]\n"
    "2\t[buffet_scale_y]\n"
    "\n"
    "100\t[min_array_size]\n"
    "5000\t[max_array_num]\n"
    "0\t[array_is_dry]\n"
    "\n"
    "1\t[use_scenery_scan]\n"
    "0\t[always_in_view]\n"
    "1\t[use_tile_objects]\n"
    "1\t[show_cloud_layer]\n"
    "\n"
    "0\t[use_external_camera]\n"
    "0\t[use_external_map]\n"
    "0\t[use_external_radar]\n"
    "0\t[use_external_horiz]\n"
    "\n"
    "0\t[use_nmea_out]\n"
    "1234\t[nmea_port]\n"
    "1\t[nmea_flags]\n"
    "\n"
    "https://api.openweathermap.org\t[weather_url]\n"
    "3f1c9e07d2b84a6c5e90f7d31b2c8a4e\t[weather_key]\n"
    "\n";

// Builds the block as a header with the row count, then one row of command index and key code per
// entry: {5, 6} gives "2\t[kbd_actions]", "0\t5" and "1\t6".
std::string keyboard_block(const std::vector<int>& keys) {
  std::string text = std::to_string(keys.size()) + "\t[kbd_actions]\n";
  for (size_t j = 0; j < keys.size(); ++j) text += std::to_string(j) + "\t" + std::to_string(keys[j]) + "\n";
  return text;
}

// The key of every command as construction binds them.
std::vector<int> default_command_keys() {
  // Takes the bindings from a new object and not from g_controls, so bindings that a test has
  // changed do not leak into the expected text. Only the first command_count entries are copied,
  // because the key table is longer than the commands in use.
  const controls fresh;
  return std::vector<int>(fresh.command_key.begin(), fresh.command_key.begin() + fresh.command_count);
}

// Blank lines come back as empty strings, which changed_value_keys needs to keep the layout's
// spacing. The newline that ends the text adds no extra empty line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every value of the default layout changed: flags flipped, whole numbers
// raised by 3, reals doubled plus a half; the window written as it is read
// back from a window of 1111 x 777.
std::string changed_value_keys() {
  std::string out;
  for (const std::string& line : split_lines(default_value_keys)) {
    if (line.empty()) {
      out += "\n";
      continue;
    }
    size_t tab = line.find('\t');
    // The tab stays at the front of the key, so the comparisons below start with "\t[" and the
    // line is put together again by simply joining value and key.
    std::string value = line.substr(0, tab), key = line.substr(tab);
    std::string changed;
    // The two weather words must be caught before the numeric branches: the address contains a
    // '.', so it would otherwise reach std::stod, which throws on text that is no number.
    if (key == "\t[weather_url]") {
      changed = "http://127.0.0.1:8080/w";
    } else if (key == "\t[weather_key]") {
      changed = "0123abcdEF";
    } else if (key == "\t[window_mode]") {
      // The mode stays 1 because the tests that write this text back run with g_app.windowed set
      // to 1; a flipped value could not come back.
      changed = "1";
    } else if (key == "\t[window_width]") {
      changed = "1111";
    } else if (key == "\t[window_height]") {
      changed = "777";
    } else if (value.find('.') != std::string::npos || key == "\t[transparency]" || key == "\t[size_anchor]" ||
               key.find("_alt]") != std::string::npos || key.find("[buffet_") != std::string::npos ||
               key == "\t[max_objects_dist]" || key == "\t[min_array_size]" || key == "\t[dead_zone]") {
      // Reals whose default looks like a whole number are picked by key, and this branch comes
      // before the 0/1 one so that a dead_zone of 0 becomes 0.5 and is not flipped to 1. Searching
      // for "[buffet_" with its bracket keeps the flag [use_buffet] out. Example: a transparency
      // of 255 gives 510.5, which fits the stream's default six digits.
      std::ostringstream s;
      s << std::stod(value) * 2 + 0.5;
      changed = s.str();
    } else if (value == "0" || value == "1") {
      changed = value == "0" ? "1" : "0";
      // Integers that happen to be 0 or 1 by default.
      if (key == "\t[sleep_time]" || key == "\t[color_scheme]" || key == "\t[volume_sounds]" || key == "\t[nmea_flags]")
        changed = std::to_string(std::stoi(value) + 3);
    } else {
      // Adding 3 also works for negative values: -1500 becomes -1497. A new integer key whose
      // default is 0 or 1 has to be named in the branch above, or it is flipped like a flag.
      changed = std::to_string(std::stoi(value) + 3);
    }
    out += changed + key + "\n";
  }
  return out;
}

// Base fixture for tests of the settings file. GoogleTest builds a new one for each test, so each
// test also gets its own temporary folder.
class settings_file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so that the window values set after it are the ones in force. The
    // 1000 and 700 must agree with the first lines of default_value_keys.
    reset_setting_owners();
    g_app.windowed = 1;
    g_app.main_window = nullptr;
    g_app.window_width = 1000;
    g_app.window_height = 700;
  }
  // Resets the globals again, so that nothing a test has read or set reaches the tests that run
  // after it in the same process.
  void TearDown() override { reset_setting_owners(); }

  std::string write_and_read_back() {
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions that
    // return void. After a failed write the function still goes on and returns what the folder
    // holds.
    EXPECT_TRUE(write_settings_file("qorn.ini"));
    return folder.read("qorn.ini");
  }
  // Uses a file name of its own, so reading a text never replaces the file that
  // write_and_read_back produces. A failed ASSERT here leaves only this helper; the calling test
  // continues.
  void read_text(const std::string& text, settings_reach reach = settings_reach::all) {
    folder.write("in.ini", text);
    ASSERT_TRUE(read_settings_file("in.ini", reach));
  }

  temp_work_folder folder;
};

TEST_F(settings_file_test, writes_every_key_in_order_with_the_owners_defaults) {
  // The extra newline is the blank line in front of the keyboard block. With no joystick
  // connected, nothing stands between it and the blank line that ends the value keys.
  std::string expected = std::string(default_value_keys) + "\n" + keyboard_block(default_command_keys());
  EXPECT_EQ(write_and_read_back(), expected);
}

TEST_F(settings_file_test, every_key_read_back_gives_the_same_file) {
  // The written file, read into fresh owners and written again, is the
  // same file; with every value changed from its default.
  std::string changed = changed_value_keys() + "\n" + keyboard_block({101, 0, 322, 1023});
  // The writer puts out command_count rows, so the count is lowered to the four bindings in the
  // text; otherwise the second file would have more rows than the first.
  g_controls.command_count = 4;
  read_text(changed);
  // The size is set by hand to the numbers in the changed text, so this test does not show whether
  // a full read takes the window size. The pre-read test further down checks those keys.
  g_app.window_width = 1111;
  g_app.window_height = 777;
  EXPECT_EQ(write_and_read_back(), changed);

  // The values went to their owners.
  EXPECT_EQ(g_sound.music_on, 0);
  EXPECT_EQ(g_speech.speech_on, 0);
  EXPECT_EQ(g_sound.volume_music, 503);
  EXPECT_EQ(g_app.sleep_time, 3);
  EXPECT_EQ(g_app.nmea_port, 1237);
  EXPECT_FLOAT_EQ(g_overlay.transparency, 510.5f);
  EXPECT_FLOAT_EQ(g_world.damping, 0.7f);
  EXPECT_FLOAT_EQ(g_world.dense_alt, 200.5f);
  EXPECT_EQ(g_scene.terrain.use_tiles, 0);
  // The key [max_array_num] ends up in the field max_array_elements: 5000 + 3.
  EXPECT_EQ(g_scene.terrain.max_array_elements, 5003);
  EXPECT_EQ(g_scene.num_anchors, 13);
  EXPECT_FLOAT_EQ(g_scene.size_anchor, 4000.5f);
  // [wide_fov] was flipped to 0. It is seen here through its effects, the narrower angle and the
  // status text.
  EXPECT_FLOAT_EQ(g_scene.default_fov, 0.785f);
  EXPECT_STREQ(g_world.status_text, "Normal FOV");
  EXPECT_EQ(g_controls.command_key[2], 322);
  // key_table is the inverse of command_key and holds the command's index plus one, which leaves 0
  // to mean that no command is bound. Command 2 on key 322 therefore gives 3, and command 3 on key
  // 1023 gives 4.
  EXPECT_EQ(g_controls.key_table[322], 3);
  EXPECT_EQ(g_controls.key_table[1023], 4);
}

// A setting whose value is not a number is left out of the file, and the
// next start keeps its own.
TEST_F(settings_file_test, a_value_that_is_not_a_number_is_not_written) {
  g_world.damping = std::numeric_limits<float>::quiet_NaN();
  g_world.buffet_scale_x = std::numeric_limits<float>::infinity();
  const std::string written = write_and_read_back();
  EXPECT_EQ(written.find("[damping]"), std::string::npos);
  EXPECT_EQ(written.find("[buffet_scale_x]"), std::string::npos);
  // The tab is part of the search because the bare letters "inf" also occur in the key [use_info],
  // which is rightly in the file.
  EXPECT_EQ(written.find("nan\t"), std::string::npos);
  EXPECT_EQ(written.find("inf\t"), std::string::npos);
  // Only the two lines themselves are taken out of the expected text. The blank lines around their
  // groups stay, so a dropped value must not disturb the layout.
  std::string expected = std::string(default_value_keys) + "\n" + keyboard_block(default_command_keys());
  for (const char* line : {"0.1\t[damping]\n", "1\t[buffet_scale_x]\n"})
    expected.erase(expected.find(line), std::strlen(line));
  EXPECT_EQ(written, expected);
}

// A file with two lines moves just those two settings. The keyboard block is missing as well, and
// the expected text shows that the default bindings survive that.
TEST_F(settings_file_test, absent_keys_keep_their_defaults) {
  read_text("0\t[use_shadow]\n7\t[num_anchors]\n");
  std::string written = write_and_read_back();
  std::string expected = std::string(default_value_keys) + "\n" + keyboard_block(default_command_keys());
  expected.replace(expected.find("1\t[use_shadow]"), 1, "0");
  // Replaces two characters by one, since the default "10" becomes "7"; the flag above needs a
  // replacement of the same length.
  expected.replace(expected.find("10\t[num_anchors]"), 2, "7");
  EXPECT_EQ(written, expected);
}

TEST_F(settings_file_test, a_missing_file_changes_nothing) {
  // A file that is not there is reported by the return value, and the owners keep their
  // construction values, as the write that follows shows.
  EXPECT_FALSE(read_settings_file("no_such.ini", settings_reach::all));
  std::string expected = std::string(default_value_keys) + "\n" + keyboard_block(default_command_keys());
  EXPECT_EQ(write_and_read_back(), expected);
}

TEST_F(settings_file_test, numbers_take_the_form_of_their_key) {
  struct conversion_case {
    const char* text;
    // The lambdas in the table capture nothing and so convert to plain function pointers. They
    // look at the globals only when called, after the case's text has been read.
    bool (*holds)();
    const char* what;
  };
  const conversion_case cases[] = {
      {"0.5\t[use_shadow]\n", [] { return g_app.use_shadow == 1; }, "any number but 0 is on"},
      {"0\t[use_caustics]\n", [] { return g_app.use_caustics == 0; }, "0 is off"},
      {"-0.9\t[sleep_time]\n", [] { return g_app.sleep_time == 0; }, "integers are cut toward zero"},
      {"-3.9\t[volume_wave]\n", [] { return g_sound.volume_wave == -3; }, "negative cut toward zero"},
      {"8080.7\t[nmea_port]\n", [] { return g_app.nmea_port == 8080; }, "port cut"},
      {"1e20\t[replay_time]\n", [] { return g_app.replay_time == 2147483647; }, "huge integers saturate"},
      {"-1e20\t[replay_time]\n", [] { return g_app.replay_time == -2147483647 - 1; }, "huge negative saturates"},
      {"  12.25\t[damping]\n", [] { return g_world.damping == 12.25f; }, "reals as read, blanks first"},
      {"nan\t[damping]\n-inf\t[viscosity]\n1e39\t[dense_alt]\nnan\t[use_shadow]\n",
       [] {
         // Four lines are read and four defaults must remain. 1e39 is a valid double but lies
         // beyond the largest float, about 3.4e38, so it is treated like an infinite value.
         return g_world.damping == 0.1f && g_world.viscosity == 0.01f && g_world.dense_alt == 100.0f &&
                g_app.use_shadow == 1;
       },
       "a value that is not a number or infinite sets nothing"},
      {"1\t[use_shadow] [use_plants]\n0\t[use_plants]\n",
       [] { return g_app.use_shadow == 1 && g_app.use_plants == 0; }, "two keys on a line; later lines win"},
      {"[use_shadow]\n", [] { return g_app.use_shadow == 1; }, "a line without a number sets nothing"},
      {"0\t[window_mode]\n", [] { return g_app.window_mode == 0; }, "window mode"},
      {"1\t[wide_fov]\n", [] { return g_scene.default_fov == 1.0f && std::strcmp(g_world.status_text, "Wide FOV") == 0; },
       "wide field of view through the camera"},
  };
  for (const conversion_case& c : cases) {
    // Without a reset for each case, a damping of 12.25 from an earlier case would still be there
    // when a later one expects the default 0.1.
    reset_setting_owners();
    read_text(c.text);
    EXPECT_TRUE(c.holds()) << c.what;
  }
}

TEST_F(settings_file_test, the_pre_read_takes_the_window_and_sound_keys_only) {
  // The text has a changed value for far more keys than this reach accepts, so a key taken by
  // mistake shows up in the checks at the end.
  read_text(changed_value_keys() + "\n" + keyboard_block({5, 6}), settings_reach::window_keys);
  EXPECT_EQ(g_app.window_mode, 1);
  EXPECT_EQ(g_app.window_width, 1111);
  EXPECT_EQ(g_app.window_height, 777);
  EXPECT_EQ(g_sound.music_on, 0);
  EXPECT_EQ(g_speech.speech_on, 0);
  EXPECT_EQ(g_sound.sound_on, 0);
  // [in_background] is also among the keys of this early read; its value goes to the controls.
  EXPECT_EQ(g_controls.background_input, 0);
  // Nothing else moved.
  EXPECT_EQ(g_app.use_joystick, 0);
  // The text says -1497 here, 1 for the joystick flag above, and 0 for the shadow and wide view
  // flags below. All of them must still have their defaults.
  EXPECT_EQ(g_sound.volume_wind, -1500);
  EXPECT_EQ(g_app.use_shadow, 1);
  EXPECT_FLOAT_EQ(g_scene.default_fov, 1.0f);
  EXPECT_EQ(g_controls.command_key[0], 101) << "the keyboard block is not applied";
  EXPECT_EQ(g_controls.key_table[5], 0);
}

// ---- Joystick and keyboard blocks ------------------------------------------

class settings_blocks_test : public settings_file_test {
 protected:
  // Virtual joysticks of those names, opened by the controls as at
  // start-up, keeping the bindings.
  void connect(const std::vector<const char*>& names) {
    // The controls let go of their devices before these are detached, and open the new set only
    // after it is attached. The count check at the end makes sure that a later result does not
    // come from a joystick that was never opened.
    g_controls.release_devices();
    pads.detach_all();
    for (const char* name : names) ASSERT_TRUE(pads.attach(name));
    g_controls.init_devices(true);
    ASSERT_EQ(g_controls.joystick_count, static_cast<int32_t>(names.size()));
  }
  void TearDown() override {
    // The devices are released while the virtual joysticks still exist: the member pads is
    // destroyed only after TearDown has run.
    g_controls.release_devices();
    settings_file_test::TearDown();
  }

  virtual_joysticks pads;
  // The file of a session with one joystick "Pad One" and changed bindings.
  std::string file_of_one_joystick() {
    // A joystick has to be connected before writing, or the file would have no joystick blocks.
    // The values set next differ from the defaults, so that callers can tell whether the blocks
    // were applied.
    connect({"Pad One"});
    g_controls.role_source[0] = 2;
    g_controls.action_button[63] = 32;
    g_controls.inputs_used[0] = 0x103;
    g_controls.axis_scale[1][0] = -0.5f;
    g_controls.axis_scale[7][0] = 0.333333f;
    g_controls.command_count = 3;
    // Clears the whole table, so command 1 is written with key 0, meaning unbound, between the two
    // bound commands.
    g_controls.command_key = {};
    g_controls.command_key[0] = 101;
    g_controls.command_key[2] = 322;
    std::string text = write_and_read_back();
    // The owners go back to their defaults before the text is returned. Whatever a caller finds
    // changed after reading it must then have come from the file.
    reset_setting_owners();
    g_app.windowed = 1;
    return text;
  }
};

TEST_F(settings_blocks_test, writes_the_joystick_blocks_when_a_joystick_is_connected) {
  std::string text = file_of_one_joystick();
  std::string tail = text.substr(text.find("1\t[nmea_flags]\n"));
  std::string expected =
      "1\t[nmea_flags]\n\nhttps://api.openweathermap.org\t[weather_url]\n3f1c9e07d2b84a6c5e90f7d31b2c8a4e\t[weather_key]\n\n1\t[joysticks_num]\nPad One\n\n64\t[joystick_actions]\n2\t1\n";
  // A row holds the role source and then the action button. By default the first eight slots have
  // buttons 1 to 8 and the rest 0; slot 0 got source 2 and slot 63 button 32 above.
  for (int k = 1; k < 8; ++k) expected += "0\t" + std::to_string(k + 1) + "\n";
  for (int k = 8; k < 63; ++k) expected += "0\t0\n";
  expected += "0\t32\n\n8\t[joystick_axes]\n";
  // 259 is the 0x103 of inputs_used in decimal. The eight scales of joystick 0 follow, one per
  // axis, so axis 1 is the third column and axis 7 the last. In axis_scale the axis is the first
  // index and the joystick the second.
  expected += "259\t1\t-0.5\t1\t1\t1\t1\t1\t0.333333\n";
  // The seven other joystick slots are written too, with their defaults, although only one
  // joystick is connected.
  for (int j = 1; j < 8; ++j) expected += "0\t1\t1\t1\t1\t1\t1\t1\t1\n";
  expected += "\n3\t[kbd_actions]\n0\t101\n1\t0\n2\t322\n";
  EXPECT_EQ(tail, expected);
}

TEST_F(settings_blocks_test, a_joystick_name_longer_than_a_line_still_matches_itself) {
  // 4 + 255 = 259 characters, four more than the 255 that count on a line. The file holds the cut
  // name, so the match must also accept a connected name that is longer than the stored one.
  const std::string long_name = "Pad " + std::string(255, 'n');
  connect({long_name.c_str()});
  g_controls.role_source[0] = 5;
  std::string text = write_and_read_back();
  EXPECT_NE(text.find("\n" + long_name.substr(0, 255) + "\n"), std::string::npos);
  reset_setting_owners();
  connect({long_name.c_str()});
  read_text(text);
  EXPECT_EQ(g_controls.role_source[0], 5);
}

TEST_F(settings_blocks_test, joystick_blocks_apply_only_to_the_same_joysticks) {
  // The list in the file must match the connected joysticks in full: no joystick, another name, or
  // a second joystick beside the right one each keep the joystick blocks from being applied.
  struct joystick_case {
    std::vector<const char*> connected;
    bool applied;
  };
  const joystick_case cases[] = {
      {{"Pad One"}, true},
      {{}, false},
      {{"Pad Two"}, false},
      {{"Pad One", "Pad Two"}, false},
  };
  for (const joystick_case& c : cases) {
    std::string text = file_of_one_joystick();
    connect(c.connected);
    read_text(text);
    // Comparing the test's truth with c.applied covers both outcomes: the value must arrive when
    // the joysticks match and must not when they differ.
    EXPECT_EQ(g_controls.role_source[0] == 2, c.applied) << c.connected.size();
    EXPECT_EQ(g_controls.action_button[63] == 32, c.applied);
    EXPECT_EQ(g_controls.inputs_used[0] == 0x103, c.applied);
    EXPECT_EQ(g_controls.axis_scale[1][0] == -0.5f, c.applied);
    EXPECT_EQ(g_controls.axis_scale[7][0] == 0.333333f, c.applied);
    // The keyboard block applies in every case.
    EXPECT_EQ(g_controls.command_key[0], 101);
    EXPECT_EQ(g_controls.key_table[101], 1);
    EXPECT_EQ(g_controls.key_table[322], 3);
  }
}

TEST_F(settings_blocks_test, without_a_joystick_list_the_joystick_blocks_are_ignored) {
  connect({"Pad One"});
  // The right joystick is connected, but no [joysticks_num] block comes first to say whose rows
  // these are, so the four defaults below must remain.
  read_text("64\t[joystick_actions]\n9\t9\n8\t[joystick_axes]\n7 2 2 2 2 2 2 2 2\n");
  EXPECT_EQ(g_controls.role_source[0], 0);
  EXPECT_EQ(g_controls.action_button[0], 1);
  EXPECT_EQ(g_controls.inputs_used[0], 0);
  EXPECT_EQ(g_controls.axis_scale[0][0], 1.0f);
}

TEST_F(settings_blocks_test, the_keyboard_block_replaces_every_binding) {
  // Both tables are set by hand to keep them inverse: command 13 on key 66, stored as 14. The file
  // does not mention command 13, so both entries must be cleared by the read.
  g_controls.key_table[66] = 14;
  g_controls.command_key[13] = 66;
  read_text("2\t[kbd_actions]\n0\t67\n1\t0\n");
  EXPECT_EQ(g_controls.key_table[66], 0);
  EXPECT_EQ(g_controls.command_key[13], 0);
  EXPECT_EQ(g_controls.key_table[67], 1);
  EXPECT_EQ(g_controls.command_key[1], 0);
  EXPECT_EQ(g_controls.key_table[0], 0) << "key 0 is no key";
}

TEST_F(settings_blocks_test, counts_and_indices_never_reach_past_the_tables) {
  connect({"Pad One"});
  std::string text =
      "1\t[joysticks_num]\nPad One\n"
      // More action pairs than the 64 slots; the surplus is dropped.
      "100\t[joystick_actions]\n";
  // Row k holds k + 1 and k + 2, so the last slot, 63, must end with 64 and 65. The 36 surplus
  // rows have to be consumed without being stored.
  for (int k = 0; k < 100; ++k) text += std::to_string(k + 1) + "\t" + std::to_string(k + 2) + "\n";
  // More joystick lines than the 8 slots.
  text += "20\t[joystick_axes]\n";
  // Row j has j as its inputs and 3 as each scale. Slot 7 must therefore keep 7; a larger number
  // would mean that a surplus row had overwritten it.
  for (int j = 0; j < 20; ++j) text += std::to_string(j) + " 3 3 3 3 3 3 3 3\n";
  // Commands and keys outside the tables, negative ones among them.
  text +=
      "7\t[kbd_actions]\n"
      "0\t65\n"
      "300\t66\n"
      "1\t5000\n"
      "-1\t3\n"
      "4\t-2\n"
      "255\t1023\n"
      "2\t67\n"
      "0\t[use_shadow]\n";
  read_text(text);
  EXPECT_EQ(g_controls.role_source[63], 64);
  EXPECT_EQ(g_controls.action_button[63], 65);
  EXPECT_EQ(g_controls.inputs_used[7], 7);
  EXPECT_EQ(g_controls.axis_scale[7][7], 3.0f);
  // Each bad row is skipped on its own: the rows for commands 300 and -1, and for keys 5000 and
  // -2, do not stop the good rows after them.
  EXPECT_EQ(g_controls.command_key[0], 65);
  EXPECT_EQ(g_controls.key_table[65], 1);
  EXPECT_EQ(g_controls.command_key[255], 1023);
  // Command 255 is stored as 256, so an entry of key_table must be able to hold more than one
  // byte's range.
  EXPECT_EQ(g_controls.key_table[1023], 256);
  EXPECT_EQ(g_controls.command_key[2], 67);
  EXPECT_EQ(g_controls.key_table[67], 3);
  EXPECT_EQ(g_controls.command_key[1], 0);
  EXPECT_EQ(g_controls.command_key[4], 0);
  EXPECT_EQ(g_app.use_shadow, 0) << "the line after the blocks is still read";
}

TEST_F(settings_blocks_test, a_body_shorter_than_its_count_leaves_the_next_lines_readable) {
  struct short_body_case {
    const char* text;
    bool (*holds)();
    const char* what;
  };
  connect({"Pad One"});
  // A count is only an upper limit: the first line with a key ends a short body of rows and is
  // then read as usual. Name lines are different, as they can hold any text. In the huge count
  // case "Pad One", the [use_offset] line and six lines of "1" make up the 8 names, so use_offset
  // stays 0 and [use_tide] is the first line read as a key.
  const short_body_case cases[] = {
      {"1\t[joysticks_num]\nPad One\n999\t[joystick_actions]\n5\t6\n7\t8\n0\t[use_shadow]\n",
       [] { return g_controls.role_source[1] == 7 && g_app.use_shadow == 0; }, "actions count too large"},
      {"1\t[joysticks_num]\nPad One\n9\t[joystick_axes]\n1 2 2 2 2 2 2 2 2\n0\t[use_plants]\n",
       [] { return g_controls.inputs_used[0] == 1 && g_app.use_plants == 0; }, "axes count too large"},
      {"500\t[kbd_actions]\n0\t65\n0\t[use_arrays]\n",
       [] { return g_controls.key_table[65] == 1 && g_app.use_arrays == 0; }, "keyboard count too large"},
      {"1000000000\t[joysticks_num]\nPad One\n1\t[use_offset]\n1\n1\n1\n1\n1\n1\n1\t[use_tide]\n",
       [] { return g_app.use_offset == 0 && g_app.use_tide == 1; }, "a huge joystick count takes at most 8 name lines"},
      {"-5\t[kbd_actions]\n1\t[use_tide]\n", [] { return g_app.use_tide == 1; }, "a negative count reads no body"},
  };
  for (const short_body_case& c : cases) {
    reset_setting_owners();
    // The joystick is connected after the reset and before the read, because the names are
    // compared while the file is being read.
    connect({"Pad One"});
    read_text(c.text);
    EXPECT_TRUE(c.holds()) << c.what;
  }
}

// ---- Lines ---------------------------------------------------------------

TEST_F(settings_file_test, only_the_first_255_characters_of_a_line_count) {
  struct long_line_case {
    const char* what;
    std::string line;
    bool key_read;
  };
  // The key starts at the given column (0-based) of a line of blanks.
  auto key_at = [](size_t column, const char* key) { return "0" + std::string(column - 1, ' ') + key; };
  // "[use_shadow]" has 12 characters. Starting at column 243 it fills columns 243 to 254, the last
  // of the 255 that count; one column later its closing bracket is cut off and the key is not
  // recognised.
  const long_line_case cases[] = {
      {"a key ending at column 255", key_at(255 - 12, "[use_shadow]"), true},
      {"a key reaching one past column 255", key_at(256 - 12, "[use_shadow]"), false},
      {"a key starting past column 255", key_at(287, "[use_shadow]"), false},
      {"a key past the old 511-character buffer", key_at(600, "[use_shadow]"), false},
      {"a key at the start of a 600-character line", "0\t[use_shadow]" + std::string(600, 'x'), true},
  };
  for (const long_line_case& c : cases) {
    reset_setting_owners();
    // The line after the long one is read as usual.
    read_text(c.line + "\n0\t[use_arrays]\n");
    EXPECT_EQ(g_app.use_shadow == 0, c.key_read) << c.what;
    // Shows that the rest of a long line is thrown away and not taken as the start of the next
    // line.
    EXPECT_EQ(g_app.use_arrays, 0) << c.what;
  }
}

TEST_F(settings_file_test, at_most_1024_lines_are_taken_and_block_bodies_do_not_count) {
  struct line_limit_case {
    int filler_lines;
    bool with_keyboard_block;
    bool applied;
  };
  const line_limit_case cases[] = {
      {1023, false, true},   // the key is line 1024
      {1024, false, false},  // the key is line 1025
      {1022, true, true},    // header + 1022 + key = 1024; the 120 body lines are not counted
      {1023, true, false},
  };
  for (const line_limit_case& c : cases) {
    reset_setting_owners();
    std::string text;
    if (c.with_keyboard_block) text += keyboard_block(default_command_keys());
    // The filler key is not a setting, yet its lines count towards the limit like the others.
    for (int i = 0; i < c.filler_lines; ++i) text += "0\t[nothing]\n";
    text += "0\t[use_shadow]\n";
    read_text(text);
    EXPECT_EQ(g_app.use_shadow == 0, c.applied) << c.filler_lines << " " << c.with_keyboard_block;
  }
}

TEST_F(settings_file_test, windows_line_ends_and_numbers_ignore_the_locale) {
  read_text("0.25\t[damping]\r\n1\t[joysticks_num]\r\n\r\n");
  EXPECT_FLOAT_EQ(g_world.damping, 0.25f);
}

// ---- Writing -------------------------------------------------------------

TEST_F(settings_file_test, a_file_that_cannot_be_replaced_is_left_as_it_was) {
  folder.write("qorn.ini", "1\t[use_shadow]\n");
  ASSERT_TRUE(fs_set_read_only(folder.path() + "/qorn.ini", true));
  EXPECT_FALSE(write_settings_file("qorn.ini"));
  EXPECT_EQ(folder.read("qorn.ini"), "1\t[use_shadow]\n");
  // The flag is lifted so that the temporary folder can be cleaned up; Windows refuses to delete a
  // read-only file.
  fs_set_read_only(folder.path() + "/qorn.ini", false);
  // A missing folder is not created: the write just reports failure.
  EXPECT_FALSE(write_settings_file("no_such_folder\\qorn.ini"));
}

TEST_F(settings_file_test, full_screen_writes_mode_0_and_the_display_size) {
  g_app.windowed = 0;
  g_app.window_width = 1280;
  g_app.window_height = 720;
  std::string text = write_and_read_back();
  // Only the first group, up to the first blank line, is compared. The cut falls before the
  // newline, which is why the expected text ends without one.
  EXPECT_EQ(text.substr(0, text.find("\n\n")), "0\t[window_mode]\n1280\t[window_width]\n720\t[window_height]");
}

}  // namespace

TEST_F(settings_file_test, the_weather_service_address_and_key_are_read_as_words) {
  read_text("http://127.0.0.1:8080/w\t[weather_url]\nabcDEF123\t[weather_key]\n");
  EXPECT_STREQ(g_world.weather_url, "http://127.0.0.1:8080/w");
  EXPECT_STREQ(g_world.weather_key, "abcDEF123");
  // Refused: another scheme, a key that would change the query, a value too
  // long for its field, a line with the key alone.
  read_text("file:///etc/passwd\t[weather_url]\nab&cd=1\t[weather_key]\n" + std::string(80, 'k') +
            "\t[weather_key]\n[weather_url]\n");
  // There is no reset between the two reads, so the refused lines must leave the values of the
  // first read in place and neither clear nor shorten them.
  EXPECT_STREQ(g_world.weather_url, "http://127.0.0.1:8080/w");
  EXPECT_STREQ(g_world.weather_key, "abcDEF123");
}
