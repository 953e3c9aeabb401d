/*
 * Checks how the scenery designer loads, reloads, smooths, deepens and colours its matrix of int16
 * heights. The tests share the global g_designer: files are written into a scenery folder, or a
 * matrix is put straight into memory, then a designer function runs and the held heights, their
 * range and the log are read back. A load keeps a matrix that is already held, so a changed file
 * is seen only after release_grid() or by a reload. Heights lie row by row: in a 2 x 4 matrix,
 * index 4 starts the second row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/scenery_design.h"
#include "support_scenery_designer.h"
#include "terrain/elevation_files.h"

namespace {

using elevation_matrix_test = scenery_designer_test;

// Swaps one value in a sound header, from just after the first "= " behind the key up to the
// carriage return. The key must occur in the header text, because a failed search is not reported
// here.
std::string header_with(const std::string& key, const std::string& value) {
  std::string h = elevation_header_text(0.0, 0.0, 0.01, 0.00054, 2, 4, -64, 1024);
  const size_t line = h.find(key);
  const size_t start = h.find("= ", line) + 2;
  return h.replace(start, h.find('\r', start) - start, value);
}

TEST_F(elevation_matrix_test, headers_are_taken_or_refused_whole) {
  struct header_case {
    const char* name;
    std::string header;
    bool write_matrix;
    bool held;
  };
  // 0.00054 degrees over 2 rows gives the 30 m cells checked below: 0.00054 x 111120 m is 60 m,
  // halved.
  const std::string good = elevation_header_text(0.0, 0.0, 0.01, 0.00054, 2, 4, -64, 1024);
  const header_case cases[] = {
      {"good", good, true, true},
      {"int8", header_with("data_format", "int8"), true, false},
      {"no matrix file", good, false, true},
      {"west not a number", header_with("left_map_x", "10.5x"), true, false},
      {"north not finite", header_with("upper_map_y", "inf"), true, false},
      {"rows not a number", header_with("number_of_rows", "two"), true, false},
      {"one row", header_with("number_of_rows", "1"), true, false},
      {"too many columns", header_with("number_of_columns", "16385"), true, false},
      {"empty bounds", header_with("upper_map_y", "0.000000"), true, false},
      {"two-word title", header_with("file_title", "has depth"), true, true},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    release_grid();
    g_designer.rows = g_designer.cols = 0;
    // The good header's west edge is 0, so a value stored before the refusal would overwrite this
    // mark. A float holds -0.5 exactly, so the equality check is sound.
    g_designer.west = -0.5f;
    write_file("scenery/Design/grid.hdr", c.header);
    // The file of the case before is still in the folder, so the case without a matrix has to
    // remove it.
    if (c.write_matrix)
      write_file("scenery/Design/grid.bin", matrix_bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    else
      std::filesystem::remove(root + "/scenery/Design/grid.bin");
    g_app.log_text[0] = 0;
    EXPECT_EQ(load_elevation_matrix(false), c.held);
    EXPECT_EQ(g_designer.heights != nullptr, c.held);
    if (!c.held) {
      EXPECT_EQ(log_count("Elevation header scenery\\Design\\grid.hdr refused"), 1);
      EXPECT_EQ(g_designer.west, -0.5f) << "nothing is taken from a refused header";
      continue;
    }
    EXPECT_EQ(g_designer.rows, 2);
    EXPECT_EQ(g_designer.cols, 4);
    EXPECT_NEAR(g_designer.cell_size, 30.0f, 0.01f);
    if (c.write_matrix) {
      EXPECT_EQ(held_heights(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    } else {
      // A sound header alone is enough: the matrix starts as zeros with the range -255 to 255.
      EXPECT_EQ(held_heights(), std::vector<int16_t>(8, 0));
      EXPECT_EQ(g_designer.lowest, -255);
      EXPECT_EQ(g_designer.highest, 255);
    }
  }
}

TEST_F(elevation_matrix_test, a_held_matrix_is_kept_until_released) {
  write_scenery(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(load_elevation_matrix(false));
  write_scenery(2, 4, std::vector<int16_t>(8, 9));
  // Succeeds without taking the new file: the first height is still 1, not 9.
  EXPECT_TRUE(load_elevation_matrix(false));
  EXPECT_EQ(held_heights()[0], 1);
  release_grid();
  EXPECT_TRUE(load_elevation_matrix(false));
  EXPECT_EQ(held_heights()[0], 9);
}

TEST_F(elevation_matrix_test, plain_loads_keep_missing_heights_and_resampled_loads_square_the_cells) {
  write_scenery(2, 4, {5, -9999, 7, 9, 1, 2, 3, 4});
  ASSERT_TRUE(load_elevation_matrix(false));
  EXPECT_EQ(held_heights()[1], -9999);
  EXPECT_EQ(g_designer.lowest, -255) << "missing heights are not part of the range";

  // Without the release the held matrix would be kept and nothing would be resampled.
  release_grid();
  ASSERT_TRUE(load_elevation_matrix(true));
  const std::vector<int16_t> h = held_heights();
  // At the equator the edge columns fall at the matrix's first and last
  // column, outside the strict inside: minus the cell size (30 m).
  EXPECT_EQ(h[0], -30);
  EXPECT_EQ(h[1], 0) << "a missing height resamples as 0";
  EXPECT_EQ(h[2], 7);
  EXPECT_EQ(h[3], -30);
  EXPECT_EQ(h[4], -30);
  EXPECT_EQ(h[7], -30);
}

TEST_F(elevation_matrix_test, a_short_reload_changes_nothing) {
  write_scenery(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(load_elevation_matrix(false));
  // An edit that exists only in memory. It would be lost if the three heights in the file were
  // copied in before finding that eight are needed.
  g_designer.heights[0] = 100;
  write_file("scenery/Design/grid.bin", matrix_bytes({9, 9, 9}));
  EXPECT_FALSE(reload_elevation_matrix());
  EXPECT_EQ(held_heights(), (std::vector<int16_t>{100, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(log_count("not reloaded"), 1);

  // Both ends lie outside -255 to 255, so the range must be worked out again from the new heights.
  write_file("scenery/Design/grid.bin", matrix_bytes({-300, 2, 3, 4, 5, 6, 7, 400}));
  EXPECT_TRUE(reload_elevation_matrix());
  EXPECT_EQ(held_heights()[0], -300);
  EXPECT_EQ(g_designer.lowest, -300);
  EXPECT_EQ(g_designer.highest, 400);
}

TEST_F(elevation_matrix_test, select_scenery_takes_the_matrix_name_from_the_folder) {
  // The file is named differently from its folder, so the matrix name can only come from looking
  // into the folder.
  write_file("scenery/Bay/island.bin", matrix_bytes({0}));
  select_scenery("Bay");
  EXPECT_STREQ(g_designer.scenery_name, "Bay");
  EXPECT_STREQ(g_designer.matrix_name, "island");
  select_scenery("Empty");
  EXPECT_STREQ(g_designer.matrix_name, "island") << "no matrix file: the name stays";
}

TEST_F(elevation_matrix_test, smoothing_touches_inner_cells_by_their_rule) {
  // 4 x 4, a lake in the middle of land.
  const std::vector<int16_t> land = {10, 10, 10, 10, 10, 40, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  hold_matrix(4, 4, land);
  smooth_water();
  EXPECT_EQ(held_heights(), land) << "no water: nothing changes";
  smooth_land();
  std::vector<int16_t> h = held_heights();
  // The 40 m peak becomes the mean of itself and its four side neighbours, with 2 taken off before
  // the whole-number division: 78 / 5 = 15.
  EXPECT_EQ(h[5], (10 + 10 + 10 + 10 + 40 - 2) / 5);
  // The pass works in place, west before east. With the old 40 to the west this cell would also
  // come to 78 / 5 = 15, so 10 shows that the new value was used.
  EXPECT_EQ(h[6], (16 + 10 + 10 + 10 + 10 - 2) / 5) << "sees the smoothed western neighbour";
  for (int k : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15}) EXPECT_EQ(h[static_cast<size_t>(k)], 10) << k;

  hold_matrix(3, 3, {0, 0, 0, 0, -7, 0, 0, 0, 0});
  smooth_water();
  // -9 / 5 is -1 in C++, where rounding down would give -2.
  EXPECT_EQ(held_heights()[4], (0 + 0 + 0 + 0 - 7 - 2) / 5) << "truncated toward zero";
}

TEST_F(elevation_matrix_test, water_depth_makes_a_floor_and_a_shelf) {
  hold_matrix(5, 5, std::vector<int16_t>(25, 0));
  apply_water_depth(-30, -3);
  EXPECT_EQ(held_heights(), std::vector<int16_t>(25, -30));
  EXPECT_EQ(g_designer.lowest, -30);

  // An island: the cells beside it are lifted by the first mean and become
  // the shelf; land is never lowered.
  std::vector<int16_t> island(25, 0);
  // Index 12 is row 2, column 2, the centre; 7, 11, 13 and 17 are the cells on its four sides.
  island[12] = 50;
  hold_matrix(5, 5, island);
  apply_water_depth(-30, -3);
  const std::vector<int16_t> h = held_heights();
  EXPECT_EQ(h[12], 50);
  EXPECT_EQ(h[0], -30) << "corners stay on the floor";
  for (int k : {7, 11, 13, 17}) {
    EXPECT_LT(h[static_cast<size_t>(k)], 0) << k;
    EXPECT_GE(h[static_cast<size_t>(k)], -3) << k;
  }
}

TEST_F(elevation_matrix_test, colour_tables_at_each_band_edge) {
  build_colour_tables();
  struct colour_case {
    int index;
    uint32_t land, water;
  };
  // The water entries listed after 0 lose one step of green and of blue for every two entries: at
  // 255 that is 127 steps, so green is 192 - 127 = 65 (0x41) and blue 255 - 127 = 128 (0x80).
  const colour_case cases[] = {
      {0, 0xFF00BFFF, 0xFF00BFFF},   {1, 0xFF00C000, 0xFF00C0FF},  {63, 0xFF00FE00, 0xFF00A1E0},
      {64, 0xFF07FE00, 0xFF00A0DF},  {95, 0xFFFFDF00, 0xFF0091D0}, {96, 0xFFFFDE00, 0xFF0090CF},
      {127, 0xFFFFBF00, 0xFF0081C0}, {128, 0xFFFFC000, 0xFF0080BF}, {159, 0xFFFFDF00, 0xFF0071B0},
      {160, 0xFFFFE000, 0xFF0070AF}, {255, 0xFFFF8100, 0xFF004180},
  };
  for (const colour_case& c : cases) {
    EXPECT_EQ(g_designer.land_colours[static_cast<size_t>(c.index)], c.land) << c.index;
    EXPECT_EQ(g_designer.water_colours[static_cast<size_t>(c.index)], c.water) << c.index;
  }
  g_designer.highest = 512;
  g_designer.lowest = -256;
  EXPECT_EQ(height_colour(512), g_designer.land_colours[255]);
  // 2 m takes entry 2 although the highest is 512, so low heights are not squeezed to fit the
  // range. Height 0 counts as water, and depths beyond the table take its last entry.
  EXPECT_EQ(height_colour(2), g_designer.land_colours[2]);
  EXPECT_EQ(height_colour(0), g_designer.water_colours[0]);
  EXPECT_EQ(height_colour(-10), g_designer.water_colours[10]);
  EXPECT_EQ(height_colour(-30000), g_designer.water_colours[255]);
}

}  // namespace
