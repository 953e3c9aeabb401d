// The editor's writer: CR LF lines, every value the record holds, atomic
// replacement, and names that would not read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "app/globals.h"
#include "situations/situation.h"
#include "tests/situations/support_situations.h"

namespace {

// A file with a value for every key the scene's writer writes, on the
// written precision.
std::string full_file() {
  return situation_file(
      "Bay\t[scenery_name]\n10.510000\t[camera_east]\n50.490000\t[camera_north]\n12.50\t[camera_alt]\n"
      "0.50\t1.25\t-2.00\t[camera_pos]\n1\t[camera_upright]\n0.25\t[camera_beta]\n-0.10\t[camera_alfa]\n"
      "9.50\t[time_of_day]\n401.25\t[time_offset]\n1\t[daylight_saving]\n800.00\t[fog_alt]\n"
      "1200.00\t[cloud_base]\n0.40\t[low_clouds]\n9000.00\t[fog_air]\n3.14\t[wind_beta]\n4.00\t[wind_speed]\n"
      "1.57\t[current_beta]\n0.30\t[current_speed]\n0.10\t[sea_r]\n0.41\t[sea_g]\n0.65\t[sea_b]\n"
      "45.00\t[fog_sea]\n1.20\t[wave_height]\n0.20\t[k_bump]\n0.50\t[k_swell]\n0.30\t[tide_alt]\n"
      "0.80\t[tide_amp]\n0.25\t[rain]\n0.10\t[hail]\n0.05\t[snow]\n1\t[thunder]\nGull\t[animal]\n"
      "Sloop\t[vehicle_name]\n10.510000\t[vehicle_east]\n50.490000\t[vehicle_north]\n0.20\t[vehicle_alt]\n"
      "1.10\t[vehicle_beta]\n2.50\t[vehicle_speed]\n0.60\t[vehicle_rpm]\n-1.00\t[vehicle_fuel]\n"
      "0.50\t[vehicle_reefb]\n0.25\t[vehicle_reefs]\n0.30\t[vehicle_beta_sb]\n-0.30\t[vehicle_beta_ss]\n"
      "3.00\t[vehicle_apspeed]\n1.20\t[vehicle_apheading]\n1\t[vehicle_own]\n"
      "10.520000\t50.480000\t0.000000\t[vehicle_waypoint]\n10.530000\t50.470000\t5.000000\t[vehicle_waypoint]\n"
      "2\t[vehicle_next_waypoint]\n3\t[vehicle_is_broken]\n5\t[vehicle_dock_flags]\n"
      "0\t1.50\t0.00\t-2.00\t[vehicle_docks_pos]\n2\t-1.50\t0.00\t2.00\t[vehicle_docks_pos]\n"
      "1\t[vehicle_auto_flags]\n7\t[vehicle_other_flags]\n33\t[vehicle_light_flags]\nrace\t[vehicle_script]\n"
      "4\t[vehicle_script_pos]\n\nKite\t[vehicle_name]\n10.600000\t[vehicle_east]\n50.400000\t[vehicle_north]\n"
      "300.00\t[vehicle_alt]\n0.00\t[vehicle_beta]\nloop\t[vehicle_replay]\n120\t[vehicle_replay_pos]\n"
      "500.0\t1000.0\t6.0\t[vehicle_traffic]\n\n0\t[tow_index]\n1\t[index_tow]\n");
}

}  // namespace

TEST(situation_write, a_read_record_writes_and_reads_back_equal) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  set_test_indexes();
  folder.write("situations\\Full.txt", full_file());
  situation first;
  ASSERT_TRUE(first.read("situations\\Full.txt"));
  ASSERT_EQ(first.vehicle_count, 2);
  ASSERT_EQ(first.own_index, 0);
  EXPECT_EQ(first.held_note_count, 0) << "every value in its range: " << first.held_notes[0].data();
  ASSERT_TRUE(write_situation(first, "situations\\Copy.txt", nullptr));
  situation second;
  ASSERT_TRUE(second.read("situations\\Copy.txt"));
  EXPECT_EQ(record_difference(first, second), "");
  // And the bytes settle after one write.
  ASSERT_TRUE(write_situation(second, "situations\\Again.txt", nullptr));
  EXPECT_EQ(folder.read("situations\\Copy.txt"), folder.read("situations\\Again.txt"));
}

// A hand-edited file, read with its values held, saved and read again,
// reads back as it was with nothing more to hold.
TEST(situation_write, a_held_record_written_reads_back_as_it_was_with_nothing_held) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  set_test_indexes();
  folder.write("situations\\Edited.txt",
               situation_file("-120.5\t[camera_east]\n50.5\t[camera_north]\n257.2\t[wind_speed]\n-2\t[time_of_day]\n"
                              "9999\t[time_offset]\n0.01\t[fog_air]\n7\t[k_swell]\n-3\t[tide_amp]\n3\t[rain]\n"
                              "Sloop\t[vehicle_name]\n10.5\t[vehicle_east]\n50.5\t[vehicle_north]\n1\t[vehicle_own]\n"
                              "-85\t175\t-20000\t[vehicle_waypoint]\n7\t[vehicle_next_waypoint]\n"
                              "10\t0\t99\t[vehicle_traffic]\n3\t[vehicle_reefs]"));
  situation first;
  ASSERT_TRUE(first.read("situations\\Edited.txt"));
  EXPECT_GT(first.held_note_count, 10);
  ASSERT_TRUE(write_situation(first, "situations\\Saved.txt", nullptr));
  situation second;
  ASSERT_TRUE(second.read("situations\\Saved.txt"));
  // The editor's writer put the record's camera at the user's vehicle and
  // named it by the file it wrote.
  EXPECT_EQ(first.camera_east, 10.5f);
  EXPECT_EQ(record_difference(first, second), "");
  EXPECT_EQ(second.held_note_count, 0) << second.held_notes[0].data();
}

TEST(situation_write, lines_end_in_cr_lf_and_unset_values_are_left_out) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  set_test_indexes();
  situation s;
  s.camera_east = 1.0f;
  s.camera_north = 2.0f;
  ASSERT_TRUE(write_situation(s, "situations\\Plain.txt", "line one\nline two"));
  const std::string text = folder.read("situations\\Plain.txt");
  EXPECT_EQ(text.rfind("\r\n// Korrin Situation File\r\n\r\n1.000000\t[camera_east]\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("@\r\nline one\r\nline two\r\n\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[rain]"), std::string::npos);
  EXPECT_EQ(text.find("[sea_r]"), std::string::npos);
  EXPECT_EQ(text.find("-0.00"), std::string::npos);
  EXPECT_EQ(text.find("1000000"), std::string::npos);
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ASSERT_EQ(text[at - 1], '\r') << at;
  EXPECT_STREQ(s.situation_name, "Plain");
  ASSERT_TRUE(write_situation(s, "situations\\Plain.txt", nullptr));
  EXPECT_NE(folder.read("situations\\Plain.txt").find("@\r\nSaved in the global scenery\r\n\r\n"),
            std::string::npos);
}

// A writer without the world's scenery list (the data generator) names the
// scenery itself: the same bytes as the list gives, whatever the list holds.
TEST(situation_write, a_scenery_named_by_the_caller_writes_what_the_world_list_would) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  set_test_indexes();
  folder.write("situations\\Full.txt", full_file());
  situation s;
  ASSERT_TRUE(s.read("situations\\Full.txt"));
  ASSERT_EQ(s.scenery_index, 1);
  ASSERT_TRUE(write_situation(s, "situations\\Listed.txt", "notes"));
  g_world.scenery_count = 0;
  ASSERT_TRUE(write_situation(s, "situations\\Named.txt", "notes", "Bay"));
  const std::string named = folder.read("situations\\Named.txt");
  EXPECT_EQ(named, folder.read("situations\\Listed.txt"));
  EXPECT_NE(named.find("\r\nBay\t[scenery_name]\r\n"), std::string::npos);
  // None named: no scenery line, and the global scenery in the notes.
  ASSERT_TRUE(write_situation(s, "situations\\Unnamed.txt", nullptr, nullptr));
  const std::string unnamed = folder.read("situations\\Unnamed.txt");
  EXPECT_EQ(unnamed.find("[scenery_name]"), std::string::npos);
  EXPECT_NE(unnamed.find("Saved in the global scenery"), std::string::npos);
  set_test_indexes();
}

TEST(situation_write, a_failed_write_keeps_the_names_and_is_logged) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  // A folder standing where the file should go cannot be replaced, even by
  // a user the permissions do not stop.
  std::filesystem::create_directory(folder.dir() / "situations" / "Taken.txt");
  situation s;
  std::snprintf(s.file_path, sizeof s.file_path, "%s", "situations\\Before.txt");
  std::snprintf(s.situation_name, sizeof s.situation_name, "%s", "Before");
  clear_app_log();
  EXPECT_FALSE(write_situation(s, "situations\\Taken.txt", nullptr));
  EXPECT_FALSE(write_situation(s, "nofolder\\New.txt", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(folder.dir() / "situations" / "Taken.txt"));
  EXPECT_STREQ(s.file_path, "situations\\Before.txt");
  EXPECT_STREQ(s.situation_name, "Before");
  EXPECT_NE(app_log_text().find("could not be written"), std::string::npos);
}

TEST(situation_write, names_that_would_not_read_back_are_not_written) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  situation s;
  s.camera_east = s.camera_north = 0.0f;
  s.vehicle_count = 3;
  std::snprintf(s.vehicle_name[0].data(), situation_name_size, "%s", "Good");
  std::snprintf(s.vehicle_name[1].data(), situation_name_size, "%s", "Bad@Name");
  std::snprintf(s.vehicle_name[2].data(), situation_name_size, "%s", "Fine");
  std::snprintf(s.script_name[2].data(), situation_name_size, "%s", "a[b");
  s.animal_count = 1;
  std::snprintf(s.animal_name[0].data(), situation_name_size, "%s", "Sea Lion");
  clear_app_log();
  ASSERT_TRUE(write_situation(s, "situations\\Names.txt", nullptr));
  situation back;
  ASSERT_TRUE(back.read("situations\\Names.txt"));
  EXPECT_EQ(back.vehicle_count, 2);
  EXPECT_STREQ(back.vehicle_name[1].data(), "Fine");
  EXPECT_STREQ(back.script_name[1].data(), "");
  EXPECT_EQ(back.animal_count, 0);
  EXPECT_NE(app_log_text().find("cannot be saved"), std::string::npos);
}

// Values that are not numbers or infinite in every kind of line of the
// record: each line that holds one is left out, the rest written, and the
// file reads back.
TEST(situation_write, values_that_are_not_numbers_are_left_out) {
  situation_folder folder;
  ASSERT_TRUE(folder.ok());
  set_test_indexes();
  folder.write("situations\\Full.txt", full_file());
  situation s;
  ASSERT_TRUE(s.read("situations\\Full.txt"));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  s.own_index = -1;  // the camera's own place, not the vehicle's
  s.camera_east = nan;
  s.camera_alt = -inf;
  s.camera_pos.y = nan;
  s.time_of_day = nan;
  s.wind_speed = inf;
  s.sea_level = nan;
  s.vehicle_north[0] = nan;
  s.vehicle_speed[0] = -inf;
  s.vehicle_waypoint[0][1].z = nan;
  s.vehicle_docks_pos[0][2].x = inf;
  s.vehicle_traffic[1].y = nan;
  ASSERT_TRUE(write_situation(s, "situations\\Broken.txt", nullptr));
  const std::string text = folder.read("situations\\Broken.txt");
  for (const char* word : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  for (const char* key : {"[camera_east]", "[camera_alt]", "[camera_pos]", "[time_of_day]", "[wind_speed]", "[tide]",
                          "[vehicle_speed]", "[vehicle_traffic]"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  ASSERT_NE(text.find("[vehicle_north]"), std::string::npos);
  EXPECT_EQ(text.find("[vehicle_north]"), text.rfind("[vehicle_north]")) << "the kite's only";
  for (const char* kept : {"[camera_north]", "0.25\t[camera_beta]", "10.510000\t[vehicle_east]",
                           "10.520000\t50.480000\t0.000000\t[vehicle_waypoint]",
                           "0\t1.50\t0.00\t-2.00\t[vehicle_docks_pos]", "1\t[camera_upright]"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  EXPECT_EQ(text.find("10.530000\t50.470000"), std::string::npos) << "the waypoint with a height that is not one";
  situation back;
  ASSERT_TRUE(back.read("situations\\Broken.txt"));
  EXPECT_EQ(back.vehicle_count, 2);
  EXPECT_EQ(back.waypoint_count[0], 1);
}
