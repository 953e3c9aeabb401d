/*
 * Writes a small tree of scenery and vehicle folders, has scene_proxie index it, and compares the
 * resulting tables with known values. The fixture makes a new tree and a new scene_proxie for each
 * test, so counts start at zero and an index must be built before its entries are read. Scenery
 * tests go from header text to extents, sort order and lookup by position. Vehicle tests go from
 * vehicle.cfg to type, size and flags, then cover rebuilding, the table limits and refused names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/globals.h"
#include "support_scene.h"

namespace {

// The arguments run west, south, east, north, so ("1.0", "2.0", "3.0", "5.0") spans 1 to 3 east
// and 2 to 5 north. They are text, written into the header unchanged.
std::string header(const char* left, const char* lower, const char* right, const char* upper) {
  return std::string("file_title             = has_depth\n") + "data_format            = int16\n" +
         "left_map_x             = " + left + "\n" + "lower_map_y            = " + lower + "\n" +
         "right_map_x            = " + right + "\n" + "upper_map_y            = " + upper + "\n" +
         "number_of_rows         = 2\n";
}

// 45 characters, used for a scenery folder and a vehicle folder that must both stay out of the
// index.
const std::string long_name(45, 'L');

// A data tree with good and bad sceneries and vehicles.
class world_index_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.reset();
    world = std::make_unique<scene_proxie>();

    folder.write("scenery/Alpha/alpha.hdr", header("1.0", "2.0", "3.0", "5.0"));
    // Eight zero bytes are four int16 values, two for each of the header's two rows.
    folder.write("scenery/Alpha/alpha.bin", std::string(8, '\0'));
    folder.write("scenery/Broad/broad.hdr", header("0", "0", "10", "10"));
    folder.write("scenery/Broad/broad.bin", std::string(8, '\0'));
    // A bad header: a value that is no number, a key without "=", another
    // key missing, lines of other text.
    folder.write("scenery/Crooked/crooked.hdr",
                 "left_map_x = west\nlower_map_y 4\nright_map_x=6.5\ngarbage = = =\n\n");
    // The grid is empty, yet Crooked is expected in the index: the file has to exist, but its size
    // does not matter there.
    folder.write("scenery/Crooked/crooked.bin", "");
    // Header without its grid, grid without its header.
    folder.write("scenery/No Grid/x.hdr", header("0", "0", "1", "1"));
    folder.write("scenery/No Header/x.bin", std::string(8, '\0'));
    // A name longer than the 40-character index field.
    folder.write("scenery/" + long_name + "/l.hdr", header("0", "0", "1", "1"));
    folder.write("scenery/" + long_name + "/l.bin", std::string(8, '\0'));
    folder.write("scenery/readme.txt", "not a scenery folder\n");

    // Here the value comes first and the bracketed key follows a tab, the reverse of the scenery
    // headers.
    folder.write("vehicles/Amphibian/vehicle.cfg",
                 "airplane\t[type]\n12\t[wing_span]\namphib prop\t[engine_type]\n2\t[num_props]\n");
    folder.write("vehicles/Gyro/vehicle.cfg", "autogyro\t[type]\n");
    folder.write("vehicles/Hang/vehicle.cfg", "hang_glider\t[type]\n");
    folder.write("vehicles/Jet/vehicle.cfg", "airplane\t[type]\njet\t[engine_type]\n1\t[num_props]\n");
    folder.write("vehicles/Quad/vehicle.cfg", "quad_rotor\t[type]\n");
    folder.write("vehicles/Spaceship/vehicle.cfg", "spaceship\t[type]\n3\t[boat_length]\n");
    folder.write("vehicles/Submarine/vehicle.cfg", "submarine\t[type]\n");
    // The sizes read 12, then 3.5, then a key with no value. The expected size is 3.5, so the last
    // line must not overwrite it.
    folder.write("vehicles/Yacht/vehicle.cfg",
                 "boat\t[type]\n12\t[boat_length]\n1\t[has_sails]\n3.5\t[wing_span]\n[boat_length]\n");
    folder.write("vehicles/No Definition/readme.txt", "older files\n");
    folder.write("vehicles/" + long_name + "/vehicle.cfg", "boat\t[type]\n");
  }

  std::string scenery(int i) const { return world->scenery_names[static_cast<size_t>(i)].data(); }
  std::string vehicle(int i) const { return world->vehicle_names[static_cast<size_t>(i)].data(); }

  // Declared before world, so it is destroyed after it.
  temp_work_folder folder;
  std::unique_ptr<scene_proxie> world;
};

TEST_F(world_index_test, sceneries_with_header_and_grid_are_indexed_with_their_extents) {
  world->index_scenery();
  // Three of the six folders qualify.
  ASSERT_EQ(world->scenery_count, 3);
  EXPECT_EQ(scenery(0), "Alpha");
  EXPECT_EQ(scenery(1), "Broad");
  EXPECT_EQ(scenery(2), "Crooked");
  EXPECT_EQ(world->left_map_x[0], 1.0f);
  EXPECT_EQ(world->lower_map_y[0], 2.0f);
  EXPECT_EQ(world->right_map_x[0], 3.0f);
  EXPECT_EQ(world->upper_map_y[0], 5.0f);
  // The bad header: a value that is no number reads 0, a line without "="
  // and a missing key leave 0.
  EXPECT_EQ(world->left_map_x[2], 0.0f);
  EXPECT_EQ(world->lower_map_y[2], 0.0f);
  EXPECT_EQ(world->right_map_x[2], 6.5f);
  EXPECT_EQ(world->upper_map_y[2], 0.0f);
  // Tallest north-south extent first.
  EXPECT_EQ(world->scenery_order[0], 1);
  // The heights are 10 for Broad, 5 - 2 = 3 for Alpha and 0 for Crooked.
  EXPECT_EQ(world->scenery_order[1], 0);
  EXPECT_EQ(world->scenery_order[2], 2);
  // The folder with the long name is left out, but the log must name it.
  EXPECT_NE(std::string(g_app.log_text).find(long_name), std::string::npos);
}

TEST_F(world_index_test, the_scenery_at_a_position) {
  world->index_scenery();
  struct position_case {
    float east, north;
    // One more than the index into the scenery tables, so Alpha at index 0 is 1; 0 means no
    // scenery there.
    int expected;
    const char* what;
  };
  const position_case cases[] = {
      {2.0f, 3.0f, 1, "inside both: the smaller north-south extent wins"},
      {8.0f, 8.0f, 2, "inside one"},
      {10.05f, 5.0f, 2, "0.05 degree outside the only one near"},
      {10.2f, 5.0f, 0, "0.2 degree outside"},
      {-50.0f, -50.0f, 0, "far away"},
  };
  for (const position_case& c : cases) EXPECT_EQ(world->find_scenery_at(c.east, c.north), c.expected) << c.what;
}

TEST_F(world_index_test, vehicles_with_their_type_size_and_flags) {
  world->index_vehicles();
  struct vehicle_case {
    const char* name;
    int32_t type;
    float size;
    int32_t flags;
  };
  const vehicle_case cases[] = {
      {"Amphibian", 5, 12.0f, vehicle_flag_amphibian | vehicle_flag_twin_props},
      {"Gyro", 8, 0.0f, 0},          // autogyro, not auto
      {"Hang", 1, 0.0f, 0},          // hang_glider, not glider
      {"Jet", 5, 0.0f, vehicle_flag_jet},
      {"Quad", 14, 0.0f, 0},
      {"Spaceship", 0, 3.0f, 0},     // no type word
      {"Submarine", 12, 0.0f, 0},
      {"Yacht", 11, 3.5f, vehicle_flag_sails},  // the last size line wins
  };
  // Stops the test before the loop reads entries that were not filled. The cases follow the order
  // of the index, which is by name.
  ASSERT_EQ(world->vehicle_index_count, 8);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const vehicle_case& c = cases[i];
    EXPECT_EQ(vehicle(static_cast<int>(i)), c.name);
    EXPECT_EQ(world->vehicle_types[i], c.type) << c.name;
    EXPECT_EQ(world->vehicle_sizes[i], c.size) << c.name;
    EXPECT_EQ(world->vehicle_flags[i], c.flags) << c.name;
  }
}

TEST_F(world_index_test, an_index_built_again_does_not_keep_old_flags) {
  world->index_vehicles();
  // Sorts ahead of Amphibian and so takes slot 0, which held two flags after the first build. A
  // plain boat sets none, so the old ones must be cleared.
  folder.write("vehicles/Aardvark/vehicle.cfg", "boat\t[type]\n");
  world->index_vehicles();
  EXPECT_EQ(vehicle(0), "Aardvark");
  EXPECT_EQ(world->vehicle_flags[0], 0);
  // The second build starts over: 8 + 1 = 9, not 8 + 9 = 17.
  EXPECT_EQ(world->vehicle_index_count, 9);
}

TEST_F(world_index_test, the_scan_stops_at_1023_vehicles_and_the_table_at_1024) {
  // With the fixture's eight good vehicles this makes 1038, more than either limit.
  for (int i = 0; i < 1030; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "v%04d", i);
    folder.write(std::string("vehicles/") + name + "/vehicle.cfg", "boat\t[type]\n");
  }
  world->index_vehicles();
  EXPECT_EQ(world->vehicle_index_count, 1023);
  // A direct call appends one entry, filling the last slot, index 1023; the next call finds the
  // table full and must leave the count alone.
  EXPECT_TRUE(world->read_vehicle_type("v1029"));
  EXPECT_EQ(world->vehicle_index_count, 1024);
  EXPECT_FALSE(world->read_vehicle_type("v1028"));
  EXPECT_EQ(world->vehicle_index_count, 1024);
  EXPECT_EQ(vehicle(1023), "v1029");
}

TEST_F(world_index_test, folder_names_that_would_leave_the_vehicles_folder_are_refused) {
  EXPECT_FALSE(world->read_vehicle_type(".."));
  EXPECT_FALSE(world->read_vehicle_type("../scenery"));
  // No index was built here, so a count of 0 shows that a refused name takes no slot.
  EXPECT_EQ(world->vehicle_index_count, 0);
}

}  // namespace
