// The sonar record's pieces without a device: the echo column, the depth
// scales, the echo-target samplers and the panels' texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "navigation/naval_sonar.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Checks the sonar in separate pieces: the echo column is painted into a plain texel array, the
// depth scale writes vertices and labels, the samplers read a small scene built by the fixture,
// and the panels return their texts. No drawing device is involved. Echo colours are judged by
// mapping texels back to palette entries, where low entries are strong echoes or bottom and the
// last few are water.
constexpr int n = echo_picture_size;

// A square picture stored row by row, all opaque black at first, so untouched texels can be told
// from painted ones. at() reads the newest column, the rightmost, unless told otherwise.
struct echo_picture {
  std::vector<uint32_t> texels = std::vector<uint32_t>(n * n, 0xFF000000u);
  uint32_t at(int row, int column = n - 1) const { return texels[static_cast<size_t>(row * n + column)]; }
  // An echo's row is its depth below source_y times rows_per_metre. Hard and soft echoes go in as
  // separate lists, and an empty list means none of that kind.
  void fill(float rows_per_metre, float source_y, float bottom, std::vector<float> hard = {},
            std::vector<float> soft = {}) {
    fill_echo_column(texels.data(), n, rows_per_metre, source_y, bottom, hard.data(), static_cast<int>(hard.size()),
                     soft.data(), static_cast<int>(soft.size()));
  }
};

// Gives the first matching palette entry, or -1 for a colour outside the palette. The -1 also
// fails the lower bounds the tests put on entries, so unpainted black is caught.
int entry_of(uint32_t texel) {
  for (int i = 0; i < 64; ++i)
    if (echo_palette(i) == texel) return i;
  return -1;
}

TEST(echo_column, the_palette_runs_from_yellow_to_dark_red) {
  EXPECT_EQ(echo_palette(0), 0xFFFFFF00u);
  EXPECT_EQ(echo_palette(32), 0xFF7F0000u);
  EXPECT_EQ(echo_palette(63), 0xFF030000u);
}

TEST(echo_column, water_above_the_bottom_row_then_a_fading_bottom) {
  // Water texels are random, so the seed is fixed to make a run repeatable.
  random_seed(7);
  echo_picture p;
  // 1 row a metre, the bottom 100 m below the source: row 100.
  p.fill(1.0f, 100.0f, 0.0f);
  for (int row = 0; row < 100; ++row) EXPECT_GE(entry_of(p.at(row)), 60) << row;
  EXPECT_EQ(p.at(100), echo_palette(0));
  int last = 0;
  for (int row = 101; row < n; ++row) {
    const int e = entry_of(p.at(row));
    // Entries may repeat but never go back, and the next check limits each step to 3. The ASSERT
    // stops the loop at the first break, since last would be wrong for the rows after it.
    ASSERT_GE(e, last) << "the bottom only fades downward, row " << row;
    EXPECT_LE(e - last, 3);
    last = e;
  }
  // The column before was scrolled in from the right: still black.
  EXPECT_EQ(p.at(50, n - 2), 0xFF000000u);
}

TEST(echo_column, the_picture_scrolls_one_texel_left) {
  echo_picture p;
  // The marker sits in the newest column; one fill has to move it a column to the left in the same
  // row.
  p.texels[5 * n + n - 1] = 0xFF123456u;
  p.fill(1.0f, 100.0f, 0.0f);
  EXPECT_EQ(p.at(5, n - 2), 0xFF123456u);
}

TEST(echo_column, hard_echoes_take_eight_rows_and_soft_ones_four) {
  struct echo_case {
    float height;
    bool hard;
    int first, last;  // rows painted from the echo's entry 0; last excluded
  };
  const echo_case cases[] = {
      {90.0f, true, 10, 18},   // 10 m below the source
      {60.0f, false, 40, 44},  // a fish
      {-23.5f, false, 123, 127},  // cut at row 126
      {-25.0f, true, 125, 127},
  };
  for (const echo_case& c : cases) {
    random_seed(3);
    echo_picture p;
    // The bottom out of the picture: water everywhere else.
    std::vector<float> list{c.height};
    p.fill(1.0f, 100.0f, -1000.0f, c.hard ? list : std::vector<float>{}, c.hard ? std::vector<float>{} : list);
    // Palette entries between rows: a hard echo runs 0, 8, up to 56 over eight rows, a soft one 0,
    // 16, 32, 48 over four.
    const int step = c.hard ? 8 : 16;
    for (int row = c.first; row < c.last; ++row) EXPECT_EQ(p.at(row), echo_palette((row - c.first) * step)) << row;
    // The row after the echo is water again. For the echoes near the lower edge that is row 127,
    // which they leave unpainted: a hard one from row 125 gets two of its eight rows.
    EXPECT_GE(entry_of(p.at(c.last)), 60) << c.height;
    // An echo that began at row 0 would have no row above it to check.
    if (c.first > 0) {
      EXPECT_GE(entry_of(p.at(c.first - 1)), 60) << c.height;
    }
  }
}

TEST(echo_column, no_echo_at_row_0_or_from_row_128) {
  for (float h : {100.0f, -28.0f, -40.0f}) {
    random_seed(3);
    echo_picture p;
    // At a row a metre these heights fall on rows 0, 128 and 140. Each goes into both lists, so
    // neither kind may paint there.
    p.fill(1.0f, 100.0f, -1000.0f, {h}, {h});
    for (int row = 0; row < n; ++row) EXPECT_GE(entry_of(p.at(row)), 60) << h << " row " << row;
  }
}

TEST(depth_scale, steps_and_labels_by_zoom) {
  // The zoom is one over the metres the picture spans: 0.02 is 50 m with ticks every 5 m, 0.01 is
  // 100 m with ticks every 10 m.
  EXPECT_EQ(depth_scale_step(1.0f), 1.0f);
  EXPECT_EQ(depth_scale_step(0.02f), 5.0f);
  EXPECT_EQ(depth_scale_step(0.01f), 10.0f);
  EXPECT_EQ(depth_scale_step(1.0f / 510.0f), 100.0f);
  static naval_sonar sonar;
  panel_texts labels;
  // 40 m down: the picture spans 50 m, ticks every 5 m.
  const int k = sonar.depth_scale(-0.69f, -0.6f, 0.45f, 0.65f, 0.02f, 0.03f, &labels);
  // Ticks at 5 to 45 m; the one at 50 m would lie on the lower edge and is left out.
  ASSERT_EQ(labels.count, 9);
  EXPECT_STREQ(labels.items[0].text, "5");
  EXPECT_STREQ(labels.items[8].text, "45");
  // Two vertices come before the ticks and each tick adds two, so the first tick starts at
  // vertices[2].
  EXPECT_EQ(k, 2 + 2 * 9);
  // 1.25 is the picture's height, from -0.6 to 0.65. The 5 m tick lies a tenth of it below the
  // top.
  EXPECT_FLOAT_EQ(sonar.vertices[2].y, 0.65f - 0.02f * 5 * 1.25f);
}

TEST(depth_scale, a_source_hundreds_of_km_up_stays_within_the_vertices) {
  static naval_sonar sonar;
  // 600 km: 1 / (1.25 x 600 000) per metre.
  sonar.zoom = 1.0f / 750000.0f;
  panel_texts labels;
  EXPECT_LE(sonar.depth_scale(-0.69f, -0.6f, 0.45f, 0.65f, sonar.zoom, 0.03f, &labels), sonar_vertex_capacity);
  // The same scale in feet, with a span 3.28084 times as large. Without a label list only the
  // vertices are made.
  EXPECT_LE(sonar.depth_scale(-0.69f, -0.6f, 0.45f, 0.65f, sonar.zoom / 3.28084f, 0.01f, nullptr),
            sonar_vertex_capacity);
  sonar.zoom = 1e-9f;
  // However large the span, the scale stops at 126 ticks, which keeps the vertex count bounded.
  EXPECT_EQ(sonar.depth_scale(-0.69f, -0.6f, 0.45f, 0.65f, sonar.zoom, 0.03f, nullptr), 2 + 2 * 126);
}

TEST(depth_scale, every_tick_of_a_long_range_carries_its_label) {
  static naval_sonar sonar;
  panel_texts labels;
  // 600 km of water column: ticks every 5 km, as many as the scale draws.
  const float zoom = 1.0f / 750000.0f;
  // Undoes the vertex count: two leading vertices, then two for each tick.
  const int ticks = (sonar.depth_scale(-0.69f, -0.6f, 0.45f, 0.65f, zoom, 0.03f, &labels) - 2) / 2;
  ASSERT_EQ(ticks, depth_scale_max_ticks - 1);
  ASSERT_EQ(labels.count, ticks);
  EXPECT_STREQ(labels.items[0].text, "5000");
  // 126 ticks of 5000 m end at 630 km, short of the 750 km span, because the limit on ticks comes
  // first.
  EXPECT_STREQ(labels.items[static_cast<size_t>(ticks - 1)].text, "630000");
}

// A frame that reports a hit a fixed distance below the ray's origin.
struct hit_frame : frame {
  float below = 0;
  // Reports a hit whatever the ray. The distance is signed, so 12 m below a source at 50 m is
  // returned as -12 and read as altitude 38.
  bool intersect_ray(vec3, vec3, frame** out, float* distance) override {
    *out = this;
    *distance = -below;
    return true;
  }
};

// Puts the source at (100, 50, 200) over a scene holding only what a test adds. The scene is
// global, so its world matrix, anchors and objects are saved and put back.
class sampler_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_world = g_scene.world;
    g_scene.world = mat4_translation(100, 50, 200);
    saved_anchors = g_scene.anchors;
    saved_objects = g_scene.objects;
    g_scene.anchors = nullptr;
    g_scene.objects = &objects;
  }
  void TearDown() override {
    g_scene.world = saved_world;
    g_scene.anchors = saved_anchors;
    g_scene.objects = saved_objects;
    // A test's vehicle is a local variable, already gone by now, so its slot must not keep the
    // pointer.
    g_scene.vehicles[0] = nullptr;
    while (objects.child_count > 0) objects.remove_child(objects.children[objects.child_count - 1]);
    // The animals are taken out of objects before they are deleted, so that it never holds a freed
    // child.
    for (frame* f : animals) delete f;
  }
  frame* add_animal(float x, float y, float z, float radius) {
    frame* f = new frame;
    f->type = frame_type_animal;
    f->radius = radius;
    // Both matrices are set because no scene update runs here to work out world from local.
    f->local = f->world = mat4_translation(x, y, z);
    objects.add_child(f);
    animals.push_back(f);
    return f;
  }
  mat4 saved_world;
  frame* saved_anchors = nullptr;
  frame* saved_objects = nullptr;
  frame objects;
  std::vector<frame*> animals;
  naval_sonar sonar;
  float heights[echo_list_size] = {};
  int count = 0;
};

TEST_F(sampler_test, a_vessel_below_is_a_hard_echo_at_its_hit_altitude) {
  hit_frame hull;
  hull.below = 12;
  vehicle other;
  other.model_frame = &hull;
  g_scene.vehicles[0] = &other;
  sonar.sample_hard_echoes(&count, heights);
  // The hull is a local variable too, so the vehicle lets go of it before its destructor runs.
  other.model_frame = nullptr;
  ASSERT_EQ(count, 1);
  EXPECT_FLOAT_EQ(heights[0], 38.0f);
}

TEST_F(sampler_test, animals_below_within_their_radius_jitter_within_a_metre) {
  add_animal(101, 30, 200, 2);    // below, within its radius
  add_animal(100, 60, 200, 5);    // above: never
  add_animal(110, 20, 200, 2);    // below, too far aside
  frame* plain = add_animal(100, 10, 200, 5);
  plain->type = frame_type_plain;  // not an animal
  // The height is jittered anew on each call, so one sample would prove little. The count staying
  // at 1 shows that a call starts the list over instead of adding to it.
  for (int i = 0; i < 20; ++i) {
    sonar.sample_soft_echoes(&count, heights);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(heights[0], 30.0f, 1.0f);
  }
}

TEST_F(sampler_test, the_lists_stop_at_fifty) {
  // All sixty lie below the source and within their radius, so only the list's size can hold the
  // count down.
  for (int i = 0; i < 60; ++i) add_animal(100, 40.0f - static_cast<float>(i), 200, 1);
  sonar.sample_soft_echoes(&count, heights);
  EXPECT_EQ(count, echo_list_size);
}

TEST_F(sampler_test, the_first_column_chooses_the_range_and_a_later_one_keeps_it) {
  float ground = 0;
  g_world.ground_altitude(100, 200, &ground);
  g_scene.world = mat4_translation(100, ground + 0.8f, 200);
  g_world.now_ms = 1000;
  sonar.sample_echo_column();
  EXPECT_TRUE(sonar.bottom_measured);
  EXPECT_NEAR(sonar.zoom, 1.0f, 1e-4f) << "0.8 m gives the least range, 1 m";
  EXPECT_EQ(sonar.next_sample_ms, 1050);
  // The slider's zoom stays, whatever the bottom's altitude, 0 m included.
  sonar.zoom = 0.3f;
  // Past next_sample_ms, 1050, so a second column is due.
  g_world.now_ms = 1100;
  sonar.sample_echo_column();
  EXPECT_FLOAT_EQ(sonar.zoom, 0.3f);
  g_world.now_ms = 0;
}

// ---------------------------------------------------------------- panels

class panel_text_test : public ::testing::Test {
 protected:
  void SetUp() override {
    sonar.text_x = 0.4f;
    sonar.menu_top = 0.71f;
    at.north = -33.5f;
    at.east = 151.25f;
    at.heading = -math_pi / 2;
  }
  naval_sonar sonar;
  sonar_readings at;
};

TEST_F(panel_text_test, the_status_panel) {
  const panel_texts t = status_panel_texts(sonar, at, 1, 1, 100, 50);
  for (const char* text : {"SOURCE", "CAMERA", "RANGE 100 M", "DEPTH 164.0 FT", "SPD 0.0 KT", "HDG 270.0~",
                           "33:30:00S", "151:15:00E", "MODE: 2D SYNTH", "164 FT", "000 FT"})
    EXPECT_NE(t.find(text), nullptr) << text;
  EXPECT_EQ(t.find("CAMERA")->colour, 0xFF00FF00u);
  EXPECT_EQ(t.font, 5);
  // A larger scale selects another font, and view 3 shows a percentage where views 1 and 2 name a
  // synthetic mode.
  const panel_texts echo = status_panel_texts(sonar, at, 1.2f, 3, 100, 50);
  EXPECT_EQ(echo.font, 0);
  EXPECT_NE(echo.find("100%"), nullptr);
  EXPECT_EQ(echo.find("MODE: 2D SYNTH"), nullptr);
  at.ship = true;
  EXPECT_NE(status_panel_texts(sonar, at, 1, 2, 100, 50).find("MODE: 3D SYNTH"), nullptr);
}

TEST_F(panel_text_test, the_forward_panel) {
  const panel_texts t = forward_panel_texts(sonar, at, 1, 100, 50);
  for (const char* text : {"SOURCE", "CAMERA", "FORWARD", "100 M", "164.0 FT", "270.0~", "0.0 KT", "POS",
                           "33:30.000S", "151:15.000E", "164 FT", "000 FT"})
    EXPECT_NE(t.find(text), nullptr) << text;
  // The heading line sits 0.05 below menu_top, which the fixture sets to 0.71.
  EXPECT_FLOAT_EQ(t.find("FORWARD")->y, 0.66f);
}

TEST(fan_labels, bearings_and_ranges_on_both_sides) {
  const panel_texts t = fan_label_texts(0, -0.4f, 0.5f, 0.25f, 100);
  // Five bearings come first, then five ranges as right and left pairs, at 5 + 2i and 6 + 2i. A
  // range of 100 is labelled every 20.
  ASSERT_EQ(t.count, 15);
  const char* bearings[] = {"60~", "30~", "0~", "30~", "60~"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(t.items[static_cast<size_t>(i)].text, bearings[i]);
  for (int i = 0; i < 5; ++i) {
    char want[8];
    std::snprintf(want, sizeof want, "%d", 20 * (i + 1));
    const panel_text& right = t.items[static_cast<size_t>(5 + 2 * i)];
    const panel_text& left = t.items[static_cast<size_t>(6 + 2 * i)];
    EXPECT_STREQ(right.text, want);
    EXPECT_STREQ(left.text, want);
    EXPECT_GT(right.x, 0);
    EXPECT_LT(left.x, 0);
  }
}

}  // namespace
