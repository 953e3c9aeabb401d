/*
 * Checks how elevations become map pictures, from single pixels and palette entries up to the
 * files make_topo_maps leaves in the scenery folder. A pixel is a palette index: land uses 16 x
 * shade + height step, and water starts at 224. The fixture writes a small grid to disk and loads
 * it, and the later cases change files in that folder between calls to see when the pictures are
 * made again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/globals.h"
#include "platform/image/image.h"
#include "support_terrain.h"
#include "terrain/topo_maps.h"

namespace {

class topo_maps_test : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    header_values h;
    h.rows = "6";
    h.cols = "8";
    std::vector<int16_t> values(48, 20);
    // One cell below zero gives the otherwise level 20 m grid some water.
    values[0] = -5;
    write_file("scenery/Topo/grid.hdr", header_text(h));
    write_file("scenery/Topo/grid.bin", matrix_bytes(values));
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Topo");
    ASSERT_TRUE(land.load_elevations(true));
  }
  terrain land;
};

TEST_F(topo_maps_test, pixels_of_water_and_flat_land) {
  struct pixel_case {
    int16_t height;
    uint8_t pixel;
  };
  // Flat land has shade 10, so it starts at 160; 1000 m of 1024 adds 1000 x 15 / 1024 = 14. Water
  // adds 2 per metre of depth: 5 m gives 234, and 100 m is held at 255.
  const pixel_case cases[] = {{0, 224}, {-5, 234}, {-100, 255}, {1, 160}, {1000, 174}, {1024, 175}};
  for (const pixel_case& c : cases) {
    const std::vector<int16_t> flat(4, c.height);
    EXPECT_EQ(topo_pixel(flat.data(), 2, 2, 0, 0, 30.0f, 1024.0f), c.pixel) << c.height;
    EXPECT_EQ(topo_pixel(flat.data(), 2, 2, 1, 1, 30.0f, 1024.0f), c.pixel) << "the last row and column";
  }
  // Land rising toward the east and north is darker, falling brighter.
  const std::vector<int16_t> rising = {10, 40, 40, 70};
  const std::vector<int16_t> falling = {70, 40, 40, 10};
  // Shade 13 is the darkest, since 14 x 16 = 224 is already water.
  EXPECT_EQ(topo_pixel(rising.data(), 2, 2, 0, 0, 30.0f, 1024.0f) / 16, 13);
  EXPECT_EQ(topo_pixel(falling.data(), 2, 2, 0, 0, 30.0f, 1024.0f) / 16, 0);
}

TEST_F(topo_maps_test, the_palette_runs_from_green_to_orange_and_blue) {
  const topo_palette p;
  auto is = [&p](int e, int r, int g, int b) { return p.rgb[e][0] == r && p.rgb[e][1] == g && p.rgb[e][2] == b; };
  EXPECT_TRUE(is(0, 127, 225, 0));
  EXPECT_TRUE(is(5, 192, 255, 0));
  EXPECT_TRUE(is(7, 205, 243, 0)) << "192 + 33 x 2 / 5, 255 - 30 x 2 / 5";
  EXPECT_TRUE(is(15, 255, 192, 0));
  // Shade s scales the colour by 15 / (15 + s), so shade 10 gives 15 / 25: 255 becomes 153 and 192
  // becomes 115 in whole numbers.
  EXPECT_TRUE(is(16 * 10 + 15, 255 * 15 / 25, 192 * 15 / 25, 0));
  EXPECT_TRUE(is(224, 0, 165, 255));
  EXPECT_TRUE(is(255, 165, 225, 255));
}

TEST_F(topo_maps_test, rows_are_padded_unless_the_width_is_a_multiple_of_four) {
  const std::vector<int16_t> values(4 * 6, 3);
  EXPECT_EQ(topo_bitmap(values.data(), 6, 4, 30.0f, 1024.0f).size(), 1078u + 24u);
  // Six columns are padded to 8 bytes, while four columns above need no padding.
  EXPECT_EQ(topo_bitmap(values.data(), 4, 6, 30.0f, 1024.0f).size(), 1078u + 4u * 8u);
}

TEST_F(topo_maps_test, maps_are_made_once_and_again_without_the_marker) {
  ASSERT_TRUE(land.make_topo_maps());
  image map, topo;
  ASSERT_EQ(image_read_file("scenery\\Topo\\map.jpg", map), S_OK);
  ASSERT_EQ(image_read_file("scenery\\Topo\\topo.jpg", topo), S_OK);
  EXPECT_EQ(map.width, 2048u);
  EXPECT_EQ(topo.width, 512u);
  EXPECT_FALSE(file_exists("scenery/Topo/topo.bmp"));
  EXPECT_EQ(read_file("scenery/Topo/done.txt"), "maps generated sucessfully.\n");
  // The return value tells whether maps were made, so false here means skipped, not failed.
  EXPECT_FALSE(land.make_topo_maps()) << "all three files and the marker: nothing to do";

  // This line differs from the marker by one letter, so it does not count. The marker is then
  // appended and the existing lines are kept.
  write_file("scenery/Topo/done.txt", "tile objects generated sucessfully.\nmaps generated successfully.\n");
  EXPECT_TRUE(land.make_topo_maps()) << "only the exact marker counts";
  EXPECT_EQ(read_file("scenery/Topo/done.txt"),
            "tile objects generated sucessfully.\nmaps generated successfully.\nmaps generated sucessfully.\n");
  std::filesystem::remove(root + "/scenery/Topo/map.jpg");
  EXPECT_TRUE(land.make_topo_maps()) << "a picture is missing";
}

TEST_F(topo_maps_test, a_short_matrix_makes_no_maps) {
  // 48 heights need 96 bytes. The terrain already holds the full grid from SetUp, so the refusal
  // shows that the file itself is examined again. No marker is left, so a later call can still
  // make the maps.
  write_file("scenery/Topo/grid.bin", std::string(20, '\0'));
  EXPECT_FALSE(land.make_topo_maps());
  EXPECT_FALSE(file_exists("scenery/Topo/map.jpg"));
  EXPECT_FALSE(file_exists("scenery/Topo/done.txt"));
}

}  // namespace
