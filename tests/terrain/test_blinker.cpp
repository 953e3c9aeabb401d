// Blinkers: the definition file, phases and their cycle, sectors, the light
// by day and night, the model rows and the cache of definition colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "app/globals.h"
#include "ocean_sky/floater.h"
#include "scene_graph/mesh.h"
#include "support_array_frames.h"
#include "terrain/array.h"
#include "terrain/blinker.h"
#include "terrain/decal.h"

namespace {

// Fixture that owns one blinker at a time in light. load writes a definition and reads it back
// through the blinker's own loader; steps then drives update with a fixed time step.
class blinker_test : public array_frames_test {
 protected:
  // delete_array clears the frame pointer it is given, here a copy, so light is cleared
  // separately. The blinker goes before the base class tears down what it was built on.
  void TearDown() override {
    frame* f = light;
    delete_array(&f);
    light = nullptr;
    array_frames_test::TearDown();
  }
  // A blinker loaded from a definition of the given text.
  blinker* load(const std::string& text, const std::string& file = "common/test.def") {
    // The file is written under a path with forward slashes, while the blinker is asked for it
    // with backslashes, as the definitions write their own paths.
    write_file(file, text);
    EXPECT_EQ(create_blinker(nullptr, &light), S_OK);
    std::string path = file;
    for (char& c : path)
      if (c == '/') c = '\\';
    light->load(path.c_str(), 1, 1, 1);
    // Whatever time load leaves in the cycle is dropped, so that the step counts in the tests come
    // out exact.
    light->phase_time = 0;
    return light;
  }
  // Lit (true) or dark after each of n steps of dt seconds.
  std::string steps(blinker* b, int n, float dt) {
    // The step stays in g_world after the call; a later update by hand uses it unless the test
    // sets its own.
    g_world.frame_time = dt;
    std::string out;
    for (int i = 0; i < n; ++i) {
      b->update();
      out += b->phase_lit_now() ? 'L' : '.';
    }
    return out;
  }

  blinker* light = nullptr;
};

// A phase still holds at its exact end time and changes in the step after it. The fourth step
// reaches 0.5 s and is lit, the fifth is dark; the 17th passes 2.0 s and wraps to 0.125 s, so the
// 20th stands at 0.5 s again. Steps of 1/8 s add up without rounding.
TEST_F(blinker_test, phases_follow_their_end_times_and_carry_the_overshoot) {
  blinker* b = load("3\n0.5 1\n1.0 0\n2.0 1\n0\n0\n");
  ASSERT_EQ(b->phase_count, 3);
  // Steps of 1/8 s: lit to 0.5 s, dark to 1.0 s, lit to 2.0 s, then lit
  // again from the start with 1/8 s carried over.
  EXPECT_EQ(steps(b, 20, 0.125f), "LLLL....LLLLLLLLLLLL");
  EXPECT_EQ(b->phase, 0);
  EXPECT_FLOAT_EQ(b->phase_time, 0.5f);
}

TEST_F(blinker_test, one_phase_changes_a_step_at_most) {
  blinker* b = load("3 0.5 1 1.0 0 2.0 1 0 0");
  // 1.5 s passes the ends at 0.5 s and 1.0 s, which by time alone would be phase 2, yet one update
  // moves on by one phase.
  g_world.frame_time = 1.5f;
  b->update();
  EXPECT_EQ(b->phase, 1);
}

TEST_F(blinker_test, a_cycle_without_phases_or_length_shows_a_steady_light) {
  // No phases, a negative count, end times of 0, and negative end times. The last two have a dark
  // second phase, which must not be entered.
  for (const char* text : {"0 0 0", "-4 0 0", "2 0 1 0 0 0 0", "2 -1 1 -2 0 0 0"}) {
    blinker* b = load(text);
    EXPECT_EQ(steps(b, 50, 0.1f), std::string(50, 'L')) << text;
    // load puts a new blinker in light, so the old one has to be deleted first or its only pointer
    // is lost.
    frame* f = light;
    delete_array(&f);
    light = nullptr;
  }
}

TEST_F(blinker_test, forty_phases_read_as_31_and_the_rest_shift_into_the_sectors) {
  std::string text = "40";
  // Pair i ends at i + 1 seconds, so the last pair kept, number 30, ends at 31.
  for (int i = 0; i < 40; ++i) text += " " + std::to_string(i + 1) + " " + std::to_string(i % 2);
  text += " 0 0";
  blinker* b = load(text);
  EXPECT_EQ(b->phase_count, 31);
  EXPECT_FLOAT_EQ(b->phase_end_times[30], 31.0f);
  // The 32nd end time became the sector count (30 at most).
  EXPECT_GT(b->sector_count, 0);
}

TEST_F(blinker_test, sectors_colour_the_light_by_the_bearing_of_the_camera) {
  // Red from bearing 0 and green from 3.1416. The count becomes 4 because the file's two sectors
  // get a wrap entry at each end.
  blinker* b = load("2 1 1 4 0\n2\n0 255 0 0\n3.1416 0 255 0\n0\n");
  ASSERT_EQ(b->sector_count, 4);
  ASSERT_TRUE(b->light_sprite);
  b->update_world();
  struct bearing_case {
    float bearing;
    color4 colour;
  };
  // 1.0 lies in the red half, 4.0 in the green. 6.2 is just short of a full turn (6.2832) and must
  // still be green, not yet the red that starts again at 0.
  const bearing_case cases[] = {{1.0f, {1, 0, 0, 1}}, {4.0f, {0, 1, 0, 1}}, {6.2f, {0, 1, 0, 1}}};
  for (const bearing_case& c : cases) {
    // The light stands at the origin. Bearings run from +z towards +x, so the sine goes to x and
    // the cosine to z.
    camera.place({100 * std::sin(c.bearing), 30, 100 * std::cos(c.bearing)}, 0);
    b->render();
    EXPECT_NEAR(b->camera_bearing, c.bearing, 1e-4) << c.bearing;
    EXPECT_FLOAT_EQ(b->light_sprite->material.diffuse.r, c.colour.r) << c.bearing;
    EXPECT_FLOAT_EQ(b->light_sprite->material.diffuse.g, c.colour.g) << c.bearing;
  }
}

TEST_F(blinker_test, sector_colours_beyond_a_byte_are_held_to_0_and_255_as_read) {
  blinker* b = load("2 1 1 4 0\n1\n0 1e10 -1e10 300.5\n0\n");
  // One sector fills all three entries, itself and its two wrap entries, so each of them has to
  // show the held values.
  ASSERT_EQ(b->sector_count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(b->sector_red[static_cast<size_t>(k)], 255.0f) << k;
    EXPECT_FLOAT_EQ(b->sector_green[static_cast<size_t>(k)], 0.0f) << k;
    EXPECT_FLOAT_EQ(b->sector_blue[static_cast<size_t>(k)], 255.0f) << k;
  }
  b->update_world();
  camera.place({0, 30, 100}, 0);
  b->render();
  // Sector colours run from 0 to 255 and the material's from 0 to 1, so a held 255 arrives as 1.0.
  EXPECT_FLOAT_EQ(b->light_sprite->material.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(b->light_sprite->material.diffuse.g, 0.0f);
  EXPECT_FLOAT_EQ(b->light_sprite->material.diffuse.b, 1.0f);
}

TEST_F(blinker_test, a_negative_bearing_is_stored_one_turn_up) {
  blinker* b = load("2 1 1 4 0 1 -0.5 255 0 0 0");
  // -0.5 + 6.2831855 = 5.7831855. The wrap entries lie one turn either side of that, at -0.5 and
  // 12.066371, which keeps the list in rising order.
  EXPECT_FLOAT_EQ(b->sector_bearings[1], 5.7831855f);
  EXPECT_FLOAT_EQ(b->sector_bearings[0], 5.7831855f - 6.2831855f);
  EXPECT_FLOAT_EQ(b->sector_bearings[2], 5.7831855f + 6.2831855f);
}

TEST_F(blinker_test, a_negative_sector_count_reads_as_none) {
  blinker* b = load("2 1 1 4 0 -3 0");
  // No wrap entries are added either, so the count is 0 and not 2.
  EXPECT_EQ(b->sector_count, 0);
  EXPECT_TRUE(b->light_sprite);
}

TEST_F(blinker_test, a_word_where_a_number_belongs_ends_the_reading_and_is_logged) {
  // What follows the bad word would make one red sector. The count of 0 below shows that it is not
  // read, while the values before the word are kept.
  blinker* b = load("2 0.5 1 oops 0 1 0 255 0 0 0");
  EXPECT_EQ(b->phase_count, 2);
  EXPECT_FLOAT_EQ(b->phase_end_times[0], 0.5f);
  EXPECT_FLOAT_EQ(b->phase_end_times[1], 4.0f) << "the default stays";
  EXPECT_EQ(b->sector_count, 0);
  EXPECT_EQ(log_count("not a number"), 1);
  EXPECT_TRUE(b->light_sprite) << "a plain light";
}

TEST_F(blinker_test, the_light_is_never_drawn_by_day_and_drawn_at_night_while_lit) {
  blinker* b = load("2 1 1 4 0 0 0");
  b->update_world();
  camera.place({0, 30, -100}, 0);
  // Phase 0 is lit and phase 1 dark. The phase is set by hand and update is not called, so no time
  // passes between the draws.
  for (int lit_phase : {0, 1}) {
    b->phase = lit_phase;
    g_world.night = 0;
    EXPECT_EQ(quad_count(record([&] { b->render(); })), 0u) << "by day";
    g_world.night = 1;
    EXPECT_EQ(quad_count(record([&] { b->render(); })), lit_phase == 0 ? 1u : 0u);
    EXPECT_TRUE(b->light_sprite->active) << "left active for its own update";
  }
}

TEST_F(blinker_test, a_missing_definition_builds_nothing) {
  // Created here and not through load, which would write the file. The name is stored even when
  // the file is missing, but light_sprite stays null.
  ASSERT_EQ(create_blinker(nullptr, &light), S_OK);
  light->load("common\\missing.def", 1, 1, 1);
  EXPECT_STREQ(light->name, "common\\missing.def");
  EXPECT_EQ(light->child_count, 0);
  EXPECT_EQ(light->light_sprite, nullptr);
}

TEST_F(blinker_test, a_float_model_floats_and_the_light_comes_after_a_plain_model) {
  write_quad_model(root, "common/buoy_float.x");
  write_quad_model(root, "common/mast.x");
  // The light hangs on the floater, as its child, and so moves with it; the blinker itself has
  // just one child. The 3 in the text returns as the light's height.
  blinker* b = load("2 1 1 4 0 0 1 common\\buoy_float 0 0 0 1 2 1 0 3 0 2 2 2");
  EXPECT_TRUE(b->floats);
  ASSERT_EQ(b->child_count, 1);
  EXPECT_EQ(b->children[0]->type, frame_type_floater);
  EXPECT_FLOAT_EQ(static_cast<floater*>(b->children[0])->draught_setting, 2.0f);
  EXPECT_EQ(b->light_sprite->parent, b->children[0]);
  EXPECT_FLOAT_EQ(b->light_sprite->local_y(), 3.0f);
  frame* f = light;
  delete_array(&f);

  // With a plain model the light is a second child of the blinker, beside the mesh.
  b = load("2 1 1 4 0 0 1 common\\mast 0 0 0 1 1 1 0 5 0 1 1 1");
  EXPECT_FALSE(b->floats);
  ASSERT_EQ(b->child_count, 2);
  EXPECT_EQ(b->children[0]->type, frame_type_mesh);
  EXPECT_EQ(b->children[1], b->light_sprite);
}

TEST_F(blinker_test, model_names_stay_inside_the_data_tree) {
  // The last name climbs out only after an ordinary folder, so looking at the first characters
  // alone would not catch it.
  for (const char* name : {"..\\..\\etc\\model", "/tmp/model", "common\\..\\..\\model"}) {
    blinker* b = load(std::string("2 1 1 4 0 0 1 ") + name + " 0 0 0 1 1 1 0 1 0 1 1 1");
    EXPECT_EQ(b->child_count, 1) << name;
    EXPECT_EQ(b->children[0], b->light_sprite) << "a plain light: " << name;
    char model[260] = "x";
    // The static reader opens the definition that load has just written and must refuse the same
    // name by itself.
    EXPECT_FALSE(blinker::read_model_name("common\\test.def", model, sizeof model)) << name;
    frame* f = light;
    delete_array(&f);
    light = nullptr;
  }
}

TEST_F(blinker_test, read_model_name_finds_the_model_and_stops_on_huge_counts) {
  write_quad_model(root, "common/mast.x");
  // One phase, one sector, then the model. The reader has to step over the first two to reach the
  // name, and it adds the .x.
  write_file("common/mast.def", "1 1 1 1 0 1 2 3 1 common\\mast 0 0 0 1 1 1 0 1 0 1 1 1");
  char model[260] = {};
  EXPECT_TRUE(blinker::read_model_name("common\\mast.def", model, sizeof model));
  EXPECT_STREQ(model, "common\\mast.x");
  // The count is the largest 32-bit integer, but one phase follows. A loop that trusted the count
  // would turn two thousand million times.
  write_file("common/huge.def", "2147483647 1 1");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(blinker::read_model_name("common\\huge.def", model, sizeof model));
  uint32_t colour = 0;
  EXPECT_TRUE(blinker::definition_color("common\\huge.def", &colour));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "bounded walks";
}

TEST_F(blinker_test, definition_colours_come_from_the_first_coloured_sector_and_are_cached) {
  // The first sector is black and is passed over; the second gives the green. The result holds 7F
  // in its top byte, then red, green and blue.
  write_file("common/green.def", "2 1 1 4 0 3 0 0 0 0 1 0 255 0 2 255 0 0 0");
  uint32_t colour = 0;
  EXPECT_TRUE(blinker::definition_color("common\\green.def", &colour));
  EXPECT_EQ(colour, 0x7F00FF00u);
  write_file("common/plain.def", "2 1 1 4 0 0 0");
  // Without sectors the call still succeeds and gives black under the same top byte.
  EXPECT_TRUE(blinker::definition_color("common\\plain.def", &colour));
  EXPECT_EQ(colour, 0x7F000000u);
}

TEST_F(blinker_test, a_missing_definition_is_yellow_first_unread_then_from_the_cache) {
  uint32_t colour = 0;
  EXPECT_FALSE(blinker::definition_color("common\\nothere.def", &colour));
  EXPECT_EQ(colour, 0x7FFFFF00u);
  // Cleared so that the second yellow can only come from the second call. The return value changes
  // from false to true, but the colour is usable both times.
  colour = 0;
  EXPECT_TRUE(blinker::definition_color("common\\nothere.def", &colour));
  EXPECT_EQ(colour, 0x7FFFFF00u);
}

TEST_F(blinker_test, long_paths_alike_in_their_first_40_characters_keep_their_own_colours) {
  // The stem is 50 characters long, so a cache key cut at 40 would give the blue light the red
  // one's colour.
  const std::string stem = "common/a_long_folder_name_of_lights/beacon_of_the_";
  write_file(stem + "red.def", "2 1 1 4 0 1 0 255 0 0 0");
  write_file(stem + "blue.def", "2 1 1 4 0 1 0 0 0 255 0");
  std::string red = stem + "red.def", blue = stem + "blue.def";
  for (std::string* s : {&red, &blue})
    for (char& c : *s)
      if (c == '/') c = '\\';
  uint32_t a = 0, b = 0;
  EXPECT_TRUE(blinker::definition_color(red.c_str(), &a));
  EXPECT_TRUE(blinker::definition_color(blue.c_str(), &b));
  EXPECT_EQ(a, 0x7FFF0000u);
  EXPECT_EQ(b, 0x7F0000FFu);
}

}  // namespace
