// The reader: keys and their values, the older blocks, and the files it
// refuses with the record left as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "situations/situation.h"
#include "situations/situation_numbers.h"
#include "tests/situations/support_situations.h"

namespace {

constexpr const char* path = "situations\\Test.txt";

struct read_case {
  const char* lines;
  std::function<void(const situation&)> check;
};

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
      {"Sloop\t[vehicle_name]\n1\tinformation\t[vehicle_traffic]",
       [](const situation& s) { EXPECT_EQ(s.vehicle_traffic[0].x, 1.0f); }},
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
  for (const auto& c : cases) {
    folder.write(path, situation_file(c.lines));
    situation s;
    ASSERT_TRUE(s.read(path)) << c.lines;
    SCOPED_TRACE(c.lines);
    c.check(s);
  }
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
