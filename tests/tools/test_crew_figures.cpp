// The generated pilot and crew figures and the fleet's crew and effect
// files, read back through the program's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/fs/fs.h"
#include "tools/datagen/crew_figures.h"
#include "effects/smoke.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// The length of a set is the time of its latest rotation key, over all its animations, turned from
// ticks into seconds. Other kinds of key are not looked at, and a set without rotation keys gives
// 0.
double set_seconds(const x_scene& s, const x_animation_set& set) {
  uint32_t last = 0;
  for (const x_animation& a : set.animations)
    for (const x_rotation_key& k : a.rotation_keys) last = std::max(last, k.time);
  return static_cast<double>(last) / s.ticks_per_second;
}

}  // namespace

TEST(crew_figures, the_pilot_has_the_eight_poses_on_the_figure_bones) {
  const x_scene s = make_pilot_figure();
  std::set<std::string> names;
  for (const x_animation_set& set : s.animation_sets) {
    names.insert(set.name);
    // A track moves the figure only if its target names a frame of the same scene, so each target
    // is looked up there.
    for (const x_animation& a : set.animations) EXPECT_NE(s.find_frame(a.target), x_none) << a.target;
  }
  // Comparing as sets leaves the order of the poses free, but a missing or an extra name fails.
  EXPECT_EQ(names, (std::set<std::string>{"stop", "run", "prone", "pull", "left", "stand", "push", "right"}));
  for (const x_animation_set& set : s.animation_sets) {
    const double expected = set.name == "run" ? 0.8 : 1.0;
    EXPECT_DOUBLE_EQ(set_seconds(s, set), expected) << set.name;
  }
  // This has to stop the test when it fails, because the next line reads the first mesh.
  ASSERT_FALSE(s.meshes.empty());
  EXPECT_FALSE(s.meshes[0].skin_weights.empty()) << "the skinned figure";
}

TEST(crew_figures, the_crew_figure_track_spans_every_range_and_carries_normals) {
  const x_scene s = make_crew_figure();
  ASSERT_EQ(s.animation_sets.size(), 1u);
  // Multiplying by the tick rate undoes the division in set_seconds, so the 120 is the last key's
  // time in ticks, whatever the rate.
  EXPECT_DOUBLE_EQ(set_seconds(s, s.animation_sets[0]) * s.ticks_per_second, 120);
  for (const x_mesh& m : s.meshes) EXPECT_FALSE(m.normals.empty()) << m.name;
}

TEST(crew_figures, the_fleet_files_read_back_as_crews_and_smokes) {
  const std::string previous = fs_working_folder();
  // mkdtemp replaces the six X in place, so from the next line on this string is the name of the
  // new folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "korrin_crew_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  ASSERT_TRUE(fs_create_directories(pattern + "/vehicles/Harbour Tug"));
  ASSERT_TRUE(write_crew_and_effect_files(pattern));
  // The crew paths below are relative, so they are looked up under the scratch folder only once it
  // is the working folder.
  ASSERT_TRUE(fs_set_working_folder(pattern));
  crew_member helm, sheet;
  ASSERT_TRUE(helm.read_crew_animation("vehicles\\Harbour Launch\\pilot0.cfg"));
  EXPECT_STREQ(helm.name, "crew_hand");
  // Neighbouring ranges share their border: steering ends at 20, where the throttle begins.
  EXPECT_FLOAT_EQ(helm.range_last[crew_steer], 20);
  EXPECT_FLOAT_EQ(helm.range_first[crew_throttle], 20);
  ASSERT_TRUE(sheet.read_crew_animation("vehicles\\Day Sloop\\pilot1.cfg"));
  EXPECT_FLOAT_EQ(sheet.range_first[crew_main_sheet], 40);
  EXPECT_FLOAT_EQ(sheet.range_last[crew_main_reef], 80);
  EXPECT_EQ(sheet.delay, 6000);

  auto ship = std::make_unique<vehicle>();
  std::snprintf(ship->vehicle_name, sizeof ship->vehicle_name, "Harbour Tug");
  ASSERT_TRUE(create_frame(nullptr, &ship->effects_frame, "smoke_frame"));
  ASSERT_TRUE(ship->read_smokes());
  ASSERT_EQ(ship->smoke_count, 2);
  EXPECT_FALSE(ship->smokes[0]->horn_smoke);
  EXPECT_TRUE(ship->smokes[1]->horn_smoke);
  // The ship lives until the end of the test, longer than the frame. Its pointers to the frame and
  // the smokes are therefore cleared before delete_frame, which leaves its destructor nothing
  // stale to follow.
  frame_node* root = ship->effects_frame;
  ship->effects_frame = nullptr;
  ship->smokes.fill(nullptr);
  delete_frame(root);
  EXPECT_TRUE(std::filesystem::exists(pattern + "/pilots/crew_hand.x"));
  EXPECT_TRUE(std::filesystem::exists(pattern + "/pilots/skipper/pilot.x"));
  // The working folder belongs to the whole process, so it is put back for later tests, and before
  // the folder it points to is removed.
  fs_set_working_folder(previous);
  std::filesystem::remove_all(pattern);
}
