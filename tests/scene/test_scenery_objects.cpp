/*
 * Checks what becomes of scenery objects once they are placed: the kind of frame and its parent,
 * shared models, lights, draped roads, levelled ground and scripted robots. It also covers the
 * location, runway, beacon and navaid files and the mesh cache. The usual path writes objects.txt,
 * lets load_objects_file append a record, and passes the record's number to create_scenery_object,
 * which leaves the new frame in g_scene.object_frames. The fixture loads the terrain and makes the
 * object arrays and four tile frames beforehand, because creation needs them, and unloads the
 * scene after each test since g_scene, g_world and g_app are global.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "effects/robot.h"
#include "effects/smoke.h"
#include "platform/fs/fs.h"
#include "ocean_sky/floater.h"
#include "scene/navaids.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"
#include "support_scenery.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

class scenery_objects_test : public ::testing::Test {
 protected:
  // The order matters. The files must be on disk before the terrain loads, and root() reads frames
  // from g_scene, so the tile frames come last. They stand at 1000, 1000, the same place that
  // create() writes into its object line.
  void SetUp() override {
    reset_setting_owners();
    write_bay_scenery(folder);
    write_test_model(folder, "common/hut.x");
    folder.write("common/road_x.jpg", "");
    ASSERT_TRUE(g_scene.terrain.load("Bay"));
    g_scene.create_object_arrays(true);
    for (int r = 0; r < 4; ++r) ASSERT_TRUE(create_frame(root(r), &tile[r], "tile"));
    for (frame* t : tile) t->set_position(1000, 0, 1000);
  }
  // Runs before the members are destroyed, so the scene lets go of its frames while the device and
  // the folder still exist.
  void TearDown() override {
    g_scene.unload_scenery(true);
    reset_setting_owners();
  }
  // The order of the roots is that of the tile arguments of create_scenery_object and of the
  // parent numbers in the table of kinds, so the three have to change together.
  frame* root(int r) const {
    frame* const roots[4] = {g_scene.anchors, g_scene.transps, g_scene.roads, g_scene.runways};
    return roots[r];
  }
  // Reads one object line and creates its frame at the tile's centre.
  frame* create(const std::string& name, const std::string& numbers) {
    folder.write("scenery/Bay/objects.txt", name + "\t" + geo_fields(1000, 1000) + "\t" + numbers + "\n");
    // A load appends, so the new record is the last one. If the line was refused, the count does
    // not grow by exactly one and the caller gets nullptr.
    const int32_t before = g_scene.object_count;
    EXPECT_TRUE(g_scene.load_objects_file("objects.txt", false));
    if (g_scene.object_count != before + 1) return nullptr;
    const int32_t entry = g_scene.object_count - 1;
    // The two zeros are the offset from the tile frame, which puts the object right at the tile's
    // centre.
    g_scene.create_scenery_object(tile[0], tile[1], tile[2], tile[3], g_scene.object_mesh_index[entry], 0, 0, entry);
    return g_scene.object_frames[static_cast<size_t>(entry)];
  }

  // Two copies of one model, 30, 40 and -20, 10 m from the tile's centre.
  std::array<frame*, 2> place_two_copies(const std::string& model) {
    const std::string line = model + "\t" + geo_fields(1000, 1000) + "\t0 0 1 1 1\n";
    folder.write("scenery/Bay/objects.txt", line + line);
    std::array<frame*, 2> copies{};
    EXPECT_TRUE(g_scene.load_objects_file("objects.txt", false));
    // Expects a scene without earlier objects, because the records are taken as 0 and 1. With any
    // other count the caller gets two null pointers.
    if (g_scene.object_count != 2) return copies;
    // Both lines name the same place. The copies are set apart by these offsets alone, to world
    // places 1030, 1040 and 980, 1010.
    const float places[2][2] = {{30, 40}, {-20, 10}};
    for (int32_t e = 0; e < 2; ++e) {
      g_scene.create_scenery_object(tile[0], tile[1], tile[2], tile[3], g_scene.object_mesh_index[e], places[e][0],
                                    places[e][1], e);
      copies[static_cast<size_t>(e)] = g_scene.object_frames[static_cast<size_t>(e)];
    }
    return copies;
  }

  // Members are destroyed in reverse order, so the device goes before the folder.
  temp_work_folder folder;
  null_device_session device;
  frame* tile[4] = {};
};

TEST_F(scenery_objects_test, each_kind_makes_its_frame_under_its_tile_frame) {
  struct kind_case {
    const char* name;
    const char* numbers;
    int32_t type;
    int parent;  // 0 anchor, 1 transp, 2 road, 3 runway
  };
  const kind_case cases[] = {
      {"[Fire]", "0 4 0 0 0", frame_type_smoke, 1},
      {"[Smoke]", "0 4 200 200 200", frame_type_smoke, 1},
      {"[Light]", "2 30 1 1 1", frame_type_light, 0},
      {"[PathRed]", "0 0 10 100 1", frame_type_array, 1},
      {"[LightArray]", "20 40 255 255 0", frame_type_array, 1},
      {"[Blink]", "3 1 255 128 0", frame_type_decal, 1},
      {"[Beam]", "0 0 1 1 1", frame_type_mesh, 1},
      {"[DecalGreen]", "0 1 0 0 0", frame_type_decal, 1},
      {"common\\hut_line_array.x", "0 0 5 50 2", frame_type_array, 1},
      {"common\\hut_array.x", "0 30 4 5 100", frame_type_array, 1},
      {"common\\hut_decal.x", "0 0 4 5 0", frame_type_decal, 1},
      {"common\\road_x_patch.jpg", "0 0 1 1 1", frame_type_visual, 0},
      {"common\\road_x_runway.jpg", "0 0 10 0.3 1", frame_type_visual, 3},
      {"common\\road_x.jpg", "0 0 8 100 0", frame_type_visual, 2},
      {"common\\hut_track.x", "1 0 4 50 0", frame_type_visual, 0},
      {"common\\hut_group.x", "5 0 1 1 1", frame_type_hierarchy, 0},
      {"common\\hut_anim.x", "0 0 1 30 0", frame_type_animated_hierarchy, 0},
      {"common\\hut.def", "0 0 1 1 1", frame_type_blinker, 1},
      {"common\\hut_float.x", "0 0 1 1 1", frame_type_floater, 0},
      {"common\\hut.wav", "0 0 1 1 1", frame_type_sound, 0},
      {"common\\hut.x", "0 0 1 1 1", frame_type_plain, 0},
  };
  for (const kind_case& c : cases) {
    const std::string n = c.name;
    // Makes the model file a case needs. hut.x is there from the set-up, tags in brackets have no
    // file, and pictures are written just below. substr(7) drops the seven characters of
    // "common\\", so that the path can be written with a forward slash.
    if (n.find("common\\") == 0 && n != "common\\hut.x" && n.find(".jpg") == std::string::npos)
      write_test_model(folder, "common/" + n.substr(7));
    if (n.find(".jpg") != std::string::npos) folder.write("common/" + n.substr(7), "");
    frame* f = create(c.name, c.numbers);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->type, c.type) << c.name;
    // Parent numbers index the tile frames, so this also shows that kinds such as smoke, decals
    // and arrays end up under the transp tile frame, while plain models stay under the anchor.
    EXPECT_EQ(f->parent, tile[c.parent]) << c.name;
    if (f->type == frame_type_mesh) {
      EXPECT_EQ(static_cast<mesh*>(f)->skip_mirror_pass, n == "[Beam]") << "a beam stays out of the mirror image";
    }
  }
  // Runway surfaces get their lights, under transp.
  int lights = 0;
  // Nothing is cleared between the cases, so the frames of the whole table are still children of
  // this tile frame.
  for (int32_t i = 0; i < tile[1]->child_count; ++i)
    if (tile[1]->children[i]->type == frame_type_array) ++lights;
  EXPECT_GE(lights, 5) << "path, light array, two arrays, and the runway's and the road's lights";
}

TEST_F(scenery_objects_test, fire_and_smoke_take_their_plume_from_the_size) {
  const struct {
    const char* name;
    const char* numbers;
    bool fire;
    // Both cases give the size 4, in the second number. The plume then rises at 20, five times the
    // size, starts at 4, grows by 2, half of it, and is spaced by 0.4 at most, a tenth of it. Fire
    // ignores the given colour and has a red of 127, while smoke takes its red from the line.
    int32_t red;
  } cases[] = {{"[Fire]", "0 4 9 9 9", true, 127}, {"[Smoke]", "0 4 200 150 100", false, 200}};
  for (const auto& c : cases) {
    // The cast gives null both for a frame of another kind and for a failed create, so one
    // assertion covers the two.
    auto* s = dynamic_cast<smoke*>(create(c.name, c.numbers));
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->is_fire, c.fire) << c.name;
    EXPECT_FLOAT_EQ(s->rise_speed, 20) << c.name;
    EXPECT_FLOAT_EQ(s->start_size, 4) << c.name;
    EXPECT_FLOAT_EQ(s->growth, 2) << c.name;
    EXPECT_FLOAT_EQ(s->max_spacing, 0.4f) << c.name;
    EXPECT_EQ(s->colour_r, c.red) << c.name;
    EXPECT_EQ(s->fade_rate, 0) << c.name;
    EXPECT_STREQ(s->name, c.name);
  }
}

TEST_F(scenery_objects_test, models_share_one_prototype_and_a_night_variant_gives_two_meshes) {
  // The night model has to exist before the first placement. That placement builds the prototype,
  // and later ones reuse it as it is.
  write_test_model(folder, "common/hut_n.x");
  frame* a = create("common\\hut.x", "0 0 1 1 1");
  frame* b = create("common\\hut.x", "0 1 1 1 1");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->child_count, 1);
  ASSERT_EQ(b->child_count, 1);
  // Each placement is a frame of its own with the prototype as its single child. The same child
  // pointer under both shows that the model was loaded once.
  EXPECT_EQ(a->children[0], b->children[0]);
  frame* prototype = g_scene.meshes[0];
  EXPECT_EQ(prototype, a->children[0]);
  EXPECT_EQ(prototype->type, frame_type_plain);
  ASSERT_EQ(prototype->child_count, 2);
  const mesh* day = static_cast<const mesh*>(prototype->children[0]);
  const mesh* night = static_cast<const mesh*>(prototype->children[1]);
  // The two meshes exclude each other: the day mesh is hidden by night, and the night mesh, which
  // lights itself, is hidden by day.
  EXPECT_TRUE(day->hidden_by_night);
  EXPECT_TRUE(night->hidden_by_day);
  EXPECT_TRUE(night->self_lit);
}

TEST_F(scenery_objects_test, design_mode_gives_a_single_mesh) {
  write_test_model(folder, "common/hut_n.x");
  // The night model lies ready here too, yet in design mode the prototype is the mesh itself,
  // without a parent frame over a day and a night mesh.
  g_world.design_mode = 1;
  frame* a = create("common\\hut.x", "0 0 1 1 1");
  ASSERT_TRUE(a);
  EXPECT_EQ(g_scene.meshes[0]->type, frame_type_mesh);
}

TEST_F(scenery_objects_test, a_sound_object_is_scaled_like_any_object) {
  // Its range and full-volume zone follow the radius the scale gives it.
  folder.write("common/bell.wav", "");
  frame* f = create("common\\bell.wav", "0 0 20 20 20");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, frame_type_sound);
  EXPECT_FLOAT_EQ(f->radius, 20);
  EXPECT_FLOAT_EQ(f->box_max.y, 20);
}

// Placed copies share one model; a blast that destroys one shows its broken
// model there, while the other copies keep the whole one.
TEST_F(scenery_objects_test, a_destroyed_copy_of_a_shared_model_shows_the_broken_model) {
  // The models load onto the session's device: the settings' reset let it go.
  g_app.device = device.device();
  // The broken model is found by the name of the whole one with _b before the extension. Without
  // such a file there would be nothing to show in its place.
  write_test_model(folder, "common/hut_b.x");
  const std::array<frame*, 2> copies = place_two_copies("common\\hut.x");
  for (frame* f : copies) {
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->child_count, 1);
  }
  frame* shared = copies[0]->children[0];
  ASSERT_EQ(copies[1]->children[0], shared);
  ASSERT_GT(copies[1]->radius, 0);
  ASSERT_LT(copies[1]->radius, 100);
  // The point tests descend only through frames whose bounds hold the point.
  for (frame* f : {tile[0], g_scene.anchors}) {
    f->compute_box();
    f->compute_radius();
  }
  g_world.hit_margin = 2;
  g_world.firing_weapon = nullptr;
  // A light hit on the first copy, then the blast that destroys the second:
  // each is found at its own place.
  const vec3 first = copies[0]->world_position() + vec3{0, 1, 0};
  const vec3 second = copies[1]->world_position() + vec3{0, 1, 0};
  // A strength of 0.5 must leave the first copy standing, while 100 destroys the second. Both
  // calls return true, since both points hit something.
  ASSERT_TRUE(g_world.hit_scenery_object(first, 0.5f));
  ASSERT_TRUE(g_world.hit_scenery_object(second, 100));
  EXPECT_EQ(g_world.destroyed_frame, copies[1]);
  // The message names the model without its folder and extension.
  EXPECT_STREQ(g_world.status_text, "hut exploded");
  frame* broken = copies[1];
  EXPECT_TRUE(broken->active) << "the broken model stands in its place";
  ASSERT_EQ(broken->child_count, 1);
  // The destroyed copy gets a child of its own. Changing the shared model would break the first
  // copy too, so the checks below make sure that it keeps its name and stays active.
  EXPECT_NE(broken->children[0], shared);
  EXPECT_EQ(broken->children[0]->type, frame_type_mesh);
  EXPECT_STREQ(broken->children[0]->name, "common\\hut_b.x");
  EXPECT_NEAR(broken->children[0]->world_x(), second.x, 1e-3) << "drawn at the copy's place";
  EXPECT_EQ(copies[0]->children[0], shared) << "the other copy keeps the whole model";
  EXPECT_EQ(shared->share_count, 1);
  EXPECT_STREQ(shared->name, "common\\hut.x");
  EXPECT_TRUE(shared->active);
}

TEST_F(scenery_objects_test, a_light_row_of_100_m_at_spacing_10_has_5_lights_25_m_apart) {
  array* a = nullptr;
  ASSERT_EQ(create_array(tile[1], &a), S_OK);
  g_world.design_mode = 1;  // keeps the elements where they were laid
  // The count matches the length over twice the spacing, 100 / (2 * 10) = 5. The lights are then
  // spread from end to end, which makes 100 / (5 - 1) = 25 m between neighbours.
  g_scene.place_light_row(a, 0, 10, 0, 100, 0);
  ASSERT_EQ(a->count, 5);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(a->positions[i].x, 25.0f * i, 1e-3);
}

TEST_F(scenery_objects_test, a_light_row_without_a_step_has_one_light_at_most) {
  struct row_case {
    float spacing, length;
    int32_t count;
  };
  // A spacing of zero or less cannot be divided by and gives one light. 60 gives 100 / 120, which
  // is less than one light, and 50 gives exactly one. The tiny spacing on a huge length would ask
  // for far more than the 65536 lights at which the row stops.
  const row_case cases[] = {{0, 100, 1}, {-5, 100, 1}, {60, 100, 0}, {50, 100, 1}, {1e-6f, 1e9f, 65536}};
  for (const row_case& c : cases) {
    array* a = nullptr;
    ASSERT_EQ(create_array(tile[1], &a), S_OK);
    g_scene.place_light_row(a, 0, c.spacing, 0, c.length, 0.5f);
    EXPECT_EQ(a->count, c.count) << c.spacing;
    // A row of one light has no neighbour to measure a step to. Dividing by the count less one
    // would put an infinity or a NaN into its position.
    for (int32_t i = 0; i < a->count; ++i) EXPECT_TRUE(std::isfinite(a->positions[i].x));
  }
}

TEST_F(scenery_objects_test, runway_lights_have_a_centre_line_only_above_20_m) {
  array* wide = nullptr;
  array* narrow = nullptr;
  array* none = nullptr;
  ASSERT_EQ(create_array(tile[1], &wide), S_OK);
  ASSERT_EQ(create_array(tile[1], &narrow), S_OK);
  ASSERT_EQ(create_array(tile[1], &none), S_OK);
  // The second number is the width and the fourth the length. Exactly 20 m still counts as narrow,
  // and a width of 0 leaves the array empty.
  g_scene.place_runway_lights(wide, 0, 30, 0, 300, 0);
  g_scene.place_runway_lights(narrow, 0, 20, 0, 300, 0);
  g_scene.place_runway_lights(none, 0, 0, 0, 300, 0);
  EXPECT_EQ(wide->count, 30);
  EXPECT_EQ(narrow->count, 30);
  EXPECT_EQ(none->count, 0);
}

TEST_F(scenery_objects_test, a_road_of_100_by_10_m_has_3_columns_and_10_rows) {
  visual* v = nullptr;
  ASSERT_EQ(create_visual(tile[2], &v), S_OK);
  ASSERT_TRUE(g_scene.drape_surface_object(v, "common\\road_x.jpg", 0, 10, 100, 0));
  EXPECT_EQ(v->path_count, 10);
  // Ten rows leave 9 gaps and three columns leave 2 strips. Each of these 18 quads takes two
  // triangles of 3 vertices, 108 vertices in all.
  EXPECT_EQ(v->vertex_count, 9 * 2 * 6);
  EXPECT_TRUE(v->is_road);
  visual* s = nullptr;
  ASSERT_EQ(create_visual(tile[2], &s), S_OK);
  ASSERT_TRUE(g_scene.drape_surface_object(s, "common\\road_x.jpg", 0, 10, 20, 0));
  EXPECT_EQ(s->path_count, 3);
}

TEST_F(scenery_objects_test, levelling_at_a_grid_corner_at_45_degrees_stays_in_the_grid) {
  terrain& land = g_scene.terrain;
  // Raise the whole grid so that every cell may be levelled.
  for (int k = 0; k < 64 * 64; ++k) land.elevations[k] = static_cast<int16_t>(5 + k % 7);
  // The trailing parentheses set the new map to zero. Without them the count below would read
  // whatever the memory held.
  land.levelled_map.reset(new uint8_t[64 * 64]());
  const float L = land.cell_size;
  float east = 0, north = 0;
  // 3.5 cells is the middle of cell 3, 3, close to the corner of the grid. The runway is three
  // cells long and lies at 45 degrees, so the area to level comes right up to the edges and must
  // be cut off there.
  land.grid_to_geo(&east, &north, 3.5f * L, 3.5f * L);
  g_scene.runway_count = 1;
  g_scene.runway_list[0] = {east, north, 0.7854f, 3.0f * L};
  g_scene.level_runway_ground();
  // Read after levelling, from the cell under the runway's middle. Every marked cell must have
  // this one height.
  const int16_t h = land.elevations[3 * 64 + 3];
  int levelled = 0;
  for (int k = 0; k < 64 * 64; ++k)
    if (land.levelled_map[k]) {
      ++levelled;
      EXPECT_EQ(land.elevations[k], h);
    }
  EXPECT_GT(levelled, 10);
  // With a cell size of 0 no place can be turned into a cell. The call has nothing to check but
  // that it returns.
  land.cell_size = 0;
  g_scene.level_runway_ground();
  // Unloading places the patches by the cell size.
  land.cell_size = L;
}

TEST_F(scenery_objects_test, detail_height_passes_under_a_bridge_only_with_pass_under_bridge) {
  scene_proxie& w = g_world;
  w.height_grids[0].assign(512 * 512, 0.0f);
  w.height_cell[0] = 1.0f;
  w.height_origin[0] = {0, 0, 0, 256};
  w.origin_offset = {};
  // A deck 20 m up around the grid's centre.
  for (int j = 250; j < 262; ++j)
    for (int i = 250; i < 262; ++i) w.height_grids[0][j * 512 + i] = 5000.0f + 20.0f;
  // The reference lies at 5 m, below the deck at 20 m. With pass_under_bridge set the deck is
  // passed over and the height stays 0, otherwise the call reports it and gives 20.
  const float reference = 5.0f;
  for (uint8_t pass : {uint8_t{1}, uint8_t{0}}) {
    g_app.pass_under_bridge = pass;
    float h = 0;
    const bool raised = g_scene.detail_height_at(0.5f, 0.5f, &h, &reference);
    EXPECT_EQ(raised, pass == 0);
    EXPECT_FLOAT_EQ(h, pass ? 0.0f : 20.0f);
  }
}

// ---------------------------------------------------------------- writers

TEST_F(scenery_objects_test, writers_write_their_formats_and_empty_files) {
  g_scene.location_count = 1;
  // 50.0125 has no exact float. The nearest one prints as 50.012501 with six decimals, which is
  // the text expected below.
  g_scene.locations[0] = {10.025f, 50.0125f, 1.5f};
  g_scene.runway_count = 0;
  g_scene.beacon_count = 1;
  g_scene.beacon_positions[0] = {10.01f, 50.02f};
  g_scene.beacon_colours[0] = 0xC0FF8000u;
  g_scene.beacon_kinds[0] = 0;
  ASSERT_TRUE(g_scene.write_locations());
  // A table without entries is no failure: the call returns true and the file is empty.
  ASSERT_TRUE(g_scene.write_runways());
  ASSERT_TRUE(g_scene.write_beacons());
  EXPECT_EQ(folder.read("scenery/Bay/locations.txt"), "10.025000   50.012501   1.500\n");
  EXPECT_EQ(folder.read("scenery/Bay/runways.txt"), "");
  EXPECT_EQ(folder.read("scenery/Bay/beacons.txt"), "10.010000\t50.020000\t0\tc0ff8000\n");
}

TEST_F(scenery_objects_test, a_blink_line_gives_a_beacon_of_its_colour) {
  ASSERT_TRUE(create("[Blink]", "3 1 255 128 0"));
  ASSERT_EQ(g_scene.beacon_count, 1);
  // The colour is packed as a fixed C0 on top, then red 255 as FF, green 128 as 80 and blue 0 as
  // 00.
  EXPECT_EQ(g_scene.beacon_colours[0], 0xC0FF8000u);
  EXPECT_EQ(g_scene.beacon_kinds[0], 0);
}

TEST_F(scenery_objects_test, colours_far_beyond_a_byte_read_as_the_nearest_whole_number) {
  // Converting a float that does not fit to an integer is undefined in C++, so the reader has to
  // limit the value first. That is why the largest and smallest int32_t are expected here.
  auto* plume = dynamic_cast<smoke*>(create("[Smoke]", "0 4 1e30 -1e30 100"));
  ASSERT_NE(plume, nullptr);
  EXPECT_EQ(plume->colour_r, INT32_MAX);
  EXPECT_EQ(plume->colour_g, INT32_MIN);
  EXPECT_EQ(plume->colour_b, 100);

  // The beacon keeps the low byte of each whole number; the light is as
  // bright, or as dark, as any colour past the byte's end.
  auto* blink = dynamic_cast<decal*>(create("[Blink]", "3 1 1e30 -1e30 128"));
  ASSERT_NE(blink, nullptr);
  ASSERT_EQ(g_scene.beacon_count, 1);
  // The largest int32_t ends in the byte FF and the smallest in 00, and blue 128 is 80, which
  // gives C0 FF 00 80.
  EXPECT_EQ(g_scene.beacon_colours[0], 0xC0FF0080u);
  EXPECT_GT(blink->material.diffuse.r, 1.0f);
  EXPECT_LT(blink->material.diffuse.g, 0.0f);
  for (const char* name : {"[LightArray]", "[Decal]"}) {
    frame* f = create(name, "20 40 1e30 -1e30 0");
    ASSERT_NE(f, nullptr) << name;
    // The two kinds keep their material in different classes, so the type decides which cast is
    // valid.
    const color4 c = f->type == frame_type_array ? static_cast<array*>(f)->material.diffuse
                                                 : static_cast<decal*>(f)->material.diffuse;
    EXPECT_GT(c.r, 1.0f) << name;
    EXPECT_LT(c.g, 0.0f) << name;
  }
}

TEST_F(scenery_objects_test, a_failed_write_keeps_the_old_file) {
  folder.write("scenery/Bay/runways.txt", "old\n");
  // The read-only mark makes the write fail. It is taken off again below, before the file is read
  // back and the folder is cleaned up.
  fs_set_read_only(folder.path() + "/scenery/Bay/runways.txt", true);
  g_scene.runway_count = 1;
  EXPECT_FALSE(g_scene.write_runways());
  fs_set_read_only(folder.path() + "/scenery/Bay/runways.txt", false);
  EXPECT_EQ(folder.read("scenery/Bay/runways.txt"), "old\n");
}

TEST_F(scenery_objects_test, locations_are_kept_after_an_early_stop) {
  // The line of zeros ends the reading, so the third line never reaches the table. Writing the
  // table back would lose that line, and therefore write_locations refuses and logs that it kept
  // the file.
  const std::string text = "10.01   50.01   1.0\n0 0 0\n10.02   50.02   2.0\n";
  folder.write("scenery/Bay/locations.txt", text);
  folder.write("scenery/Bay/titles.txt", "10.01   50.01      Harbour of a name longer than thirty-nine characters\n");
  g_scene.load_locations();
  EXPECT_EQ(g_scene.location_count, 1);
  ASSERT_EQ(g_scene.title_count, 1);
  // A title keeps 39 characters and its terminator, so the text is cut within "thirty-nine".
  EXPECT_STREQ(g_scene.title_names[0].data(), "Harbour of a name longer than thirty-ni");
  EXPECT_FALSE(g_scene.write_locations());
  EXPECT_EQ(folder.read("scenery/Bay/locations.txt"), text);
  EXPECT_EQ(log_count("Kept Bay\\locations.txt"), 1);
}

TEST_F(scenery_objects_test, adding_a_location_refuses_a_place_already_taken) {
  g_scene.location_count = 0;
  EXPECT_TRUE(g_scene.add_location(10.01f, 50.01f, 1));
  // The first coordinate differs by 0.00005 here, which counts as the same place. The 0.0002 of
  // the next call is far enough for a new entry.
  EXPECT_FALSE(g_scene.add_location(10.01005f, 50.01f, 1));
  EXPECT_TRUE(g_scene.add_location(10.0102f, 50.01f, 1));
  EXPECT_EQ(g_scene.location_count, 2);
}

// ---------------------------------------------------------------- navaids

TEST_F(scenery_objects_test, navaids_read_their_stations_and_skip_faulty_lines) {
  const std::string header =
      "// Trallis - NavAids File \n// \n// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
      "// ----\t----\t----\t----\t-----\t---\t----- \n\n";
  // A file with nothing but its heading is valid: loading succeeds with no stations.
  folder.write("scenery/Bay/navaids.txt", header);
  EXPECT_TRUE(g_world.load_navaids());
  EXPECT_EQ(g_world.navaid_count, 0);

  folder.write("scenery/Bay/navaids.txt",
               header + "ILS\tIABC\t110.30\t8.500000\t47.450000\t283.00\t100000\n" +
                   "NDB\tOLD\t375\t10.01\t50.01\t0\t100000\n" + " VOR\tSKIP\t113.9\t10.01\t50.01\t0\t100000\n" +
                   "VOR\tBAD\t113.9\tten\t50.01\t0\t100000\n" + "VOR\tNAN\t113.9\tnan\t50.01\t0\t100000\n" +
                   "ADF\tABCDEFGHIJKLMNOPQRSTUVWXYZ1234\t375\t10.02\t50.02\t0\t100000\n" +
                   "VOR\t" + std::string(300, 'X') + "\t113.9\t10\t50\t0\t1\n" +
                   "VOR\tLAST\t113.9\t10.03\t50.03\t0\t100000\n");
  EXPECT_TRUE(g_world.load_navaids());
  ASSERT_EQ(g_world.navaid_count, 4);
  const navaid& ils = g_world.navaids[0];
  EXPECT_EQ(ils.kind, 3);
  EXPECT_STREQ(ils.name, "IABC");
  EXPECT_FLOAT_EQ(ils.east, 8.5f);
  EXPECT_FLOAT_EQ(ils.north, 47.45f);
  // The values are not in the order of the file: heading first, then frequency, then range.
  EXPECT_FLOAT_EQ(ils.values[0], 283.0f);
  EXPECT_FLOAT_EQ(ils.values[1], 110.3f);
  EXPECT_FLOAT_EQ(ils.values[2], 100000.0f);
  EXPECT_EQ(g_world.navaids[1].kind, 0) << "NDB is no type word";
  // A name holds 23 characters and its terminator, so the long one ends at W.
  EXPECT_STREQ(g_world.navaids[2].name, "ABCDEFGHIJKLMNOPQRSTUVW");
  EXPECT_STREQ(g_world.navaids[3].name, "LAST");
  EXPECT_EQ(log_count("not a number"), 2);
  EXPECT_EQ(log_count("longer than 256"), 1);
}

TEST_F(scenery_objects_test, the_1025th_station_is_not_read) {
  std::string text;
  for (int i = 0; i < 1025; ++i) text += "VOR\tV" + std::to_string(i) + "\t113.9\t10.01\t50.01\t0\t100000\n";
  folder.write("scenery/Bay/navaids.txt", text);
  EXPECT_TRUE(g_world.load_navaids());
  // The table holds 1024 stations. One more in the file is left out, and the load still counts as
  // a success.
  EXPECT_EQ(g_world.navaid_count, 1024);
  EXPECT_STREQ(g_world.navaids[1023].name, "V1023");
}

TEST_F(scenery_objects_test, a_missing_navaid_file_leaves_an_empty_table) {
  // A count left from an earlier scenery must not survive a failed load, or its stations would
  // appear in the new one.
  g_world.navaid_count = 3;
  EXPECT_FALSE(g_world.load_navaids());
  EXPECT_EQ(g_world.navaid_count, 0);
}

// ---------------------------------------------------------------- mesh cache

TEST_F(scenery_objects_test, the_mesh_cache_shares_by_name_and_keeps_long_names_private) {
  mesh* a = g_world.find_or_load_mesh(nullptr, "common\\hut.x");
  mesh* b = g_world.find_or_load_mesh(nullptr, "common\\hut.x");
  EXPECT_EQ(a, b);
  EXPECT_EQ(g_scene.mesh_cache_count, 1);
  // The two names have 130 characters and differ only in the 128th. Cut to a shorter length they
  // would be equal, and the second would wrongly get the first one's mesh. Such names are
  // therefore left out of the cache, and the mesh belongs to its user.
  const std::string long_a = "common\\" + std::string(120, 'a') + "1.x";
  const std::string long_b = "common\\" + std::string(120, 'a') + "2.x";
  mesh* c = g_world.find_or_load_mesh(nullptr, long_a.c_str());
  mesh* d = g_world.find_or_load_mesh(nullptr, long_b.c_str());
  ASSERT_TRUE(c && d);
  EXPECT_NE(c, d);
  EXPECT_TRUE(c->owned);
  EXPECT_EQ(g_scene.mesh_cache_count, 1);
  // release_mesh changes the pointer it is given: an owned mesh is freed and the pointer set to
  // null, while a cached one is left alone because others may use it.
  g_world.release_mesh(c);
  g_world.release_mesh(d);
  EXPECT_EQ(c, nullptr);
  g_world.release_mesh(a);
  EXPECT_NE(a, nullptr) << "a cached mesh is not freed by its user";
}

}  // namespace

namespace {

TEST_F(scenery_objects_test, a_robot_counts_its_script_from_where_its_animated_object_stands) {
  write_test_model(folder, "common/boat_robo_anim.x");
  // The script is the text file with the model's name. Its one line moves the object 2 m along x,
  // counted from the robot's start.
  folder.write("common/boat_robo_anim.txt", "set_position 2 0 0 0\n");
  // Placed 30 m east and 40 m north of its tile frame's origin.
  folder.write("scenery/Bay/objects.txt", "common\\boat_robo_anim.x\t" + geo_fields(1000, 1000) + "\t0 0.5 1 30 0\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  const int32_t entry = g_scene.object_count - 1;
  g_scene.create_scenery_object(tile[0], tile[1], tile[2], tile[3], g_scene.object_mesh_index[entry], 30, 40, entry);
  frame* f = g_scene.object_frames[static_cast<size_t>(entry)];
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->type, frame_type_animated_hierarchy);
  robot* r = nullptr;
  for (int32_t i = 0; i < f->child_count; ++i)
    if (auto* c = dynamic_cast<robot*>(f->children[i])) r = c;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->line_count, 1);
  EXPECT_STREQ(r->name, f->name);
  // The script's origin is where the object stands, not the tile frame's
  // own origin.
  const vec3 placed = f->world_position();
  EXPECT_NEAR(placed.x, 1030, 1e-3);
  EXPECT_NEAR(placed.z, 1040, 1e-3);
  // The start is kept with the world's origin offset added, while world_position() is without it.
  EXPECT_NEAR(r->start_position.x, placed.x + g_world.origin_offset.x, 1e-3);
  EXPECT_NEAR(r->start_position.z, placed.z + g_world.origin_offset.z, 1e-3);
  // Updating the placed frame runs the robot below it, which moves its parent. From 1030 the
  // object goes to 1032. Counted from the tile frame's origin it would jump to 1002.
  f->update();
  EXPECT_NEAR(f->world_x(), placed.x + 2, 1e-3);
  EXPECT_NEAR(f->world_z(), placed.z, 1e-3);
}

// A robot model that is no animation is drawn through the shared prototype;
// each placed copy runs its own script from where it stands, and the model
// they share stays where it is.
TEST_F(scenery_objects_test, each_copy_of_a_shared_robot_model_runs_its_own_script) {
  write_test_model(folder, "common/crane_robo.x");
  folder.write("common/crane_robo.txt", "set_position 2 0 0 0\n");
  const std::array<frame*, 2> copies = place_two_copies("common\\crane_robo.x");
  for (frame* f : copies) ASSERT_NE(f, nullptr);
  frame* shared = g_scene.meshes[static_cast<size_t>(g_scene.object_mesh_index[0])];
  ASSERT_NE(shared, nullptr);
  // A copy of the matrix from before any script has run, compared byte for byte at the end.
  const mat4 shared_at = shared->local;
  for (frame* f : copies) {
    const vec3 placed = f->world_position();
    robot* r = nullptr;
    for (int32_t i = 0; i < f->child_count; ++i)
      if (auto* c = dynamic_cast<robot*>(f->children[i])) r = c;
    ASSERT_NE(r, nullptr) << "the copy carries the robot";
    EXPECT_EQ(r->line_count, 1);
    f->update();
    // The copies go from 1030 to 1032 and from 980 to 982. A script running on the shared model
    // would move both at once, by the steps of both.
    EXPECT_NEAR(f->world_x(), placed.x + 2, 1e-3);
    EXPECT_NEAR(f->world_z(), placed.z, 1e-3);
  }
  for (int32_t i = 0; i < shared->child_count; ++i)
    EXPECT_EQ(dynamic_cast<robot*>(shared->children[i]), nullptr) << "no robot on the model the copies share";
  EXPECT_EQ(std::memcmp(&shared->local, &shared_at, sizeof shared_at), 0);
}

}  // namespace
