/*
 * Writes small scenery text files into a temporary folder, lets g_scene load them, and compares
 * the resulting records, mesh entries, flags and log lines. There are two ways in:
 * load_objects_file reads objects.txt and the group files it names, while load_object_index reads
 * an index that was made by write_tile_objects_index or import_auto_objects, or written by hand.
 * The tests work on the globals g_scene and g_app. load_objects_file adds to what is already
 * there, so a test that repeats it clears the counts or unloads the scenery in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "support_scenery.h"
#include "terrain/blinker.h"

namespace {

// The loader is handed the bare name objects.txt and finds it in the folder of the loaded terrain,
// Bay, so a test writes the file through objects() before it loads.
class object_files_test : public bay_scenery_test {
 protected:
  void objects(const std::string& text) { folder.write("scenery/Bay/objects.txt", text); }
  // Matches by substring, so "hut" finds "common\\hut.x". The first matching entry wins, and -1
  // means that no entry below mesh_count holds the text.
  int32_t entry_of(const char* name) const {
    for (int32_t i = 0; i < g_scene.mesh_count; ++i)
      if (std::strstr(g_scene.mesh_names[static_cast<size_t>(i)].data(), name)) return i;
    return -1;
  }
  // The index is not compared with object_count. Check the count first, since a record past it
  // does not belong to the current load.
  const object_record& record(int32_t i) const { return g_scene.object_records[static_cast<size_t>(i)]; }

};

TEST_F(object_files_test, a_relative_group_is_turned_a_quarter_and_scaled_twice_about_its_line) {
  // The hut lies 10 m along x from the group's origin. The group line doubles that to 20 m and its
  // quarter turn swings it onto z, which gives 1000 + 20 = 1020 in z and leaves x at 1000. The
  // hut's own angle becomes 0.5 - 1.5708 = -1.0708, and its scale 1 * 2 = 2.
  folder.write("scenery/Bay/yard.txt", "common\\hut.x\t10\t0\t0\t0.5\t1\t1\t1\n");
  objects("yard.txt\t" + geo_fields(1000, 1000) + "\t0\t1.5708\t2\t2\t2\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  ASSERT_EQ(g_scene.object_count, 1);
  EXPECT_NEAR(record(0).x, 1000.0f, 1.0f);
  EXPECT_NEAR(record(0).z, 1020.0f, 1.0f);
  EXPECT_NEAR(record(0).params[1], 0.5f - 1.5708f, 1e-4) << "a model turns against the group";
  EXPECT_FLOAT_EQ(record(0).params[2], 2.0f);
  EXPECT_STREQ(g_scene.mesh_names[0].data(), "common\\hut.x");
  // Slot 5 of a placement is the present flag: 1 when the model was found, 0 when it was not.
  EXPECT_EQ(g_scene.mesh_placements[0][5], 1.0f);
}

TEST_F(object_files_test, an_abs_group_keeps_its_own_positions_and_clears_the_imported_flag) {
  folder.write("scenery/Bay/abs_marks.txt", "common\\hut.x\t" + geo_fields(500, 700) + "\t0\t0.25\t1\t1\t1\n");
  // The comment line sets the imported flag before the group is met, so a 0 at the end can come
  // only from the group line. The group's own place, quarter turn and scale of 3 must leave no
  // trace in the second record, which keeps 500, 700 and the angle 0.25.
  objects("// Imported Scenery\ncommon\\hut.x\t" + geo_fields(100, 100) + "\t0\t0\t1\t1\t1\n" +
          "abs_marks.txt\t" + geo_fields(2000, 2000) + "\t0\t1.5708\t3\t3\t3\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  ASSERT_EQ(g_scene.object_count, 2);
  EXPECT_NEAR(record(1).x, 500.0f, 1.0f);
  EXPECT_NEAR(record(1).z, 700.0f, 1.0f);
  EXPECT_FLOAT_EQ(record(1).params[1], 0.25f);
  EXPECT_EQ(g_scene.imported_scenery, 0) << "the abs_ group cleared the flag";
  EXPECT_EQ(g_scene.mesh_count, 1) << "one name, two instances";
}

TEST_F(object_files_test, a_comment_with_imported_scenery_sets_the_flag) {
  objects("// Imported Scenery\ncommon\\hut.x\t" + geo_fields(100, 100) + "\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.imported_scenery, 1);
  EXPECT_EQ(g_scene.object_count, 1);
  EXPECT_FLOAT_EQ(record(0).params[4], 0.0f) << "missing trailing fields read as 0";
}

TEST_F(object_files_test, a_missing_model_keeps_its_instances_with_present_flag_0) {
  // Both lines name the same model, so they share one mesh entry even though no file stands behind
  // it. The instances are still counted, which keeps record numbers in step with the lines of the
  // file.
  objects("common\\nothing.x\t" + geo_fields(100, 100) + "\t0\t0\t1\t1\t1\n" + "common\\nothing.x\t" +
          geo_fields(200, 100) + "\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.object_count, 2);
  EXPECT_EQ(g_scene.mesh_count, 1);
  EXPECT_EQ(g_scene.mesh_placements[0][5], 0.0f);

  // The next load searches for the name afresh.
  write_test_model(folder, "common/nothing.x");
  // Clearing the counts makes the next load fill the tables from entry 0 again. Without this it
  // would append, and entry 0 would still show the flag of the first load.
  g_scene.mesh_count = g_scene.object_count = 0;
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.mesh_placements[0][5], 1.0f);
}

TEST_F(object_files_test, runways_add_a_location_once_per_place) {
  const std::string at = geo_fields(1500, 1500);
  // Two runways at one place give two runway entries but one location. The location takes the
  // angle of the first line, 0.5 plus a quarter turn, and the second line's 1.0 does not replace
  // it. The length column counts in hundreds of metres, so 12 becomes 1200.
  objects("runway_strip.jpg\t" + at + "\t0\t0.5\t10\t0.3\t1\n" + "runway_strip.jpg\t" + at + "\t0\t1.0\t12\t0.3\t1\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.runway_count, 2);
  EXPECT_EQ(g_scene.location_count, 1);
  EXPECT_NEAR(g_scene.locations[0][2], 0.5f + 1.5707964f, 1e-5);
  EXPECT_FLOAT_EQ(g_scene.runway_list[1][3], 1200.0f);
}

TEST_F(object_files_test, faulty_groups_and_lines_are_refused_with_a_log_line) {
  struct fault_case {
    const char* what;
    std::string group_file;
    std::string group_text;
    std::string line;
    const char* logged;
  };
  // An empty group_file means that the fault sits in the line itself. The self-naming group holds
  // a good hut after its faulty line, to show that reading goes on behind it. The overlong line
  // has 13 + 300 = 313 characters.
  const fault_case cases[] = {
      {"a group naming itself", "self.txt", "self.txt\t0\t0\t0\t0\t1\t1\t1\ncommon\\hut.x\t1\t1\n",
       "self.txt\t" + geo_fields(100, 100) + "\t0\t0\t1\t1\t1\n", "being read already"},
      {"a name leaving the folders", "", "", "..\\secret.txt\t" + geo_fields(100, 100) + "\n", "Refused object file"},
      {"a line over 255 characters", "", "", "common\\hut.x\t" + std::string(300, '1') + "\n", "longer than 255"},
      {"a field that is no number", "", "", "common\\hut.x\t10.1\tnorth\t0\n", "not a number"},
      {"a field that is not finite", "", "", "common\\hut.x\t10.1\tinf\t0\n", "not a number"},
  };
  for (const fault_case& c : cases) {
    g_scene.unload_scenery(false);
    ASSERT_TRUE(g_scene.terrain.load("Bay"));
    // A terminator in the first byte empties the log, so that the count below sees the lines of
    // this case alone.
    g_app.log_text[0] = 0;
    if (!c.group_file.empty()) folder.write("scenery/Bay/" + c.group_file, c.group_text);
    // The good hut stands after the fault, so it is counted only if the loader goes on to the next
    // line. The load as a whole still returns true.
    objects(c.line + "common\\hut.x\t" + geo_fields(300, 300) + "\n");
    ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false)) << c.what;
    EXPECT_GE(log_count(c.logged), 1) << c.what;
    // Only the good line after the fault, and for the self-including group
    // its one model once.
    const int32_t expected = c.group_file.empty() ? 1 : 2;
    EXPECT_EQ(g_scene.object_count, expected) << c.what;
  }
}

TEST_F(object_files_test, names_that_would_leave_the_data_tree_are_refused_and_sub_folders_kept) {
  folder.write("secret.def", "0 1 0 255 0 0 0\n");
  struct name_case {
    const char* name;
    float present;
  };
  const name_case cases[] = {
      {"common\\hut.x", 1},
      {"[PathWhite]", 1},
      {"..\\secret.def", 0},
      {"common\\..\\secret.def", 0},
      {"common\\..\\..\\hut.x", 0},
      {"\\common\\hut.x", 0},
      {"/tmp/hut.x", 0},
      {"c:hut.x", 0},
      // A tag's other words make the frame load the name as a path.
      {"[Red]\\..\\..\\secret.def", 0},
      {"[x]/../../etc/line_array.dds", 0},
  };
  for (const name_case& c : cases) {
    g_scene.unload_scenery(false);
    ASSERT_TRUE(g_scene.terrain.load("Bay"));
    g_app.log_text[0] = 0;
    objects(std::string(c.name) + "\t" + geo_fields(100, 100) + "\t0\t0\t1\t1\t1\n");
    ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false)) << c.name;
    // A refused name still takes a mesh entry, like a missing model, and differs by its flag of 0
    // and its one log line. A bracketed tag such as [PathWhite] counts as present without a file.
    ASSERT_EQ(g_scene.mesh_count, 1) << c.name;
    EXPECT_EQ(g_scene.mesh_placements[0][5], c.present) << c.name;
    EXPECT_EQ(log_count("Refused object name"), c.present == 0 ? 1 : 0) << c.name;
    // A refused blinker definition is not read for the chart's colour.
    if (g_scene.beacon_count > 0) {
      EXPECT_EQ(g_scene.beacon_colours[0], definition_unknown_colour) << c.name;
    }
  }
}

TEST_F(object_files_test, nesting_stops_at_depth_eight) {
  // Each file places one hut and then names the next, so the number of huts tells how far the
  // loader went down. Twelve files reach past the limit, so the chain is cut by depth and not by a
  // missing file: g7 would lie at depth 8, is not read, and gives the single log line.
  for (int d = 0; d < 12; ++d)
    folder.write("scenery/Bay/g" + std::to_string(d) + ".txt",
                 "common\\hut.x\t1\t1\ng" + std::to_string(d + 1) + ".txt\t0\t0\t0\t0\t1\t1\t1\n");
  objects("g0.txt\t" + geo_fields(1000, 1000) + "\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.object_count, 7) << "groups g0 to g6 lie at depths 1 to 7";
  EXPECT_EQ(log_count("nested deeper than 8"), 1);
}

TEST_F(object_files_test, a_group_named_at_several_places_places_its_objects_at_each) {
  folder.write("scenery/Bay/pair.txt", "common\\hut.x\t10\t0\ncommon\\hut.x\t0\t10\n");
  folder.write("scenery/Bay/twice.txt", "pair.txt\t" + geo_fields(3000, 3000) + "\t0\t0\t1\t1\t1\n" +
                                            "pair.txt\t" + geo_fields(4000, 4000) + "\t0\t0\t1\t1\t1\n");
  // Eight objects are expected: two from the plain naming, two from the turned and doubled one,
  // and two for each of the two namings inside twice.txt.
  objects("pair.txt\t" + geo_fields(1000, 1000) + "\t0\t0\t1\t1\t1\n" + "pair.txt\t" + geo_fields(2000, 2000) +
          "\t0\t1.5708\t2\t2\t2\n" + "twice.txt\t" + geo_fields(0, 0) + "\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  ASSERT_EQ(g_scene.object_count, 8);
  EXPECT_EQ(g_scene.mesh_count, 1);
  // Places of the first four records. Under the second naming the offset (10, 0) becomes (0, 20)
  // and (0, 10) becomes (-20, 0), hence (2000, 2020) and (1980, 2000).
  const struct {
    float x, z;
  } at[] = {{1010, 1000}, {1000, 1010}, {2000, 2020}, {1980, 2000}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(record(i).x, at[i].x, 1.0f) << i;
    EXPECT_NEAR(record(i).z, at[i].z, 1.0f) << i;
  }
  // Naming a group again after it has been read to its end is allowed. Only a group that is still
  // being read is refused, so nothing may be logged here.
  EXPECT_EQ(log_count("not read"), 0);
}

// The objects the groups of one object file make at most.
constexpr int32_t group_objects_per_file = 65536;

TEST_F(object_files_test, groups_naming_groups_many_times_stop_at_what_one_load_may_read_and_make) {
  // chain1 to chain6 name the next eight times each, and chain7 holds four
  // lines: two namings of chain1 would read 2.7 million lines or make 2.1
  // million objects from 1.4 kB.
  struct chain_case {
    const char* what;
    const char* chain7;
    int32_t group_objects;
    const char* logged;
  };
  // The two cases reach different limits. Comment lines make no objects, so reading runs until the
  // line limit stops it. With four huts in chain7 the object limit comes first, after 65536 / 4 =
  // 16384 readings of that file.
  const chain_case cases[] = {
      {"comment lines", "// a\n// b\n// c\n// d\n", 0, "groups gave more than 2097152 lines"},
      {"object lines", "common\\hut.x\t1\t2\ncommon\\hut.x\t3\t4\ncommon\\hut.x\t5\t6\ncommon\\hut.x\t7\t8\n",
       group_objects_per_file, "Groups of scenery\\Bay\\objects.txt not read further"},
  };
  for (int k = 1; k <= 6; ++k) {
    std::string text;
    for (int n = 0; n < 8; ++n) text += "chain" + std::to_string(k + 1) + ".txt\t0\t0\t0\t0\t1\t1\t1\n";
    folder.write("scenery/Bay/chain" + std::to_string(k) + ".txt", text);
  }
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text[0] = 0;
    // The checks below use absolute record numbers, so each case has to start from empty tables.
    g_scene.mesh_count = g_scene.object_count = 0;
    folder.write("scenery/Bay/chain7.txt", c.chain7);
    objects("chain1.txt\t" + geo_fields(1000, 1000) + "\t0\t0\t1\t1\t1\nchain1.txt\t" + geo_fields(1000, 1000) +
            "\t0\t0\t1\t1\t1\ncommon\\hut.x\t" + geo_fields(300, 300) + "\n");
    ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
    ASSERT_EQ(g_scene.object_count, c.group_objects + 1) << "the object after the groups is still read";
    EXPECT_EQ(log_count(c.logged), 1);
    EXPECT_EQ(log_count("not read further"), 1) << "one line for the load";
    // What was read before the cut is kept: the groups' huts from the first
    // to the last, then the line after the groups.
    for (const int32_t i : {0, c.group_objects - 1, c.group_objects}) {
      // With comment lines group_objects is 0, and the second index in the list would be -1.
      if (i >= 0) {
        EXPECT_EQ(g_scene.object_mesh_index[i], 0) << i;
      }
    }
    EXPECT_STREQ(g_scene.mesh_names[0].data(), "common\\hut.x");
    EXPECT_NEAR(record(c.group_objects).x, 300.0f, 1.0f);
  }

  // The next load reads its groups afresh.
  g_app.log_text[0] = 0;
  g_scene.mesh_count = g_scene.object_count = 0;
  // chain7 still holds the four huts of the last case, so eight namings give 8 * 4 = 32 objects.
  // Limits carried over from the load before would cut this one short.
  objects("chain6.txt\t" + geo_fields(1000, 1000) + "\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.object_count, 32);
  EXPECT_EQ(log_count("not read further"), 0);
}

TEST_F(object_files_test, a_missing_file_changes_nothing) {
  EXPECT_FALSE(g_scene.load_objects_file("objects.txt", false));
  EXPECT_EQ(g_scene.object_count, 0);
}

// ---------------------------------------------------------------- object index and tiles

class tile_objects_test : public object_files_test {
 protected:
  // The base set-up runs first because the lines after it change the terrain that it has loaded.
  // All 64 by 64 cells then use texture 0, grass.jpg, so the objects in grass.txt belong to every
  // tile.
  void SetUp() override {
    object_files_test::SetUp();
    terrain& land = g_scene.terrain;
    land.texture_count = 1;
    std::snprintf(land.texture_names[0].data(), rule_name_size, "%s", "grass.jpg");
    std::fill_n(land.texture_map.get(), 64 * 64, uint8_t{0});
    // T = 32 cells: one tile origin (0, 0) fits a 64-cell grid.
    land.cells_per_patch = 32;
    // One rule over every height and slope, so that a reload keeps it.
    land.texture_rules[0] = {-10000, 10000, 0, 1e9f, 1};
    ASSERT_TRUE(land.write_scenery_txt());
    fs_delete_file(folder.path() + "/scenery/Bay/txt.bmp");
  }
  float tile_length() const { return 32.0f * g_scene.terrain.cell_size; }
};

TEST_F(tile_objects_test, tile_files_are_scaled_only_when_written_for_another_tile_size) {
  struct scale_case {
    std::string head;
    float scale;
  };
  char matching[64], half[64];
  std::snprintf(matching, sizeof matching, "// tile size = %.2f\n", tile_length());
  std::snprintf(half, sizeof half, "// tile size = %.2f\n", 0.5f * tile_length());
  // The factor is this tile's length over the length in the heading: a file written for half the
  // length gives 2, so the 10 in the line becomes 20. Without a heading the factor is 1.
  const scale_case cases[] = {{"", 1.0f}, {matching, 1.0f}, {half, 2.0f}};
  for (const scale_case& c : cases) {
    folder.write("scenery/Bay/grass.txt", c.head + "road_x.jpg 0.5 0.25 0 0 10 100 0\n");
    ASSERT_TRUE(g_scene.write_tile_objects_index("tile_objects.txt"));
    ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
    ASSERT_EQ(g_scene.mesh_count, 1) << c.head;
    EXPECT_NEAR(g_scene.mesh_placements[0][2], 10.0f * c.scale, 1e-3) << c.head;
    ASSERT_EQ(g_scene.object_count, 1);
    // The place is a fraction of the present tile, so the factor from the heading does not touch
    // it.
    EXPECT_NEAR(g_scene.object_records[0].x, 0.5f * tile_length(), 0.01f);
    EXPECT_NEAR(g_scene.object_records[0].z, 0.25f * tile_length(), 0.01f);
    EXPECT_EQ(g_scene.indexed_object_count, 1);
  }
}

TEST_F(tile_objects_test, records_outside_the_tile_are_skipped) {
  // Places are fractions of the tile's length: 1.5 lies past its end and -0.1 before its start, so
  // the third line alone is kept.
  folder.write("scenery/Bay/grass.txt", "common\\hut.x 1.5 0.5 0 0 1 1 1\ncommon\\hut.x 0.5 -0.1 0 0 1 1 1\n"
                                        "common\\hut.x 0.5 0.5 0 0 1 1 1\n");
  ASSERT_TRUE(g_scene.write_tile_objects_index("tile_objects.txt"));
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  EXPECT_EQ(g_scene.object_count, 1);
  EXPECT_EQ(log_count("outside the tile"), 2);
}

TEST_F(tile_objects_test, an_overflow_leaves_the_three_comment_lines_and_no_marker) {
  std::string many;
  // 1030 objects in one tile are more than the index writer accepts. It then leaves instructions
  // in place of a partial index.
  for (int i = 0; i < 1030; ++i) many += "common\\hut.x 0.5 0.5 0 0 1 1 1\n";
  folder.write("scenery/Bay/grass.txt", many);
  g_app.use_tile_objects = 1;
  g_scene.unload_scenery(false);
  g_scene.load_scenery_objects("Bay");
  const std::string index = folder.read("scenery/Bay/tile_objects.txt");
  EXPECT_EQ(index,
            "// Failed to save tile_objects.txt because too many tile objects were found.\n"
            "// Reduce the number of objects in each tile_name.txt file.\n"
            "// Then delete tile_objects.txt and run the program again.\n");
  EXPECT_EQ(folder.read("scenery/Bay/done.txt").find("tile objects generated"), std::string::npos);
}

TEST_F(tile_objects_test, the_marker_is_written_once_and_then_the_index_is_only_read) {
  folder.write("scenery/Bay/grass.txt", "common\\hut.x 0.5 0.5 0 0 1 1 1\n");
  g_app.use_tile_objects = 1;
  // The first pass builds the index and writes the marker. The later ones must find the marker and
  // leave done.txt as it is, while each pass still ends with one indexed object.
  for (int pass = 0; pass < 3; ++pass) {
    g_scene.unload_scenery(false);
    g_scene.load_scenery_objects("Bay");
    EXPECT_EQ(g_scene.indexed_object_count, 1);
  }
  const std::string done = folder.read("scenery/Bay/done.txt");
  // The spelling has to match the text that the program writes to done.txt, letter for letter.
  const size_t first = done.find("tile objects generated sucessfully.");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(done.find("tile objects generated", first + 1), std::string::npos);
}

TEST_F(object_files_test, index_placements_outside_the_names_or_not_finite_are_skipped) {
  folder.write("scenery/Bay/tile_objects.txt",
               "\n[object_index]\n\ncommon\\hut.x\t0\t0\t1\t1\t1\n\n[object_list]\n\n"
               "10\t20\t0\n10\t20\t1\n10\t20\t-1\nnan\t20\t0\n30\t40\t0\n");
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  EXPECT_EQ(g_scene.object_count, 2);
  EXPECT_EQ(g_scene.indexed_object_count, 2);
  EXPECT_FLOAT_EQ(record(1).x, 30.0f);
}

TEST_F(object_files_test, an_imported_index_shares_the_first_entry_of_equal_scales) {
  // Entries are shared by name and scales alone. The second line differs from the first in height
  // and angle, yet it uses entry 0 and with it the first line's height of 1, not its own 5. The
  // third line has another scale and gets a second entry.
  folder.write("scenery/Bay/auto_objects.txt", "common\\hut.x\t" + geo_fields(100, 100) + "\t1\t0.5\t2\t2\t2\n" +
                                                   "common\\hut.x\t" + geo_fields(200, 100) + "\t5\t0.9\t2\t2\t2\n" +
                                                   "common\\hut.x\t" + geo_fields(300, 100) + "\t5\t0.9\t3\t2\t2\n");
  ASSERT_TRUE(g_scene.import_auto_objects("auto_objects.txt", "tile_objects.txt"));
  // The import only writes the index file. Objects appear once load_object_index has read it.
  EXPECT_EQ(g_scene.object_count, 0);
  ASSERT_TRUE(g_scene.load_object_index("tile_objects.txt"));
  EXPECT_EQ(g_scene.mesh_count, 2);
  EXPECT_EQ(g_scene.object_count, 3);
  EXPECT_EQ(g_scene.object_mesh_index[1], 0);
  EXPECT_FLOAT_EQ(g_scene.mesh_placements[0][0], 1.0f);
}

}  // namespace
