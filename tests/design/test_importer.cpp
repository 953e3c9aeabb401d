/*
 * Runs the import of an older scenery folder on real files in a temporary work folder and checks
 * what it leaves on disk, in g_world and in the message boxes. A test writes a settings file and
 * greyscale bitmaps, calls the import, then reads back map.hdr, map.bin and objects.txt. The tests
 * share g_world, the folder and the list of recorded boxes through the fixture, so answers to the
 * boxes have to be set before the import is called. The later tests feed it bad settings, bad
 * bitmaps and blocked outputs, and check that the older files are still there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/importer.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "support_importer.h"
#include "terrain/elevation_files.h"

namespace {

// 60 nautical miles of 1852 m, which is 60 x 1852 = 111120.
constexpr float metres_per_degree = 111120.0f;

// The stored north value that puts the grid's middle at `latitude`.
std::string north_value_for(float latitude, float cell_size) {
  // The file holds the top edge with its sign turned. Half of the 1024 rows lie above the middle,
  // so 30 m cells at latitude 0 give 30 / 111120 x 512 = 0.13823 degrees and the text is about
  // -0.13823. Nine significant digits bring a float back unchanged.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", -(latitude + cell_size / metres_per_degree * 512.0f));
  return text;
}

// Builds the settings in the order of scenery.cfg: cell size third, height step fourth, then west
// and north. scenery.ini has another order, with a pixel size and a divisor first, so it can't be
// made here. The step is passed as text so that a test decides its exact spelling.
std::string cfg_settings(float cell_size, const char* step, float latitude) {
  return "1 [version]\n0 [unused]\n" + std::to_string(cell_size) + " [cell_size]\n" + step + " [height_step]\n" +
         "5.25 [west]\n" + north_value_for(latitude, cell_size) + " [north]\n";
}

// The value at output row `row`, column `column` of a matrix file.
int16_t matrix_value(const std::string& bin, int32_t row, int32_t column) {
  // A row is 4096 values of two bytes, low byte first, so row 0, column 4 is at bytes 8 and 9 and
  // row 1 begins at byte 8192. The casts to uint8_t matter where char is signed: -2 is stored as
  // FE FF, and a sign-extended low byte would overwrite the high one.
  const size_t at = 2 * (static_cast<size_t>(row) * 4096 + static_cast<size_t>(column));
  // A file that is too short gives a value no test expects, so the comparison fails instead of
  // reading past the end.
  if (bin.size() < at + 2) return -32768;
  return static_cast<int16_t>(static_cast<uint8_t>(bin[at]) | static_cast<uint8_t>(bin[at + 1]) << 8);
}

// Adds the two steps these tests repeat: running the import on the folder "Old" and parsing the
// header it wrote.
class scenery_import_test : public importer_test {
 protected:
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed
  // parse the test therefore goes on with whatever h holds.
  elevation_header header() const {
    elevation_header h;
    std::string reason;
    EXPECT_TRUE(parse_elevation_header(folder.read("scenery/Old/map.hdr"), h, reason)) << reason;
    return h;
  }
  bool import() { return import_scenery(g_world, "Old", false); }
};

// The 1024 pixels of a bitmap row spread over 4096 matrix columns, four to a pixel, so output
// columns 0, 4 and 8 fall on pixels 0, 1 and 2. With a step of 2.9 their greys 1, 0 and 100 become
// 2, the default ground height and 290.
TEST_F(scenery_import_test, a_cfg_folder_becomes_a_header_a_matrix_and_an_index_entry) {
  folder.write("scenery/Old/scenery.cfg", cfg_settings(30.0f, "2.9", 0.0f));
  // Grey 1 is 2.9 m, cut to 2; grey 0 is no land.
  folder.write("scenery/Old/map.bmp",
               older_bitmap(1024, [](int32_t, int32_t c) { return static_cast<uint8_t>(c == 0 ? 1 : c == 1 ? 0 : 100); }));

  ASSERT_TRUE(import());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Ok to import the [Old] scenery");
  EXPECT_EQ(boxes()[0].caption, "Scenery Import Required");
  // The low four bits of the flags hold the button set; the mask drops the icon and other bits.
  EXPECT_EQ(boxes()[0].flags & 0xF, MB_OKCANCEL);

  const std::string text = folder.read("scenery/Old/map.hdr");
  // Takes the first line with its line end. Without any line end, npos + 1 wraps to 0 and the
  // empty string fails the comparison.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "file_title             = Old\n");
  // The limits come from the largest grey and the step, not from the heights present: 255 x 2.9 =
  // 739.5, and the minimum is the same with a minus sign.
  EXPECT_NE(text.find("elev_m_minimum         = -739.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("elev_m_maximum         = 739.5\n"), std::string::npos) << text;
  const elevation_header h = header();
  EXPECT_EQ(h.rows, 4096) << "square cells at the equator";
  EXPECT_EQ(h.cols, 4096);
  EXPECT_FLOAT_EQ(h.west, 5.25f);
  // 1024 rows of 30 m span 30720 m, or about 0.27646 degrees, however many rows the matrix has.
  EXPECT_NEAR(h.north - h.south, 1024 * 30.0f / metres_per_degree, 1e-5);
  EXPECT_NEAR((h.north + h.south) / 2, 0.0f, 1e-5);
  const std::string bin = folder.read("scenery/Old/map.bin");
  EXPECT_EQ(bin.size(), 2u * 4096u * 4096u);
  EXPECT_EQ(matrix_value(bin, 0, 0), 2);
  EXPECT_EQ(matrix_value(bin, 0, 4), static_cast<int16_t>(g_world.default_ground_height)) << "grey 0";
  EXPECT_EQ(matrix_value(bin, 0, 8), 290);
  EXPECT_EQ(matrix_value(bin, 4095, 4095), 290) << "the last row and column read inside the grid";

  ASSERT_EQ(g_world.scenery_count, 1);
  EXPECT_STREQ(g_world.scenery_names[0].data(), "Old");
  EXPECT_FLOAT_EQ(g_world.left_map_x[0], h.west);
  EXPECT_NEAR(g_world.upper_map_y[0], h.north, 1e-5);
  EXPECT_FALSE(folder.exists("scenery/Old/map.bmp"));
  EXPECT_FALSE(folder.exists("scenery/Old/scenery.cfg"));
  // The folder had no object list, yet one is written and opens with this heading. The 55
  // characters are exactly the heading with its line ends.
  EXPECT_EQ(folder.read("scenery/Old/objects.txt").substr(0, 55),
            "\n// Imported Scenery - objects are placed above water\n\n");
}

TEST_F(scenery_import_test, an_ini_folder_halves_its_cell_reads_dtm_and_applies_depth) {
  // 60 m object-map pixels over a divisor of 2: 30 m cells.
  folder.write("scenery/Old/scenery.ini",
               "60 [pixel]\n2 [divisor]\n2.9 [step]\n0 [unused]\n5.25 [west]\n" + north_value_for(60.0f, 30.0f) +
                   " [north]\n");
  // Grey 200 would give 580 m everywhere, so any height taken from map.bmp instead of dtm.bmp
  // shows at once.
  folder.write("scenery/Old/map.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{200}; }));
  folder.write("scenery/Old/dtm.bmp",
               older_bitmap(1024, [](int32_t, int32_t c) { return static_cast<uint8_t>(c == 0 ? 1 : c == 3 ? 100 : 0); }));
  // The two bitmaps together cover each combination: pixel 0 is land without depth, pixel 1 depth
  // without land, pixel 2 neither, and pixel 3 both.
  folder.write("scenery/Old/depth.bmp",
               older_bitmap(1024, [](int32_t, int32_t c) { return static_cast<uint8_t>(c == 1 ? 1 : c == 3 ? 5 : 0); }));

  ASSERT_TRUE(import());
  const elevation_header h = header();
  EXPECT_TRUE(h.has_depth);
  // Rows shrink with the cosine of the latitude while columns stay at 4096: 4096 x 0.5 = 2048,
  // with one row of tolerance for rounding. The file size below therefore uses the row count from
  // the header.
  EXPECT_NEAR(h.rows, 2048, 1) << "4096 x cos 60";
  EXPECT_NEAR(h.north - h.south, 1024 * 30.0f / metres_per_degree, 1e-5);
  const std::string bin = folder.read("scenery/Old/map.bin");
  EXPECT_EQ(bin.size(), 2u * 4096u * static_cast<size_t>(h.rows));
  EXPECT_EQ(matrix_value(bin, 0, 0), 2) << "dtm.bmp, not map.bmp";
  EXPECT_EQ(matrix_value(bin, 0, 4), -2) << "no land, depth grey 1: -2.9 cut to -2";
  // With a depth bitmap, a pixel with neither land nor depth is 0; without one, as in the test
  // before, grey 0 gives the default ground height.
  EXPECT_EQ(matrix_value(bin, 0, 8), 0) << "no land, depth grey 0";
  EXPECT_EQ(matrix_value(bin, 0, 12), 290) << "land keeps its height over depth";
  EXPECT_FALSE(folder.exists("scenery/Old/depth.bmp"));
  EXPECT_FALSE(folder.exists("scenery/Old/scenery.ini"));
}

// Every kind of older file is put in one folder, because the steps depend on each other.
// RoadAsphalt can only be listed as a .dds once its picture has left graphics, and the lists, the
// radio file and the object map all end up in the same objects.txt.
TEST_F(scenery_import_test, the_older_files_are_moved_converted_and_removed) {
  folder.write("scenery/Old/scenery.cfg", cfg_settings(30.0f, "1", 0.0f));
  folder.write("scenery/Old/map.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; }));
  folder.write("scenery/Old/house.x", "own");
  folder.write("scenery/Old/models/house.x", "older");
  folder.write("scenery/Old/models/boat.x", "boat");
  folder.write("scenery/Old/graphics/RoadAsphalt.dds", "road");
  folder.write("scenery/Old/group_hall.x", "hall");
  folder.write("scenery/Old/objects.txt",
               "// older list\nTower 1 2 3 1 1 1 1\ngroup1.txt 10 20 0 0 1 1 1\nRoadAsphalt 0 0 1 2 3 4 5\n");
  folder.write("scenery/Old/group1.txt", "Boat 1 0 0 0 1 1 1\n");
  folder.write("scenery/Old/ports.txt", "5.3 0.1 Old Port\n");
  folder.write("scenery/Old/titles.txt", "older titles\n");
  folder.write("scenery/Old/mytitles.txt", "kept\n");
  folder.write("scenery/Old/notes.txt", "gone\n");
  // The eight numbers differ so that the converted line shows which were used: 1 and 2 are kept,
  // two zeros follow, and 7 appears three times.
  folder.write("scenery/Old/radio.txt", "1 2 3 4 5 6 7 8\nHorn.WAV\n");
  // Only the pixel at row 2, column 3 is set. Its grey of 1 leads to p001.def, whose first line
  // gives the number of objects that follow.
  folder.write("scenery/Old/obj.bmp",
               older_bitmap(1024, [](int32_t r, int32_t c) { return static_cast<uint8_t>(r == 2 && c == 3 ? 1 : 0); }));
  folder.write("scenery/Old/p001.def", "1\nNightHouse 0.5 0.5 1 0 1 1 1\n");

  ASSERT_TRUE(import());
  EXPECT_EQ(folder.read("scenery/Old/house.x"), "own") << "a name clash keeps the folder's own file";
  EXPECT_EQ(folder.read("scenery/Old/boat.x"), "boat");
  EXPECT_EQ(folder.read("scenery/Old/RoadAsphalt.dds"), "road");
  EXPECT_FALSE(folder.exists("scenery/Old/models"));
  EXPECT_FALSE(folder.exists("scenery/Old/graphics"));
  EXPECT_EQ(folder.read("scenery/Old/fixed_group_hall.x"), "hall");

  const std::string objects = folder.read("scenery/Old/objects.txt");
  EXPECT_NE(objects.find("tower.x\t"), std::string::npos) << objects;
  EXPECT_NE(objects.find("boat.x\t"), std::string::npos) << "the group list is converted under its own name";
  EXPECT_NE(objects.find("roadasphalt.dds\t"), std::string::npos) << "the picture moved up before the list";
  EXPECT_NE(objects.find("horn.wav\t1\t2\t0\t0\t7\t7\t7\t\n"), std::string::npos);
  EXPECT_NE(objects.find("nighthouse.x\t"), std::string::npos) << "the object map's set";
  size_t headers = 0;
  for (size_t at = objects.find("Imported Scenery"); at != std::string::npos; at = objects.find("Imported Scenery", at + 1))
    ++headers;
  EXPECT_EQ(headers, 3u);

  // The text of ports.txt takes the place of the older titles, while mytitles.txt is left as it
  // was.
  EXPECT_EQ(folder.read("scenery/Old/titles.txt"), "5.3 0.1 Old Port\n");
  EXPECT_EQ(folder.read("scenery/Old/mytitles.txt"), "kept\n");
  for (const char* gone : {"ports.txt", "notes.txt", "radio.txt", "group1.txt", "obj.bmp", "map.bmp", "scenery.cfg"})
    EXPECT_FALSE(folder.exists(std::string("scenery/Old/") + gone)) << gone;
  EXPECT_TRUE(folder.exists("scenery/Old/p001.def"));
}

// The limit of 2097152 is 2 x 1024 x 1024, two thirds of the objects asked for. Going over it is
// no refusal: the import returns true, adds a second box after the question, and still removes the
// older files.
TEST_F(scenery_import_test, an_import_past_the_objects_a_scenery_reads_keeps_the_first_and_says_so) {
  folder.write("scenery/Old/scenery.cfg", cfg_settings(30.0f, "1", 0.0f));
  folder.write("scenery/Old/map.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; }));
  // Three objects in every pixel of the map: 3,145,728 of them.
  folder.write("scenery/Old/p001.def", "3\nHouse 0 0 0 0 1 1 1\nTree 0 0 0 0 1 1 1\nMast 0 0 0 0 1 1 1\n");
  folder.write("scenery/Old/obj.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; }));

  ASSERT_TRUE(import());
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1].text,
            "The [Old] scenery holds more objects than a scenery can load: only its first 2097152 were imported.");
  EXPECT_EQ(boxes()[1].caption, "Scenery Import Required");
  const std::string objects = folder.read("scenery/Old/objects.txt");
  size_t lines = 0;
  // Each object here has a model name ending in .x followed by a tab, so counting that pair counts
  // the objects without splitting a very large text.
  for (size_t at = objects.find(".x\t"); at != std::string::npos; at = objects.find(".x\t", at + 1)) ++lines;
  EXPECT_EQ(lines, 2097152u);
  EXPECT_FALSE(folder.exists("scenery/Old/obj.bmp")) << "the import went through";
}

// The header and a matrix of 2 x 2 cells, 8 bytes, mark the folder as current. The settings file
// beside them has all six numbers, so its mere presence must not start an import when the
// sceneries are indexed.
TEST_F(scenery_import_test, a_current_folder_with_a_stray_settings_file_is_left_alone) {
  folder.write("scenery/Now/now.hdr", elevation_header_text(5.0, 43.0, 5.1, 43.1, 2, 2, -64, 1024));
  folder.write("scenery/Now/now.bin", std::string(8, '\0'));
  folder.write("scenery/Now/scenery.ini", "60 a 2 b 1 c 0 d 5 e -43 f\n");
  folder.write("scenery/Now/objects.txt", "[Light]\t5.05\t43.05\t1\t2\t3\t4\t5\n");
  folder.write("scenery/Now/navaids.txt", "navaids\n");
  folder.write("scenery/Now/txt.bmp", "map");

  g_world.index_scenery();
  EXPECT_TRUE(boxes().empty()) << "no question";
  EXPECT_EQ(g_world.scenery_count, 1);
  EXPECT_EQ(folder.read("scenery/Now/objects.txt"), "[Light]\t5.05\t43.05\t1\t2\t3\t4\t5\n");
  EXPECT_EQ(folder.read("scenery/Now/navaids.txt"), "navaids\n");
  EXPECT_TRUE(folder.exists("scenery/Now/txt.bmp"));
  EXPECT_TRUE(folder.exists("scenery/Now/scenery.ini"));
  EXPECT_EQ(log_count("Scenery Now holds an elevation header and matrix"), 1);
}

// There is no map.bmp here and still only one box appears: the question comes before the bitmaps
// are looked at.
TEST_F(scenery_import_test, cancel_changes_nothing) {
  folder.write("scenery/Old/scenery.cfg", cfg_settings(30.0f, "1", 0.0f));
  answer_boxes(IDCANCEL);
  EXPECT_FALSE(import());
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(folder.exists("scenery/Old/scenery.cfg"));
  EXPECT_FALSE(folder.exists("scenery/Old/map.hdr"));
  EXPECT_EQ(g_world.scenery_count, 0);
}

// Every refusal asks first, then tells why, and leaves the folder whole.
void expect_refused(scenery_import_test* t, const temp_work_folder& folder, const char* kept, const char* why) {
  (void)t;
  // Calls import_scenery itself, as a free function can't reach the fixture's protected import().
  EXPECT_FALSE(import_scenery(g_world, "Old", false)) << why;
  EXPECT_FALSE(folder.exists("scenery/Old/map.hdr")) << why;
  // Fails only for a map.bin that is a file; a directory of that name is let through.
  EXPECT_FALSE(folder.exists("scenery/Old/map.bin") && !fs_is_directory(folder.path() + "/scenery/Old/map.bin"))
      << why;
  EXPECT_TRUE(folder.exists(std::string("scenery/Old/") + kept)) << why;
  EXPECT_EQ(g_world.scenery_count, 0) << why;
}

TEST_F(scenery_import_test, settings_that_make_no_grid_are_refused) {
  struct settings_case {
    const char* file;
    std::string text;
  };
  const std::string north = north_value_for(40.0f, 30.0f);
  // In order: a zero divisor, a zero cell, a cell that is no number, a negative step, an infinite
  // step, grids near either pole, and a text that ends before west and north. The polar grids
  // reach 89.5 + 0.138 = 89.638 degrees, so they are refused although their edge is short of the
  // pole.
  const settings_case cases[] = {
      {"scenery.ini", "60 a 0 divisor 1 c 0 d 5 e " + north + " f\n"},
      {"scenery.cfg", "1 a 0 b 0 cell 1 step 5 e " + north + " f\n"},
      {"scenery.cfg", "1 a 0 b nan cell 1 step 5 e " + north + " f\n"},
      {"scenery.cfg", "1 a 0 b 30 cell -1 step 5 e " + north + " f\n"},
      {"scenery.cfg", "1 a 0 b 30 cell inf step 5 e " + north + " f\n"},
      {"scenery.cfg", "1 a 0 b 30 cell 1 step 5 e " + north_value_for(89.5f, 30.0f) + " f\n"},
      {"scenery.cfg", "1 a 0 b 30 cell 1 step 5 e " + north_value_for(-89.5f, 30.0f) + " f\n"},
      {"scenery.cfg", "1 a 0 b 30 cell 1 step\n"},
  };
  for (const settings_case& c : cases) {
    // Cases switch between scenery.ini and scenery.cfg, so a file left from the case before would
    // change which settings are read. The bitmap written next is good, which leaves the settings
    // as the only reason to refuse.
    fs_remove_tree(folder.path() + "/scenery/Old");
    folder.write(std::string("scenery/Old/") + c.file, c.text);
    folder.write("scenery/Old/map.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; }));
    const size_t before = boxes().size();
    expect_refused(this, folder, c.file, c.text.c_str());
    // Two boxes for each case: the question, then the error.
    ASSERT_EQ(boxes().size(), before + 2) << c.text;
    EXPECT_EQ(boxes().back().flags & MB_ICONERROR, MB_ICONERROR) << c.text;
    EXPECT_NE(boxes().back().text.find("[Old]"), std::string::npos);
  }
}

TEST_F(scenery_import_test, bitmaps_that_are_not_the_grid_are_refused) {
  const std::string good = older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; });
  std::string deep = good, packed = good;
  // In a bitmap file, byte 28 begins the bits per pixel and byte 30 the compression, where 1 means
  // run-length coding. The pixels stay as they were, so only the header can cause the refusal.
  deep[28] = 24;
  packed[30] = 1;
  struct bitmap_case {
    const char* file;
    std::string bytes;
  };
  const bitmap_case cases[] = {
      {"map.bmp", older_bitmap(512, [](int32_t, int32_t) { return uint8_t{1}; })},
      {"map.bmp", older_bitmap(1100, [](int32_t, int32_t) { return uint8_t{1}; })},
      {"map.bmp", deep},
      {"map.bmp", packed},
      {"map.bmp", good.substr(0, good.size() / 2)},
      {"map.bmp", "BM"},
      {"depth.bmp", older_bitmap(1023, [](int32_t, int32_t) { return uint8_t{1}; })},
      {"obj.bmp", older_bitmap(512, [](int32_t, int32_t) { return uint8_t{1}; })},
  };
  for (const bitmap_case& c : cases) {
    fs_remove_tree(folder.path() + "/scenery/Old");
    folder.write("scenery/Old/scenery.cfg", cfg_settings(30.0f, "1", 40.0f));
    // The cases for depth.bmp and obj.bmp need a good map.bmp beside them, or the missing map
    // would be what is refused.
    if (std::strcmp(c.file, "map.bmp") != 0) folder.write("scenery/Old/map.bmp", good);
    folder.write(std::string("scenery/Old/") + c.file, c.bytes);
    expect_refused(this, folder, c.file, c.file);
    EXPECT_TRUE(folder.exists("scenery/Old/scenery.cfg"));
  }
  EXPECT_GE(log_count("not imported"), 8);
}

// The object map of divisor 3 is 341 pixels wide: its rows follow each
// other at the width, with no padding to a multiple of 4.
TEST_F(scenery_import_test, an_odd_width_bitmap_reads_its_rows_at_the_width) {
  // 341 is 4 x 85 + 1, so rows padded to a multiple of 4 would take 344 bytes.
  constexpr int32_t side = 1024 / 3;
  // Marks run from 1 to 251 and are never 0, the value the buffer starts with. Pixels three apart
  // differ, for example 8 at row 1, column 0 and 17 at row 1, column 3, so a slip of three padding
  // bytes shows.
  const auto mark = [](int32_t r, int32_t c) { return static_cast<uint8_t>((r * 7 + c * 3) % 251 + 1); };
  folder.write("scenery/Old/obj.bmp", older_bitmap(side, mark));
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 0);
  std::string reason;
  ASSERT_TRUE(read_bitmap_rows("scenery\\Old\\obj.bmp", side, pixels.data(), reason)) << reason;
  for (int32_t r : {0, 1, 2, 170, side - 1})
    for (int32_t c : {0, 1, side - 2, side - 1})
      EXPECT_EQ(pixels[static_cast<size_t>(r * side + c)], mark(r, c)) << r << " " << c;
}

// A directory standing where an output belongs makes that write fail. ports.txt and radio.txt give
// the importer something to put in titles.txt and objects.txt. All older files must survive
// whichever write fails, so none may be removed before the last new file is written.
TEST_F(scenery_import_test, a_folder_that_cannot_take_the_new_files_keeps_its_older_files) {
  for (const char* blocked : {"map.bin", "map.hdr", "objects.txt", "titles.txt"}) {
    fs_remove_tree(folder.path() + "/scenery/Old");
    folder.write("scenery/Old/scenery.cfg", cfg_settings(30.0f, "1", 40.0f));
    folder.write("scenery/Old/map.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; }));
    folder.write("scenery/Old/ports.txt", "5.3 0.1 Old Port\n");
    folder.write("scenery/Old/radio.txt", "1 2 3 4 5 6 7 8\nHorn.WAV\n");
    // A folder in the place of a file that must be written.
    ASSERT_TRUE(fs_create_directories(folder.path() + "/scenery/Old/" + blocked));
    EXPECT_FALSE(import_scenery(g_world, "Old", false)) << blocked;
    for (const char* kept : {"scenery.cfg", "map.bmp", "ports.txt", "radio.txt"})
      EXPECT_TRUE(folder.exists(std::string("scenery/Old/") + kept)) << blocked << " " << kept;
    // When map.hdr is itself the blocked name, the directory made above is what exists. In the
    // other cases no header may remain, since a header would make the half-made folder look
    // imported.
    EXPECT_TRUE(std::string(blocked) == "map.hdr" || !folder.exists("scenery/Old/map.hdr")) << blocked;
    EXPECT_EQ(g_world.scenery_count, 0);
    EXPECT_EQ(boxes().back().flags & MB_ICONERROR, MB_ICONERROR) << blocked;
  }
}

}  // namespace
