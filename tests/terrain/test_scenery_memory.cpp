/*
 * Switches between sceneries again and again and checks that no table, frame or cache grows with
 * the number of changes. A temporary data tree is written once for the suite; each test works
 * inside it on its own null device and puts the working folder back afterwards. After each change
 * the counts held by the global scene, world and app are gathered into one value, and every later
 * cycle must give the same values as the first, step for step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "tools/datagen/sample_bay_objects.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/sample_world.h"

namespace {

namespace stdfs = std::filesystem;

// What a loaded scenery holds, to compare cycle by cycle.
struct scenery_state {
  int32_t names = 0, objects = 0, indexed = 0, locations = 0, titles = 0, runways = 0, beacons = 0;
  int32_t cached_meshes = 0, cached_textures = 0, frames = 0, navaids = 0;
  bool operator==(const scenery_state&) const = default;
};

// Counts the frame itself and, by recursion, everything below it. A null root counts as 0, so a
// tree that was never made can be passed as it is.
int32_t frames_under(const frame* f) {
  if (!f) return 0;
  int32_t n = 1;
  for (int32_t i = 0; i < f->child_count; ++i) n += frames_under(f->children[i]);
  return n;
}

scenery_state state_now() {
  const scene& s = g_scene;
  // The values are matched to the fields by position, so a new field in scenery_state has to be
  // added at the same place here. The two zeros are cached_textures and frames, which the loops
  // below fill in.
  scenery_state st{s.mesh_count, s.object_count, s.indexed_object_count, s.location_count, s.title_count,
                   s.runway_count, s.beacon_count, s.mesh_cache_count, 0, 0, g_world.navaid_count};
  for (int32_t c : g_app.cache.counts)
    if (c > 0) ++st.cached_textures;
  for (const frame* root : {s.effects, s.objects, s.anchors, s.transps, s.roads, s.runways}) st.frames += frames_under(root);
  return st;
}

// Pads the key with blanks to 23 columns before the equals sign. A key longer than that would be
// cut off by the resize; the longest one used here, elev_m_missing_flag, has 19 characters.
std::string header_line(const char* key, const char* value) {
  std::string l = key;
  l.resize(23, ' ');
  return l + "= " + value + "\n";
}

// The data tree made by the generator's code, with a second tiny scenery
// ("Cove", 16 x 16 heights next to Sample Bay) holding a few objects.
class scenery_memory_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (stdfs::temp_directory_path() / "korrin_scenery_memory_XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer itself, so the string has to be writable and
    // holds the real folder name only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tree = pattern;
    ASSERT_TRUE(fs_create_directories(tree + "/common") && fs_create_directories(tree + "/scenery/Cove"));
    ASSERT_TRUE(write_sample_world(tree));
    ASSERT_TRUE(write_sample_models(tree));
    ASSERT_TRUE(write_sample_bay_objects(tree));
    const std::string cove = tree + "/scenery/Cove/";
    const std::string header =
        header_line("file_title", "plain") + header_line("data_format", "int16") +
        header_line("map_projection", "Lat/Lon") + header_line("left_map_x", "6.000000") +
        header_line("lower_map_y", "43.000000") + header_line("right_map_x", "6.010000") +
        header_line("upper_map_y", "43.010000") + header_line("number_of_rows", "16") +
        header_line("number_of_columns", "16") + header_line("elev_m_unit", "meters") +
        header_line("elev_m_minimum", "-4") + header_line("elev_m_maximum", "12") +
        header_line("elev_m_missing_flag", "-9999");
    std::string bytes;
    // 256 samples of two bytes, low byte first. k % 16 is the column, so in every row columns 0 to
    // 7 lie at -4 and columns 8 to 15 at 12, the minimum and maximum given in the header.
    for (int k = 0; k < 256; ++k) {
      const int16_t h = static_cast<int16_t>(k % 16 < 8 ? -4 : 12);
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) & 0xFF));
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) >> 8));
    }
    ASSERT_TRUE(fs_write_file_atomic(cove + "cove.hdr", header.data(), header.size()));
    ASSERT_TRUE(fs_write_file_atomic(cove + "cove.bin", bytes.data(), bytes.size()));
    const std::string objects =
        "common\\house_b.x\t6.007\t43.005\t0\t0\t1\t1\t1\n"
        "common\\float_can_red.x\t6.002\t43.005\t0\t0\t1\t1\t1\n"
        "runway_cove.jpg\t6.008\t43.004\t0\t1\t2\t0.3\t1\n"
        "[Blink]\t6.002\t43.005\t2\t1\t255\t0\t0\n";
    ASSERT_TRUE(fs_write_file_atomic(cove + "objects.txt", objects.data(), objects.size()));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    stdfs::remove_all(tree, ignored);
  }
  void SetUp() override {
    previous = fs_working_folder();
    ASSERT_TRUE(fs_set_working_folder(tree));
    ASSERT_EQ(gfx_create_null_device(320, 240, &device), S_OK);
    g_app.device = device;
    g_world.origin_offset = {};
    g_world.index_scenery();
    g_scene.set_position(0, 10, 0);
  }
  // The scenery and the cached textures go while the device still exists; the device itself is
  // released last, after the app has stopped pointing to it.
  void TearDown() override {
    g_scene.unload_scenery(true);
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
    g_world.origin_offset = {};
    fs_set_working_folder(previous);
  }
  // Gives the place in the list plus one, which keeps 0 free for "not found". The test also passes
  // 0 to change_scenery, as the step that leaves no scenery loaded.
  int index_of(const char* name) const {
    for (int i = 0; i < g_world.scenery_count; ++i)
      if (std::string(g_world.scenery_names[static_cast<size_t>(i)].data()) == name) return i + 1;
    return 0;
  }

  static std::string tree;
  std::string previous;
  gfx_device* device = nullptr;
};
std::string scenery_memory_test::tree;

TEST_F(scenery_memory_test, twenty_cycles_of_changes_hold_the_same_tables_frames_and_caches) {
  const int bay = index_of("Sample Bay"), cove = index_of("Cove");
  ASSERT_GT(bay, 0);
  ASSERT_GT(cove, 0);
  std::vector<scenery_state> firsts;
  for (int cycle = 0; cycle < 20; ++cycle) {
    std::vector<scenery_state> now;
    for (int index : {bay, cove, 0}) {
      // The camera is moved first, to the middle of Cove (6.00 to 6.01 by 43.00 to 43.01) or into
      // Sample Bay, because objects are made near the camera and the frame counts depend on it.
      g_world.camera_east = index == cove ? 6.005f : 5.05f;
      g_world.camera_north = index == cove ? 43.005f : 43.05f;
      g_scene.set_position(0, 10, 0);
      g_scene.change_scenery(index);
      now.push_back(state_now());
    }
    // The first cycle is the yardstick. It is also checked for real content, since twenty equally
    // empty loads would compare equal too.
    if (cycle == 0) {
      firsts = now;
      EXPECT_GT(firsts[0].objects, 10) << "Sample Bay's objects";
      EXPECT_GT(firsts[0].frames, firsts[2].frames) << "objects were made near the camera";
      EXPECT_EQ(firsts[0].navaids, 3);
      EXPECT_EQ(firsts[1].runways, 1);
      EXPECT_EQ(firsts[2].objects, 0);
      continue;
    }
    for (size_t k = 0; k < now.size(); ++k) EXPECT_TRUE(now[k] == firsts[k]) << "cycle " << cycle << " step " << k;
  }
}

}  // namespace
