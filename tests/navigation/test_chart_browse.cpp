// The chart beyond the loaded scenery: the scenery found under a press, the
// place files of a browsed scenery read by the scene's own readers, the
// chosen scenery shown whole, and a move to a point that takes the clock
// into the point's time zone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "app/globals.h"
#include "navigation/naval_map.h"
#include "scene_graph/frame.h"

namespace {

namespace fsys = std::filesystem;

struct scenery_entry {
  const char* name;
  float west, south, east, north;
};

// Runs each test inside its own temporary folder, with a scenery index the test fills in by hand.
// The index arrays are global, but only their count is saved and restored: entries past the count
// may keep old contents.
class chart_browse_test : public ::testing::Test {
 protected:
  void SetUp() override {
    chart = std::make_unique<naval_map>();
    previous = fsys::current_path();
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/chart_browse_XXXXXX";
    folder = mkdtemp(pattern);
    fsys::current_path(folder);
    saved_count = g_world.scenery_count;
  }
  void TearDown() override {
    // The working directory moves back first, so that the process is not left standing in a folder
    // that has been deleted.
    fsys::current_path(previous);
    fsys::remove_all(folder);
    g_world.scenery_count = saved_count;
  }
  // Spreads the entries over the parallel index arrays, one slot each from 0. The chart numbers
  // sceneries from 1 and keeps 0 for none, so the entry in slot 0 is browsed scenery 1.
  void set_index(std::initializer_list<scenery_entry> entries) {
    int32_t i = 0;
    for (const scenery_entry& e : entries) {
      std::snprintf(g_world.scenery_names[static_cast<size_t>(i)].data(), index_name_size, "%s", e.name);
      g_world.left_map_x[static_cast<size_t>(i)] = e.west;
      g_world.lower_map_y[static_cast<size_t>(i)] = e.south;
      g_world.right_map_x[static_cast<size_t>(i)] = e.east;
      g_world.upper_map_y[static_cast<size_t>(i)] = e.north;
      ++i;
    }
    g_world.scenery_count = i;
  }
  // Opening the stream truncates an existing file, so a later case fully replaces the text of an
  // earlier one. An empty text still leaves an empty file behind, which is not the same case as a
  // missing file.
  void write(const std::string& scenery, const char* file, const std::string& text) const {
    fsys::create_directories(folder + "/scenery/" + scenery);
    std::ofstream(folder + "/scenery/" + scenery + "/" + file) << text;
  }
  std::unique_ptr<naval_map> chart;
  fsys::path previous;
  std::string folder;
  int32_t saved_count = 0;
};

// Wide spans 10 degrees of longitude and Narrow 2, so a press at 5, 43 lies in both and picks
// number 2. The bounds are exclusive: at longitude 4, exactly Narrow's west edge, only Wide
// counts. A scenery already browsed is kept while the press is still inside it, even where a
// narrower one would otherwise win.
TEST_F(chart_browse_test, the_narrowest_scenery_under_the_press_is_browsed) {
  set_index({{"Wide", 0, 40, 10, 50}, {"Narrow", 4, 42, 6, 44}, {"Other", 20, 40, 30, 50}});
  struct press_case {
    const char* name;
    float lon, lat;
    int32_t browsed_before, browsed_after;
  };
  const press_case cases[] = {
      {"inside both: the narrower", 5, 43, 0, 2},
      {"inside the wide one only", 1, 41, 0, 1},
      {"on the narrow one's west edge", 4, 43, 0, 1},
      {"the browsed one wins over a narrower one", 5, 43, 1, 1},
      {"outside every scenery", 15, 43, 2, 0},
  };
  for (const press_case& c : cases) {
    chart->browsed_scenery = c.browsed_before;
    // Counts that are not zero beforehand show that leaving every scenery also empties the place
    // lists.
    chart->location_count = chart->title_count = 3;
    browse_scenery_at(*chart, c.lon, c.lat);
    EXPECT_EQ(chart->browsed_scenery, c.browsed_after) << c.name;
    if (!c.browsed_after) {
      EXPECT_EQ(chart->location_count + chart->title_count + chart->runway_count, 0) << c.name;
    }
  }
}

// Entries are numbers parted by any white space, and a list ends at the first bad one: after "nan
// 43 0" the valid third location is not read, which leaves a count of 1. A leading 0 0 0 ends the
// list in the same way. Titles are cut to 39 characters, and the rest of an overlong line is
// skipped, so the title on the next line still counts as the second.
TEST_F(chart_browse_test, the_place_files_of_the_browsed_scenery) {
  set_index({{"Rock", 5.1f, 43.0f, 5.15f, 43.05f}});
  const std::string long_title(80, 'x');
  struct file_case {
    const char* name;
    const char* locations;
    std::string titles;
    const char* runways;
    int32_t location_count, title_count, runway_count;
    std::string first_title;
  };
  const file_case cases[] = {
      {"a first entry of 0 0 0", "0 0 0\n5.12 43.02 1\n", "", "", 0, 0, 0, ""},
      {"a title after some blanks", "5.12 43.02 1.5\n5.13\n43.03 0\n", "12.5 41.25   Harbour\n",
       "5.12 43.01 0.5 800\n", 2, 1, 1, "Harbour"},
      {"an 80-character title", "", "5.12 43.02 " + long_title + "\n5.13 43.03 Second\n", "", 0, 2, 0,
       std::string(39, 'x')},
      {"a title line of 300 characters", "", "5.12 43.02 " + std::string(289, 'y') + "\n5.13 43.03 Second\n", "",
       0, 2, 0, std::string(39, 'y')},
      {"numbers that are not", "5.12 43.02 1\nnan 43 0\n5.13 43.03 0\n", "inf 43.02 Lost\n",
       "5.12 43.01 0.5 inf\n", 1, 0, 0, ""},
  };
  for (const file_case& c : cases) {
    write("Rock", "locations.txt", c.locations);
    write("Rock", "titles.txt", c.titles);
    write("Rock", "runways.txt", c.runways);
    // A stale count shows up in the cases whose runway file gives no entry, since the reader must
    // bring it back to 0.
    chart->runway_count = 7;
    read_scenery_chart_files(*chart, 1);
    EXPECT_EQ(chart->location_count, c.location_count) << c.name;
    EXPECT_EQ(chart->title_count, c.title_count) << c.name;
    EXPECT_EQ(chart->runway_count, c.runway_count) << c.name;
    if (c.title_count) {
      EXPECT_EQ(std::string(chart->title_names[0].data()), c.first_title) << c.name;
    }
  }
  // The entry of the blanks case, read across lines.
  write("Rock", "locations.txt", "5.12 43.02 1.5\n5.13\n43.03 0\n");
  write("Rock", "titles.txt", "12.5 41.25   Harbour\n");
  read_scenery_chart_files(*chart, 1);
  // The second location takes its longitude from the file's second line and its latitude from the
  // third.
  EXPECT_FLOAT_EQ(chart->locations[1][0], 5.13f);
  EXPECT_FLOAT_EQ(chart->locations[1][1], 43.03f);
  EXPECT_FLOAT_EQ(chart->title_positions[0][0], 12.5f);
  EXPECT_FLOAT_EQ(chart->title_positions[0][1], 41.25f);
  // A scenery without files has no places.
  fsys::remove_all(folder + "/scenery/Rock");
  // The previous read left two locations and one title, so this also checks that missing files
  // clear old results.
  read_scenery_chart_files(*chart, 1);
  EXPECT_EQ(chart->location_count + chart->title_count + chart->runway_count, 0);
}

// The zoom comes out as 360 divided by the scenery's height in degrees, with the height taken as
// at least 1: Tall is 3 degrees high and gives 120. Names match without regard to case, and the
// centre is the middle of the bounds, such as (5.1 + 5.15) / 2 = 5.125.
TEST_F(chart_browse_test, a_chosen_scenery_is_shown_whole) {
  set_index({{"Gull Rock", 5.1f, 43.0f, 5.15f, 43.4f}, {"Tall", 0, 0, 1, 3}});
  select_scenery(*chart, "gull rock");
  EXPECT_EQ(chart->browsed_scenery, 1);
  EXPECT_FLOAT_EQ(chart->zoom, 360.0f) << "a scenery 0.4 degree high counts as 1 degree";
  EXPECT_FLOAT_EQ(chart->centre_lon, 5.125f);
  EXPECT_FLOAT_EQ(chart->centre_lat, 43.2f);
  select_scenery(*chart, "Tall");
  EXPECT_FLOAT_EQ(chart->zoom, 120.0f);
  // A zoom that no selection above produced shows that an unknown name leaves the view alone,
  // along with the scenery browsed before.
  chart->zoom = 5;
  select_scenery(*chart, "Nowhere");
  EXPECT_EQ(chart->browsed_scenery, 2);
  EXPECT_FLOAT_EQ(chart->zoom, 5.0f);
}

// Adds the clock, the camera and the look angles to what is saved, because a move to a point
// writes to these globals and later tests would inherit them.
class chart_move_test : public chart_browse_test {
 protected:
  void SetUp() override {
    chart_browse_test::SetUp();
    // Cleared only after the base class has saved the count, which its own TearDown puts back.
    g_world.scenery_count = 0;
    saved = {g_world.time_of_day, g_world.time_offset, g_world.time_zone, g_world.daylight_saving,
             g_world.camera_east, g_world.scenery_loaded};
    g_world.scenery_loaded = 0;
    g_world.daylight_saving = 0;
    g_world.time_zone = 0;
    g_world.camera_east = 0;
    saved_world = g_scene.world;
    saved_local = g_scene.local;
    saved_look = {g_scene.look_pitch, g_scene.look_heading, g_scene.pointer.look_pitch, g_scene.pointer.look_heading};
  }
  void TearDown() override {
    g_world.time_of_day = saved.time_of_day;
    g_world.time_offset = saved.time_offset;
    g_world.time_zone = saved.time_zone;
    g_world.daylight_saving = saved.daylight_saving;
    g_world.camera_east = saved.camera_east;
    g_world.scenery_loaded = saved.loaded;
    g_scene.world = saved_world;
    g_scene.local = saved_local;
    g_scene.look_pitch = saved_look[0];
    g_scene.look_heading = saved_look[1];
    g_scene.pointer.look_pitch = saved_look[2];
    g_scene.pointer.look_heading = saved_look[3];
    // The commit comes after both pointer angles are back in place, so that it works on the
    // restored look and not on the one the test left.
    g_scene.pointer.commit_look();
    chart_browse_test::TearDown();
  }
  // The member order must match the brace list in SetUp, which fills this struct by position.
  struct kept {
    float time_of_day, time_offset;
    int32_t time_zone, daylight_saving;
    float camera_east;
    uint8_t loaded;
  } saved{};
  mat4 saved_world, saved_local;
  std::array<float, 4> saved_look{};
};

// The zone is the longitude divided by 15 and rounded: 7.4 gives 0.49 and stays in zone 0, while
// 7.6 gives 0.51 and moves to zone 1. The clock shifts by the same number of hours. From 23.5 it
// passes midnight to 0.5, and the time offset then grows by 24/365, about 0.066.
TEST_F(chart_move_test, the_clock_follows_the_zone_of_the_point_once) {
  struct move_case {
    float lon;
    float time_before;
    int32_t zone;
    float time_after;
    float days;
  };
  const move_case cases[] = {
      {7.4f, 12, 0, 12, 0},
      {7.6f, 12, 1, 13, 0},
      {-7.6f, 12, -1, 11, 0},
      {7.6f, 23.5f, 1, 0.5f, 24.0f / 365},
  };
  for (const move_case& c : cases) {
    // Each case starts again from zone 0; otherwise the shift would be measured from the zone of
    // the case before.
    g_world.time_zone = 0;
    g_world.camera_east = 0;
    g_world.time_of_day = c.time_before;
    g_world.time_offset = 100;
    chart->location_count = 1;
    chart->locations[0] = {c.lon, 43.0f, 0.5f};
    // The selection counts from 1, so this names the location stored in slot 0.
    chart->selected_location = 1;
    move_to_point(*chart, true);
    EXPECT_EQ(g_world.time_zone, c.zone) << c.lon;
    EXPECT_NEAR(g_world.time_of_day, c.time_after, 1e-4f) << c.lon;
    EXPECT_NEAR(g_world.time_offset, 100 + c.days, 1e-4f) << c.lon;
    EXPECT_TRUE(chart->render_now && chart->rebuild_contours);
  }
}

TEST_F(chart_move_test, the_free_camera_lands_at_the_place_and_keeps_its_heading_after_a_frame) {
  // A place 300 m from the world's origin, so that the frame moves no
  // floating origin.
  float lon = 0, lat = 0;
  g_world.world_to_geo(&lon, &lat, 300, -200);
  chart->location_count = 1;
  chart->locations[0] = {lon, lat, 1.0f};
  chart->selected_location = 1;
  move_to_point(*chart, false);
  // The next update rebuilds the free camera from its look angles.
  g_scene.camera::update(g_scene.pointer.look_pitch, g_scene.pointer.look_heading);
  const vec3 p = g_scene.world_position();
  EXPECT_NEAR(p.x, 300.0f, 0.5f);
  EXPECT_NEAR(p.z, -200.0f, 0.5f);
  // The heading is the third value of the location, in radians. It survives the update only if the
  // move also set the look angles, since the update rebuilds the camera from them.
  EXPECT_NEAR(frame_heading(&g_scene), 1.0f, 1e-3f);
  g_scene.camera::update(g_scene.pointer.look_pitch, g_scene.pointer.look_heading);
  EXPECT_NEAR(frame_heading(&g_scene), 1.0f, 1e-3f) << "and after the next one";
}

}  // namespace
