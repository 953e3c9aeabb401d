// The reader: keys and their values, the older blocks, and the files it
// refuses with the record left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/weather_parts.h"
#include "situations/situation.h"
#include "situations/situation_numbers.h"
#include "tests/situations/support_situations.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

constexpr const char* path = "situations\\Test.txt";

struct read_case {
  const char* lines;
  std::function<void(const situation&)> check;
};

// Each case's lines read as a file, then its check.
template <size_t n>
void read_each(const situation_folder& folder, const read_case (&cases)[n]) {
  for (const auto& c : cases) {
    folder.write(path, situation_file(c.lines));
    situation s;
    ASSERT_TRUE(s.read(path)) << c.lines;
    SCOPED_TRACE(c.lines);
    c.check(s);
  }
}

}  // namespace

TEST(situation_read, a_header_and_at_sign_read_as_a_cleared_record) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  folder.write(path, situation_file(""));
  situation s;
  ASSERT_TRUE(s.read(path));
  EXPECT_EQ(s.vehicle_count, 0);
  EXPECT_FALSE(situation::has_float_value(s.camera_east));
  EXPECT_EQ(s.rain_level, -1);
  EXPECT_STREQ(s.situation_name, "Test");
  EXPECT_STREQ(s.file_path, path);
}

TEST(situation_read, keys_fill_their_fields) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  set_test_indexes();
  const read_case cases[] = {
      {"0.25\t[sea_g]", [](const situation& s) { EXPECT_EQ(s.sea_g, 63); }},
      {"104\t[sea_g]", [](const situation& s) { EXPECT_EQ(s.sea_g, -1); }},
      {"0\t104\t165\t50\t[sea]",
       [](const situation& s) {
         EXPECT_EQ(s.sea_r, 0);
         EXPECT_EQ(s.sea_g, 104);
         EXPECT_EQ(s.sea_b, 165);
         EXPECT_EQ(s.fog_sea, 50.0f);
       }},
      {"0.5\t[rain]", [](const situation& s) { EXPECT_EQ(s.rain_level, 512); }},
      {"-0.00\t[rain]", [](const situation& s) { EXPECT_EQ(s.rain_level, 0); }},
      {"1e30\t[rain]", [](const situation& s) { EXPECT_EQ(s.rain_level, -1); }},
      {"1\t0\t0\t1\t[precipitation]",
       [](const situation& s) {
         EXPECT_EQ(s.rain_level, 1);
         EXPECT_EQ(s.hail_level, 0);
         EXPECT_EQ(s.snow_level, 0);
         EXPECT_EQ(s.thunder, 1);
       }},
      {"Sloop\t[vehicle_name]\n0\t[vehicle_reefb]",
       [](const situation& s) {
         EXPECT_FLOAT_EQ(s.vehicle_reefb[0], 0.001f);
         EXPECT_EQ(s.vehicle_reefs[0], 0.0f);
       }},
      {"A\t[vehicle_name]\nB\t[vehicle_name]\n7\t[vehicle_own]",
       [](const situation& s) {
         EXPECT_EQ(s.own_index, 1);
         EXPECT_STREQ(s.own_vehicle_name, "B");
       }},
      {"A\t[vehicle_name]\nB\t[vehicle_name]\nC\t[vehicle_name]\n3\t[my_index]",
       [](const situation& s) { EXPECT_EQ(s.own_index, 2); }},
      {"A\t[vehicle_name]\n9\t[my_index]", [](const situation& s) { EXPECT_EQ(s.own_index, -1); }},
      {"Sloop\t[vehicle_name]\nrace [vehicle_script]",
       [](const situation& s) { EXPECT_STREQ(s.script_name[0].data(), ""); }},
      {"Sloop\t[vehicle_name]\nrace\t[vehicle_script]\n4\t[vehicle_script_pos]",
       [](const situation& s) {
         EXPECT_STREQ(s.script_name[0].data(), "race");
         EXPECT_EQ(s.vehicle_script_pos[0], 4);
       }},
      {"Sloop\t[vehicle_name]\n1\t2\t3\t[vehicle_waypoint]\n4\t5\t6\t[vehicle_waypoint]\n9\t[vehicle_next_waypoint]",
       [](const situation& s) {
         EXPECT_EQ(s.waypoint_count[0], 2);
         EXPECT_EQ(s.vehicle_waypoint[0][1].z, 6.0f);
         EXPECT_EQ(s.vehicle_next_waypoint[0], 2);  // clamped to the waypoints
       }},
      // Without a route of its own a vehicle steers by the user's; with
      // neither, by a list still to come.
      {"User\t[vehicle_name]\n1\t[vehicle_own]\n1\t2\t3\t[vehicle_waypoint]\n4\t5\t6\t[vehicle_waypoint]\n"
       "Tug\t[vehicle_name]\n2\t[vehicle_next_waypoint]\nLaunch\t[vehicle_name]\n9\t[vehicle_next_waypoint]",
       [](const situation& s) {
         EXPECT_EQ(s.vehicle_next_waypoint[1], 2);
         EXPECT_EQ(s.vehicle_next_waypoint[2], 2);
       }},
      {"Tug\t[vehicle_name]\n9\t[vehicle_next_waypoint]",
       [](const situation& s) { EXPECT_EQ(s.vehicle_next_waypoint[0], 9); }},
      // A 0 written is given: every switch off.
      {"Plane\t[vehicle_name]\n0\t[vehicle_other_flags]\nBoat\t[vehicle_name]\n9\t[vehicle_other_flags]",
       [](const situation& s) {
         EXPECT_EQ(s.vehicle_other_flags[0], situation_flags_given_off);
         EXPECT_EQ(s.vehicle_other_flags[1], 9);
       }},
      {"Balloon\t[vehicle_name]\n68.25\t[vehicle_envelope_heat]\nSub\t[vehicle_name]\n0.000\t[vehicle_ballast]\n"
       "Gas\t[vehicle_name]\n3100.50\t[vehicle_envelope_volume]",
       [](const situation& s) {
         EXPECT_EQ(s.vehicle_envelope_heat[0], 68.25f);
         EXPECT_FALSE(situation::has_float_value(s.vehicle_ballast[0]));
         EXPECT_EQ(s.vehicle_ballast[1], 0.0f) << "tanks full";
         EXPECT_EQ(s.vehicle_envelope_volume[2], 3100.5f);
         EXPECT_FALSE(situation::has_float_value(s.vehicle_envelope_heat[2]));
       }},
      // An older editor wrote the lines it did not know before the vehicles.
      {"68.25\t[vehicle_envelope_heat]\n0.5\t[vehicle_ballast]\nBalloon\t[vehicle_name]",
       [](const situation& s) {
         EXPECT_EQ(s.vehicle_count, 1);
         EXPECT_FALSE(situation::has_float_value(s.vehicle_envelope_heat[0]));
         EXPECT_EQ(s.unknown_line_count, 0);
       }},
      {"Bay\t[scenery_name]", [](const situation& s) { EXPECT_EQ(s.scenery_index, 1); }},
      {"bay\t[scenery_name]\n10.5\t[camera_east]\n50.5\t[camera_north]",
       [](const situation& s) { EXPECT_EQ(s.scenery_index, 1); }},
      {"1e39\t[camera_alt]\n99999999999\t[thunder]",
       [](const situation& s) {
         EXPECT_FALSE(situation::has_float_value(s.camera_alt));
         EXPECT_EQ(s.thunder, -1);
       }},
      // Names are not values: a folder may be called so.
      {"Infinity\t[scenery_name]\nnan\t[vehicle_name]\ninf\t[vehicle_script]\nNaN\t[animal]",
       [](const situation& s) {
         EXPECT_STREQ(s.vehicle_name[0].data(), "nan");
         EXPECT_STREQ(s.script_name[0].data(), "inf");
         EXPECT_STREQ(s.animal_name[0].data(), "NaN");
       }},
      {"Sloop\t[vehicle_name]\n100\tinformation\t[vehicle_traffic]",
       [](const situation& s) { EXPECT_EQ(s.vehicle_traffic[0].x, 100.0f); }},
      {"  +1.5 \t\t[camera_alfa]\n-2.25junk[camera_beta]",
       [](const situation& s) {
         EXPECT_EQ(s.camera_alfa, 1.5f);
         EXPECT_EQ(s.camera_beta, -2.25f);
       }},
      {"Sloop\t[vehicle_name]\n3\t1.5\t2\t-1\t[vehicle_docks_pos]\n7\t[tow_index]\n2\t[index_tow]",
       [](const situation& s) {
         EXPECT_EQ(s.vehicle_docks_pos[0][3].x, 1.5f);
         EXPECT_EQ(s.vehicle_docks_pos[0][3].z, -1.0f);
         EXPECT_EQ(s.tow[0].tow_index, 7);
         EXPECT_EQ(s.tow[0].index_tow, 2);
       }},
      {"2\t[num_animals]\n\nGull\nSea Lion",
       [](const situation& s) {
         EXPECT_EQ(s.animal_count, 2);
         EXPECT_STREQ(s.animal_name[1].data(), "Sea Lion");
       }},
      {"1\t[num_vehicles]\nSloop\nx\ny\n10.5\t[east]\n50.5\t[north]\n3\t[alt]\n1\t[beta]\n\n0\t[private_waypoints]\n2 "
       "count\n1 a 2 b 3 c\n4 a 5 b\n6 c",
       [](const situation& s) {
         EXPECT_EQ(s.vehicle_count, 1);
         EXPECT_EQ(s.vehicle_north[0], 50.5f);
         EXPECT_EQ(s.vehicle_beta[0], 1.0f);
         EXPECT_EQ(s.waypoint_count[0], 2);
         EXPECT_EQ(s.vehicle_waypoint[0][1].y, 5.0f);
       }},
      {"1\t2\t[future_key]\nno key here", [](const situation& s) {
         EXPECT_EQ(s.unknown_line_count, 1);
         EXPECT_STREQ(s.unknown_lines[0].data(), "1\t2\t[future_key]");
       }}};
  read_each(folder, cases);
}

// A hand-edited file's values beyond what the world takes come into their
// ranges as they are read, so that the pages and the map show what the
// load uses: the weather pages' ranges for the weather and the sea (as a
// peer's weather is held), whole precipitation and bytes of sea colour,
// and per vehicle its altitude, engine lever, reefs, dock lines, route and
// traffic. A waypoint outside the world stays in the route (a script and
// the next waypoint count its letters) at the world's edge.
TEST(situation_read, values_beyond_their_ranges_are_held_as_the_world_takes_them) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  const float top_wind = control_value(wind_speed_control, 255);
  const read_case cases[] = {
      {"257.2\t[wind_speed]", [=](const situation& s) { EXPECT_FLOAT_EQ(s.wind_speed, top_wind); }},
      {"-3\t[wind_speed]\n30\t[time_of_day]",
       [](const situation& s) {
         EXPECT_EQ(s.wind_speed, 0.0f);
         EXPECT_FLOAT_EQ(s.time_of_day, control_value(target_time_control, 255));
       }},
      {"99\t[wave_height]\n2\t[low_clouds]\n90000\t[fog_air]\n-5\t[cloud_base]",
       [](const situation& s) {
         EXPECT_FLOAT_EQ(s.wave_height, control_value(wave_height_control, 255));
         EXPECT_EQ(s.low_clouds, 1.0f);
         EXPECT_FLOAT_EQ(s.fog_air, control_value(visibility_control, 255));
         EXPECT_EQ(s.cloud_base, 0.0f);
       }},
      {"2\t[rain]\n300\t0\t0\t50\t[sea]\n100\t[tide_amp]",
       [](const situation& s) {
         EXPECT_EQ(s.rain_level, 1024);
         EXPECT_EQ(s.sea_r, 255);
         EXPECT_FLOAT_EQ(s.tide_amp, control_value(tide_amplitude_control, 255));
       }},
      {"Sloop\t[vehicle_name]\n5\t6\t0\t[vehicle_waypoint]\n-85\t175\t0\t[vehicle_waypoint]\n"
       "2\t[vehicle_next_waypoint]",
       [](const situation& s) {
         ASSERT_EQ(s.waypoint_count[0], 2) << "kept in the route";
         EXPECT_EQ(s.vehicle_waypoint[0][1].x, -85.0f);
         EXPECT_EQ(s.vehicle_waypoint[0][1].y, 90.0f);
         EXPECT_EQ(s.vehicle_waypoint[0][0].y, 6.0f);
         EXPECT_EQ(s.vehicle_next_waypoint[0], 2);
       }},
      {"Sloop\t[vehicle_name]\n1e7\t[vehicle_alt]\n2\t[vehicle_rpm]\n5\t[vehicle_reefb]\n"
       "3\t900\t0\t-900\t[vehicle_docks_pos]\n10\t0\t99\t[vehicle_traffic]",
       [](const situation& s) {
         EXPECT_TRUE(place_in_world(0, 0, s.vehicle_alt[0])) << s.vehicle_alt[0];
         EXPECT_GT(s.vehicle_alt[0], 6.0e6f);
         EXPECT_EQ(s.vehicle_rpm[0], 1.0f);
         EXPECT_EQ(s.vehicle_reefb[0], 1.0f);
         EXPECT_EQ(s.vehicle_docks_pos[0][3].x, 500.0f);
         EXPECT_EQ(s.vehicle_docks_pos[0][3].z, -500.0f);
         EXPECT_EQ(s.vehicle_traffic[0].x, 50.0f) << "the traffic page's least spawn distance";
         EXPECT_FLOAT_EQ(s.vehicle_traffic[0].z, 255 / 25.0f);
       }},
  };
  read_each(folder, cases);
}

// Each value the reader holds is noted for the load's notice, in the units
// the program shows it in, vehicle by name and waypoint by letter; a value
// within its range, or one the notice would show unchanged, notes nothing.
TEST(situation_read, each_value_held_is_noted_for_the_loads_notice) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  struct noted_case {
    const char* lines;
    std::vector<std::string> notes;
  };
  const noted_case cases[] = {
      {"257.2\t[wind_speed]\n30\t[time_of_day]",
       {"time of day 30.00 h: held to 24.00 h", "wind speed 500.3 kt: held to 49.6 kt"}},
      {"2\t[rain]\n300\t0\t0\t50\t[sea]", {"rain 2.00: held to 1.00", "sea colour red 300: held to 255"}},
      {"Sloop\t[vehicle_name]\n5\t6\t0\t[vehicle_waypoint]\n-85\t175\t0\t[vehicle_waypoint]\n9\t[vehicle_next_"
       "waypoint]",
       {"waypoint B of Sloop at 175.0000 N: outside the world, held to 90.0000 N",
        "next waypoint of Sloop 9: held to 2"}},
      {"Sloop\t[vehicle_name]\n10\t0\t99\t[vehicle_traffic]\n3\t[my_index]",
       {"traffic spawn distance of Sloop 10.00 m: held to 50.00 m", "traffic speed of Sloop 192.6 kt: held to 19.8 kt",
        "user's vehicle 3: not among the file's vehicles, none taken"}},
      {"User\t[vehicle_name]\n1\t[vehicle_own]\n5\t6\t0\t[vehicle_waypoint]\nTug\t[vehicle_name]\n3\t[vehicle_"
       "next_waypoint]\n\nLaunch\t[vehicle_name]\n70\t[vehicle_next_waypoint]",
       {"next waypoint of Tug 3: held to 1", "next waypoint of Launch 70: held to 1"}},
      {"Tug\t[vehicle_name]\n70\t[vehicle_next_waypoint]", {"next waypoint of Tug 70: held to 64"}},
      {"Balloon\t[vehicle_name]\n900\t[vehicle_envelope_heat]\n-2\t[vehicle_ballast]\n800000\t[vehicle_envelope_"
       "volume]",
       {"envelope heat of Balloon 900.00: held to 500.00", "gas volume of Balloon 800000.00: held to 500000.00",
        "ballast level of Balloon -2.00: held to 0.00"}},
      {"25.50\t[wind_speed]\n24.00\t[time_of_day]\n0.00\t[wave_height]\n25.501\t[wind_speed]", {}},
  };
  for (const noted_case& c : cases) {
    SCOPED_TRACE(c.lines);
    folder.write(path, situation_file(c.lines));
    situation s;
    ASSERT_TRUE(s.read(path));
    std::vector<std::string> notes;
    for (int32_t k = 0; k < std::min(s.held_note_count, situation_max_held_notes); ++k)
      notes.emplace_back(s.held_notes[static_cast<size_t>(k)].data());
    EXPECT_EQ(notes, c.notes);
  }
  // More than the record keeps: the count goes on.
  std::string many = "Sloop\t[vehicle_name]";
  for (int k = 0; k < situation_max_held_notes + 3; ++k) many += "\n0\t95\t0\t[vehicle_waypoint]";
  folder.write(path, situation_file(many));
  situation s;
  ASSERT_TRUE(s.read(path));
  EXPECT_EQ(s.held_note_count, situation_max_held_notes + 3);
  EXPECT_STREQ(s.held_notes[situation_max_held_notes - 1].data(),
               "waypoint 32 of Sloop at 95.0000 N: outside the world, held to 90.0000 N")
      << "the letters end at Z";
}

TEST(situation_read, lines_end_in_lf_or_cr_lf_and_notes_are_not_keys) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  folder.write(path, "\n// x\nSloop\t[vehicle_name]\r\n@\nKite\t[vehicle_name]\n");
  situation s;
  ASSERT_TRUE(s.read(path));
  EXPECT_EQ(s.vehicle_count, 1);
  EXPECT_STREQ(s.vehicle_name[0].data(), "Sloop");
}

TEST(situation_read, refused_files_leave_the_record_and_are_logged) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  std::string many_vehicles, many_waypoints = "S\t[vehicle_name]\n", many_tows, many_animals;
  for (int i = 0; i < 25; ++i) many_vehicles += "S\t[vehicle_name]\n";
  for (int i = 0; i < 65; ++i) many_waypoints += "1\t2\t3\t[vehicle_waypoint]\n";
  for (int i = 0; i < 17; ++i) many_tows += "1\t[tow_index]\n2\t[index_tow]\n";
  for (int i = 0; i < 25; ++i) many_animals += "Gull\t[animal]\n";
  const std::string long_line = std::string(118, 'x') + "\t[camera_east]";
  const std::string cases[] = {
      situation_file(many_vehicles),
      situation_file(many_waypoints),
      situation_file(many_tows),
      situation_file(many_animals),
      situation_file("S\t[vehicle_name]\n16\t1\t1\t1\t[vehicle_docks_pos]"),
      situation_file("S\t[vehicle_name]\n-1\t1\t1\t1\t[vehicle_docks_pos]"),
      situation_file("5\t[vehicle_speed]"),
      situation_file("1\t[vehicle_own]"),
      situation_file("25\t[num_vehicles]"),
      situation_file("25\t[num_animals]"),
      situation_file("S\t[vehicle_name]\n0\t[private_waypoints]\n65 count"),
      situation_file("S\t[vehicle_name]\n1\t[private_waypoints]\n1 count 1 a 2 b 3 c"),
      situation_file("[vehicle_name]"),
      situation_file("..\t[vehicle_name]"),
      situation_file("S\t[vehicle_name]\na/b\t[vehicle_replay]"),
      situation_file("x\\y\t[animal]"),
      situation_file(long_line),
      "\r\n// Korrin Situation File\r\n1\t[camera_east]\r\n",
      "\r\n1\t[num_animals]\r\n",
      "\r\n1\t[num_vehicles]\r\nSloop\r\nx\r\ny\r\n1\t[east]\r\n",
      std::string("\r\n1\t[camera_east]\r\n\0\r\n@\r\n", 24),
  };
  for (const auto& text : cases) {
    folder.write(path, text);
    situation s;
    s.vehicle_count = 1;
    std::snprintf(s.vehicle_name[0].data(), situation_name_size, "%s", "Before");
    s.camera_east = 7.0f;
    std::snprintf(s.file_path, sizeof s.file_path, "%s", "situations\\Before.txt");
    const situation before = s;
    clear_app_log();
    EXPECT_FALSE(s.read(path)) << text;
    EXPECT_EQ(record_difference(s, before), "") << text;
    EXPECT_NE(app_log_text().find("Situation situations\\Test.txt refused at line"), std::string::npos)
        << app_log_text();
  }
}

// A value the C library reads as not a number or infinite, as a save of a
// broken world wrote them: refused with the notice, the record as it was.
TEST(situation_read, values_that_are_not_numbers_are_refused) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  const char* const lines[] = {
      "    -nan\t[camera_east]",
      "nan\t[time_of_day]",
      "-inf\t[wind_speed]",
      "INFINITY\t[fog_air]",
      "nan(0x1)\t[tide_alt]",
      "0.2\tnan\t0.5\t[waves]",
      "Sloop\t[vehicle_name]\n     nan\t[vehicle_east]",
      "Sloop\t[vehicle_name]\n inf\t[vehicle_alt]",
      "Sloop\t[vehicle_name]\n1\tnan\t3\t[vehicle_waypoint]",
      "Sloop\t[vehicle_name]\n0\t1.5\t-inf\t2\t[vehicle_docks_pos]",
      "Sloop\t[vehicle_name]\nnan[vehicle_speed]",
      "1\t[num_vehicles]\nSloop\nx\ny\n10.5\t[east]\nnan\t[north]\n",
  };
  for (const char* l : lines) {
    SCOPED_TRACE(l);
    folder.write(path, situation_file(l));
    situation s;
    s.camera_east = 7.0f;
    const situation before = s;
    clear_app_log();
    EXPECT_FALSE(s.read(path));
    EXPECT_EQ(record_difference(s, before), "");
    EXPECT_NE(app_log_text().find("refused at line"), std::string::npos) << app_log_text();
    EXPECT_NE(app_log_text().find("a value that is not a number"), std::string::npos) << app_log_text();
  }
}

TEST(situation_read, a_good_file_cut_after_any_line_before_the_at_sign_is_refused) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  const std::string whole = situation_file(
      "10.5\t[camera_east]\n50.5\t[camera_north]\n1\t[num_vehicles]\nSloop\nx\ny\n3\t[alt]\n\n"
      "Kite\t[vehicle_name]\n1\t[vehicle_own]\n2\t[num_animals]\nGull\nTern");
  const size_t at = whole.find("@\r\n");
  for (size_t end = whole.find('\n'); end < at; end = whole.find('\n', end + 1)) {
    folder.write(path, whole.substr(0, end + 1));
    situation s;
    EXPECT_FALSE(s.read(path)) << whole.substr(0, end + 1);
  }
  folder.write(path, whole);
  situation s;
  ASSERT_TRUE(s.read(path));
  EXPECT_EQ(s.vehicle_count, 2);
  EXPECT_EQ(s.animal_count, 2);
  EXPECT_EQ(s.own_index, 1);
}

TEST(situation_read, a_missing_file_is_not_read) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  situation s;
  s.camera_east = 3.0f;
  EXPECT_FALSE(s.read("situations\\Nowhere.txt"));
  EXPECT_EQ(s.camera_east, 3.0f);
}

TEST(situation_read, numbers_parse_with_range_checks) {
  struct {
    const char* text;
    int expected;
  } cases[] = {{"1.5", 1}, {"nan", 0}, {"-inf", 0}, {"1e39", 0}, {"+2", 1}, {"--2", 0}, {".5", 1}, {"", 0}};
  for (const auto& c : cases) {
    float value = 0.0f;
    EXPECT_EQ(scan_situation_numbers(c.text, "f", &value), c.expected) << c.text;
  }
  int32_t d = 0;
  EXPECT_EQ(scan_situation_numbers("2147483648", "d", &d), 0);
  EXPECT_EQ(scan_situation_numbers("-2147483647", "d", &d), 1);
  EXPECT_EQ(d, -2147483647);
  float f[3] = {};
  EXPECT_EQ(scan_situation_numbers("1\t2 x 3", "fff", &f[0], &f[1], &f[2]), 2);
  struct {
    const char* text;
    bool non_finite;
  } words[] = {{"nan", true},       {"  -nan\t", true},   {"1 +INF", true},      {"infinity", true},
               {"NaN(12)", true},   {"1.5 2", false},     {"information", false}, {"nanny", false},
               {"in", false},       {"", false},          {"-", false},          {"infinity2", false}};
  for (const auto& w : words) EXPECT_EQ(holds_non_finite_word(w.text), w.non_finite) << w.text;
}
