#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <vector>

#include "app/globals.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_update.h"

namespace {

// A grid of 4 x 4 tiles of 100 m: tile centres 100 m apart, half the grid
// 200 m.
class objects_in_range_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    g_scene.num_anchors = 4;
    g_scene.size_anchor = 100.0f;
    g_scene.create_object_arrays(false);
    ASSERT_TRUE(g_scene.allocate_object_tables());
    g_scene.mesh_count = 2;
    std::snprintf(g_scene.mesh_names[0].data(), mesh_name_size, "%s", "house");
    std::snprintf(g_scene.mesh_names[1].data(), mesh_name_size, "%s", "tree");
    // Found models: an entry whose file is missing makes no frame.
    g_scene.mesh_placements[0][5] = g_scene.mesh_placements[1][5] = 1.0f;
    created.clear();
    g_scene_services.create_scenery_object = [](frame* anchor, frame* transp, frame* road, frame* runway,
                                                int32_t kind, float dx, float dz, int32_t entry) {
      created.push_back(entry);
      EXPECT_STREQ(transp->name, "transp");
      EXPECT_STREQ(road->name, "road");
      EXPECT_STREQ(runway->name, "runway");
      create_scenery_object_frame(anchor, transp, road, runway, kind, dx, dz, entry);
    };
  }
  // An object of the table at absolute metres east and north.
  static void place(float east, float north, int32_t kind = 0) {
    const int32_t m = g_scene.object_count++;
    g_scene.object_records[static_cast<size_t>(m)].x = east;
    g_scene.object_records[static_cast<size_t>(m)].z = north;
    g_scene.object_mesh_index[static_cast<size_t>(m)] = kind;
  }
  static frame* shown(int32_t m) { return g_scene.object_frames[static_cast<size_t>(m)]; }
  static void camera_to(float x, float z) {
    g_scene.set_position(x, 0, z);
    g_scene.update_world();
  }

  static std::vector<int32_t> created;
};

std::vector<int32_t> objects_in_range_test::created;

TEST_F(objects_in_range_test, the_first_build_loads_every_tile_and_borders_belong_to_none) {
  place(30, 20);     // 0: in the tile centred on (0, 0)
  place(50, 0);      // 1: on the border of two tiles
  place(-230, -210); // 2: in the south-west corner tile centred on (-200, -200)
  place(500, 0);     // 3: outside the grid
  place(10, 10, 9);  // 4: a kind the name table does not hold
  place(-10, 10, -1);// 5: removed from the table
  camera_to(0, 0);
  g_scene.load_objects_in_range(true);
  ASSERT_EQ(g_scene.anchors->child_count, 16);
  ASSERT_EQ(g_scene.runways->child_count, 16);
  EXPECT_EQ(created, (std::vector<int32_t>{2, 0}));
  ASSERT_NE(shown(0), nullptr);
  EXPECT_STREQ(shown(0)->name, "house");
  EXPECT_EQ(shown(0)->parent, g_scene.anchors->children[2 * 4 + 2]);
  EXPECT_NEAR(shown(0)->local_x(), 30.0f, 1e-4);
  for (int32_t m : {1, 3, 4, 5}) EXPECT_EQ(shown(m), nullptr) << m;
  const frame* tile = g_scene.anchors->children[5];
  EXPECT_FLOAT_EQ(tile->radius, 100.0f);
  EXPECT_TRUE(tile->not_selectable);
  EXPECT_NEAR(tile->local_x(), -100.0f, 1e-4);
  EXPECT_NEAR(tile->local_z(), -100.0f, 1e-4);
}

TEST_F(objects_in_range_test, the_grid_follows_the_camera_across_a_tile_edge) {
  place(-190, 20);  // 0: in a western tile
  place(210, 20);   // 1: east of the grid until the camera moves east
  camera_to(0, 0);
  g_scene.load_objects_in_range(true);
  ASSERT_NE(shown(0), nullptr);
  EXPECT_EQ(shown(1), nullptr);
  frame* west_tile = g_scene.anchors->children[2 * 4 + 0];

  // Not yet past half the grid: nothing moves, nothing loads.
  created.clear();
  camera_to(-1, 0);
  g_scene.load_objects_in_range(false);
  camera_to(0, 0);
  g_scene.load_objects_in_range(false);
  EXPECT_TRUE(created.empty());

  // 10 m over the edge: the western column jumps east and loads there.
  camera_to(10, 0);
  g_scene.load_objects_in_range(false);
  EXPECT_EQ(created, std::vector<int32_t>{1});
  EXPECT_EQ(shown(0), nullptr) << "the table forgets the objects of a tile that moved";
  ASSERT_NE(shown(1), nullptr);
  EXPECT_EQ(shown(1)->parent, west_tile);
  EXPECT_NEAR(west_tile->local_x(), 200.0f, 1e-4);
  EXPECT_NEAR(shown(1)->local_x(), 10.0f, 1e-4);
  // The same column of the other arrays moved with it.
  EXPECT_NEAR(g_scene.roads->children[2 * 4]->local_x(), 200.0f, 1e-4);
}

TEST_F(objects_in_range_test, a_long_jump_moves_a_tile_several_grids_and_loads_it_once) {
  place(5030, 20);
  camera_to(0, 0);
  g_scene.load_objects_in_range(true);
  created.clear();
  camera_to(5000, 0);
  g_scene.load_objects_in_range(false);
  EXPECT_EQ(created, std::vector<int32_t>{0});
  for (int32_t k = 0; k < 16; ++k) {
    const float x = g_scene.anchors->children[k]->local_x();
    EXPECT_GE(x, 5000.0f - 200.0f);
    EXPECT_LE(x, 5000.0f + 200.0f);
  }
}

TEST_F(objects_in_range_test, the_floating_origin_is_taken_into_account) {
  g_world.origin_offset = {1000.0f, 0, 0};
  place(1030, 20);  // absolute
  camera_to(0, 0);  // world 0 is absolute 1000
  g_scene.load_objects_in_range(true);
  EXPECT_EQ(created, std::vector<int32_t>{0});
  EXPECT_NEAR(shown(0)->world_x(), 30.0f, 1e-3);
}

TEST_F(objects_in_range_test, grid_settings_that_would_hang_or_flood_are_refused) {
  struct setting_case {
    int32_t tiles;
    float size;
    int32_t anchors_made;
  };
  const setting_case cases[] = {{0, 100, 0}, {4, 0, 0}, {4, -5, 0}, {100000, 2000, 100 * 100}};
  for (const setting_case& c : cases) {
    g_scene.num_anchors = c.tiles;
    g_scene.size_anchor = c.size;
    g_scene.anchors->release();
    g_scene.load_objects_in_range(true);
    EXPECT_EQ(g_scene.anchors->child_count, c.anchors_made) << c.tiles << " " << c.size;
  }
}

}  // namespace
