/*
 * Checks how the rules that choose land textures travel between scenery.txt, a terrain and the
 * texture map. Cases write a small scenery.txt, read it into a terrain, then look at the values
 * held, the text written back or the map generated from them. Two globals steer this:
 * g_world.scenery_name picks the folder and g_app.max_texture_size limits the width, so both must
 * be set before a read. The bitmap form of the map is checked in memory, and the last case saves
 * in the background, which unload has to wait for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/random.h"
#include "support_terrain.h"
#include "terrain/scenery_txt.h"
#include "terrain/terrain_textures.h"
#include "terrain/texture_map_file.h"

namespace {

class texture_rules_test : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    // The name must match the scenery/Rules folder the cases write to, since read_scenery_txt
    // takes no path.
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Rules");
  }
};

TEST_F(texture_rules_test, the_texture_map_bitmap_round_trips_at_any_width) {
  for (int32_t cols : {5, 8, 2, 13}) {
    const int32_t rows = 3;
    std::vector<uint8_t> map(static_cast<size_t>(rows * cols));
    // Values stay at 15 or below, under the cap applied to higher ones, so the round trip can be
    // exact.
    for (size_t k = 0; k < map.size(); ++k) map[k] = static_cast<uint8_t>(k % 16);
    const std::vector<uint8_t> bytes = texture_map_bitmap(map.data(), rows, cols);
    // Bitmap rows are padded to 4 bytes: 5 columns take 8 bytes, 13 take 16.
    const size_t stride = (static_cast<size_t>(cols) + 3) / 4 * 4;
    // Cell (i, j) lies one byte in from the start of its bitmap row.
    EXPECT_EQ(bytes[1078 + 2 * stride + 1 + 1], map[static_cast<size_t>(2 * cols + 1)]) << cols;
    // The one-byte shift only lengthens the file when rows have no padding. With 8 columns the
    // last row ends at 2 x 8 + 1 + 8 = 25, past 3 x 8 = 24; with 5 columns it ends at 22 and the
    // padded 24 wins.
    EXPECT_EQ(bytes.size(), 1078 + std::max(rows * stride, (rows - 1) * stride + 1 + cols)) << cols;
    EXPECT_EQ(bytes[0], 'B');
    // Byte 28 of a BMP holds the bits per pixel.
    EXPECT_EQ(bytes[28], 8);
    // 99 never occurs in the map, so a cell the reader left untouched would show.
    std::vector<uint8_t> back(map.size(), 99);
    std::string reason;
    ASSERT_TRUE(read_texture_map_bitmap(bytes.data(), bytes.size(), rows, cols, back.data(), reason)) << reason;
    EXPECT_EQ(back, map) << cols;
    if (cols % 4 == 0) {
      // The last row runs one byte past the image; a file without that byte
      // reads the last cell as 0.
      std::vector<uint8_t> cut = back;
      ASSERT_TRUE(read_texture_map_bitmap(bytes.data(), bytes.size() - 1, rows, cols, cut.data(), reason));
      // The last cell of the 3 x 8 map is 23 % 16 = 7, so a 0 here can only come from the missing
      // byte.
      EXPECT_EQ(cut.back(), 0);
      cut.back() = map.back();
      EXPECT_EQ(cut, map);
    }
  }
}

TEST_F(texture_rules_test, damaged_bitmaps_are_refused) {
  std::vector<uint8_t> map(12, 3);
  const std::vector<uint8_t> good = texture_map_bitmap(map.data(), 3, 4);
  std::vector<uint8_t> out(12);
  std::string reason;
  // The bytes come in by value, so a caller's buffer is unchanged and each damage starts again
  // from a fresh copy of the good file.
  auto refused = [&](std::vector<uint8_t> bytes, int32_t rows, int32_t cols) {
    return !read_texture_map_bitmap(bytes.data(), bytes.size(), rows, cols, out.data(), reason);
  };
  // Both shapes have 12 cells, so the reader has to compare rows and columns, not just the cell
  // count.
  EXPECT_TRUE(refused(good, 4, 3)) << "another size";
  // The good file has 1078 + 13 = 1091 bytes. Cutting it to 1085 loses six of them, more than the
  // single last byte the reader forgives.
  EXPECT_TRUE(refused(std::vector<uint8_t>(good.begin(), good.begin() + 1085), 3, 4)) << "cut short";
  // Twenty bytes end inside the 54 bytes of BMP headers, so the fields must not be read before the
  // length is checked.
  EXPECT_TRUE(refused(std::vector<uint8_t>(good.begin(), good.begin() + 20), 3, 4)) << "only a header";
  std::vector<uint8_t> b = good;
  b[0] = 'X';
  EXPECT_TRUE(refused(b, 3, 4));
  b = good;
  b[30] = 1;  // run-length compressed
  EXPECT_TRUE(refused(b, 3, 4));
  b = good;
  // Bytes 10 and 11 are the low half of the pixel data offset. They turn 1078 into 65535, far
  // beyond the 1091 bytes present.
  b[10] = 0xFF;  // pixel data past the end
  b[11] = 0xFF;
  EXPECT_TRUE(refused(b, 3, 4));
  // The untouched file still passes, which shows that the refusals above come from the damage.
  EXPECT_FALSE(refused(good, 3, 4));
  // Values above 15 are capped, except in the last row and column.
  std::vector<uint8_t> high(12, 200);
  const std::vector<uint8_t> h = texture_map_bitmap(high.data(), 3, 4);
  ASSERT_TRUE(read_texture_map_bitmap(h.data(), h.size(), 3, 4, out.data(), reason));
  // In a 3 x 4 map, cell 0 is an inner cell, cell 3 ends the first row and cell 8 starts the last
  // row.
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[3], 200);
  EXPECT_EQ(out[8], 200);
}

// A texture line gives lowest and highest altitude, lowest and highest slope, probability and
// name. The four array lines spell the same bits in different ways, with and without 0x and
// leading zeros, and must all read as hexadecimal 12, which selects textures 2 and 3.
TEST_F(texture_rules_test, scenery_txt_reads_counts_names_and_bits) {
  write_file("scenery/Rules/scenery.txt",
             "3 4096\n"
             "-10000 10000 0 0.5 1 sea.jpg\n"
             "5 50 0.1 1 0.5 sand.jpg\n"
             "x 1e3 0 100 0 rock.jpg\n"
             "4\n"
             "2 3 50 9000 0xC palm.x\n"
             "2 3 500 10 c palm.x\n"
             "2 3 500 10 0x0000000C palm.x\n"
             "2 3 500 10 000c palm.x\n");
  terrain land;
  // The cell size and the device limit must be in place before the read, because slopes are
  // converted and the width is held while the file is parsed.
  land.cell_size = 30.0f;
  g_app.max_texture_size = 2048;
  ASSERT_TRUE(land.read_scenery_txt());
  EXPECT_EQ(land.texture_count, 3);
  EXPECT_EQ(land.max_texture_width, 2048) << "held to the device";
  EXPECT_FLOAT_EQ(land.texture_rules[0].max_slope, 225.0f) << "0.5 x 30 m, squared";
  // 0.1 x 30 m = 3 m, squared 9. Squared rises let the generator compare without a square root.
  EXPECT_FLOAT_EQ(land.texture_rules[1].min_slope, 9.0f);
  EXPECT_FLOAT_EQ(land.texture_rules[1].probability, 0.5f);
  EXPECT_FLOAT_EQ(land.texture_rules[2].min_alt, 0.0f) << "not a number reads as 0";
  EXPECT_FLOAT_EQ(land.texture_rules[2].max_alt, 1000.0f);
  EXPECT_STREQ(land.texture_names[1].data(), "sand.jpg");
  EXPECT_EQ(land.array_count, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(land.array_texture_bits[static_cast<size_t>(k)], 12u) << k;
  EXPECT_FLOAT_EQ(land.array_rules[0].array_size, 100.0f) << "held to min_array_size";
  EXPECT_FLOAT_EQ(land.array_rules[0].elements, 5000.0f) << "held to max_array_num";
  EXPECT_STREQ(land.array_names[3].data(), "palm.x");

  // The text carries the slope as 0.5, not the 225 held in memory, and the bits in one fixed form
  // of eight lower-case digits. Lines end in CR LF whatever the file read used.
  const std::string written = terrain_scenery_txt_text(land);
  EXPECT_NE(written.find("-10000\t10000\t0\t0.5\t1\tsea.jpg\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\t0x0000000c\tpalm.x\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n\r\n4\r\n"), std::string::npos);
  // The spelling belongs to the expected text, so correcting it here alone would fail the test.
  EXPECT_NE(written.find("probability is the brobability this texture is used even if conditions are met.\r\n"),
            std::string::npos);
  EXPECT_NE(written.find("texture index 2 and 3 texture_bits = 4+8 = 0x0C\r\n\r\n"), std::string::npos);
}

TEST_F(texture_rules_test, counts_and_widths_are_held_in_range) {
  struct count_case {
    const char* text;
    int32_t textures, width, arrays;
  };
  std::string twenty = "20 8\n";
  for (int k = 0; k < 20; ++k) twenty += std::to_string(k % 16 + 1) + " 2 0 1 1 t.jpg\n";
  const std::string twenty_with_arrays = twenty + "\n1\n1 2 3 4 0x1 bush.x\n";
  // The cases keep pointers into both strings, which therefore must stay unchanged until the loop
  // ends. Negative counts become 0, and widths of 4 and 8 are raised to 16.
  const count_case cases[] = {
      {"-3 512\n-2\n", 0, 512, 0},
      {"1 4\n0 1 0 1 1 a.jpg\n0\n", 1, 16, 0},
      {twenty.c_str(), 16, 16, 0},  // rules 17 to 20 are read and dropped: no arrays follow
      {twenty_with_arrays.c_str(), 16, 16, 1},
  };
  for (const count_case& c : cases) {
    write_file("scenery/Rules/scenery.txt", c.text);
    terrain land;
    ASSERT_TRUE(land.read_scenery_txt());
    EXPECT_EQ(land.texture_count, c.textures) << c.text;
    EXPECT_EQ(land.max_texture_width, c.width) << c.text;
    EXPECT_EQ(land.array_count, c.arrays) << c.text;
  }
  EXPECT_EQ(held_texture_width(4096, 2048), 2048);
  EXPECT_EQ(held_texture_width(-1, 2048), 16);
  // A device limit of 0 means no upper bound, and 300 also shows that the width is not rounded to
  // a power of two.
  EXPECT_EQ(held_texture_width(300, 0), 300) << "no device reported";
}

// A refused name does not fail the read: it leaves an empty string in its slot and one log line,
// so two bad names give two lines.
TEST_F(texture_rules_test, long_or_path_names_are_refused) {
  write_file("scenery/Rules/scenery.txt",
             "2 256\n0 1 0 1 1 ../../secret.jpg\n0 1 0 1 1 a_name_of_forty_characters_and_more_00.jpg\n0\n");
  terrain land;
  ASSERT_TRUE(land.read_scenery_txt());
  EXPECT_EQ(land.texture_names[0][0], 0);
  EXPECT_EQ(land.texture_names[1][0], 0);
  EXPECT_EQ(log_count("Name refused"), 2);
}

TEST_F(texture_rules_test, the_writer_gives_back_what_was_read) {
  const std::string text =
      "2\t256\r\n-10000\t0\t0\t0.5\t1\tsea.jpg\r\n1\t70\t0.25\t100\t0.5\tgrass.jpg\r\n\r\n1\r\n"
      "2\t3\t150\t200\t0x00000003\tbush.x\r\n";
  write_file("scenery/Rules/scenery.txt", text);
  terrain land;
  land.cell_size = 30.0f;
  ASSERT_TRUE(land.read_scenery_txt());
  ASSERT_TRUE(land.write_scenery_txt());
  const std::string back = read_file("scenery/Rules/scenery.txt");
  // Only the start is compared, because the writer adds a description after the rules.
  EXPECT_EQ(back.substr(0, text.size()), text);
  EXPECT_NE(back.find("// description of scenery texture files"), std::string::npos);
}

// Rules held to what the land can use (the width to the device, the array
// spacing and count to their settings, the slopes squared in the cell's
// metres) are still written back as the file gave them where nothing was
// edited.
TEST_F(texture_rules_test, rules_held_in_use_are_written_back_as_they_were_read) {
  // Each case pairs a file text with the cell size and device limit that make the values in use
  // differ from it.
  struct held_case {
    const char* why;
    float cell;
    int32_t device_max;
    std::string text;
  };
  // In the second case the width 4096 is used as 2048, the spacing 50 is raised and the count 9000
  // lowered, yet the file must keep its own numbers. In the first, 0.3 x 21.703125 is squared in
  // floating point, and undoing that need not give exactly 0.3 again.
  const held_case cases[] = {
      {"slopes in the sample's cells", 21.703125f, 0,
       "2\t256\r\n-10000\t0\t0\t100\t1\tbay_sea_floor.jpg\r\n1\t15\t0.3\t0.25\t1\tbay_grass.jpg\r\n\r\n0\r\n"},
      {"a width above the device's, a spacing and a count beyond their bounds", 30.0f, 2048,
       "1\t4096\r\n15\t1234.567\t0.125\t0.7\t0.3\tbay_forest.jpg\r\n\r\n2\r\n"
       "1.6\t1.1\t50\t5000\t0x00000004\tgrass.dds\r\n7\t12\t1000\t9000\t0x00000020\tpine.x\r\n"},
  };
  for (const held_case& c : cases) {
    SCOPED_TRACE(c.why);
    write_file("scenery/Rules/scenery.txt", c.text);
    terrain land;
    land.cell_size = c.cell;
    g_app.max_texture_size = c.device_max;
    ASSERT_TRUE(land.read_scenery_txt());
    ASSERT_TRUE(land.write_scenery_txt());
    const std::string back = read_file("scenery/Rules/scenery.txt");
    EXPECT_EQ(back.substr(0, c.text.size()), c.text);
  }
  // g_app outlives the test, so the limit is put back to 0, meaning none.
  g_app.max_texture_size = 0;
}

TEST_F(texture_rules_test, no_scenery_txt_means_no_rules) {
  terrain land;
  // A stale count shows that a failed read clears the old rules instead of keeping them.
  land.texture_count = 3;
  EXPECT_FALSE(land.read_scenery_txt());
  EXPECT_EQ(land.texture_count, 0);
  EXPECT_EQ(land.array_count, 0);
}

// Rule 1 fits the flat 5 m land, so the share of cells holding 1 measures its probability. A cell
// where no rule is taken gets 0, the same value as rule 0.
TEST_F(texture_rules_test, the_map_generator_takes_rules_by_chance) {
  struct chance_case {
    float probability;
    double least_share, most_share;
  };
  // The bounds leave room for chance: of 1024 cells, 0.5 allows 410 to 614 and probability 0 still
  // allows up to 10.
  const chance_case cases[] = {{1.0f, 1.0, 1.0}, {0.5f, 0.4, 0.6}, {0.0f, 0.0, 0.01}};
  for (const chance_case& c : cases) {
    terrain land;
    set_grid(land, 33, 33, 30.0f, std::vector<int16_t>(33 * 33, 5));
    land.texture_count = 2;
    land.texture_rules[0] = {100, 200, 0, 1e9f, 1};  // never fits: 5 m is below it
    land.texture_rules[1] = {0, 10, 0, 1e9f, c.probability};
    // A fixed seed makes the draws repeat from run to run.
    random_seed(1);
    land.generate_texture_map();
    int taken = 0;
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j) taken += land.texture_map[static_cast<size_t>(i * 33 + j)] == 1;
    const double share = taken / 1024.0;
    EXPECT_GE(share, c.least_share) << c.probability;
    EXPECT_LE(share, c.most_share) << c.probability;
    // The last row and column stay 0 even at probability 1, which is why the share counts 32 x 32
    // cells of the 33 x 33 grid.
    for (int k = 0; k < 33; ++k) {
      EXPECT_EQ(land.texture_map[static_cast<size_t>(32 * 33 + k)], 0) << "the last row";
      EXPECT_EQ(land.texture_map[static_cast<size_t>(k * 33 + 32)], 0) << "the last column";
    }
  }
}

TEST_F(texture_rules_test, the_map_generator_compares_slopes_and_altitudes) {
  terrain land;
  // Columns rise 10 m a cell from column 4 on: slope 10 per 30 m cell.
  std::vector<int16_t> h(8 * 8);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) h[static_cast<size_t>(i * 8 + j)] = static_cast<int16_t>(j < 4 ? 2 : 10 * (j - 3));
  set_grid(land, 8, 8, 30.0f, h);
  // A slope of 0.2 becomes (0.2 x 30)² = 36. The rise of 10 m gives 100 and fits only rock, rule
  // 1; flat land gives 0 and fits only grass, rule 2. Both cells lie above sea level, so rule 0 is
  // out.
  write_file("scenery/Rules/scenery.txt", "3 256\n-100 0 0 100 1 sea.jpg\n1 1000 0.2 100 1 rock.jpg\n1 1000 0 0.2 1 grass.jpg\n0\n");
  ASSERT_TRUE(land.read_scenery_txt());
  land.generate_texture_map();
  EXPECT_EQ(land.texture_map[static_cast<size_t>(2 * 8 + 1)], 2) << "flat land";
  EXPECT_EQ(land.texture_map[static_cast<size_t>(2 * 8 + 5)], 1) << "steep land";
}

TEST_F(texture_rules_test, cliffs_as_high_as_the_heights_reach_count_as_steep) {
  // Column 0 lies at the lowest height, the rest `step` m above it: the
  // cells of column 0 rise by `step` along x. Past 46340 the square of the
  // rise no longer fits 32 bits.
  const int32_t steps[] = {46340, 46341, 65535};
  for (int32_t step : steps) {
    terrain land;
    std::vector<int16_t> h(4 * 4);
    // The largest step gives -32768 + 65535 = 32767, the top of int16_t, so the cast keeps every
    // height.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) h[static_cast<size_t>(i * 4 + j)] = static_cast<int16_t>(j == 0 ? -32768 : -32768 + step);
    set_grid(land, 4, 4, 1.0f, h);
    land.texture_count = 2;
    land.texture_rules[0] = {-40000, 40000, 0, 1.0f, 1};     // flat
    land.texture_rules[1] = {-40000, 40000, 1e9f, 1e10f, 1};  // cliff
    land.generate_texture_map();
    EXPECT_EQ(land.texture_map[0], 1) << "a rise of " << step << " m";
    EXPECT_EQ(land.texture_map[1], 0) << "flat beside a rise of " << step << " m";
  }
}

TEST_F(texture_rules_test, a_flat_slice_has_upright_normals) {
  std::vector<uint32_t> flat(16 * 8, 0xFF507090u), normals(16 * 8, 0);
  // Both pitches are in bytes: 16 texels of 4 bytes make 64.
  make_normal_slice(flat.data(), normals.data(), 16, 8, 64, 64, 1.0f);
  for (uint32_t n : normals) EXPECT_EQ(n, 0xFF8080FFu);
  // A brightness step to the right tilts the normal along green only.
  std::vector<uint32_t> step(4 * 4, 0xFF000000u);
  for (int y = 0; y < 4; ++y) step[static_cast<size_t>(y * 4 + 2)] = step[static_cast<size_t>(y * 4 + 3)] = 0xFF101010u;
  make_normal_slice(step.data(), normals.data(), 4, 4, 16, 16, 1.0f);
  // Texel 1 of the first row is the last dark one before the step at column 2. Red stays at the
  // middle value 128, green rises above it and blue drops below 255 as the normal leans.
  const uint32_t before_step = normals[1];
  EXPECT_EQ(before_step >> 16 & 0xFF, 128u);
  EXPECT_GT(before_step >> 8 & 0xFF, 128u);
  EXPECT_LT(before_step & 0xFF, 255u);
}

}  // namespace

namespace {

class texture_saver_test : public terrain_test {};

TEST_F(texture_saver_test, unloading_waits_for_the_saver_and_the_files_stay_whole) {
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Saved");
  write_file("scenery/Saved/keep.txt", "");
  terrain land;
  // About 4 MB of map gives the saver enough work that unload can arrive while it is still
  // writing.
  const int32_t side = 2048;
  set_grid(land, side, side, 30.0f, {});
  for (size_t k = 0; k < static_cast<size_t>(side) * side; ++k) land.texture_map[k] = static_cast<uint8_t>(k % 7);
  land.texture_count = 1;
  // 900 is already squared: the writer has to turn it back into sqrt(900) / 30 = 1, the slope
  // expected in the file below.
  land.texture_rules[0] = {0, 10, 0, 900, 1};
  std::snprintf(land.texture_names[0].data(), rule_name_size, "%s", "sand.jpg");
  land.save_textures_in_background();
  // The map changes and goes while the saver may still write its copy.
  land.texture_map[0] = 9;
  land.unload();
  EXPECT_FALSE(land.saver.running());
  const std::string bitmap = read_file("scenery/Saved/txt.bmp");
  const size_t stride = side;
  // 2048 is a multiple of 4, so rows have no padding and the shifted last row adds its one extra
  // byte.
  ASSERT_EQ(bitmap.size(), 1078 + (side - 1) * stride + 1 + side);
  std::vector<uint8_t> back(static_cast<size_t>(side) * side);
  std::string reason;
  ASSERT_TRUE(read_texture_map_bitmap(reinterpret_cast<const uint8_t*>(bitmap.data()), bitmap.size(), side, side,
                                      back.data(), reason));
  EXPECT_EQ(back[0], 0) << "the copy taken when the save began";
  EXPECT_EQ(back[12345], 12345 % 7);
  // rfind with position 0 tests whether the text starts with these lines.
  EXPECT_EQ(read_file("scenery/Saved/scenery.txt").rfind("1\t1024\r\n0\t10\t0\t1\t1\tsand.jpg\r\n", 0), 0u);
}

}  // namespace
