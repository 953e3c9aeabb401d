// The designer's object files: the columns of every kind of object, the
// exchange files and the two object lists, each read back by the scene's
// loaders to the same objects; backups, deleted entries and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/globals.h"
#include "effects/smoke.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_design.h"
#include "tests/scene/support_scenery.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

// Goes into both g_world.scenery_name and in_scenery, so the tests read the same folder the scene
// saves to. The space in it also puts a space into the paths, which is allowed there but not in an
// object name.
constexpr const char* files_scenery = "Files Test";

class object_files_test : public design_test {
 protected:
  // The user list starts as an empty file. frames_never_saved_stay_out_of_the_user_list relies on
  // that when it expects a save with nothing to list to leave it empty.
  void SetUp() override {
    design_test::SetUp();
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", files_scenery);
    folder.write(in_scenery("objects.txt"), "");
  }
  static std::string in_scenery(const char* file) { return std::string("scenery/") + files_scenery + "/" + file; }
  std::string read(const char* file) const { return folder.read(in_scenery(file)); }
  // A plain frame of a type and name under the objects root, at (x, y, z).
  frame* add_named(int32_t type, const char* name, vec3 at = {0, 0, 0}) {
    frame* f = nullptr;
    EXPECT_TRUE(create_frame(g_scene.objects, &f, name));
    f->type = type;
    f->set_position(at.x, at.y, at.z);
    return f;
  }
  // Takes over a frame made with new and hands it back with its own type, so a test can go on
  // setting decal, array or smoke fields after it hangs under the objects root. The caller must
  // not delete it.
  template <class kind>
  kind* adopt(kind* f, const char* name) {
    // Owned, so the objects root deletes it with the scenery.
    f->owned = true;
    f->set_name(name);
    g_scene.objects->add_child(f);
    return f;
  }
  // Drops the result of object_line_values, so it suits only frames whose names can be written. A
  // name with a space has to be tested through the direct call, as at the end of the first test.
  scene::object_line line_of(const frame* f) {
    scene::object_line l;
    g_scene.object_line_values(f, &l);
    return l;
  }
  // g starts at 0, which is what counts as the ground wherever ground_altitude writes nothing.
  float ground_at(float x, float z) {
    float g = 0;
    g_world.ground_altitude(x, z, &g);
    return g;
  }
};

TEST_F(object_files_test, names_and_columns_by_kind) {
  struct named_case {
    int32_t type;
    const char* name;
    const char* written;
  };
  // The folder is dropped from each name. A mesh also loses an _n or _b ending, while a hierarchy
  // loses _n but keeps _b, so the same pier_b.x is written in two ways depending on the frame's
  // type. The beam model gets a tag in place of its file name.
  const named_case names[] = {
      {frame_type_mesh, "common\\house.x", "house.x"},
      {frame_type_mesh, "common\\pier_n.x", "pier.x"},
      {frame_type_mesh, "common\\pier_b.x", "pier.x"},
      {frame_type_hierarchy, "common\\pier_b.x", "pier_b.x"},
      {frame_type_hierarchy, "scenery\\x\\pier_n.x", "pier.x"},
      {frame_type_mesh, "graphics\\beam.x", "[Beam]"},
  };
  // The temporary line lives until the comparison has finished, so its name can be passed straight
  // in.
  for (const named_case& c : names) EXPECT_STREQ(line_of(add_named(c.type, c.name, {5, 3, 7})).name, c.written);

  frame* house = add_named(frame_type_mesh, "common\\house.x", {12, 3, -4});
  // The height column is measured from the ground, so the frame's y of 3 has the ground altitude
  // at (12, -4) taken off. An unturned, unscaled mesh gives 0 in value and 1 in a, b and c. u is a
  // share of a tile: 0 is allowed, 1 is already the next tile.
  const scene::object_line h = line_of(house);
  EXPECT_NEAR(h.height, 3.0f - ground_at(12, -4), 1e-4);
  EXPECT_FLOAT_EQ(h.value, 0);
  EXPECT_FLOAT_EQ(h.a, 1);
  EXPECT_FLOAT_EQ(h.b, 1);
  EXPECT_FLOAT_EQ(h.c, 1);
  EXPECT_GE(h.u, 0);
  EXPECT_LT(h.u, 1);

  struct tag_case {
    float r, g, b;
    bool blinks;
    const char* written;
  };
  // Pure colours have tags of their own, and half grey, which matches none of them, falls back to
  // the plain [Decal]. The last row is red again but blinks: blinking wins over the colour.
  const tag_case tags[] = {
      {1, 0, 0, false, "[DecalRed]"},  {0.5f, 0.5f, 0.5f, false, "[Decal]"}, {1, 1, 1, false, "[DecalWhite]"},
      {0, 1, 0, false, "[DecalGreen]"}, {0, 0, 1, false, "[DecalBlue]"},    {1, 0, 0, true, "[Blink]"},
  };
  for (const tag_case& c : tags) {
    decal* d = adopt(new decal, "common\\light_decal.dds");
    d->light_mode = true;
    d->blinks = c.blinks;
    d->width = 2.5f;
    // The cast cuts the fraction off, so 0.5 becomes 127 and not 128. The checks below repeat the
    // same cast to expect the same whole number.
    d->set_color(static_cast<int32_t>(c.r * 255), static_cast<int32_t>(c.g * 255), static_cast<int32_t>(c.b * 255),
                 255);
    const scene::object_line l = line_of(d);
    EXPECT_STREQ(l.name, c.written);
    // For a light decal the value column carries the width, and a and c carry colour parts from 0
    // to 255 where a mesh has its scales.
    EXPECT_FLOAT_EQ(l.value, 2.5f);
    EXPECT_NEAR(l.a, static_cast<float>(static_cast<int32_t>(c.r * 255)), 1e-3);
    EXPECT_NEAR(l.c, static_cast<float>(static_cast<int32_t>(c.b * 255)), 1e-3);
  }

  array* path = adopt(new array, "common\\path_array.dds");
  // With both flags set the VASI tag wins. Strobe shows in the name only once vasi is cleared
  // below.
  path->draw_all = path->light_mode = path->vasi = path->strobe = true;
  EXPECT_STREQ(line_of(path).name, "[PathVASI]");
  path->vasi = false;
  EXPECT_STREQ(line_of(path).name, "[PathStrobe]");

  // Without draw_all the same class is written as a [LightArray] and not as one of the path tags.
  array* lights = adopt(new array, "common\\reed_array.dds");
  lights->light_mode = true;
  lights->scattered_radius = 42;
  lights->set_color(255, 0, 0, 255);
  const scene::object_line la = line_of(lights);
  EXPECT_STREQ(la.name, "[LightArray]");
  EXPECT_FLOAT_EQ(la.height, 42);  // the spread, not a height
  EXPECT_NEAR(la.a, 255, 1e-3);

  smoke* fire = adopt(new smoke, "fire");
  fire->is_fire = true;
  EXPECT_STREQ(line_of(fire).name, "[Fire]");

  // A name the loaders would split is not written.
  scene::object_line spaced;
  EXPECT_FALSE(g_scene.object_line_values(add_named(frame_type_mesh, "common\\two words.x"), &spaced));
}

TEST_F(object_files_test, the_exchange_files_read_back_to_the_same_objects) {
  add_named(frame_type_mesh, "common\\house.x", {12, 3, -4});
  add_named(frame_type_mesh, "common\\shed.x", {-30, 1, 50});
  frame* spaced = add_named(frame_type_mesh, "common\\two words.x", {0, 0, 0});
  // Starts at -1, a count the saver cannot mean, so the 1 expected below must have been written by
  // the save.
  int32_t left_out = -1;
  ASSERT_TRUE(g_scene.save_absolute_objects("group.txt", &left_out));
  EXPECT_EQ(left_out, 1);
  const std::string text = read("group.txt");
  // rfind with position 0 can match only at the very start, which makes it a test of how the text
  // begins.
  EXPECT_EQ(text.rfind("\n// User objects saved in geographic coordinates\n\n", 0), 0u);

  // Expected lines are gathered before the load, in child order and without the frame that was
  // left out. The loop below pairs them with the records by position, so the saver has to keep
  // that order too.
  std::vector<scene::object_line> lines;
  for (int32_t i = 0; i < g_scene.objects->child_count; ++i)
    if (g_scene.objects->children[i] != spaced) lines.push_back(line_of(g_scene.objects->children[i]));
  // Loading appends to the records already there, so the new ones begin at this index and the
  // count is checked as a difference.
  const int32_t before = g_scene.object_count;
  ASSERT_TRUE(g_scene.load_objects_file("group.txt", false));
  ASSERT_EQ(g_scene.object_count - before, static_cast<int32_t>(lines.size()));
  for (size_t k = 0; k < lines.size(); ++k) {
    const object_record& r = g_scene.object_records[static_cast<size_t>(before) + k];
    EXPECT_NEAR(r.east, lines[k].east, 1e-4);
    EXPECT_NEAR(r.north, lines[k].north, 1e-4);
    const float expected[5] = {lines[k].height, lines[k].value, lines[k].a, lines[k].b, lines[k].c};
    for (size_t q = 0; q < 5; ++q) EXPECT_NEAR(r.params[q], expected[q], 1e-5) << k << " " << q;
  }

  ASSERT_TRUE(g_scene.save_relative_objects("near.txt"));
  EXPECT_EQ(read("near.txt").rfind("\n// User objects saved in meters relative to camera\n// Original position = ", 0),
            0u);
  ASSERT_TRUE(g_scene.save_tile_unit_objects("tile_units.txt"));
  const std::string tile = read("tile_units.txt");
  EXPECT_EQ(tile.rfind("\n// User objects saved in tile units at tile_units.txt\n// Original tile size = ", 0), 0u);
  // The tab right after the name shows that it ends there. The name with a space has to be missing
  // from this format as well.
  EXPECT_NE(tile.find("house.x\t"), std::string::npos);
  EXPECT_EQ(tile.find("two words"), std::string::npos);
}

TEST_F(object_files_test, u_and_v_stay_within_the_tile_far_on_the_negative_side) {
  const float tile = static_cast<float>(g_scene.terrain.cells_per_patch) * g_scene.terrain.cell_size;
  // Far negative positions are the hard case: a plain remainder keeps the sign, so -3.5 tiles
  // would give -0.5 where 0.5 is needed. The same number serves as x and z, which tests u and v
  // together.
  for (float x : {-40 * tile - 5, -3.5f * tile, 0.25f * tile, 60 * tile + 1}) {
    const scene::object_line l = line_of(add_named(frame_type_mesh, "common\\house.x", {x, 0, x}));
    EXPECT_GE(l.u, 0) << x;
    EXPECT_LT(l.u, 1) << x;
    EXPECT_GE(l.v, 0) << x;
    EXPECT_LT(l.v, 1) << x;
  }
}

// The generated list from the tables, and back through the index loader.
TEST_F(object_files_test, the_generated_list_reads_back_and_leaves_deleted_entries_out) {
  // The loops below write to the entry tables by index up to 3, so room for four entries has to be
  // there first.
  ASSERT_TRUE(g_scene.reserve_object_entries(4));
  const char* names[3] = {"common\\house.x", "shed.x", "late.x"};
  g_scene.mesh_count = 3;
  for (int i = 0; i < 3; ++i) {
    std::snprintf(g_scene.mesh_names[static_cast<size_t>(i)].data(), mesh_name_size, "%s", names[i]);
    // Only the first five numbers reach the file as columns; the sixth has no place in the
    // expected text. The first one differs by name, so a mixed-up row would show.
    g_scene.mesh_placements[static_cast<size_t>(i)] = {static_cast<float>(i), 1, 2, 3, 4, 0};
  }
  // Each number is an index into the names, and -1 marks a deleted entry. The third entry is
  // therefore gone, and late.x is used by the fourth alone.
  const int32_t kinds[4] = {0, 1, -1, 2};
  for (int i = 0; i < 4; ++i) {
    g_scene.object_mesh_index[i] = kinds[i];
    // With no frames behind the entries, the save has to work from the stored records.
    g_scene.object_frames[i] = nullptr;
    g_scene.object_records[i].x = 100.0f * static_cast<float>(i);
    g_scene.object_records[i].z = 50.0f;
  }
  g_scene.object_count = 4;
  g_scene.indexed_object_count = 3;  // the fourth came from objects.txt
  ASSERT_TRUE(g_scene.save_generated_objects());
  // Two names and two entries are left. The deleted third entry is skipped, the fourth lies beyond
  // indexed_object_count, and late.x goes with it because no written entry uses it.
  EXPECT_EQ(read("tile_objects.txt"),
            "\n[object_index]\n\n"
            "house.x\t0.000000\t1.000000\t2.000000\t3.000000\t4.000000\n"
            "shed.x\t1.000000\t1.000000\t2.000000\t3.000000\t4.000000\n"
            "\n[object_list]\n\n"
            "0.000000\t50.000000\t0\n"
            "100.000000\t50.000000\t1\n");
  // This loader replaces the tables where load_objects_file adds to them: the counts fall from 3
  // names and 4 entries to 2 and 2.
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  EXPECT_EQ(g_scene.mesh_count, 2);
  EXPECT_STREQ(g_scene.mesh_names[1].data(), "shed.x");
  EXPECT_EQ(g_scene.object_count, 2);
  EXPECT_EQ(g_scene.indexed_object_count, 2);
  EXPECT_FLOAT_EQ(g_scene.object_records[1].x, 100);
  EXPECT_EQ(g_scene.object_mesh_index[1], 1);

  // Every tile entry deleted: the index header alone.
  g_scene.object_mesh_index[0] = g_scene.object_mesh_index[1] = -1;
  // Both names are still in memory, but with no live entry using them they are left out of the
  // index.
  ASSERT_TRUE(g_scene.save_generated_objects());
  EXPECT_EQ(read("tile_objects.txt"), "\n[object_index]\n\n");

  // No tile entries: every name and no list; nothing at all: an empty file.
  g_scene.indexed_object_count = 0;
  g_scene.object_count = 0;
  ASSERT_TRUE(g_scene.save_generated_objects());
  EXPECT_EQ(read("tile_objects.txt").find("[object_list]"), std::string::npos);
  // The names have to go as well before the file turns out empty; with two names and no entries
  // the index is still written.
  g_scene.mesh_count = 0;
  ASSERT_TRUE(g_scene.save_generated_objects());
  EXPECT_EQ(read("tile_objects.txt"), "");
}

TEST_F(object_files_test, the_user_list_keeps_stored_entries_and_ten_backups) {
  ASSERT_TRUE(g_scene.reserve_object_entries(3));
  g_scene.mesh_count = 1;
  std::snprintf(g_scene.mesh_names[0].data(), mesh_name_size, "%s", "common\\house.x");
  // Entry 0 belongs to the generated list, entry 1 is the user's and entry 2 is deleted. Only
  // entry 1 may appear in objects.txt, so the text expected at the end has a single line.
  g_scene.object_count = 3;
  g_scene.indexed_object_count = 1;
  const int32_t kinds[3] = {0, 0, -1};
  for (int i = 0; i < 3; ++i) {
    g_scene.object_mesh_index[i] = kinds[i];
    g_scene.object_frames[i] = nullptr;
    g_scene.object_records[i] = {};
    g_scene.object_records[i].east = 12.5f;
    g_scene.object_records[i].north = 41.25f;
    // These five numbers become the last five columns, after the name, east and north.
    g_scene.object_records[i].params = {3, 0, 1, 1, 1};
  }
  // Each save backs up what the one before wrote; markers tell them apart.
  std::vector<std::string> marked;
  for (int k = 0; k < 11; ++k) {
    const std::string marker = "// save " + std::to_string(k) + "\n";
    // The marker replaces what the previous save wrote, so the backup made by save k holds "//
    // save k" and can be recognised by its content.
    folder.write(in_scenery("objects.txt"), marker);
    ASSERT_TRUE(g_scene.save_user_objects());
  }
  // Collects the contents of the ten slots without assuming which save went to which number. Ten
  // different markers found in ten files also prove that no slot holds a repeat.
  std::set<std::string> backups;
  for (int n = 0; n < 10; ++n) backups.insert(read(("objects_" + std::to_string(n) + ".txt").c_str()));
  EXPECT_EQ(backups.count("// save 0\n"), 0u);  // overwritten by the eleventh
  for (int k = 1; k < 11; ++k) EXPECT_EQ(backups.count("// save " + std::to_string(k) + "\n"), 1u) << k;
  // The stored name has its folder, the written one does not. The record's position and parameters
  // come out unchanged, with six decimals.
  EXPECT_EQ(read("objects.txt"),
            "\n// User objects saved in geographic coordinates\n\n"
            "house.x\t12.500000\t41.250000\t3.000000\t0.000000\t1.000000\t1.000000\t1.000000\n");
}

// A vehicle's own frame among the objects (a dock anchor) is no user
// object: it is left out, and alone it makes no "added" section.
TEST_F(object_files_test, frames_never_saved_stay_out_of_the_user_list) {
  frame* anchor = add_named(frame_type_mesh, "common\\anchor.x", {5, 3, 7});
  anchor->not_saved = true;
  // Having nothing to write still counts as a successful save, and no header is left behind.
  ASSERT_TRUE(g_scene.save_user_objects());
  EXPECT_EQ(read("objects.txt"), "");
  add_named(frame_type_mesh, "common\\house.x", {12, 3, -4});
  ASSERT_TRUE(g_scene.save_user_objects());
  const std::string text = read("objects.txt");
  EXPECT_EQ(text.find("anchor.x"), std::string::npos);
  // Frames under the objects root go under an "added" header, while stored entries go under the
  // "saved" header seen in the test before. With no stored entries the file starts directly with
  // the added section.
  EXPECT_EQ(text.rfind("\n// User objects added in geographic coordinates\n\nhouse.x\t", 0), 0u) << text;
}

TEST_F(object_files_test, a_failed_write_reports_false_and_keeps_what_was_there) {
  // Writing a file inside it makes taken.txt a folder, so it cannot be opened as a file to write.
  // The inner file shows afterwards that nothing was cleared away for the failed save.
  folder.write(in_scenery("taken.txt/inside.txt"), "kept");
  EXPECT_FALSE(g_scene.save_absolute_objects("taken.txt"));
  EXPECT_EQ(read("taken.txt/inside.txt"), "kept");
  // A name that climbs out of the scenery folder is refused.
  EXPECT_FALSE(g_scene.save_absolute_objects("..\\escape.txt"));
  // An empty scenery name leaves the user list without a folder to go to, so the save reports
  // false.
  g_world.scenery_name[0] = 0;
  EXPECT_FALSE(g_scene.save_user_objects());
}

TEST_F(object_files_test, the_tile_unit_name_needs_a_grid_under_the_point) {
  // Starts with text in it, so the empty string below shows that the call clears the buffer even
  // when it fails.
  char name[64] = "unchanged";
  EXPECT_FALSE(g_scene.tile_objects_file_name(name, sizeof name));
  EXPECT_STREQ(name, "");
}

// ---------------------------------------------------------------- round trips over a scenery grid

// The Bay scenery with one texture, "grass.jpg", on every cell and tiles of
// 32 cells: a tile-unit file takes the texture's name and feeds the
// tile-object generator.
class scenery_round_trip_test : public design_test {
 protected:
  // The scenery files have to be on disk before the terrain loads them, and the changes to the
  // terrain come after the load, which would otherwise overwrite them. The map is filled with 0,
  // the index of the only texture.
  void SetUp() override {
    design_test::SetUp();
    write_bay_scenery(folder);
    write_test_model(folder, "common/hut.x");
    ASSERT_TRUE(g_scene.terrain.load("Bay"));
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
    terrain& land = g_scene.terrain;
    land.texture_count = 1;
    std::snprintf(land.texture_names[0].data(), rule_name_size, "%s", "grass.jpg");
    std::fill_n(land.texture_map.get(), 64 * 64, uint8_t{0});
    land.cells_per_patch = 32;
  }
  // The origin offset and the selection live in the global g_world and would carry over into the
  // next test.
  void TearDown() override {
    g_world.origin_offset = {0, 0, 0};
    g_world.clear_selection();
    design_test::TearDown();
  }
  // The 32 repeats the cells_per_patch set in SetUp; the two must change together.
  float tile() const { return 32.0f * g_scene.terrain.cell_size; }
  // A hut under the objects root at a world point, turned and scaled.
  frame* add_hut(float x, float y, float z, float heading, float scale) {
    frame* f = nullptr;
    EXPECT_TRUE(create_frame(g_scene.objects, &f, "common\\hut.x"));
    f->type = frame_type_mesh;
    f->set_rotation(heading, 0, 0);
    f->set_scale(scale, scale, scale);
    f->set_position(x, y, z);
    return f;
  }
  // Lines come in child order, and the tests compare them by index with what was loaded. Take them
  // before loading, while the root holds only the huts.
  std::vector<scene::object_line> lines() const {
    std::vector<scene::object_line> out;
    for (int32_t i = 0; i < g_scene.objects->child_count; ++i) {
      scene::object_line l;
      g_scene.object_line_values(g_scene.objects->children[i], &l);
      out.push_back(l);
    }
    return out;
  }
  std::string read(const char* file) const { return folder.read(std::string("scenery/Bay/") + file); }
  // Each loaded entry against the line it was written from.
  static void expect_same_values(const float* loaded, const scene::object_line& l, size_t k) {
    // The order is that of the last five columns in the files, so loaded points at the first of
    // five floats in a record or a placement.
    const float expected[5] = {l.height, l.value, l.a, l.b, l.c};
    for (size_t q = 0; q < 5; ++q) EXPECT_NEAR(loaded[q], expected[q], 1e-4f) << k << " " << q;
  }
};

// Read as the group it is meant for: an object line naming the file at the
// position its header gives.
TEST_F(scenery_round_trip_test, a_relative_file_reads_back_at_its_original_position) {
  // Standing away from the origin makes relative and world positions differ: the first hut is 200
  // m along x and 300 m along z from here.
  place_camera({800, 40, 900});
  g_scene.world = eye;
  add_hut(1000, 3, 1200, 0.5f, 1.5f);
  add_hut(600, 0, 700, -2.0f, 1);
  const std::vector<scene::object_line> written = lines();
  ASSERT_TRUE(g_scene.save_relative_objects("near.txt"));
  const std::string text = read("near.txt");
  const std::string marker = "// Original position = ";
  const size_t at = text.find(marker);
  ASSERT_NE(at, std::string::npos);
  float east = 0, north = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + at + marker.size(), "%f\t%f", &east, &north), 2);
  char group[128];
  // The group is an ordinary object line with a .txt file as its name. Height and value 0 and
  // three scales of 1 leave its members neither raised, turned nor resized, so they can be
  // compared directly with the lines written.
  std::snprintf(group, sizeof group, "near.txt\t%f\t%f\t0\t0\t1\t1\t1\n", static_cast<double>(east),
                static_cast<double>(north));
  folder.write("scenery/Bay/holder.txt", group);

  ASSERT_TRUE(g_scene.load_objects_file("holder.txt", false));
  // The group line adds no entry of its own; only the two huts inside near.txt count.
  ASSERT_EQ(g_scene.object_count, static_cast<int32_t>(written.size()));
  for (size_t k = 0; k < written.size(); ++k) {
    const object_record& r = g_scene.object_records[k];
    EXPECT_NEAR(r.east, written[k].east, 1e-5) << k;
    EXPECT_NEAR(r.north, written[k].north, 1e-5) << k;
    expect_same_values(r.params.data(), written[k], k);
  }
  // The file says just hut.x, and loading puts the common folder back in front.
  EXPECT_STREQ(g_scene.mesh_names[0].data(), "common\\hut.x");
}

// Through the generator to the index and back, with the floating origin
// shifted by part of a tile (the tiles are the grid's, not the world's).
TEST_F(scenery_round_trip_test, a_tile_unit_file_reads_back_through_the_generator) {
  // Grid position is world position plus this offset. The first hut has grid x 0.25 tile but world
  // x -0.05 tile, which is in another tile, so a save that used world positions would fail here.
  g_world.origin_offset = {0.3f * tile(), 0, -0.45f * tile()};
  const float grid_x[2] = {0.25f * tile(), 0.8f * tile()}, grid_z[2] = {0.6f * tile(), 0.1f * tile()};
  for (int k = 0; k < 2; ++k)
    g_world.add_to_selection(add_hut(grid_x[k] - g_world.origin_offset.x, 2.0f * static_cast<float>(k),
                                     grid_z[k] - g_world.origin_offset.z, 0.25f * static_cast<float>(k + 1), 1));
  const std::vector<scene::object_line> written = lines();
  char name[64] = {};
  ASSERT_TRUE(g_scene.tile_objects_file_name(name, sizeof name));
  EXPECT_STREQ(name, "grass.txt");
  ASSERT_TRUE(g_scene.save_tile_unit_objects(name));

  ASSERT_TRUE(g_scene.write_tile_objects_index("tile_objects.txt"));
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  // Both huts use one model, yet there are two index entries: an entry is a name together with its
  // placement, and these differ in height and heading.
  ASSERT_EQ(g_scene.mesh_count, 2);
  ASSERT_EQ(g_scene.object_count, 2);
  for (size_t k = 0; k < 2; ++k) {
    const int32_t index = g_scene.object_mesh_index[k];
    // Stops at a deleted or unnamed entry before the index is cast to an unsigned type and used.
    ASSERT_GE(index, 0);
    // The loaded x and z are compared with the grid positions, not with the shifted world ones the
    // huts were given.
    EXPECT_NEAR(g_scene.object_records[k].x, grid_x[k], 0.05f) << k;
    EXPECT_NEAR(g_scene.object_records[k].z, grid_z[k], 0.05f) << k;
    expect_same_values(g_scene.mesh_placements[static_cast<size_t>(index)].data(), written[k], k);
  }
}

// Files edited or made by hand: names longer than the readers' fields,
// lines short of numbers or over-long, more names than the index holds and
// entries naming none of them. The readers keep within their tables.
TEST_F(scenery_round_trip_test, hostile_files_are_read_within_bounds) {
  const std::string long_name(150, 'h');
  // 47 characters against a field that keeps 39. The cut falls among the 45 letters, so the
  // expected name has lost its ".x" too.
  const std::string tile_name = std::string(45, 'g') + ".x";
  folder.write("scenery/Bay/grass.txt", "// tile size = 0\n" + tile_name + " 0.5 0.5 1 0 1 1 1\n" +
                                            "9lives.x 0.5 0.5 0 0 1 1 1\n" + "common\\hut.x 0.25\n" +
                                            "common\\hut.x " + std::string(300, '7') + "\n" +
                                            "common\\hut.x nan 0.5 0 0 1 1 1\n" +
                                            "common\\hut.x 0.5 0.5 0 0 1 1 1 9 9 9\n");
  ASSERT_TRUE(g_scene.write_tile_objects_index("tile_objects.txt"));
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  // The long name cut to its field, the short line, the line with extra
  // numbers; a digit starts a comment; the over-long and "nan" lines go.
  ASSERT_EQ(g_scene.mesh_count, 3);
  EXPECT_EQ(std::string(g_scene.mesh_names[0].data()), tile_name.substr(0, 39));
  for (int32_t i = 0; i < g_scene.mesh_count; ++i)
    EXPECT_LT(std::strlen(g_scene.mesh_names[static_cast<size_t>(i)].data()), 40u);

  // An index of more names than it may hold, and entries beyond them.
  std::string index = "\n[object_index]\n\n" + long_name + "\t0\t0\t1\t1\t1\n";
  // Together with the long name this makes 1100 names, 76 more than the 1024 the index keeps.
  for (int i = 1; i < 1100; ++i) index += "n" + std::to_string(i) + ".x\t0\t0\t1\t1\t1\n";
  // Of the five entries only those naming 0 and 1023, the first and last valid index, may survive.
  // 1050 was listed but fell beyond the limit, and the others are negative or far too large.
  index += "\n[object_list]\n\n10\t20\t0\n10\t20\t1050\n10\t20\t-3\n10\t20\t2147483647\n30\t40\t1023\n";
  folder.write("scenery/Bay/tile_objects.txt", index);
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  EXPECT_EQ(g_scene.mesh_count, 1024);
  EXPECT_EQ(g_scene.object_count, 2);
  EXPECT_EQ(g_scene.object_mesh_index[1], 1023);
  EXPECT_EQ(std::strlen(g_scene.mesh_names[0].data()), static_cast<size_t>(mesh_name_size - 1));

  // A relative file of over-long names and bad numbers, read as a group.
  folder.write("scenery/Bay/near.txt", long_name + ".x\t1\t2\t0\t0\t1\t1\t1\n" + "common\\hut.x\n" +
                                           "common\\hut.x\t1\tnorth\t0\n" + "common\\hut.x\t1e39\t0\n");
  folder.write("scenery/Bay/holder.txt", "near.txt\t" + geo_fields(1000, 1000) + "\t0\t0\t1\t1\t1\n");
  // load_objects_file adds to what is there, and the index test above left the name table full.
  // Clearing the counts gives the group room and lets the entries be counted from 0.
  g_scene.mesh_count = g_scene.object_count = g_scene.indexed_object_count = 0;
  ASSERT_TRUE(g_scene.load_objects_file("holder.txt", false));
  EXPECT_EQ(g_scene.object_count, 2);
  for (int32_t i = 0; i < g_scene.mesh_count; ++i)
    EXPECT_LT(std::strlen(g_scene.mesh_names[static_cast<size_t>(i)].data()), static_cast<size_t>(mesh_name_size));
  for (int32_t i = 0; i < g_scene.object_count; ++i) {
    // 1e39 is beyond the largest float, about 3.4e38, and would turn into infinity. No such value
    // may reach a record's position.
    EXPECT_TRUE(std::isfinite(g_scene.object_records[static_cast<size_t>(i)].x));
    EXPECT_TRUE(std::isfinite(g_scene.object_records[static_cast<size_t>(i)].z));
  }
}

}  // namespace
