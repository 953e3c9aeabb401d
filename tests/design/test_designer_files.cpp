/*
 * Round-trips the scenery designer's files in scenery/Design through its own writers and readers:
 * the grid.hdr header, the grid.bin matrix, the scenery.txt rules and the txt.bmp texture map. A
 * test fills g_designer or puts a file in place, calls a writer or reader, and compares the bytes,
 * the lines or the rule fields. A matrix has to be held or loaded before the header, the matrix or
 * the map can be written. The rules need none, as the unedited scenery.txt test reads and writes
 * them without one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "design/designer_files.h"
#include "design/scenery_design.h"
#include "support_scenery_designer.h"
#include "terrain/scenery_txt.h"

namespace {

using designer_files_test = scenery_designer_test;

// Splits at CR LF pairs and nothing else: a lone LF stays inside its line, and a tail without CR
// LF gets a mark that makes it differ from the expected text. "a\r\n\r\nb" gives "a", "" and "b<no
// CR LF>"; a closing CR LF adds no empty line after it.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void set_texture(int k, float min_alt, float max_alt, float min_slope, float max_slope, float p, const char* name) {
  g_designer.rules.textures[static_cast<size_t>(k)] = {min_alt, max_alt, min_slope, max_slope, p};
  std::snprintf(g_designer.rules.texture_names[static_cast<size_t>(k)].data(), rule_name_size, "%s", name);
}

TEST_F(designer_files_test, the_header_holds_bounds_and_counts_line_by_line) {
  hold_matrix(300, 400, std::vector<int16_t>(300 * 400, 0));
  g_designer.west = 10.25f;
  g_designer.east = 10.5f;
  g_designer.south = -0.5f;
  g_designer.north = 0.5f;
  write_file("scenery/Design/keep.txt", "");
  ASSERT_TRUE(write_elevation_header());
  const std::vector<std::string> lines = lines_of(read_file("scenery/Design/grid.hdr"));
  // The limits read -64 and 1024 although the matrix is all 0, so the header does not take them
  // from the cells.
  const std::vector<std::string> expected = {
      "file_title             = has_depth",   "data_format            = int16",
      "map_projection         = Lat/Lon",     "left_map_x             = 10.250000",
      "lower_map_y            = -0.500000",   "right_map_x            = 10.500000",
      "upper_map_y            = 0.500000",    "number_of_rows         = 300",
      "number_of_columns      = 400",         "elev_m_unit            = meters",
      "elev_m_minimum         = -64",         "elev_m_maximum         = 1024",
      "elev_m_missing_flag    = -9999",
  };
  EXPECT_EQ(lines, expected);

  ASSERT_TRUE(write_elevation_matrix());
  EXPECT_EQ(read_file("scenery/Design/grid.bin").size(), 240000u);
}

// The header lines as the designer writes them, with these value words.
std::string header_with(const char* title, const char* west, const char* south, const char* east, const char* north,
                        const char* minimum, const char* maximum, const char* missing) {
  const char* keys[] = {"file_title",       "data_format",       "map_projection", "left_map_x",
                        "lower_map_y",      "right_map_x",       "upper_map_y",    "number_of_rows",
                        "number_of_columns", "elev_m_unit",      "elev_m_minimum", "elev_m_maximum",
                        "elev_m_missing_flag"};
  const char* values[] = {title, "int16", "Lat/Lon", west, south, east, north, "3", "4", "meters", minimum, maximum,
                          missing};
  std::string text;
  for (int i = 0; i < 13; ++i) {
    std::string key = keys[i];
    key.resize(23, ' ');
    text += key + "= " + values[i] + "\r\n";
  }
  return text;
}

// A scenery opened in the elevation editor and saved with nothing edited:
// the header and the matrix read back byte for byte as they were, whatever
// the bounds (a float holds 43.1 as 43.099998...), the title and the
// declared limits.
TEST_F(designer_files_test, a_header_and_matrix_saved_unedited_are_written_back_as_they_were_read) {
  struct header_case {
    const char* why;
    std::string text;
  };
  const header_case cases[] = {
      {"the sample's bounds and limits", header_with("has_depth", "5.000000", "43.000000", "5.100000", "43.100000",
                                                     "-40", "120", "-9999")},
      {"bounds a float holds only to five decimals", header_with("has_depth", "150.123457", "-33.867851",
                                                                  "150.223457", "-33.767851", "-64", "1024", "-9999")},
      {"a title without depths and a minimum above 2 m", header_with("Harbour", "-0.500000", "51.100000",
                                                                      "-0.300000", "51.300000", "3", "2000", "-32768")},
  };
  // Twelve cells for the fixed 3 rows and 4 columns. The -9999 is the declared missing flag in the
  // first two cases and a plain number in the third, where the flag is -32768; it has to survive
  // both ways.
  const std::vector<int16_t> heights = {-9999, -40, 0, 1, 2, 120, 7, 8, 9, -3, 11, 12};
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Drops the matrix of the case before, so a load that changed nothing could not pass on old
    // heights.
    release_grid();
    write_file("scenery/Design/grid.hdr", c.text);
    write_file("scenery/Design/grid.bin", matrix_bytes(heights));
    ASSERT_TRUE(load_elevation_matrix(false));
    ASSERT_TRUE(write_elevation_header());
    ASSERT_TRUE(write_elevation_matrix());
    EXPECT_EQ(read_file("scenery/Design/grid.hdr"), c.text);
    const std::vector<uint8_t> bytes = matrix_bytes(heights);
    EXPECT_EQ(read_file("scenery/Design/grid.bin"), std::string(bytes.begin(), bytes.end()));
  }
}

// The texture editor's rules saved with nothing edited: every rule line
// reads back as it was, the width above the device's volumes included.
TEST_F(designer_files_test, scenery_txt_saved_unedited_is_written_back_as_it_was_read) {
  // With empty rules the writer gives the two counts and the blank line, ten characters, and then
  // its help text. Cutting the first part leaves the text that has to follow the rules below.
  const std::string help = scenery_txt_text(scenery_rules{}).substr(std::string("0\t0\r\n\r\n0\r\n").size());
  const std::string rules =
      "3\t4096\r\n"
      "-10000\t0\t0\t100\t1\tbay_sea_floor.jpg\r\n"
      "15\t1234.567\t0.125\t0.25\t0.3\tbay_forest.jpg\r\n"
      "0.1\t4.5\t0\t0.1\t0.75\tbay_sand.jpg\r\n"
      "\r\n2\r\n"
      "1.6\t1.1\t500\t5000\t0x00000004\tgrass.dds\r\n"
      "7\t12\t1000\t5000\t0x00000020\tpine.x\r\n";
  write_file("scenery/Design/scenery.txt", rules + help);
  g_app.max_volume_size = 256;
  ASSERT_TRUE(read_texture_rules());
  ASSERT_TRUE(write_scenery_txt());
  EXPECT_EQ(read_file("scenery/Design/scenery.txt"), rules + help);
}

TEST_F(designer_files_test, nothing_is_written_without_a_matrix) {
  EXPECT_FALSE(write_elevation_header());
  EXPECT_FALSE(write_elevation_matrix());
  EXPECT_FALSE(save_texture_map());
  EXPECT_FALSE(file_exists("scenery/Design/grid.hdr"));
}

TEST_F(designer_files_test, a_failed_write_keeps_the_old_file_and_says_so) {
  hold_matrix(2, 2, {1, 2, 3, 4});
  write_file("scenery/Design/grid.bin", "old");
  ASSERT_EQ(::chmod((root + "/scenery/Design/grid.bin").c_str(), 0444), 0);
  EXPECT_FALSE(write_elevation_matrix());
  EXPECT_EQ(read_file("scenery/Design/grid.bin"), "old");
  EXPECT_EQ(log_count("Could not write scenery\\Design\\grid.bin"), 1);

  // As a folder name ".." turns scenery/../grid.hdr into grid.hdr in the root, which is where the
  // last check looks.
  std::snprintf(g_designer.scenery_name, sizeof g_designer.scenery_name, "%s", "..");
  EXPECT_FALSE(write_elevation_header()) << "a scenery name that leaves the folder";
  EXPECT_FALSE(file_exists("grid.hdr"));
}

TEST_F(designer_files_test, scenery_txt_rule_lines_and_bits) {
  hold_matrix(2, 2, {0, 0, 0, 0});
  g_designer.rules.texture_count = 1;
  g_designer.rules.max_texture_width = 512;
  set_texture(0, 0, 1000, 0, 5, 1, "grass.jpg");
  g_designer.rules.array_count = 1;
  g_designer.rules.arrays[0] = {2.5f, 8, 100, 50};
  g_designer.rules.array_bits[0] = 12;
  std::snprintf(g_designer.rules.array_names[0].data(), rule_name_size, "%s", "pine.x");
  ASSERT_TRUE(write_scenery_txt());
  const std::vector<std::string> lines = lines_of(read_file("scenery/Design/scenery.txt"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "1\t512");
  EXPECT_EQ(lines[1], "0\t1000\t0\t5\t1\tgrass.jpg");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "1");
  EXPECT_EQ(lines[4], "2.5\t8\t100\t50\t0x0000000c\tpine.x");
  EXPECT_EQ(lines[6], "// description of scenery texture files");

  // The reader takes more than the writer gives: blanks for tabs, LF for CR LF, no empty line
  // between the blocks, and hex digits short and in upper case, 0x0C being 12.
  write_file("scenery/Design/scenery.txt", "1 256\n0 10 0 1 0.5 sand.jpg\n1\n1 2 3 4 0x0C reed.x\n");
  ASSERT_TRUE(read_texture_rules());
  EXPECT_EQ(g_designer.rules.array_bits[0], 12u);
  EXPECT_STREQ(g_designer.rules.array_names[0].data(), "reed.x");
  EXPECT_STREQ(g_world.scenery_name, "Design") << "the search path looks in the designer's scenery first";
}

// The rules keep 16 textures, yet the four lines beyond have to be read past. Stopping after the
// sixteenth would take the 16 that starts the next line for the array count and lose both arrays.
TEST_F(designer_files_test, twenty_textures_keep_sixteen_and_read_the_arrays_in_step) {
  std::string text = "20\t1024\n";
  for (int k = 0; k < 20; ++k) text += std::to_string(k) + "\t100\t0\t1\t1\ttex" + std::to_string(k) + ".jpg\n";
  text += "\n2\n1\t2\t3\t4\t0x00000003\tbush.x\n5\t6\t7\t8\t0x00000004\ttree.x\n";
  write_file("scenery/Design/scenery.txt", text);
  ASSERT_TRUE(read_texture_rules());
  const scenery_rules& r = g_designer.rules;
  EXPECT_EQ(r.texture_count, 16);
  EXPECT_STREQ(r.texture_names[15].data(), "tex15.jpg");
  EXPECT_EQ(r.textures[15].min_alt, 15.0f);
  ASSERT_EQ(r.array_count, 2);
  EXPECT_STREQ(r.array_names[0].data(), "bush.x");
  EXPECT_EQ(r.array_bits[1], 4u);
  EXPECT_EQ(r.arrays[1].elements, 8.0f);
}

TEST_F(designer_files_test, scenery_txt_missing_or_a_long_name) {
  EXPECT_FALSE(read_texture_rules());
  // The name has 47 characters. Its rule still counts, with an empty name, so textures after it
  // would keep their indices.
  write_file("scenery/Design/scenery.txt",
             "1 256\n0 10 0 1 1 a_name_that_is_much_longer_than_forty_chars.jpg\n0\n");
  ASSERT_TRUE(read_texture_rules());
  EXPECT_EQ(g_designer.rules.texture_count, 1);
  EXPECT_STREQ(g_designer.rules.texture_names[0].data(), "") << "a name the rule cannot hold is not cut";
}

// The layout is 14 + 40 bytes of headers, 1024 of palette, one zero byte and 16 pixels: 1095 in
// all. The headers do not count the extra byte: the size field says 1094 and the pixel offset
// 1078, while the first pixel lies at 1079. Reader and writer have to agree on this shift. Rows of
// 8 need no padding to a multiple of four.
TEST_F(designer_files_test, txt_bmp_rows_start_one_byte_in) {
  hold_matrix(2, 8, std::vector<int16_t>(16, 0));
  g_designer.texture_map.reset(new uint8_t[16]);
  // Values 1 to 6 differ from the zero byte before the pixels, and their period of 6 against rows
  // of 8 shows a shifted or swapped row.
  for (uint8_t k = 0; k < 16; ++k) g_designer.texture_map[k] = static_cast<uint8_t>(k % 6 + 1);
  ASSERT_TRUE(save_texture_map());
  const std::string bytes = read_file("scenery/Design/txt.bmp");
  ASSERT_EQ(bytes.size(), 1095u);
  // Reads a little-endian number. Each char goes through uint8_t first, as a signed char of 0x80
  // or more would spread its sign over the upper bits. The bytes 0x36 and 0x04 give 54 + 1024 =
  // 1078.
  auto at32 = [&bytes](size_t k) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[k + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[k + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[k + 3])) << 24;
  };
  EXPECT_EQ(at32(2), 1094u);
  EXPECT_EQ(at32(10), 1078u);
  EXPECT_EQ(bytes[1078], 0);
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(bytes[1079 + k], static_cast<char>(k % 6 + 1)) << k;

  std::fill(g_designer.texture_map.get(), g_designer.texture_map.get() + 16, 0);
  ASSERT_TRUE(read_texture_map());
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(g_designer.texture_map[k], k % 6 + 1) << k;
}

TEST_F(designer_files_test, a_map_of_another_size_is_refused) {
  hold_matrix(2, 8, std::vector<int16_t>(16, 0));
  g_designer.texture_map.reset(new uint8_t[16]());
  g_designer.texture_map[3] = 5;
  ASSERT_TRUE(save_texture_map());
  // The file now holds 16 cells against a matrix of 8, and the map is renewed to one byte a cell.
  // Its 2s differ from the 5 stored at index 3, so a partial read would show.
  hold_matrix(2, 4, std::vector<int16_t>(8, 0));
  g_designer.texture_map.reset(new uint8_t[8]);
  std::fill(g_designer.texture_map.get(), g_designer.texture_map.get() + 8, 2);
  EXPECT_FALSE(read_texture_map());
  EXPECT_EQ(g_designer.texture_map[3], 2) << "the map stays as it was";
  EXPECT_EQ(log_count("Texture map scenery\\Design\\txt.bmp refused"), 1);
}

}  // namespace
