// Saving the user objects of Sample Bay as the generator made them: the
// file comes back as it was read, line for line, except for what the user
// changed in the designer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "run_together.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_design.h"
#include "support_designer.h"
#include "support_full_disk.h"
#include "tools/datagen/sample_bay_lights.h"
#include "tools/datagen/sample_bay_objects.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/sample_world.h"

namespace {

constexpr const char* bay_objects = "scenery/Sample Bay/objects.txt";

// The generator's Sample Bay (ground and objects), made once for these
// tests in a folder of their own that is the working folder while a test
// runs; each test begins with the generator's objects.txt. Its user objects
// are read and stand around a camera over the harbour.
[[maybe_unused]] const bool together = run_suite_together("user_objects_file_test");

class user_objects_file_test : public design_test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korrin_user_objects_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tree = pattern;
    ASSERT_TRUE(write_sample_world(tree));
    ASSERT_TRUE(fs_create_directories(tree + "/common"));
    ASSERT_TRUE(write_sample_models(tree));
    ASSERT_TRUE(write_sample_bay_objects(tree));
    ASSERT_TRUE(write_sample_bay_lights(tree));
    std::ifstream in(std::filesystem::path(tree) / bay_objects, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    original = text.str();
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(tree, ignored);
  }
  void SetUp() override {
    design_test::SetUp();
    ASSERT_FALSE(original.empty());
    ASSERT_TRUE(fs_set_working_folder(tree));
    ASSERT_TRUE(fs_write_file_atomic(bay_objects, original.data(), original.size()));
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Sample Bay");
    ASSERT_TRUE(g_scene.terrain.load("Sample Bay"));
    float x = 0, z = 0;
    g_scene.terrain.geo_to_world(static_cast<float>(sample_bay::centre_lon), static_cast<float>(sample_bay::centre_lat),
                                 &x, &z);
    place_camera({x, 60, z - 300}, 0, -0.3f);
    g_scene.world = eye;
    read_user_objects();
  }
  void TearDown() override {
    g_world.clear_selection();
    g_world.design_mode = 0;
    fs_set_working_folder(folder.path());
    design_test::TearDown();
  }
  // objects.txt read afresh into the tables, its objects made in range.
  void read_user_objects() {
    g_world.clear_selection();
    g_scene.mesh_count = g_scene.object_count = g_scene.indexed_object_count = 0;
    ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
    g_scene.load_objects_in_range(true);
  }
  // The first entry whose name holds `word`, -1 when none.
  static int32_t entry_named(const char* word, int32_t after = -1) {
    for (int32_t i = after + 1; i < g_scene.object_count; ++i) {
      const int32_t k = g_scene.object_mesh_index[i];
      if (k >= 0 && std::strstr(g_scene.mesh_names[static_cast<size_t>(k)].data(), word)) return i;
    }
    return -1;
  }
  static std::string saved() {
    EXPECT_TRUE(g_scene.save_user_objects());
    std::string text;
    EXPECT_TRUE(fs_read_whole_file(bay_objects, text));
    return text;
  }

  static std::string tree, original;
};
std::string user_objects_file_test::tree, user_objects_file_test::original;

TEST_F(user_objects_file_test, a_save_without_edits_leaves_the_file_byte_for_byte) {
  // Objects that move by themselves (the floating marks, the ferry) have
  // frames standing; nothing was edited.
  ASSERT_GE(entry_named("cardinal_n.def"), 0);
  ASSERT_NE(g_scene.object_frames[entry_named("cardinal_n.def")], nullptr);
  EXPECT_EQ(saved(), original);
  read_user_objects();
  EXPECT_EQ(saved(), original) << "and again after reading the saved file";
}

TEST_F(user_objects_file_test, a_moved_object_changes_its_own_line_and_nothing_else) {
  const int32_t house = entry_named("house_a.x");
  ASSERT_GE(house, 0);
  frame* f = g_scene.object_frames[house];
  ASSERT_NE(f, nullptr);
  const float before_x = f->world.m[3][0];
  f->camera_distance = 100;
  g_world.design_mode = design_pick_bit;
  g_world.add_to_selection(f);
  g_world.design_mode = 1;  // Move X
  g_world.edit_selection_by_drag(440, 300, 400, 300);
  ASSERT_GT(f->world.m[3][0], before_x + 1.0f);

  const std::vector<std::string> was = lines_of(original), now = lines_of(saved());
  ASSERT_EQ(now.size(), was.size());
  int changed = 0;
  for (size_t i = 0; i < was.size(); ++i) {
    if (now[i] == was[i]) continue;
    ++changed;
    EXPECT_EQ(was[i].rfind("common\\house_a.x\t", 0), 0u) << was[i];
    EXPECT_EQ(now[i].rfind("common\\house_a.x\t", 0), 0u) << "the name as written: " << now[i];
  }
  EXPECT_EQ(changed, 1);

  // Read back, the house stands where it was moved to, at the height it was
  // moved at.
  float east = 0, north = 0, ground = 0;
  g_scene.terrain.world_to_geo(&east, &north, f->world.m[3][0], f->world.m[3][2]);
  g_world.ground_altitude(f->world.m[3][0], f->world.m[3][2], &ground);
  const float height = f->world.m[3][1] - ground;
  read_user_objects();
  const int32_t again = entry_named("house_a.x");
  ASSERT_GE(again, 0);
  const object_record& r = g_scene.object_records[again];
  EXPECT_NEAR(r.east, east, 1e-5);
  EXPECT_NEAR(r.north, north, 1e-5);
  EXPECT_NEAR(r.params[0], height, 1e-3);
  EXPECT_NEAR(r.params[1], 0.2f, 1e-4) << "its heading kept";
}

TEST_F(user_objects_file_test, a_deleted_crate_of_a_group_writes_the_rest_of_the_group_line_by_line) {
  std::vector<int32_t> crates;
  for (int32_t i = entry_named("box.x"); i >= 0; i = entry_named("box.x", i)) crates.push_back(i);
  ASSERT_EQ(crates.size(), 4u);
  std::vector<object_record> kept;
  for (size_t k = 1; k < crates.size(); ++k) kept.push_back(g_scene.object_records[crates[k]]);
  frame* first = g_scene.object_frames[crates[0]];
  ASSERT_NE(first, nullptr);
  g_world.design_mode = design_pick_bit;
  g_world.add_to_selection(first);
  g_world.delete_selection();

  const std::string text = saved();
  EXPECT_EQ(text.find("moorings.txt"), std::string::npos) << "the group's line gives way to its crates";
  for (const std::string& line : lines_of(original)) {
    if (line.find("moorings.txt") != std::string::npos) continue;
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
  }

  read_user_objects();
  std::vector<int32_t> now;
  for (int32_t i = entry_named("box.x"); i >= 0; i = entry_named("box.x", i)) now.push_back(i);
  ASSERT_EQ(now.size(), kept.size());
  for (size_t k = 0; k < kept.size(); ++k) {
    const object_record& r = g_scene.object_records[now[k]];
    EXPECT_NEAR(r.east, kept[k].east, 1e-5) << k;
    EXPECT_NEAR(r.north, kept[k].north, 1e-5) << k;
    for (size_t q = 0; q < 5; ++q) EXPECT_NEAR(r.params[q], kept[k].params[q], 1e-4) << k << " " << q;
  }
}

// Design > Objects, add box.x, then Files > Save user objects, and again:
// the lines read stay as they were, the box follows them once under its
// file name, and it reads back.
TEST_F(user_objects_file_test, an_added_box_follows_the_lines_read_and_a_second_save_writes_the_same) {
  g_world.design_mode = design_pick_bit;
  g_world.create_design_object("common\\box.x");
  frame* box = g_world.current_design_object;
  ASSERT_NE(box, nullptr);
  const std::string first = saved();
  ASSERT_EQ(first.rfind(original, 0), 0u) << "the lines read come first, as they were";
  const std::string added = first.substr(original.size());
  EXPECT_EQ(added.rfind("\n// User objects added in geographic coordinates\n\nbox.x\t", 0), 0u) << added;
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 4) << added;
  EXPECT_EQ(saved(), first) << "a second save writes over the text read, not over the first save";

  g_world.clear_selection();
  delete_frame(box);
  read_user_objects();
  int32_t last_box = -1;
  for (int32_t i = entry_named("box.x"); i >= 0; i = entry_named("box.x", i)) last_box = i;
  ASSERT_EQ(last_box, g_scene.object_count - 1) << "the added box is the last entry";
  EXPECT_NE(g_scene.object_frames[last_box], nullptr) << "its model found";
  EXPECT_EQ(saved(), first);
}

// A save that fails at the commit (the disk full) leaves the file as it was,
// and the next save still writes over the text read: group lines, the
// header comment, the folders of the names and the positions as written.
TEST_F(user_objects_file_test, a_save_after_a_failed_save_writes_as_the_first_did) {
  g_world.design_mode = design_pick_bit;
  g_world.create_design_object("common\\box.x");
  ASSERT_NE(g_world.current_design_object, nullptr);
  const std::string first = saved();
  ASSERT_EQ(first.rfind(original, 0), 0u);

  EXPECT_FALSE(with_full_disk(30, [] { return g_scene.save_user_objects(); }));
  std::string now;
  ASSERT_TRUE(fs_read_whole_file(bay_objects, now));
  EXPECT_EQ(now, first) << "the failed save left the file as it was";

  EXPECT_EQ(saved(), first);
}

}  // namespace
