/*
 * Checks how older scenery files are turned into current object lines, and how navaid lines are
 * made from a navigation database. An object test writes small source files into the scratch
 * folder, runs a converter on a stream, and compares the text or the name and seven values parsed
 * back from each line. The converters take the scenery name, steps and edges from the global
 * g_import, which has to be set before they run and also carries the object count from one
 * conversion to the next. Refused input is checked through the number of matching log messages.
 * The navaid tests instead read back the file that the builder leaves in the scenery folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/importer.h"
#include "design/navaid_builder.h"
#include "design/older_objects.h"
#include "platform/fs/fs.h"
#include "support_importer.h"

namespace {

class older_objects_test : public importer_test {
 protected:
  // The name "Old" leads the converters to scenery/Old, where the tests put their source files.
  // Cell size 30 and divisor 1 are the starting values, and a test that needs other steps or edges
  // sets them before converting.
  void SetUp() override {
    importer_test::SetUp();
    std::snprintf(g_import.scenery_name, sizeof g_import.scenery_name, "%s", "Old");
    g_import.cell_size = 30.0f;
    g_import.divisor = 1;
    fs_create_directories(folder.path() + "/scenery/Old");
  }

  // What a conversion writes into a scratch stream.
  template <typename F>
  static std::string written(F convert) {
    FILE* f = std::tmpfile();
    // Without a scratch stream the result is empty, and the caller's check of the text or of the
    // line count then fails.
    if (!f) return {};
    convert(f);
    std::string text;
    // The stream has just been written to, and C asks for a repositioning before the same stream
    // is read.
    std::rewind(f);
    // The character stays an int until it has been compared with EOF, so a byte of 255 does not
    // end the loop early.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }

  // A stream that counts the line ends written to it and keeps nothing.
  static FILE* counting_stream(int64_t* lines) {
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
      for (size_t i = 0; i < size; ++i) *static_cast<int64_t*>(cookie) += data[i] == '\n';
      // Reporting the full size tells the stream that everything was accepted; a smaller number
      // would count as a write error.
      return static_cast<ssize_t>(size);
    };
    return fopencookie(lines, "w", io);
  }

  // The object lines of a text: name and seven values each.
  struct object_line {
    std::string name;
    std::array<float, 7> v{};
  };
  // Reads converted text back into names and values. Blank lines, comment lines and lines without
  // a name and seven numbers are dropped, so a count of the result is a count of well-formed
  // objects.
  static std::vector<object_line> object_lines(const std::string& text) {
    std::vector<object_line> lines;
    size_t at = 0;
    while (at < text.size()) {
      // A last line without a line end stops at the end of the text; the position then moves one
      // past it and the loop ends.
      const size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.empty() || line[0] == '/') continue;
      object_line o;
      char name[128] = {};
      // The width 127 leaves room for the closing zero in the buffer of 128. Names end at white
      // space, and only a result of 8 means that every field was read.
      if (std::sscanf(line.c_str(), "%127s %f %f %f %f %f %f %f", name, &o.v[0], &o.v[1], &o.v[2], &o.v[3], &o.v[4],
                      &o.v[5], &o.v[6]) != 8)
        continue;
      o.name = name;
      lines.push_back(o);
    }
    return lines;
  }
};

TEST_F(older_objects_test, the_keyword_table_gives_current_names_and_values) {
  // The files present decide some of the names. RoadAsphalt finds its .dds, while RoadGravel finds
  // nothing and becomes .bmp. Blink3 has both a .def and a .x, and the .def wins; Blink1 has
  // neither and becomes the built-in [Blink].
  folder.write("scenery/Old/RoadAsphalt.dds", "picture");
  folder.write("scenery/Old/Blink2.x", "model");
  folder.write("scenery/Old/Blink3.def", "definition");
  folder.write("scenery/Old/Blink3.x", "model");
  folder.write("scenery/Old/ArrayTrees.jpg", "picture");
  folder.write("scenery/Old/PatchSand.jpg", "picture");
  struct name_case {
    const char* older;
    std::array<float, 7> in;
    const char* name;
    std::array<float, 7> out;
  };
  // Each row gives the older name and values, then the expected ones. LightRed's colours 255, 51,
  // 0 are divided by 255 to give 1, 0.2, 0, and its fourth value becomes 1000. LightArray5 takes
  // its third value from the seventh. Float_buoy's 3.28084 and 6.56168 become 1 and 2. For Tower a
  // fourth value of 1, 9 or -7.5 becomes 0, while 3.5 is kept.
  const name_case cases[] = {
      {"RoadRed", {1, 2, 3, 4, 5, 6, 7}, "[PathRed]", {1, 2, 3, 4, 5, 6, 7}},
      {"RoadStrobe", {1, 2, 3, 4, 5, 6, 7}, "[PathStrobe]", {1, 2, 3, 4, 5, 6, 7}},
      {"RoadGreenVasi", {1, 2, 3, 4, 5, 6, 7}, "[PathGreen]", {1, 2, 3, 4, 5, 6, 7}},
      {"RoadVasi", {1, 2, 3, 4, 5, 6, 7}, "[PathVASI]", {1, 2, 3, 4, 5, 6, 7}},
      {"RoadAsphalt", {1, 2, 3, 4, 5, 6, 7}, "roadasphalt.dds", {1, 2, 3, 5, 4, 3, 7}},
      {"RoadGravel", {1, 2, 3, 4, 5, 6, 7}, "roadgravel.bmp", {1, 2, 3, 5, 4, 3, 7}},
      {"PatchSand", {1, 2, 300, 400, 5, 6, 7}, "patchsand.jpg", {1, 2, 300, 5, 3, 1, 4}},
      {"ArrayTrees", {1, 2, 3, 4, 5, 6, 7}, "arraytrees.jpg", {1, 2, 3, 4, 5, 6, 7}},
      {"LightArray5", {1, 2, 3, 4, 5, 6, 7}, "[LightArray]", {1, 2, 7, 4, 255, 255, 255}},
      {"LightRed", {1, 2, 3, 4, 255, 51, 0}, "[Light]", {1, 2, 3, 1000, 1, 0.2f, 0}},
      {"NightHouse", {1, 2, 3, 4, 5, 6, 7}, "nighthouse.x", {1, 2, 3, 4, 5, 6, 7}},
      {"Blink1", {1, 2, 3, 4, 5, 6, 7}, "[Blink]", {1, 2, 3, 4, 5, 6, 7}},
      {"Blink2", {1, 2, 3, 4, 5, 6, 7}, "blink2.x", {1, 2, 3, 4, 5, 6, 7}},
      {"Blink3", {1, 2, 3, 4, 5, 6, 7}, "blink3.def", {1, 2, 3, 4, 5, 6, 7}},
      {"Beam", {1, 2, 10, 4, 5, 6, 7}, "[Beam]", {1, 2, 10, 4, 2, 2, 2}},
      {"Thermal", {1, 2, 3, 4, 5, 6, 7}, "[Thermal]", {1, 2, 3, 4, 5, 6, 7}},
      {"Smoke", {1, 2, 3, 4, 5, 6, 7}, "[Smoke]", {1, 2, 3, 40, 5, 6, 7}},
      {"Sphere", {1, 2, 10, 2, 5, 6, 7}, "[Decal]", {1, 2, 6, 4, 5, 6, 7}},
      {"BigGroupHall", {1, 2, 3, 4, 5, 6, 7}, "fixed_biggrouphall.x", {1, 2, 3, 4, 5, 6, 7}},
      {"Float_buoy", {1, 2, 3, 4, 3.28084f, 6.56168f, 0}, "float_buoy.x", {1, 2, 3, 4, 1, 2, 0}},
      {"Tower", {1, 2, 3, 1, 5, 6, 7}, "tower.x", {1, 2, 3, 0, 5, 6, 7}},
      {"Tower", {1, 2, 3, 9, 5, 6, 7}, "tower.x", {1, 2, 3, 0, 5, 6, 7}},
      {"Tower", {1, 2, 3, -7.5f, 5, 6, 7}, "tower.x", {1, 2, 3, 0, 5, 6, 7}},
      {"Tower", {1, 2, 3, 3.5f, 5, 6, 7}, "tower.x", {1, 2, 3, 3.5f, 5, 6, 7}},
  };
  for (const name_case& c : cases) {
    // The conversion rewrites both name and values in place, so it works on copies of the constant
    // case.
    std::string name = c.older;
    std::array<float, 7> v = c.in;
    convert_object_name(name, v.data());
    EXPECT_EQ(name, c.name) << c.older;
    for (size_t k = 0; k < 7; ++k) EXPECT_NEAR(v[k], c.out[k], 1e-5) << c.older << " value " << k + 1;
  }
}

TEST_F(older_objects_test, a_turned_group_places_its_objects_in_its_frame) {
  g_import.longitude_step = 0.001f;
  g_import.latitude_step = 0.002f;
  // The group line gives the offset 10, 20, the rise 5, a quarter turn and the scales 1, 2, 1.
  // Both objects in the group stand at (1, 0) with height 3, so the differences between their
  // results come from the kind of object.
  folder.write("scenery/Old/objects.txt", "Harbour.txt 10 20 5 1.5707963 1 2 1\n");
  folder.write("scenery/Old/Harbour.txt", "// the harbour\nCrane 1 0 3 0.5 1 1 1\nRoadRed 1 0 3 0.5 1 1 1\n");
  const std::vector<object_line> lines = object_lines(written([](FILE* f) { convert_objects_file(f); }));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "crane.x");
  EXPECT_NEAR(lines[0].v[0], 10.0f - 0.0005f, 1e-4) << "(1, 0) turned a quarter to (dx, dy + 1)";
  // The turn takes (1, 0) to (0, 1), and the offset makes that (10, 21). Half a longitude step of
  // 0.001 then comes off the east value, and one and a half latitude steps of 0.002 off the north
  // value.
  EXPECT_NEAR(lines[0].v[1], 21.0f - 0.003f, 1e-4);
  EXPECT_NEAR(lines[0].v[2], 3 * 2 + 5.0f, 1e-4) << "height scaled by sy and raised by dz";
  EXPECT_NEAR(lines[0].v[3], 0.5f - 1.5707963f, 1e-4) << "the heading turned by the group";
  EXPECT_EQ(lines[1].name, "[PathRed]");
  EXPECT_NEAR(lines[1].v[4], 1 + 1.5707963f, 1e-4) << "a road turns its angle with the group";
  // The crane ends at 3 * 2 + 5 = 11, but the road stays at 3 * 1 = 3: the group's rise of 5 is
  // not added to it.
  EXPECT_NEAR(lines[1].v[2], 3.0f, 1e-4) << "a road's height scales by sx only";
}

TEST_F(older_objects_test, groups_nest_twelve_deep_and_take_only_plain_names) {
  // Fourteen files are written for a limit of twelve, so it is the limit that ends the nesting and
  // not an absent file. Each group adds one buoy before naming the next, which makes the number of
  // buoys the depth reached.
  for (int d = 0; d < 14; ++d)
    folder.write("scenery/Old/G" + std::to_string(d) + ".txt",
                 "Buoy 1 1 0 0 1 1 1\nG" + std::to_string(d + 1) + ".txt 0 0 0 0 1 1 1\n");
  // Besides the valid chain, one group name contains a folder and one object name has 40
  // characters, one more than allowed. Each is logged once and gives no object.
  folder.write("scenery/Old/objects.txt",
               "G0.txt 0 0 0 0 1 1 1\nOld/G0.txt 0 0 0 0 1 1 1\n" + std::string(40, 'A') + " 1 2 3 4 5 6 7\n");
  const std::vector<object_line> lines = object_lines(written([](FILE* f) { convert_objects_file(f); }));
  EXPECT_EQ(lines.size(), 12u) << "G0 to G11 at depths 1 to 12";
  EXPECT_EQ(log_count("not a plain file name"), 1);
  EXPECT_EQ(log_count("a name longer than 39 characters"), 1);
}

TEST_F(older_objects_test, a_group_naming_itself_or_an_enclosing_group_is_refused) {
  folder.write("scenery/Old/objects.txt", "Loop.txt 0 0 0 0 1 1 1\nOuter.txt 0 0 0 0 1 1 1\n");
  // The group names itself in other letter case, so the comparison with the groups being converted
  // must ignore case.
  folder.write("scenery/Old/Loop.txt", "Buoy 1 1 0 0 1 1 1\nLOOP.txt 0 0 0 0 1 1 1\n");
  folder.write("scenery/Old/Outer.txt", "Tower 1 1 0 0 1 1 1\nInner.txt 0 0 0 0 1 1 1\n");
  // Outer names Inner, which names Outer again. That second naming is refused while Outer is still
  // open, but the tower and the mast read before it are kept.
  folder.write("scenery/Old/Inner.txt", "Mast 1 1 0 0 1 1 1\nOuter.txt 0 0 0 0 1 1 1\n");
  const std::vector<object_line> lines = object_lines(written([](FILE* f) { convert_objects_file(f); }));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, "buoy.x");
  EXPECT_EQ(lines[1].name, "tower.x");
  EXPECT_EQ(lines[2].name, "mast.x");
  EXPECT_EQ(log_count("it is being converted already"), 2);
}

TEST_F(older_objects_test, a_group_named_at_several_places_is_converted_at_each) {
  // Only a group that is still being converted is refused. Pier.txt is finished before it is named
  // again, so each naming gives its crane anew, on the top level as well as inside Twice.txt.
  folder.write("scenery/Old/objects.txt", "Pier.txt 10 20 0 0 1 1 1\nPier.txt 30 40 0 0 1 1 1\nTwice.txt 0 0 0 0 1 1 1\n");
  folder.write("scenery/Old/Twice.txt", "Pier.txt 1 0 0 0 1 1 1\nPier.txt 2 0 0 0 1 1 1\n");
  folder.write("scenery/Old/Pier.txt", "Crane 1 0 0 0 1 1 1\n");
  const std::vector<object_line> lines = object_lines(written([](FILE* f) { convert_objects_file(f); }));
  ASSERT_EQ(lines.size(), 4u);
  // The crane stands at 1 within the pier, so the east values are 10 + 1, 30 + 1, 1 + 1 and 2 + 1.
  const float east[] = {11, 31, 2, 3};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(lines[i].v[0], east[i], 1e-4) << i;
}

TEST_F(older_objects_test, groups_naming_groups_many_times_stop_at_the_lines_one_import_reads) {
  // G1 to G6 name the next eight times each and G7 holds four comment
  // lines: two namings of G1 would read 2.7 million lines.
  for (int k = 1; k <= 6; ++k) {
    std::string text;
    for (int n = 0; n < 8; ++n) text += "G" + std::to_string(k + 1) + ".txt 0 0 0 0 1 1 1\n";
    folder.write("scenery/Old/G" + std::to_string(k) + ".txt", text);
  }
  folder.write("scenery/Old/G7.txt", "// a\n// b\n// c\n// d\n");
  // One naming of G1 reaches G7 8^6 = 262,144 times, which is 1,048,576 comment lines, and the
  // group lines on the way add 299,592. That stays below the limit of 2,097,152, so the limit is
  // met during the second naming.
  folder.write("scenery/Old/objects.txt", "G1.txt 0 0 0 0 1 1 1\nG1.txt 0 0 0 0 1 1 1\nBuoy 1 1 0 0 1 1 1\n");
  const std::vector<object_line> lines = object_lines(written([](FILE* f) { convert_objects_file(f); }));
  ASSERT_EQ(lines.size(), 1u) << "the object after the groups is still converted";
  EXPECT_EQ(lines[0].name, "buoy.x");
  // Many groups are still open or waiting when the limit is met, yet the message appears once.
  EXPECT_EQ(log_count("groups gave more than 2097152 lines"), 1);
}

TEST_F(older_objects_test, a_missing_list_writes_the_header_alone) {
  std::string text;
  // The return value reports the absent list, but the header has been written all the same. Its
  // three line ends are counted again in the test of the object limit.
  const std::string out = written([&text](FILE* f) { EXPECT_FALSE(convert_objects_file(f)); });
  EXPECT_EQ(out, "\n// Imported Scenery - objects are placed above water\n\n");
}

TEST_F(older_objects_test, sound_records_become_sound_objects) {
  // Each record is a line of numbers followed by a line with a sound name. Horn.WAV is put in
  // lower case and cut at the control character, and music.mid gives no object. The blank line
  // before empty.wav adds neither an object nor a message about too few numbers. The bell comes
  // last to show that reading goes on after the refused records.
  folder.write("scenery/Old/radio.txt",
               "1.5 2.5 3 4 5 6 7 8\r\nHorn.WAV\x01rest\r\n"
               "1 2 3 4 5 6 7 8\nmusic.mid\n"
               "1 2 3 4 5 6 7\nshort.wav\n"
               "1 2 3 4 5 6 7 8 " +
                   std::string(260, '9') +
                   "\nlong.wav\n"
                   "\nempty.wav\n"
                   "9 8 7 6 5 4 0.25 2\nBELL.wav\n");
  // The path is given with backslashes and must still find the file written under forward slashes.
  const std::string text = written([](FILE* f) { EXPECT_TRUE(convert_radio_file("scenery\\Old\\radio.txt", f)); });
  // The first two numbers are kept as the position and the seventh is written three times, so 0.25
  // for the bell fills its last three columns.
  EXPECT_EQ(text,
            "\n// Imported Scenery - objects are placed above water\n\n"
            "horn.wav\t1.5\t2.5\t0\t0\t7\t7\t7\t\n"
            "bell.wav\t9\t8\t0\t0\t0.25\t0.25\t0.25\t\n");
  EXPECT_EQ(log_count("fewer than 8 numbers"), 1);
  EXPECT_EQ(log_count("a line longer than 259 characters"), 1);
}

TEST_F(older_objects_test, the_object_map_places_its_sets_by_pixel) {
  // With divisor 2 a map pixel spans two steps: 0.004 in longitude, 0.002 in latitude, and 60 m
  // for cells of 30.
  g_import.divisor = 2;
  g_import.west_edge = 5.0f;
  g_import.north_value = -43.5f;
  g_import.latitude_step = 0.001f;
  g_import.longitude_step = 0.002f;
  folder.write("scenery/Old/obj.bmp", older_bitmap(512, [](int32_t r, int32_t c) {
                 return static_cast<uint8_t>(r == 1 && c == 2 ? 7 : r == 3 && c == 3 ? 201 : 0);
               }));
  // The grey 7 selects p007.def. Its first line announces two records, and the second is refused
  // for its name of 45 characters.
  folder.write("scenery/Old/p007.def", "2\nHouse 0.5 0.25 0.1 0 1 1 1\n" + std::string(45, 'B') + " 0 0 0 0 0 0 0\n");
  std::string reason;
  const std::vector<object_line> lines = object_lines(
      written([&reason](FILE* f) { EXPECT_TRUE(convert_object_map("scenery\\Old\\obj.bmp", f, reason)); }));
  ASSERT_EQ(lines.size(), 1u) << "set 7 once; a grey above 200 places nothing";
  EXPECT_EQ(lines[0].name, "house.x");
  // The pixel in column 2 and the record's 0.5 make 2.5 pixels east of the west edge, so 5 + 2.5 *
  // 0.004 = 5.01.
  EXPECT_NEAR(lines[0].v[0], 5.0f + 2.5f * 0.004f, 1e-5);
  // North is held negated, so -43.5 means 43.5. The map's 512 rows of 0.002 reach 1.024 south from
  // there, and rows count up from that south edge: row 1 and the record's 0.25 give 1.25 rows.
  EXPECT_NEAR(lines[0].v[1], 43.5f - 1.024f + 1.25f * 0.002f, 1e-4);
  EXPECT_NEAR(lines[0].v[2], 0.1f * 60.0f, 1e-4) << "height in map pixels of 60 m";
  EXPECT_EQ(log_count("a name longer than 39 characters"), 1);
}

TEST_F(older_objects_test, object_sets_stop_at_ten_thousand_records) {
  std::string set = "6000\n";
  // Each set holds 6000 records, below the limit by itself. The limit is for all sets together, so
  // the second one contributes 4000.
  for (int k = 0; k < 6000; ++k) set += "Buoy 0 0 0 0 1 1 1\n";
  folder.write("scenery/Old/p001.def", set);
  folder.write("scenery/Old/p002.def", set);
  folder.write("scenery/Old/obj.bmp", older_bitmap(1024, [](int32_t r, int32_t c) {
                 // The first two pixels of row 0 have the greys 1 and 2, so each set is placed
                 // exactly once and the lines written equal the records read.
                 return static_cast<uint8_t>(r == 0 && c < 2 ? c + 1 : 0);
               }));
  std::string reason;
  const std::vector<object_line> lines = object_lines(
      written([&reason](FILE* f) { EXPECT_TRUE(convert_object_map("scenery\\Old\\obj.bmp", f, reason)); }));
  EXPECT_EQ(lines.size(), 10000u);
  EXPECT_GE(log_count("stopped reading object sets at 10000 records"), 1);
}

TEST_F(older_objects_test, one_import_writes_at_most_the_objects_a_scenery_reads) {
  // Three objects in every pixel of the map: 3,145,728 lines.
  folder.write("scenery/Old/p001.def", "3\nHouse 0 0 0 0 1 1 1\nTree 0 0 0 0 1 1 1\nMast 0 0 0 0 1 1 1\n");
  // Every pixel of the 1024 by 1024 map names set 1, so the map alone exceeds the limit of
  // 2,097,152 objects.
  folder.write("scenery/Old/obj.bmp", older_bitmap(1024, [](int32_t, int32_t) { return uint8_t{1}; }));
  folder.write("scenery/Old/radio.txt", "1 2 3 4 5 6 7 8\nhorn.wav\n");
  folder.write("scenery/Old/objects.txt", "Buoy 1 1 0 0 1 1 1\n");
  std::string reason;
  int64_t lines = 0;
  // Taken before the first conversion, so that putting it back restores an import that has not
  // counted any objects yet.
  const import_settings fresh = g_import;
  for (int pass = 0; pass < 2; ++pass) {
    FILE* f = counting_stream(&lines);
    ASSERT_NE(f, nullptr);
    // The map goes first and uses up the whole allowance. The object list and the sound list then
    // still succeed, but add only their headers: three headers of three lines make the 9 in the
    // check below.
    EXPECT_TRUE(convert_object_map("scenery\\Old\\obj.bmp", f, reason));
    EXPECT_TRUE(convert_objects_file(f));
    EXPECT_TRUE(convert_radio_file("scenery\\Old\\radio.txt", f));
    // Closing flushes what is still buffered, so the count may be compared only after this.
    std::fclose(f);
    // The import header of each conversion takes three lines.
    EXPECT_EQ(lines, 2097152 + 9) << pass;
    EXPECT_EQ(log_count("Import stopped at 2097152 objects"), 1) << pass;
    // A new import starts counting again.
    g_import = fresh;
    // The log is emptied as well, as the message is expected exactly once in each pass.
    g_app.log_text[0] = 0;
    lines = 0;
  }
}

// ---------------------------------------------------------------- navaids

class navaid_builder_test : public importer_test {
 protected:
  // Builds one database line: type, latitude, longitude, a fixed 10, frequency, a fixed 40,
  // heading and identifier. Latitude comes before longitude, the reverse of the order in the
  // navaid file.
  static std::string record(int type, float lat, float lon, float frequency, float heading, const std::string& id) {
    char line[160];
    std::snprintf(line, sizeof line, "%d %.6f %.6f 10 %.2f 40 %.3f %s\n", type, lat, lon, frequency, heading, id.c_str());
    return line;
  }
};

TEST_F(navaid_builder_test, stations_inside_the_bounds_become_navaid_lines) {
  // The HDR line has the form of a record inside the bounds, but it stands in the head of the
  // database and must not appear. WEST and NORTH lie exactly on the west and north edges and are
  // left out, as is OUT beyond the east edge. APT, GS and HIGH have types that give no line. LAST
  // follows the refused records to show that reading goes on after an overlong line and a
  // malformed one.
  folder.write("tools/earth_nav.dat",
               "header\n2 43.5 5.5 0 999 0 0 HDR\n\n" + record(2, 43.5f, 5.5f, 396, 0, "NDB") +
                   record(3, 43.6f, 5.6f, 11030, 0, "VOR") + record(4, 43.7f, 5.7f, 11150, 283.5f, "LOC") +
                   record(12, 43.7f, 5.71f, 11150, 0, "DME") + record(6, 43.7f, 5.7f, 33500, 300283, "GS") +
                   record(3, 43.5f, 5.0f, 11030, 0, "WEST") + record(3, 44.0f, 5.5f, 11030, 0, "NORTH") +
                   record(3, 43.5f, 6.5f, 11030, 0, "OUT") + record(1, 43.5f, 5.5f, 0, 0, "APT") +
                   record(20, 43.5f, 5.5f, 0, 0, "HIGH") + record(2, 43.5f, 5.5f, 300, 0, std::string(24, 'X')) +
                   "3 43.5 5.5 10 11030 40 0 " + std::string(2600, 'L') + "\n" + "2 43.5 not a line\n" +
                   record(2, 43.55f, 5.55f, 415, 0, "LAST"));
  // This file is there for the sake of its folder, into which the builder writes navaids.txt.
  folder.write("scenery/Bay/placeholder", "");
  ASSERT_TRUE(build_navaids("Bay", 5.0f, 43.0f, 6.0f, 44.0f));
  // Type 2 becomes ADF with its frequency unchanged, type 3 becomes VOR, and types 4 and 12 become
  // ILS; for these three the frequency is divided by 100, so 11030 gives 110.30. Only the ILS
  // lines carry a heading with two decimals. Coordinates pass through float, which is why 43.6 is
  // written as 43.599998.
  EXPECT_EQ(folder.read("scenery/Bay/navaids.txt"),
            "// Trallis - NavAids File \n// \n// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
            "// ----\t----\t----\t----\t-----\t---\t----- \n\n"
            "ADF\tNDB\t396.00\t5.500000\t43.500000\t0\t100000\n"
            "VOR\tVOR\t110.30\t5.600000\t43.599998\t0\t100000\n"
            "ILS\tLOC\t111.50\t5.700000\t43.700001\t283.50\t100000\n"
            "ILS\tDME\t111.50\t5.710000\t43.700001\t 0.00\t100000\n"
            "ADF\tLAST\t415.00\t5.550000\t43.549999\t0\t100000\n");
  EXPECT_EQ(log_count("an identifier longer than 23 characters"), 1);
  EXPECT_EQ(log_count("longer than 2559 characters"), 1);
}

TEST_F(navaid_builder_test, without_the_database_nothing_is_written) {
  folder.write("scenery/Bay/placeholder", "");
  EXPECT_FALSE(build_navaids("Bay", 5.0f, 43.0f, 6.0f, 44.0f));
  // Unlike the object list, which gets its header even without a source, no navaid file is left
  // behind here.
  EXPECT_FALSE(folder.exists("scenery/Bay/navaids.txt"));
  EXPECT_FALSE(build_navaids("../Bay", 5.0f, 43.0f, 6.0f, 44.0f));
}

}  // namespace
