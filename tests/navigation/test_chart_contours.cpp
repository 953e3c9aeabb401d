// The chart's contours: the triangle contouring of a sampled grid, the
// terrain samplers over a 64 x 64 grid, and the level sets chosen by the
// depths or heights found.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/globals.h"
#include "navigation/naval_map.h"

namespace {

constexpr int side = 64;
// The fixture grid: 0.05 degree square from 5.1 E 43.0 N.
constexpr float west = 5.1f, south = 43.0f, east = 5.15f, north = 43.05f;

// Replaces the scene's terrain with small hand-made grids and fixes the sea at 0. The default
// ground height of -100 differs from the heights the sampler tests store, so a reading of -100
// there means that the grid was not used.
class chart_contours_test : public ::testing::Test {
 protected:
  void SetUp() override {
    chart = std::make_unique<naval_map>();
    saved_level = g_world.water_level;
    saved_ground = g_world.default_ground_height;
    g_world.water_level = 0;
    g_world.default_ground_height = -100;
  }
  void TearDown() override {
    // The grid is emptied as well as the levels restored, because the test without a grid relies
    // on finding none in its first pass.
    terrain& t = g_scene.terrain;
    t.elevations.reset();
    t.cols = t.rows = 0;
    t.west = t.south = t.east = t.north = 0;
    g_world.water_level = saved_level;
    g_world.default_ground_height = saved_ground;
  }
  // Heights by row and column.
  template <class height_fn>
  void make_grid(height_fn h) {
    // Row 0 lies at the south edge and rows run north, stored one after another. Heights are cut
    // to whole numbers by the cast, and a second call frees the grid before it.
    terrain& t = g_scene.terrain;
    t.cols = t.rows = side;
    t.elevations = std::make_unique<int16_t[]>(side * side);
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) t.elevations[r * side + c] = static_cast<int16_t>(h(r, c));
    t.west = west;
    t.south = south;
    t.east = east;
    t.north = north;
  }
  // One cell over (0, 0) .. (1, 1) with corners (i, j) and a level list.
  void one_cell(float c00, float c10, float c11, float c01, std::initializer_list<float> levels) {
    // The corner values go round the cell, in the order (0, 0), (1, 0), (1, 1), (0, 1), and not
    // row by row.
    naval_map& m = *chart;
    m.grid_size = 2;
    m.grid_x[0] = m.grid_y[0] = 0;
    m.grid_x[1] = m.grid_y[1] = 1;
    m.grid[0][0] = c00;
    m.grid[1][0] = c10;
    m.grid[1][1] = c11;
    m.grid[0][1] = c01;
    m.level_count = 0;
    for (float l : levels) m.levels[static_cast<size_t>(m.level_count++)] = l;
    // generate_contours appends to the list, so a fresh cell has to empty it here.
    m.contour_vertex_count = 0;
  }
  std::unique_ptr<naval_map> chart;
  float saved_level = 0, saved_ground = 0;
};

// Each cell is split into four triangles that meet at its centre, whose height is the mean of the
// corners. On the 0 to 10 slope the centre is 5: level 5 runs through it in two segments, 4
// vertices, while level 2 crosses three triangles, 6 vertices, which makes 10 for both. A level
// equal to the lowest corner is drawn and one equal to the highest is not, so neighbouring cells
// do not both draw a shared edge.
TEST_F(chart_contours_test, a_cell_is_contoured_by_its_levels_and_corners) {
  struct cell_case {
    const char* name;
    float corners[4];
    std::initializer_list<float> levels;
    int vertices;
  };
  const cell_case cases[] = {
      {"all below the first level", {1, 2, 3, 4}, {5, 6}, 0},
      {"all at or above the last level", {6, 7, 8, 9}, {5, 6}, 0},
      {"a level at the lowest corner is contoured", {0, 0, 10, 10}, {0, 20}, 2},
      {"a level at the highest corner is not", {0, 0, 10, 10}, {-5, 10}, 0},
      {"a slope crossing one level", {0, 0, 10, 10}, {5}, 4},
      {"the same slope crossing two", {0, 0, 10, 10}, {2, 5}, 10},
  };
  for (const cell_case& c : cases) {
    one_cell(c.corners[0], c.corners[1], c.corners[2], c.corners[3], c.levels);
    generate_contours(*chart);
    EXPECT_EQ(chart->contour_vertex_count, c.vertices) << c.name;
  }
}

TEST_F(chart_contours_test, a_saddle_meets_at_the_cell_centre) {
  // The corners average to 0, exactly the level, so in each of the four triangles the line runs
  // from the centre to the middle of an edge, where 1 and -1 cancel out. That makes four segments
  // and eight vertices.
  one_cell(1, -1, 1, -1, {0});
  chart->contour_colour = 0xFF123456u;
  generate_contours(*chart);
  ASSERT_EQ(chart->contour_vertex_count, 8);
  for (int s = 0; s < 4; ++s) {
    const chart_vertex& a = chart->contour_vertices[static_cast<size_t>(2 * s)];
    const chart_vertex& b = chart->contour_vertices[static_cast<size_t>(2 * s + 1)];
    EXPECT_FLOAT_EQ(a.x, 0.5f) << s;
    EXPECT_FLOAT_EQ(a.y, 0.5f) << s;
    // The other end halves an edge of the cell.
    EXPECT_TRUE((b.x == 0.5f && (b.y == 0 || b.y == 1)) || (b.y == 0.5f && (b.x == 0 || b.x == 1))) << s;
    EXPECT_EQ(a.colour, 0xFF123456u);
    EXPECT_EQ(b.colour, 0xFF123456u);
  }
}

TEST_F(chart_contours_test, a_full_list_takes_no_further_segment) {
  const int starts[] = {chart_contour_limit - 2, chart_contour_limit};
  const int ends[] = {chart_contour_limit, chart_contour_limit};
  for (int k = 0; k < 2; ++k) {
    // Two segments: the first fills the list, the second is dropped.
    one_cell(0, 0, 10, 10, {5});
    // Set after one_cell, which clears the count. When the list starts full, both segments are
    // dropped and the count stays at the limit.
    chart->contour_vertex_count = starts[k];
    generate_contours(*chart);
    EXPECT_EQ(chart->contour_vertex_count, ends[k]) << starts[k];
  }
}

TEST_F(chart_contours_test, heights_are_read_on_the_grid_and_out_of_grid_beside_it) {
  make_grid([](int r, int) { return r; });
  const float row_height = (north - south) / side;
  const float middle = 0.5f * (west + east);
  struct point_case {
    const char* name;
    float lat, lon, height;
  };
  const point_case cases[] = {
      {"row 10 and a half", south + 10.5f * row_height, middle, 10.5f},
      {"row 30", south + 30 * row_height + 1e-6f, middle, 30},
      {"the first row", south + 0.5f * row_height, middle, -100},
      {"the last row", south + 63.5f * row_height, middle, -100},
      {"south of the grid", south - 0.01f, middle, -100},
      {"far west", south + 10 * row_height, west - 0.2f, -100},
      {"no number", std::numeric_limits<float>::quiet_NaN(), middle, -100},
      {"far away", 1e30f, -1e30f, -100},
  };
  for (const point_case& c : cases) EXPECT_NEAR(terrain_height_at(*chart, c.lat, c.lon), c.height, 0.01f) << c.name;
}

// A box without a single sample on the grid gives chart_no_height as the lowest and its negative
// as the highest, a pair that callers can tell from real heights.
TEST_F(chart_contours_test, the_height_range_samples_the_box_on_the_grid_only) {
  make_grid([](int r, int c) { return r + c; });
  struct range_case {
    const char* name;
    float w, s, e, n;
    float lowest, highest;
  };
  const float off = chart_no_height;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const range_case cases[] = {
      {"wholly west of the grid", 4.0f, south, 4.05f, north, off, -off},
      {"wholly north of it", west, 44.0f, east, 44.1f, off, -off},
      {"no number", nan, south, east, north, off, -off},
  };
  for (const range_case& c : cases) {
    float lowest = 0, highest = 0;
    terrain_height_range(*chart, c.w, c.s, c.e, c.n, &lowest, &highest);
    EXPECT_EQ(lowest, c.lowest) << c.name;
    EXPECT_EQ(highest, c.highest) << c.name;
  }
  float lowest = 0, highest = 0;
  terrain_height_range(*chart, west, south, east, north, &lowest, &highest);
  // With heights of row plus column, 2 is the value at row 1, column 1, because row and column 0
  // are left out; 126 is 63 + 63, the largest value stored.
  EXPECT_GE(lowest, 2.0f);
  EXPECT_LE(highest, 126.0f);
  EXPECT_LT(lowest, highest);
}

TEST_F(chart_contours_test, without_a_grid_nothing_is_sampled) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (bool nan_box : {false, true}) {
    if (nan_box) {
      make_grid([](int, int) { return 5; });
      // One bound that is not a number makes the whole grid unusable, so this pass must give the
      // same results as having no grid.
      g_scene.terrain.north = nan;
    }
    float lowest = 0, highest = 0;
    terrain_height_range(*chart, west, south, east, north, &lowest, &highest);
    EXPECT_EQ(lowest, chart_no_height) << nan_box;
    EXPECT_EQ(highest, -chart_no_height) << nan_box;
    EXPECT_EQ(terrain_height_at(*chart, 43.02f, 5.12f), -100.0f) << nan_box;
    build_chart_contours(*chart, -1, -1, 1, 1, west, south, east, north, true);
    // The samples below are all -100, yet the finest set is chosen: the levels follow the height
    // range, which found nothing here, and not the default heights filled into the grid.
    EXPECT_EQ(chart->levels[0], -20.0f) << "the finest marine set";
    EXPECT_EQ(chart->grid[10][10], -100.0f);
  }
}

// Each set has five levels, and the limits are exclusive: a floor of -1001 selects the set from
// -1000, but exactly -1000 still selects the one from -500. Heights are judged relative to the
// water level, and the chosen set is shifted by it: land at 150 with the sea at 20 is 130 above
// it, so the 0 to 100 set becomes 20 to 120.
TEST_F(chart_contours_test, the_levels_follow_the_depths_or_heights_found) {
  struct level_case {
    bool marine;
    int height;
    float sea;
    float first, last;
  };
  const level_case cases[] = {
      {true, -1001, 0, -1000, 0}, {true, -1000, 0, -500, 0},   {true, -300, 0, -200, 0},
      {true, -60, 0, -50, 0},     {true, -30, 0, -20, 0},      {true, -30, 2, -18, 2},
      {false, 5001, 0, 0, 5000},  {false, 5000, 0, 0, 2000},   {false, 300, 0, 0, 200},
      {false, 150, 0, 0, 100},    {false, 150, 20, 20, 120},
  };
  for (const level_case& c : cases) {
    make_grid([&](int, int) { return c.height; });
    g_world.water_level = c.sea;
    build_chart_contours(*chart, -0.5f, -0.5f, 0.5f, 0.5f, 5.11f, 43.01f, 5.14f, 43.04f, c.marine);
    EXPECT_EQ(chart->levels[0], c.first) << c.marine << " " << c.height;
    EXPECT_EQ(chart->levels[4], c.last) << c.marine << " " << c.height;
    EXPECT_EQ(chart->contour_colour, c.marine ? 0xFF008080u : 0xFFFFFFC0u);
    // The 64 samples run from edge to edge of the box, with the first on its low side and the last
    // on its high side.
    EXPECT_FLOAT_EQ(chart->grid_x[0], -0.5f);
    EXPECT_FLOAT_EQ(chart->grid_y[63], 0.5f);
  }
}

TEST_F(chart_contours_test, an_islet_gets_a_closed_coast_line) {
  // A round islet 20 m high in water 30 m deep.
  make_grid([](int r, int c) {
    // The distance is counted in grid steps from row 32, column 32, which keeps the islet well
    // clear of the unread outer rows.
    const float d = std::hypot(static_cast<float>(r - 32), static_cast<float>(c - 32));
    return d < 8 ? 20 : -30;
  });
  build_chart_contours(*chart, -1, -1, 1, 1, west, south, east, north, true);
  EXPECT_GT(chart->contour_vertex_count, 16);
  // Vertices come in pairs, two to a segment, so an odd count would mean half a segment.
  EXPECT_EQ(chart->contour_vertex_count % 2, 0);
  for (int i = 0; i < chart->contour_vertex_count; ++i) {
    const chart_vertex& v = chart->contour_vertices[static_cast<size_t>(i)];
    EXPECT_TRUE(v.x >= -1 && v.x <= 1 && v.y >= -1 && v.y <= 1) << i;
  }
}

// The patterns are those of IEEE single precision: 1.0 has the biased exponent 127 and an empty
// fraction, and -2.0 has the exponent 128 with the sign bit set.
TEST(chart_float_bits, the_pattern_of_a_float) {
  EXPECT_EQ(float_bits(0.0f), 0u);
  EXPECT_EQ(float_bits(1.0f), 0x3F800000u);
  EXPECT_EQ(float_bits(-2.0f), 0xC0000000u);
}

}  // namespace
