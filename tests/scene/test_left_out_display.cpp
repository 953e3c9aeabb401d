// What a situation names but the world cannot load, started from the start
// screen as the program starts it: a vehicle misspelt, a replay that is not
// there, a scenery whose elevation matrix is cut short. The cruise goes on
// with the rest, and a notice over it names the situation's file, as this
// system spells its path, and what was left out.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/globals.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "platform/fs/fs.h"
#include "support_world_frame.h"
#include "terrain/elevation_files.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int first_frames = 3;

struct left_out_display : world_window_test {
  // The scenery is copied: one test cuts its elevation matrix.
  left_out_display() : world_window_test("left_out_display", true) {}
};

// The program started, the situation at `path` entered from its start
// screen as `korrin --situation` enters it, and its first drawn frames;
// then the notice over the cruise as "caption: text", empty when none.
std::string notice_after_starting(const char* path) {
  if (!g_scene.start_up() || g_app.device->is_null()) return "no GL device";
  g_gui.set_page(start_screen);
  EXPECT_TRUE(start_cruise_from_file(&g_gui, path));
  run_world_frames(first_frames);
  if (!g_gui.find_page(message_page)) return "";
  return std::string(g_overlay.message_caption) + ": " + g_overlay.message_text;
}

void expect_named(const std::string& notice, std::initializer_list<const char*> names) {
  for (const char* name : names) EXPECT_NE(notice.find(name), std::string::npos) << name << " in \"" << notice << "\"";
  EXPECT_EQ(notice.find('\\'), std::string::npos) << "paths as this system spells them: " << notice;
}

}  // namespace

TEST_F(left_out_display, a_misspelt_vehicle_and_a_missing_replay_are_told_and_the_rest_sails) {
  std::string text;
  ASSERT_TRUE(fs_read_whole_file("situations/Harbour Departure.txt", text));
  const std::string tug = "Harbour Tug\t[vehicle_name]";
  const std::string launch = "Harbour Launch\t[vehicle_name]\r\n";
  ASSERT_NE(text.find(tug), std::string::npos);
  ASSERT_NE(text.find(launch), std::string::npos);
  text.replace(text.find(tug), tug.size(), "Harbour Tugg\t[vehicle_name]");
  text.insert(text.find(launch) + launch.size(), "lap.rep\t[vehicle_replay]\r\n");
  ASSERT_TRUE(fs_write_file_atomic("situations/Left Out.txt", text.data(), text.size()));

  const std::string notice = notice_after_starting("situations\\Left Out.txt");
  if (notice == "no GL device") GTEST_SKIP() << notice;
  expect_named(notice, {"situations/Left Out.txt", "Harbour Tugg", "lap.rep"});
  EXPECT_EQ(scene_vehicle_named("Harbour Tug"), nullptr);
  EXPECT_EQ(g_scene.present_vehicle_count(), 6) << "every other vehicle of the harbour";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  EXPECT_STREQ(g_scene.own_vehicle->vehicle_name, "Harbour Launch");
  EXPECT_EQ(g_world.scenery_loaded, 1);
}

TEST_F(left_out_display, a_scenery_whose_elevation_matrix_is_cut_short_is_told_and_the_cruise_goes_on) {
  const std::string matrix = first_file_in_folder("scenery\\Sample Bay", "*.bin");
  ASSERT_FALSE(matrix.empty());
  std::string bytes;
  ASSERT_TRUE(fs_read_whole_file(matrix, bytes));
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(fs_write_file_atomic(matrix, bytes.data(), bytes.size()));
  const std::string shown = fs_native_path(matrix);

  const std::string notice = notice_after_starting("situations\\Harbour Departure.txt");
  if (notice == "no GL device") GTEST_SKIP() << notice;
  expect_named(notice, {"situations/Harbour Departure.txt", shown.c_str()});
  EXPECT_EQ(g_world.scenery_loaded, 0) << "no land";
  EXPECT_EQ(g_scene.present_vehicle_count(), 7) << "the harbour's vehicles on the plain globe";
}
