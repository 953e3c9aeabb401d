/*
 * Each test writes a small scenery folder, a text header with a matrix of 16-bit heights, and has
 * a terrain read it. Some run just the elevation step and then fill_sea_floor, which must come
 * second because it works on the loaded grid; others run the whole load, with its texture map and
 * its refusal of damaged files. Results are checked in the terrain's grid and in g_world, which
 * holds the scenery's name and the height used outside the grid. The same files are also read
 * without a terrain, by scenery_ground and by the header parser alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "support_terrain.h"
#include "terrain/elevation_files.h"
#include "terrain/scenery_ground.h"
#include "terrain/texture_map_file.h"

namespace {

// Fixture with the two ways to set up a case: write_scenery makes the files, and
// load_elevations_of runs the elevation step without the rest of a load.
class elevation_files_test : public terrain_test {
 protected:
  // A scenery folder of the header and matrix given; no matrix when the
  // values are empty.
  void write_scenery(const std::string& name, const header_values& h, const std::vector<int16_t>& values) {
    write_file("scenery/" + name + "/grid.hdr", header_text(h));
    if (!values.empty()) write_file("scenery/" + name + "/grid.bin", matrix_bytes(values));
  }
  bool load_elevations_of(terrain& land, const char* name) {
    // load_elevations takes no name; it finds the folder through g_world.scenery_name, so the name
    // has to be there before the call.
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", name);
    return land.load_elevations(true);
  }
};

TEST_F(elevation_files_test, damaged_values_read_as_sea_level) {
  // Row 0 lies on the equator, where the rows are not stretched; the first
  // and last columns always fall off the matrix.
  header_values h;
  h.title = "has_depth";
  h.south = "0.000000";
  h.north = "0.010000";
  h.west = "0.000000";
  h.east = "0.010000";
  h.rows = "2";
  h.cols = "8";
  // Heights up to 10000 either way are kept and anything beyond reads as 0. -9999 lies within
  // those limits but marks a missing value, so it reads as 0 too.
  const std::vector<int16_t> row0 = {0, -9999, 10001, -10001, 10000, -10000, 5, 0};
  std::vector<int16_t> values = row0;
  values.resize(16, 0);
  write_scenery("Equator", h, values);
  terrain land;
  ASSERT_TRUE(load_elevations_of(land, "Equator"));
  // Cells off the matrix get three cell sizes below the sea. Here a cell is 0.01 x 111120 / 2 =
  // 555.6 m, so the depth is -1666.8, cut to -1666 in the grid.
  const auto outside = static_cast<int16_t>(std::trunc(-3.0f * land.cell_size));
  const int16_t expected[8] = {outside, 0, 0, 0, 10000, -10000, 5, outside};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(land.elevations[static_cast<size_t>(j)], expected[j]) << j;
  EXPECT_FLOAT_EQ(land.max_elevation, 10000.0f);
  EXPECT_FLOAT_EQ(land.min_elevation, -10000.0f);
  EXPECT_NEAR(land.cell_size, 0.01f * 111120.0f / 2.0f, 0.01f);
  // The global height is a float and keeps the fraction that the 16-bit cells lose.
  EXPECT_FLOAT_EQ(g_world.default_ground_height, -3.0f * land.cell_size);
}

TEST_F(elevation_files_test, rows_at_sixty_degrees_are_stretched_twice) {
  header_values h;
  h.title = "has_depth";
  h.south = "60.000000";
  h.north = "60.010000";
  h.rows = "2";
  h.cols = "1000";
  std::vector<int16_t> values(2000);
  // Each value is its own column number, so a loaded cell tells which column it was read from.
  for (int k = 0; k < 1000; ++k) values[static_cast<size_t>(k)] = static_cast<int16_t>(k);
  write_scenery("North", h, values);
  terrain land;
  ASSERT_TRUE(load_elevations_of(land, "North"));
  const auto outside = static_cast<int16_t>(std::trunc(-3.0f * land.cell_size));
  for (int j = 0; j < 1000; ++j) {
    const int16_t v = land.elevations[static_cast<size_t>(j)];
    // A degree of longitude at 60 degrees is half as long as at the equator, so the 1000 columns
    // fill just the middle half of the row. Cells 250 and 750 lie on the edge, where rounding
    // decides, and are not checked.
    if (j < 250 || j > 750) {
      EXPECT_EQ(v, outside) << j;
    } else if (j > 250 && j < 750) {
      // The stretch runs out from the middle: cell 500 reads column 500, and cell 400 reads column
      // 300.
      EXPECT_NEAR(v, 2 * j - 500, 1) << j;
    }
  }
}

TEST_F(elevation_files_test, seas_without_depths_get_an_artificial_floor) {
  header_values h;
  h.rows = h.cols = "5";
  h.north = "50.001350";  // 30 m cells
  h.east = "10.001350";
  std::vector<int16_t> values(25, 0);
  values[12] = 10;
  write_scenery("Islet", h, values);
  terrain land;
  ASSERT_TRUE(load_elevations_of(land, "Islet"));
  EXPECT_EQ(land.has_depth, 0);
  // Three cells of 30 m below the sea.
  EXPECT_EQ(static_cast<int>(std::trunc(g_world.default_ground_height)), -90);
  land.fill_sea_floor();
  // The floor climbs towards the islet in the middle: -90 at the rim, -49 at its corners and -9 at
  // its sides. The 10 m cell is worked over too and ends at -6.
  const int16_t expected[25] = {-90, -90, -90, -90, -90, -90, -49, -9,  -49, -90, -90, -9, -6,
                                -9,  -90, -90, -49, -9,  -49, -90, -90, -90, -90, -90, -90};
  for (int k = 0; k < 25; ++k) EXPECT_EQ(land.elevations[static_cast<size_t>(k)], expected[k]) << k;
}

TEST_F(elevation_files_test, the_ground_read_from_the_files_alone_is_the_lands_ground) {
  // An island with a shore, away from the equator so that the rows are
  // stretched: tools place things on this ground without the scene.
  header_values h;
  h.rows = h.cols = "8";
  h.south = "40.000000";
  h.north = "40.002000";
  h.west = "10.000000";
  h.east = "10.002000";
  std::vector<int16_t> values(64, 0);
  // A sloping block of 4 x 4 cells, from 20 m to 50 m, with sea all round it, so that slopes and
  // shores are compared as well as flat ground.
  for (int i = 2; i < 6; ++i)
    for (int j = 2; j < 6; ++j) values[static_cast<size_t>(i * 8 + j)] = static_cast<int16_t>(5 * (i + j));
  write_scenery("Isle", h, values);
  terrain land;
  ASSERT_TRUE(load_elevations_of(land, "Isle"));
  // scenery_ground has to arrive at the filled floor within its own load, so the terrain's floor
  // is filled before the two are compared.
  land.fill_sea_floor();
  // With no offset the terrain's world coordinates are the same as the grid coordinates of
  // scenery_ground.
  g_world.origin_offset = {0, 0, 0};
  scenery_ground ground;
  std::string reason;
  ASSERT_TRUE(ground.load("scenery\\Isle", reason)) << reason;
  EXPECT_FLOAT_EQ(ground.cell_size(), land.cell_size);
  EXPECT_FLOAT_EQ(ground.outside(), g_world.default_ground_height);
  int compared = 0;
  // The walk starts and ends 0.0005 degrees outside the grid, so the height beyond the edge is
  // compared too.
  for (float lat = 39.9995f; lat <= 40.0025f; lat += 0.0001f)
    for (float lon = 9.9995f; lon <= 10.0025f; lon += 0.0001f) {
      float x = 0, z = 0, gx = 0, gz = 0;
      land.geo_to_world(lon, lat, &x, &z);
      ground.geo_to_grid(lon, lat, &gx, &gz);
      ASSERT_FLOAT_EQ(gx, x) << lon << " " << lat;
      ASSERT_FLOAT_EQ(gz, z) << lon << " " << lat;
      ASSERT_FLOAT_EQ(ground.height_at(gx, gz), land.ground_altitude(x, z)) << lon << " " << lat;
      ++compared;
    }
  // About 30 steps each way. The count shows that the loops did cover the area.
  EXPECT_GT(compared, 900);
  EXPECT_FALSE(ground.load("scenery\\Missing", reason));
}

TEST_F(elevation_files_test, real_depths_by_title_or_by_minimum) {
  struct depth_case {
    const char* title;
    const char* minimum;
    bool has_depth;
  };
  // The first two rows differ only in the title, the second and third only in the minimum, so each
  // rule is seen to decide by itself.
  const depth_case cases[] = {
      {"has_depth", "-64", true}, {"plain", "-64", false}, {"plain", "3", true}, {"my_has_depth_grid", "0", true}};
  for (const depth_case& c : cases) {
    header_values h;
    h.title = c.title;
    h.minimum = c.minimum;
    std::vector<int16_t> values(16, -20);
    values[5] = 30;
    write_scenery("Depths", h, values);
    terrain land;
    ASSERT_TRUE(load_elevations_of(land, "Depths"));
    EXPECT_EQ(land.has_depth != 0, c.has_depth) << c.title << " " << c.minimum;
    land.fill_sea_floor();
    // Cell 6 lies beside the land in cell 5 and inside the matrix. Its -20 is a depth that the
    // artificial floor would replace.
    if (c.has_depth)
      EXPECT_EQ(land.elevations[6], -20) << "kept as read";
    else
      EXPECT_NE(land.elevations[6], -20) << "given the artificial floor";
  }
}

// A 4 x 4 grid with real depths: at 50 degrees its first and last columns
// lie off the matrix.
header_values good_header() {
  header_values h;
  h.title = "has_depth";
  return h;
}

TEST_F(elevation_files_test, damaged_files_are_refused_and_the_grid_stays) {
  const header_values good = good_header();
  write_scenery("Good", good, std::vector<int16_t>(16, 7));
  struct damage_case {
    const char* what;
    header_values header;
    size_t matrix_values;  // 0: no matrix file
    const char* log;
  };
  // Starts from a sound header and changes one field, so each row is refused for a single reason.
  auto with = [](auto change) {
    header_values h;
    change(h);
    return h;
  };
  const damage_case cases[] = {
      {"rows 0", with([](header_values& h) { h.rows = "0"; }), 16, "outside 2 to 16384"},
      {"rows -5", with([](header_values& h) { h.rows = "-5"; }), 16, "outside 2 to 16384"},
      {"rows 100000", with([](header_values& h) { h.rows = "100000"; }), 16, "outside 2 to 16384"},
      {"one column", with([](header_values& h) { h.cols = "1"; }), 16, "outside 2 to 16384"},
      {"north = south", with([](header_values& h) { h.north = h.south; }), 16, "empty or off the globe"},
      {"west > east", with([](header_values& h) { h.west = "11.0"; }), 16, "empty or off the globe"},
      {"off the globe", with([](header_values& h) { h.north = "91.0"; }), 16, "empty or off the globe"},
      {"int32", with([](header_values& h) { h.format = "int32"; }), 16, "data format is not int16"},
      {"not a number", with([](header_values& h) { h.west = "west"; }), 16, "not a number"},
      {"infinite", with([](header_values& h) { h.maximum = "inf"; }), 16, "not a number"},
      {"short .bin", header_values{}, 15, "fewer than rows x columns"},
      {"no .bin", header_values{}, 0, "No elevation matrix"},
  };
  // Every row starts with a new terrain that holds a good scenery, then tries the damaged one on
  // top of it.
  for (const damage_case& c : cases) {
    terrain land;
    ASSERT_TRUE(land.load("Good"));
    // The address is kept, not the contents: a failed load may not even replace the grid by an
    // equal one.
    const int16_t* grid = land.elevations.get();
    const float west = land.west, north = land.north, cell = land.cell_size;
    const float outside = g_world.default_ground_height;
    // Emptied so that the counts below cover the failed load alone.
    g_app.log_text[0] = 0;
    // Without this the row that has no matrix would find the .bin of the row before it and load.
    std::filesystem::remove_all(root + "/scenery/Bad");
    write_scenery("Bad", c.header, std::vector<int16_t>(c.matrix_values, 3));
    EXPECT_FALSE(land.load("Bad")) << c.what;
    EXPECT_EQ(log_count(c.log), 1) << c.what << ": " << g_app.log_text;
    EXPECT_EQ(log_count("scenery\\Bad"), 1) << c.what << ": the line names the file";
    EXPECT_EQ(land.elevations.get(), grid) << c.what;
    EXPECT_EQ(land.rows, 4);
    EXPECT_EQ(land.cols, 4);
    EXPECT_EQ(land.west, west);
    EXPECT_EQ(land.north, north);
    EXPECT_EQ(land.cell_size, cell);
    EXPECT_EQ(g_world.default_ground_height, outside);
    // The name has to go back as well, since the elevation step finds its folder through it.
    EXPECT_STREQ(g_world.scenery_name, "Good");
    // Cell 6 still holds the 7 of the good scenery, where the damaged matrix has 3 throughout.
    EXPECT_EQ(land.elevations[6], 7);
  }
}

TEST_F(elevation_files_test, scenery_names_are_single_folder_names) {
  write_scenery("Good", header_values{}, std::vector<int16_t>(16, 7));
  terrain land;
  // Good does exist, so the names that lead to or through it are refused for their form and not
  // because nothing is there.
  for (const char* name : {"..", "Good/..", "../Good", "a\\b", ""}) {
    EXPECT_FALSE(land.load(name)) << name;
    EXPECT_EQ(land.rows, 0);
  }
  EXPECT_GE(log_count("Scenery name refused"), 5);
}

TEST_F(elevation_files_test, a_load_builds_the_texture_map_and_keeps_a_file_it_cannot_read) {
  write_scenery("Good", good_header(), std::vector<int16_t>(16, 7));
  // Two textures chosen by height: the first from -1000 to 0, the second from 1 to 1000. The
  // margin lies at three cells of 277.8 m, about -833 m, and falls in the first; land at 7 m falls
  // in the second.
  write_file("scenery/Good/scenery.txt", "2 256\n-1000 0 0 100 1 sea.jpg\n1 1000 0 100 1 land.jpg\n0\n");
  terrain land;
  ASSERT_TRUE(land.load("Good"));
  EXPECT_EQ(g_world.scenery_loaded, 1);
  ASSERT_TRUE(file_exists("scenery/Good/txt.bmp"));
  // Kept as the pattern for the damaged copies and for the comparison once the map has been made
  // again.
  const std::string first = read_file("scenery/Good/txt.bmp");
  EXPECT_EQ(land.texture_map[0], 0) << "the western margin is sea";
  EXPECT_EQ(land.texture_map[5], 1) << "land at 7 m";

  // A map the load cannot read (another depth, a picture painted
  // elsewhere, a copy cut short) is the user's: the ground is textured from
  // the rules, and the file stays as it was.
  for (const std::string& bad : {std::string("not a bitmap at all"), first.substr(0, first.size() - 8),
                                 std::string(first).replace(28, 1, 1, '\x18')}) {
    // One copy lacks its last 8 bytes. Another has byte 28 changed, where a bitmap's header holds
    // the bits per pixel, to 24.
    write_file("scenery/Good/txt.bmp", bad);
    g_app.log_text[0] = 0;
    ASSERT_TRUE(land.load("Good"));
    EXPECT_EQ(log_count("Texture map scenery\\Good\\txt.bmp refused"), 1) << g_app.log_text;
    EXPECT_EQ(land.texture_map[5], 1) << "made again from the rules";
    EXPECT_TRUE(read_file("scenery/Good/txt.bmp") == bad) << "and the file kept";
  }
  // The refused file has to be removed first, because a load writes a map only where there is
  // none.
  ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(root) / "scenery/Good/txt.bmp"));
  ASSERT_TRUE(land.load("Good"));
  EXPECT_TRUE(read_file("scenery/Good/txt.bmp") == first) << "a missing map is made and stored";
  // The log is emptied so that the refusals above do not count against this last load.
  g_app.log_text[0] = 0;
  ASSERT_TRUE(land.load("Good"));
  EXPECT_EQ(log_count("refused"), 0) << "a whole map is read as it is";
}

TEST_F(elevation_files_test, unload_forgets_the_ground_and_twice_is_harmless) {
  write_scenery("Good", header_values{}, std::vector<int16_t>(16, 7));
  terrain land;
  ASSERT_TRUE(land.load("Good"));
  land.unload();
  // The second call meets null grids and an empty name and must leave them so.
  land.unload();
  EXPECT_EQ(land.rows, 0);
  EXPECT_EQ(land.cols, 0);
  EXPECT_FALSE(land.elevations);
  EXPECT_FALSE(land.texture_map);
  EXPECT_EQ(g_world.scenery_name[0], 0);
  EXPECT_EQ(g_world.scenery_loaded, 0);
  // Without a grid every point counts as outside, so the lookup returns the global height and does
  // not touch the null elevations.
  EXPECT_FLOAT_EQ(land.ground_altitude(10.0f, 10.0f), g_world.default_ground_height);
}

TEST_F(elevation_files_test, header_words_are_read_by_position) {
  elevation_header h;
  std::string reason;
  header_values v;
  v.rows = "3";
  v.cols = "5";
  // The parser works on the text alone and needs no file. Rows and columns differ here so that a
  // swap of the two would show.
  ASSERT_TRUE(parse_elevation_header(header_text(v), h, reason)) << reason;
  EXPECT_EQ(h.rows, 3);
  EXPECT_EQ(h.cols, 5);
  EXPECT_FLOAT_EQ(h.west, 10.0f);
  EXPECT_FLOAT_EQ(h.north, 50.01f);
  EXPECT_EQ(h.missing_value, -9999);
  // Cut at 200 characters the text runs out before the last word, and the reason names that and
  // not a bad number.
  EXPECT_FALSE(parse_elevation_header(header_text(v).substr(0, 200), h, reason));
  EXPECT_EQ(reason, "the header ends early");
}

}  // namespace

namespace {

// Adds nothing to terrain_test, because its one test writes its files directly.
class huge_cells_test : public terrain_test {};

// Found by the header fuzz target: two rows over 160 degrees make cells of
// 8900 km, whose out-of-grid depth (-26700 km) no 16-bit height holds.
TEST_F(huge_cells_test, the_out_of_grid_depth_is_held_to_what_a_height_holds) {
  header_values h;
  h.title = "plain";
  h.south = "-80";
  h.north = "80";
  h.west = "-1";
  h.east = "1";
  h.rows = h.cols = "2";
  write_file("scenery/Huge/huge.hdr", header_text(h));
  write_file("scenery/Huge/huge.bin", matrix_bytes({5, 5, 5, 5}));
  terrain land;
  ASSERT_TRUE(land.load("Huge"));
  // 160 degrees over two rows make cells of 80 x 111120 = 8889600 m, and three of them below the
  // sea is far past the 16-bit limit. The cell is held at -32768, since a plain conversion could
  // give any height, even land.
  EXPECT_EQ(land.elevations[0], -32768);
  // The float outside the grid is not held and keeps the full depth, so the two differ in this
  // scenery.
  EXPECT_FLOAT_EQ(g_world.default_ground_height, -3.0f * land.cell_size);
}

}  // namespace
