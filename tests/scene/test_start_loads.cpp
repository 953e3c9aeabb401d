// What start-up and the first situation load: a situation in the scenery
// that is loaded already keeps its ground and leaves the scene a fresh load
// would; another scenery replaces the first whole; the scenery's map
// picture waits until it is asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/image/image.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "situations/situation.h"
#include "support_scenery.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

// A vehicle with frames and a body but no files.
bool stub_boat(vehicle* v, const char* folder, int32_t index) {
  if (!folder) return false;
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", folder);
  v->vehicle_index = index;
  v->type = vehicle_boat;
  v->model_size = 6.0f;
  create_frame(nullptr, &v->frame, folder);
  create_frame(v->frame, &v->view_frame, "camera");
  v->begin_build();
  v->make_main_element();
  v->sync_body_from_frame();
  return true;
}

// Everything of the scene a scenery load and a situation build: the
// ground, the object tables and frames, the lists, the vehicles, the place.
struct scene_state {
  std::string scenery;
  int32_t rows = 0, cols = 0;
  std::vector<int16_t> heights;
  std::vector<uint8_t> textures, levelled;
  int32_t objects = 0, indexed = 0, meshes = 0, runways = 0, beacons = 0, navaids = 0;
  // The array rules and the arrays made from them.
  int32_t array_rules = 0, arrays = 0;
  std::vector<std::string> mesh_names;
  std::vector<int32_t> kinds;
  std::vector<float> records;
  std::vector<int> frames;
  std::vector<std::string> vehicle_names;
  std::vector<float> vehicle_places;
  float origin[3] = {}, camera[3] = {};

  static scene_state of(const scene& s) {
    scene_state st;
    const terrain& land = s.terrain;
    st.scenery = g_world.scenery_name;
    st.rows = land.rows;
    st.cols = land.cols;
    const size_t cells = static_cast<size_t>(land.rows) * static_cast<size_t>(land.cols);
    if (land.elevations) st.heights.assign(land.elevations.get(), land.elevations.get() + cells);
    if (land.texture_map) st.textures.assign(land.texture_map.get(), land.texture_map.get() + cells);
    if (land.levelled_map) st.levelled.assign(land.levelled_map.get(), land.levelled_map.get() + cells);
    st.objects = s.object_count;
    st.indexed = s.indexed_object_count;
    st.meshes = s.mesh_count;
    st.runways = s.runway_count;
    st.beacons = s.beacon_count;
    st.navaids = g_world.navaid_count;
    st.array_rules = land.array_count;
    for (const array* a : land.arrays) st.arrays += a ? 1 : 0;
    for (int32_t i = 0; i < s.mesh_count; ++i) st.mesh_names.push_back(s.mesh_names[static_cast<size_t>(i)].data());
    for (int32_t i = 0; i < s.object_count; ++i) {
      st.kinds.push_back(s.object_mesh_index[static_cast<size_t>(i)]);
      const object_record& r = s.object_records[static_cast<size_t>(i)];
      st.records.insert(st.records.end(), {r.x, r.z, r.east, r.north});
      st.records.insert(st.records.end(), r.params.begin(), r.params.end());
    }
    for (const frame* root : {s.objects, s.effects, s.anchors, s.transps, s.roads, s.runways})
      st.frames.push_back(count_frames(root));
    for (int32_t i = 0; i < s.present_vehicle_count(); ++i) {
      const vehicle* v = s.vehicles[static_cast<size_t>(i)];
      st.vehicle_names.push_back(v->vehicle_name);
      const vec3 p = v->frame->world_position();
      st.vehicle_places.insert(st.vehicle_places.end(), {p.x, p.y, p.z, v->heading});
    }
    const vec3& o = g_world.origin_offset;
    st.origin[0] = o.x;
    st.origin[1] = o.y;
    st.origin[2] = o.z;
    st.camera[0] = s.world_x();
    st.camera[1] = s.world_y();
    st.camera[2] = s.world_z();
    return st;
  }
};

void expect_same(const scene_state& a, const scene_state& b) {
  EXPECT_EQ(a.scenery, b.scenery);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(a.heights, b.heights);
  EXPECT_EQ(a.textures, b.textures);
  EXPECT_EQ(a.levelled, b.levelled);
  EXPECT_EQ(a.objects, b.objects);
  EXPECT_EQ(a.indexed, b.indexed);
  EXPECT_EQ(a.meshes, b.meshes);
  EXPECT_EQ(a.runways, b.runways);
  EXPECT_EQ(a.beacons, b.beacons);
  EXPECT_EQ(a.navaids, b.navaids);
  EXPECT_EQ(a.array_rules, b.array_rules);
  EXPECT_EQ(a.arrays, b.arrays);
  EXPECT_EQ(a.mesh_names, b.mesh_names);
  EXPECT_EQ(a.kinds, b.kinds);
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.vehicle_names, b.vehicle_names);
  EXPECT_EQ(a.vehicle_places, b.vehicle_places);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.origin[i], b.origin[i]) << i;
    EXPECT_EQ(a.camera[i], b.camera[i]) << i;
  }
}

// Two sceneries over the same ground files: "Bay" with objects, a runway
// and a beacon, and "Cove" with none of them.
// Loads the bay situation over the ground already there: a mark left in the
// ground stays (a new load would drop it), and the scene is that of a fresh load.
void expect_situation_on_the_kept_ground(const scene_state& fresh) {
  int16_t& mark = g_scene.terrain.elevations[5];
  const int16_t height = mark;
  mark = 77;
  ASSERT_TRUE(g_scene.load_situation("situations\\in_bay.txt"));
  EXPECT_EQ(g_scene.terrain.elevations[5], 77) << "the ground was loaded again";
  g_scene.terrain.elevations[5] = height;
  expect_same(scene_state::of(g_scene), fresh);
}

class start_loads_test : public update_test {
 protected:
  std::unique_ptr<temp_work_folder> folder;
  std::unique_ptr<null_device_session> device;

  void SetUp() override {
    update_test::SetUp();
    g_scene_services.load_vehicle = stub_boat;
    g_situation = situation();
    g_app.use_scenery_scan = 0;
    folder = std::make_unique<temp_work_folder>();
    device = std::make_unique<null_device_session>();
    write_bay_scenery(*folder, "Bay");
    write_bay_scenery(*folder, "Cove");
    write_test_model(*folder, "common/hut.x");
    // Reeds on the island's sand.
    folder->write("scenery/Bay/scenery.txt", "1\t256\n0\t100\t0\t5\t1\tsand.jpg\n1\n2\t3\t100\t50\t0x1\treeds.dds\n");
    // A hut and a light on the island, a runway across it, a red beacon.
    folder->write("scenery/Bay/objects.txt",
                  "common\\hut.x\t10.035\t50.035\t0 0 1 1 1\n"
                  "[Light]\t10.04\t50.036\t2 30 1 1 1\n"
                  "[Blink]\t10.038\t50.037\t3 1 255 0 0\n"
                  "common\\runway_a.jpg\t10.041\t50.035\t1.2 0 30 400 0\n");
    folder->write("common/runway_a.jpg", "");
    // The scenery's map picture: a real one, so that its load can be seen.
    image map;
    ASSERT_EQ(image_create(map, image_resource_type::texture, FMT_R8G8B8, 64, 64, 1, 1), S_OK);
    ASSERT_EQ(image_write_file("scenery/Bay/map.jpg", map, image_file_format::jpg), S_OK);
    folder->write("situations/in_bay.txt",
                  "Bay\t[scenery_name]\r\n10.02\t[camera_east]\r\n50.02\t[camera_north]\r\n4.00\t[camera_alt]\r\n"
                  "launch\t[vehicle_name]\r\n10.021\t[vehicle_east]\r\n50.022\t[vehicle_north]\r\n0.00\t[vehicle_alt]\r\n"
                  "1.50\t[vehicle_beta]\r\n@\r\n");
    folder->write("situations/in_cove.txt",
                  "Cove\t[scenery_name]\r\n10.03\t[camera_east]\r\n50.01\t[camera_north]\r\n4.00\t[camera_alt]\r\n@\r\n");
    g_world.index_scenery();
    ASSERT_EQ(g_world.scenery_count, 2);
  }
  void TearDown() override {
    g_scene.unload_scenery(true);
    g_situation = situation();
    device.reset();
    folder.reset();
    update_test::TearDown();
  }

  // The start screen's scenery under the free camera, as start-up leaves it.
  static void start_screen() {
    g_scene.set_position(0.0f, 10.0f, 0.0f);
    g_scene.place_camera_over_first_scenery();
  }
};

TEST_F(start_loads_test, a_situation_in_the_loaded_scenery_keeps_its_ground_and_builds_the_scene_of_a_fresh_load) {
  // Fresh: nothing loaded before the situation.
  ASSERT_TRUE(g_scene.load_situation("situations\\in_bay.txt"));
  const scene_state fresh = scene_state::of(g_scene);
  ASSERT_EQ(fresh.scenery, "Bay");
  ASSERT_EQ(fresh.vehicle_names.size(), 1u);
  ASSERT_GE(fresh.objects, 4);
  ASSERT_EQ(fresh.runways, 1);
  ASSERT_EQ(fresh.array_rules, 1);
  g_scene.unload_scenery(true);

  // Over the start screen's scenery: the same scene, on the ground that
  // was there (a mark left in it stays, where a new load would drop it).
  start_screen();
  ASSERT_STREQ(g_world.scenery_name, "Bay");
  expect_situation_on_the_kept_ground(fresh);

  // The same situation again over itself.
  ASSERT_TRUE(g_scene.load_situation("situations\\in_bay.txt"));
  expect_same(scene_state::of(g_scene), fresh);
  EXPECT_FALSE(g_scene.keep_loaded_ground);
}

// When a situation follows start-up at once, start-up loads the first
// scenery's ground alone: nothing stands on it until the situation loads,
// once, the scene of a fresh load on that ground.
TEST_F(start_loads_test, a_start_up_before_a_situation_loads_the_ground_alone_and_the_situation_the_rest_once) {
  ASSERT_TRUE(g_scene.load_situation("situations\\in_bay.txt"));
  const scene_state fresh = scene_state::of(g_scene);
  g_scene.unload_scenery(true);

  g_scene.set_position(0.0f, 10.0f, 0.0f);
  g_scene.place_camera_over_first_scenery(true);
  EXPECT_FALSE(g_scene.loading_ground_only);
  const scene_state ground = scene_state::of(g_scene);
  ASSERT_EQ(ground.scenery, "Bay");
  ASSERT_TRUE(g_scene.has_ground());
  EXPECT_EQ(ground.objects, 0);
  EXPECT_EQ(ground.runways, 0);
  EXPECT_EQ(ground.beacons, 0);

  expect_situation_on_the_kept_ground(fresh);

  // Without the situation, the whole scenery comes as before.
  g_scene.unload_scenery(true);
  start_screen();
  EXPECT_GE(scene_state::of(g_scene).objects, 4);
}

TEST_F(start_loads_test, a_situation_in_another_scenery_replaces_the_first_whole) {
  start_screen();
  ASSERT_TRUE(g_scene.load_situation("situations\\in_bay.txt"));
  ASSERT_GE(g_scene.object_count, 4);
  g_scene.terrain.elevations[5] = 77;
  ASSERT_TRUE(g_scene.load_situation("situations\\in_cove.txt"));
  const scene_state cove = scene_state::of(g_scene);
  EXPECT_EQ(cove.scenery, "Cove");
  EXPECT_NE(g_scene.terrain.elevations[5], 77) << "Cove's ground comes from its own files";
  EXPECT_EQ(cove.objects, 0);
  EXPECT_EQ(cove.runways, 0);
  EXPECT_EQ(cove.beacons, 0);
  EXPECT_TRUE(cove.vehicle_names.empty());

  // And Cove fresh gives the same.
  g_scene.unload_scenery(true);
  ASSERT_TRUE(g_scene.load_situation("situations\\in_cove.txt"));
  expect_same(scene_state::of(g_scene), cove);
}

TEST_F(start_loads_test, the_map_picture_loads_when_first_asked_for_and_goes_with_its_scenery) {
  start_screen();
  EXPECT_EQ(g_world.scenery_map_texture, nullptr) << "loaded with the ground";
  gfx_texture* map = g_scene.scenery_map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(g_scene.scenery_map(), map) << "loaded once";
  gfx_surface_desc desc;
  ASSERT_EQ(map->get_level_desc(0, &desc), S_OK);
  EXPECT_EQ(desc.width, 64u);

  // Cove's map file is empty: no picture, and no second try.
  ASSERT_TRUE(g_scene.load_situation("situations\\in_cove.txt"));
  EXPECT_EQ(g_world.scenery_map_texture, nullptr);
  EXPECT_EQ(g_scene.scenery_map(), nullptr);
  EXPECT_TRUE(g_scene.scenery_map_tried);

  g_scene.change_scenery(0);
  EXPECT_EQ(g_scene.scenery_map(), nullptr) << "no scenery, no picture";
}

}  // namespace
