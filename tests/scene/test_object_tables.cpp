// The instance table starts small and grows as a scenery's objects are read:
// every entry read keeps its place, position and kind across the growth, and
// the limit of entries stays where it was.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "support_scenery.h"

namespace {

// Checks that the scene's parallel object tables (mesh index, record, frame) keep their entries
// when they grow. One test fills the tables by hand and asks for room directly. The other two
// write a text file with more rows than the first table holds and load it through
// load_objects_file or load_object_index. The position helpers give the value written for a row
// and the value expected back, so a row landing in the wrong place shows up as a wrong x or z.
class object_tables_test : public bay_scenery_test {
 protected:
  // Grid x of object i: distinct for every object, inside the scenery.
  static float x_of(int32_t i) { return 100.0f + static_cast<float>(i % 4000); }
  // Integer division starts a new row after 4000 objects: object 4001 lies at x 101, z 600.
  static float z_of(int32_t i) { return 100.0f + static_cast<float>(i / 4000) * 500.0f; }

};

// More objects than the table starts with, across several doublings.
constexpr int32_t many = 3 * object_table_first_size + 7;

TEST_F(object_tables_test, a_fresh_table_is_small_and_grows_keeping_its_entries) {
  ASSERT_TRUE(g_scene.allocate_object_tables());
  EXPECT_EQ(g_scene.object_table_size, object_table_first_size);
  for (int32_t i = 0; i < object_table_first_size; ++i) {
    g_scene.object_mesh_index[static_cast<size_t>(i)] = i % 5;
    g_scene.object_records[static_cast<size_t>(i)].x = static_cast<float>(i);
    // A made-up pointer, only compared here and never followed. The i + 1 keeps entry 0 from being
    // null, which is the value an empty entry must have further down.
    g_scene.object_frames[static_cast<size_t>(i)] = reinterpret_cast<frame*>(static_cast<uintptr_t>(i + 1) * 16);
  }
  // One entry more than the table holds, so it has to grow. The new size is checked as a lower
  // bound because growth may add more than was asked for.
  ASSERT_TRUE(g_scene.reserve_object_entries(object_table_first_size + 1));
  EXPECT_GE(g_scene.object_table_size, object_table_first_size + 1);
  for (int32_t i = 0; i < object_table_first_size; ++i) {
    ASSERT_EQ(g_scene.object_mesh_index[static_cast<size_t>(i)], i % 5) << i;
    ASSERT_EQ(g_scene.object_records[static_cast<size_t>(i)].x, static_cast<float>(i)) << i;
    ASSERT_EQ(g_scene.object_frames[static_cast<size_t>(i)],
              reinterpret_cast<frame*>(static_cast<uintptr_t>(i + 1) * 16))
        << i;
  }
  // The new entries start empty.
  EXPECT_EQ(g_scene.object_mesh_index[static_cast<size_t>(object_table_first_size)], 0);
  EXPECT_EQ(g_scene.object_frames[static_cast<size_t>(object_table_first_size)], nullptr);

  // The limit holds: nothing beyond it, and a refused growth keeps the table.
  const int32_t size = g_scene.object_table_size;
  EXPECT_FALSE(g_scene.reserve_object_entries(object_capacity + 1));
  EXPECT_EQ(g_scene.object_table_size, size);
  EXPECT_EQ(g_scene.object_records[1].x, 1.0f);
  EXPECT_TRUE(g_scene.reserve_object_entries(size)) << "what it holds already needs no growth";

  g_scene.unload_scenery(false);
  EXPECT_EQ(g_scene.object_records, nullptr);
  EXPECT_EQ(g_scene.object_table_size, 0);
}

TEST_F(object_tables_test, an_object_file_longer_than_the_first_table_is_read_whole) {
  std::string text;
  for (int32_t i = 0; i < many; ++i)
    text += "common\\hut.x\t" + geo_fields(x_of(i), z_of(i)) + "\t0\t" + std::to_string(i % 7) + "\t1\t1\t1\n";
  folder.write("scenery/Bay/objects.txt", text);
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  ASSERT_EQ(g_scene.object_count, many);
  EXPECT_EQ(g_scene.mesh_count, 1) << "one name for all";
  EXPECT_GE(g_scene.object_table_size, many);
  EXPECT_LT(g_scene.object_table_size, object_capacity) << "sized to the scenery, not to the limit";
  // The indices sit on both sides of the first growth, at twice the first size and at the very
  // end, where a copy that is one entry off would show.
  for (int32_t i : {0, object_table_first_size - 1, object_table_first_size, 2 * object_table_first_size, many - 1}) {
    const object_record& o = g_scene.object_records[static_cast<size_t>(i)];
    // The position went through geo_fields on its way into the file, hence the tolerance; the
    // index file below holds plain x and z.
    EXPECT_NEAR(o.x, x_of(i), 0.5f) << i;
    EXPECT_NEAR(o.z, z_of(i), 0.5f) << i;
    EXPECT_FLOAT_EQ(o.params[1], static_cast<float>(i % 7)) << i;
    EXPECT_EQ(g_scene.object_mesh_index[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(g_scene.object_frames[static_cast<size_t>(i)], nullptr) << i;
  }
}

TEST_F(object_tables_test, an_object_index_longer_than_the_first_table_is_read_whole) {
  std::string text = "[object_index]\n\ncommon\\hut.x\t0\t0\t1\t1\t1\nbuoy.x\t0\t0\t2\t2\t2\n\n[object_list]\n\n";
  // The last column picks a row of [object_index], so even objects expect mesh 0 and odd ones mesh
  // 1.
  for (int32_t i = 0; i < many; ++i)
    text += std::to_string(x_of(i)) + "\t" + std::to_string(z_of(i)) + "\t" + std::to_string(i % 2) + "\n";
  folder.write("scenery/Bay/index.txt", text);
  ASSERT_TRUE(g_scene.load_object_index("index.txt"));
  ASSERT_EQ(g_scene.object_count, many);
  EXPECT_EQ(g_scene.indexed_object_count, many);
  for (int32_t i : {0, object_table_first_size, many - 1}) {
    EXPECT_FLOAT_EQ(g_scene.object_records[static_cast<size_t>(i)].x, x_of(i)) << i;
    EXPECT_FLOAT_EQ(g_scene.object_records[static_cast<size_t>(i)].z, z_of(i)) << i;
    EXPECT_EQ(g_scene.object_mesh_index[static_cast<size_t>(i)], i % 2) << i;
  }
}

}  // namespace
