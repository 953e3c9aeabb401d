/*
 * Checks the exchange of heights with 8-bit bitmaps, the export parameters that go with them and
 * the topographic maps. Export splits the matrix into one picture of heights and one of depths,
 * each scaled by g_designer's highest or lowest value; import reverses this with the range held at
 * that moment. The range must therefore be the same on both sides, which is what the parameter
 * file is for. Fractions are dropped both ways, so a round trip can lose a metre or more.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "design/height_bitmaps.h"
#include "design/scenery_design.h"
#include "platform/image/image.h"
#include "support_scenery_designer.h"

namespace {

using height_bitmaps_test = scenery_designer_test;

// Pixels start after the 14-byte file header, the 40-byte info header and 256 palette entries of 4
// bytes: 1078. Rows are padded to a multiple of four bytes, so 5 columns take (5 + 3) / 4 * 4 = 8.
uint8_t pixel(const std::vector<uint8_t>& bmp, int32_t cols, int32_t row, int32_t col) {
  return bmp[1078 + static_cast<size_t>(row) * static_cast<size_t>((cols + 3) / 4 * 4) + static_cast<size_t>(col)];
}

TEST_F(height_bitmaps_test, export_pixels_scale_heights_and_depths) {
  hold_matrix(2, 2, {255, 100, -10, 0});
  g_designer.highest = 255;
  g_designer.lowest = -255;
  const std::vector<uint8_t> up = elevation_bitmap();
  // 255 x 256 / 255 would be 256, one more than a byte holds, so the top pixel is held at 255.
  EXPECT_EQ(pixel(up, 2, 0, 0), 255);
  EXPECT_EQ(pixel(up, 2, 0, 1), 100);
  EXPECT_EQ(pixel(up, 2, 1, 0), 0);
  const std::vector<uint8_t> down = depth_bitmap();
  EXPECT_EQ(pixel(down, 2, 1, 0), 10);
  EXPECT_EQ(pixel(down, 2, 0, 0), 0);
  EXPECT_EQ(pixel(down, 2, 1, 1), 0);
}

TEST_F(height_bitmaps_test, five_columns_pad_to_eight) {
  hold_matrix(2, 5, std::vector<int16_t>(10, 200));
  const std::vector<uint8_t> bmp = elevation_bitmap();
  // Two rows of 8 bytes follow the 1078 bytes of headers and palette.
  ASSERT_EQ(bmp.size(), 1078u + 16u);
  for (int row = 0; row < 2; ++row)
    for (int col = 5; col < 8; ++col) EXPECT_EQ(pixel(bmp, 5, row, col), 0) << row << " " << col;
}

TEST_F(height_bitmaps_test, a_round_trip_keeps_every_column_in_place) {
  // An equal-height area of 100 m and distinct columns around it.
  const std::vector<int16_t> heights = {100, 100, 100, 257, 3, 100, 100, 100, 50, 0};
  hold_matrix(2, 5, heights);
  ASSERT_EQ(g_designer.highest, 257);
  ASSERT_TRUE(export_elevation_bmp("scenery\\Design\\elevation.bmp"));
  ASSERT_TRUE(export_depth_bmp("scenery\\Design\\depth.bmp"));
  ASSERT_TRUE(write_export_params("scenery\\Design\\export_params.txt"));
  EXPECT_EQ(read_file("scenery/Design/export_params.txt"), "-255\r\n257\r\n");
  // Overwrites the matrix so that the heights checked below can only come from the files.
  std::fill(g_designer.heights.get(), g_designer.heights.get() + 10, int16_t{7});
  // The range is read first because the imports scale by it. The highest cell shows the top limit
  // at work: 257 gives pixel 255, and 255 x 257 / 256 = 255.99 comes back as 255.
  ASSERT_TRUE(read_export_params("scenery\\Design\\export_params.txt"));
  ASSERT_TRUE(import_elevation_bmp("scenery\\Design\\elevation.bmp"));
  ASSERT_TRUE(import_depth_bmp("scenery\\Design\\depth.bmp"));
  // 100 x 256 / 257 = 99.6 gives pixel 99, 99 x 257 / 256 = 99.4 gives 99;
  // the other columns lose their fraction the same way, each in its place.
  EXPECT_EQ(held_heights(), (std::vector<int16_t>{99, 99, 99, 255, 2, 99, 99, 99, 49, 0}));
}

TEST_F(height_bitmaps_test, depth_never_raises_land) {
  hold_matrix(2, 2, {-100, 40, -20, 0});
  g_designer.lowest = -200;
  ASSERT_TRUE(export_depth_bmp("scenery\\Design\\depth.bmp"));
  hold_matrix(2, 2, {5, 40, 60, 0});
  // Holding a matrix sets the range anew, so the lowest value used for the export is put back.
  // With it, -20 gives 20 x 256 / 200 = 25.6, pixel 25, and 25 x 200 / 256 = 19.5 returns as -19.
  g_designer.lowest = -200;
  ASSERT_TRUE(import_depth_bmp("scenery\\Design\\depth.bmp"));
  const std::vector<int16_t> h = held_heights();
  EXPECT_EQ(h[0], -100) << "pixel 128 x -200 / 256";
  EXPECT_EQ(h[1], 40);
  EXPECT_EQ(h[2], -19) << "pixel 25";
  EXPECT_EQ(h[3], 0);
}

TEST_F(height_bitmaps_test, imports_refuse_bitmaps_that_are_not_the_matrix) {
  hold_matrix(2, 4, std::vector<int16_t>(8, 30));
  ASSERT_TRUE(export_elevation_bmp("scenery\\Design\\elevation.bmp"));
  const std::string good = read_file("scenery/Design/elevation.bmp");
  struct refused_case {
    const char* name;
    size_t offset;
    char value;
    size_t cut;
  };
  // The offsets are fields of the bitmap headers: 18 width, 22 height, 28 bits per pixel, 30
  // compression. The cut case writes back the 'B' that is already there, so only its missing last
  // 4 bytes differ.
  const refused_case cases[] = {
      {"24 bits", 28, 24, 0},     {"compressed", 30, 1, 0}, {"wider", 18, 5, 0},
      {"taller", 22, 3, 0},       {"cut short", 0, 'B', 4}, {"not a bitmap", 0, 'X', 0},
  };
  for (const refused_case& c : cases) {
    std::string bytes = good;
    bytes[c.offset] = c.value;
    bytes.resize(bytes.size() - c.cut);
    write_file("scenery/Design/bad.bmp", bytes);
    g_app.log_text[0] = 0;
    EXPECT_FALSE(import_elevation_bmp("scenery\\Design\\bad.bmp")) << c.name;
    // A refusal must come before the first cell is written, or part of the matrix would have
    // changed.
    EXPECT_EQ(held_heights(), std::vector<int16_t>(8, 30)) << c.name;
    EXPECT_EQ(log_count("Height bitmap scenery\\Design\\bad.bmp refused"), 1) << c.name;
  }
  EXPECT_FALSE(import_elevation_bmp("scenery\\Design\\missing.bmp"));
}

TEST_F(height_bitmaps_test, imported_heights_stay_within_what_the_matrix_holds) {
  hold_matrix(2, 2, {255, 255, 255, 255});
  g_designer.highest = 255;
  ASSERT_TRUE(export_elevation_bmp("scenery\\Design\\elevation.bmp"));
  // Raises the scale between export and import, so pixel 255 stands for nearly the int16 limit and
  // the product must not wrap.
  g_designer.highest = 32767;
  ASSERT_TRUE(import_elevation_bmp("scenery\\Design\\elevation.bmp"));
  EXPECT_EQ(held_heights()[0], 32639) << "255 x 32767 / 256";
}

TEST_F(height_bitmaps_test, export_params_take_two_sound_numbers) {
  struct params_case {
    const char* text;
    bool taken;
  };
  // In the cases taken, the lowest is 0 or less and the highest above 0. The refused ones break
  // that, leave the int16 range (32768 is one too many), or lack a second whole number.
  const params_case cases[] = {
      {"-255\r\n255\r\n", true}, {"0\n1", true},          {"0\n0", false},      {"-10\n-5", false},
      {"5\n10", false},          {"-40000\n10", false},   {"-10\n32768", false}, {"-10", false},
      {"-10\nten", false},       {"-10.5\n10", false},    {"", false},
  };
  for (const params_case& c : cases) {
    write_file("scenery/Design/export_params.txt", c.text);
    g_designer.lowest = -1;
    g_designer.highest = 1;
    EXPECT_EQ(read_export_params("scenery\\Design\\export_params.txt"), c.taken) << c.text;
    if (!c.taken) {
      EXPECT_EQ(g_designer.highest, 1) << c.text;
    }
  }
}

TEST_F(height_bitmaps_test, topographic_maps_are_made_in_memory) {
  std::vector<int16_t> heights(16 * 16, 0);
  // The first 8 rows are land at 300 m and the other 8 stay at 0.
  for (size_t k = 0; k < 128; ++k) heights[k] = 300;
  hold_matrix(16, 16, heights);
  ASSERT_TRUE(write_topo_maps());
  image map, topo;
  ASSERT_EQ(image_read_file("scenery\\Design\\map.jpg", map), S_OK);
  ASSERT_EQ(image_read_file("scenery\\Design\\topo.jpg", topo), S_OK);
  EXPECT_EQ(map.width, 2048u);
  EXPECT_EQ(map.height, 2048u);
  EXPECT_EQ(topo.width, 512u);
  EXPECT_FALSE(file_exists("scenery/Design/topo.bmp"));

  // The output folder follows the scenery name, and this one has no folder, so the write has to
  // fail without leaving a file.
  std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "Nowhere");
  EXPECT_FALSE(write_topo_maps()) << "no folder to write into";
  EXPECT_FALSE(file_exists("scenery/Nowhere/topo.bmp"));
}

}  // namespace
