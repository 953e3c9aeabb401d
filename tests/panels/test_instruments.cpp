// Instruments: the kind a folder name gives, instrument.cfg's needles and
// read-out settings, and what loading changes on a boat's panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support_panels.h"

namespace {

// Names match as substrings, anywhere and by case: "DGMAP" stays 0 where "dgmap" gives 201. Longer
// names must win over shorter ones they contain, so "hcomp" is 12 and not the 13 of "comp", and
// "my_ballast" is 54 and not the 18 that "ball" gives. The switch flag is found apart from the
// type: "tank_switch" is a switch of type 0.
TEST(instrument_types, the_first_substring_in_the_table_decides) {
  const struct {
    const char* name;
    int32_t type;
    bool is_switch;
  } cases[] = {
      {"speed_rpm", 8, false},   {"rpm1_rel", 6, false},      {"my_ballast", 54, false}, {"dgrpm10", 103, false},
      {"DGMAP", 0, false},       {"rotary_lights", 83, true}, {"dgmap", 201, false},     {"tank_switch", 0, true},
      {"car_brakes", 37, false}, {"hcomp", 12, false},        {"dgradar2", 203, false},  {"gauge.dll", 250, false},
      {"comp", 13, false},       {"nothing", 0, false},       {"dgalt", 115, false},     {"alt", 10, false},
  };
  for (const auto& c : cases) {
    instrument i;
    std::snprintf(i.name, sizeof i.name, "%s", c.name);
    instrument_type_from_name(&i);
    EXPECT_EQ(i.type, c.type) << c.name;
    EXPECT_EQ(i.is_switch, c.is_switch) << c.name;
  }
}

TEST(instrument_types, a_new_instrument_has_the_defaults) {
  const instrument i;
  EXPECT_EQ(i.type, 0);
  EXPECT_EQ(i.scale, 1);
  EXPECT_EQ(i.motion_scale, 1);
  EXPECT_TRUE(i.bold);
  // No beacon is -1 because 0 is a valid index into the navaid table.
  EXPECT_EQ(i.beacon, -1);
  EXPECT_EQ(i.needle_count, 0);
}

// One needle's eight numbers, each followed by a word.
std::string needle_lines(float min_value, float max_value, float min_angle = 2.4f, float max_angle = -2.4f) {
  char text[256];
  // The order of the lines carries the meaning: place x, y, z, then scale, value range and angle
  // range. The default angles run from 2.4 down to -2.4.
  std::snprintf(text, sizeof text, "0.1 x\n0.2 y\n-0.05 z\n1 scale\n%g min\n%g max\n%g from\n%g to\n",
                static_cast<double>(min_value), static_cast<double>(max_value), static_cast<double>(min_angle),
                static_cast<double>(max_angle));
  return text;
}

// The board is a fixture member, so it outlives the instruments, which are locals of each test
// body and are gone before TearDown runs.
struct instrument_files : panel_tree_test {
  frame board;
  panel owner;

  void TearDown() override {
    board.release();
    panel_tree_test::TearDown();
  }
  // Loads the instrument `name` with `scale` onto the board.
  instrument& load(instrument& i, const char* name, float scale = 1) {
    // The order matters: the type comes from the name, and loading needs both type and scale,
    // since it corrects ranges by type and multiplies places by the scale. Loading may also
    // replace the type, so tests read it afterwards.
    std::snprintf(i.name, sizeof i.name, "%s", name);
    instrument_type_from_name(&i);
    i.scale = scale;
    load_instrument(&i, &board, &owner);
    return i;
  }
};

// The count in the file is limited to 0..8 before needles are made: 12 becomes 8 and -4 becomes 0,
// even though the file goes on with numbers for more.
TEST_F(instrument_files, needles_are_at_most_eight_and_never_fewer_than_none) {
  std::string twelve = "12 needles\n";
  for (int k = 0; k < 12; ++k) twelve += needle_lines(0, 1);
  write_instrument("speed_a", twelve);
  write_instrument("speed_b", "-4 needles\n" + needle_lines(0, 1));
  instrument a, b;
  EXPECT_EQ(load(a, "speed_a").needle_count, 8);
  for (int k = 0; k < 8; ++k) EXPECT_NE(a.needles[static_cast<size_t>(k)], nullptr);
  EXPECT_EQ(load(b, "speed_b").needle_count, 0);
}

TEST_F(instrument_files, needle_ranges_are_corrected_by_type) {
  const struct {
    const char* name;
    float max_value;
    float expected_max;
  } cases[] = {
      {"rpm", 100, 500},    // a tachometer below 500 runs 0..500
      {"rpm2", 3000, 3000}, // one above keeps its range
      {"fuel", 100, 1},     // a fuel gauge above 2 runs 0..1
      {"throt", 50, 1},
      {"speed", 100, 100},  // other types keep theirs
  };
  for (const auto& c : cases) {
    write_instrument(c.name, "1 needle\n" + needle_lines(0, c.max_value, 0, 5));
    instrument i;
    load(i, c.name);
    ASSERT_EQ(i.needle_count, 1) << c.name;
    const needle& n = *i.needles[0];
    EXPECT_FLOAT_EQ(n.min_value, 0) << c.name;
    EXPECT_FLOAT_EQ(n.max_value, c.expected_max) << c.name;
    // The gain is the angle span over the corrected value span, so the correction has to come
    // first: "rpm" gets 5 / 500 = 0.01, where the file's own maximum of 100 would give 0.05.
    EXPECT_FLOAT_EQ(n.gain, 5.0f / c.expected_max) << c.name;
  }
}

TEST_F(instrument_files, equal_or_unusable_ranges_give_a_gain_of_one) {
  // The first needle has a value span of 3 - 3 = 0, which cannot be divided by. The second has an
  // angle span of 6e38, beyond the largest float (about 3.4e38), over a tiny value span, so its
  // quotient is not finite. Both fall back to 1.
  write_instrument("speed_flat", "2 needles\n" + needle_lines(3, 3) + needle_lines(0, 1e-30f, -3e38f, 3e38f));
  instrument i;
  load(i, "speed_flat");
  ASSERT_EQ(i.needle_count, 2);
  EXPECT_EQ(i.needles[0]->gain, 1.0f);
  EXPECT_EQ(i.needles[1]->gain, 1.0f);
}

TEST_F(instrument_files, needle_places_follow_the_instrument_scale) {
  write_instrument("speed", "1 needle\n" + needle_lines(0, 60));
  instrument i;
  // Scale 0.5 halves the file's 0.1, 0.2 and 1 to 0.05, 0.1 and 0.5, and the needle's frame must
  // stand at the scaled place too.
  load(i, "speed", 0.5f);
  EXPECT_FLOAT_EQ(i.needles[0]->x, 0.05f);
  EXPECT_FLOAT_EQ(i.needles[0]->y, 0.1f);
  EXPECT_FLOAT_EQ(i.needles[0]->scale, 0.5f);
  ASSERT_NE(i.needles[0]->frame, nullptr);
  EXPECT_FLOAT_EQ(i.needles[0]->frame->local_x(), 0.05f);
}

TEST_F(instrument_files, missing_numbers_read_as_zero_and_a_missing_file_makes_a_still_dial) {
  // The file promises two needles but ends after one number. The count is kept and the numbers not
  // found become 0.
  write_instrument("speed", "2 needles\n0.5 x\n");
  instrument i;
  load(i, "speed");
  ASSERT_EQ(i.needle_count, 2);
  EXPECT_FLOAT_EQ(i.needles[0]->x, 0.5f);
  EXPECT_EQ(i.needles[0]->max_value, 0);

  instrument missing;
  // The name contains "rpm", yet a load without its file leaves type 0 and no needles. The frame
  // is still created, so the instrument keeps its place on the board.
  load(missing, "rpm_missing");
  EXPECT_EQ(missing.type, 0);
  EXPECT_EQ(missing.needle_count, 0);
  EXPECT_NE(missing.frame, nullptr);
  EXPECT_TRUE(log_has("Failed to load instruments\\rpm_missing\\instrument.cfg")) << g_app.log_text;
}

TEST_F(instrument_files, the_motion_scale_grows_tenfold_below_a_quarter) {
  write_instrument("flaps", "0 needles\n");
  instrument small, quarter;
  // The limit itself is excluded: 0.2 becomes 0.2 * 10 = 2, while 0.25 stays as it is.
  EXPECT_FLOAT_EQ(load(small, "flaps", 0.2f).motion_scale, 2.0f);
  EXPECT_FLOAT_EQ(load(quarter, "flaps", 0.25f).motion_scale, 0.25f);
}

TEST_F(instrument_files, a_boat_panel_turns_the_compass_and_keeps_the_ball_level) {
  write_instrument("comp", "1 needle\n" + needle_lines(0, 6.28f));
  write_instrument("ball", "1 needle\n" + needle_lines(-1, 1));
  instrument aircraft_comp, boat_comp, aircraft_ball, boat_ball;
  EXPECT_EQ(load(aircraft_comp, "comp").type, 13);
  EXPECT_EQ(load(aircraft_ball, "ball").type, 18);
  EXPECT_FALSE(aircraft_ball.needles[0]->frame->position_only);
  // The flag is read during loading, so the aircraft pair has to be loaded before it is set. Both
  // pairs use the same files; only the flag turns type 13 into 12 and 18 into 62.
  g_world.panel_for_surface_vehicle = 1;
  EXPECT_EQ(load(boat_comp, "comp").type, 12);
  EXPECT_EQ(load(boat_ball, "ball").type, 62);
  EXPECT_TRUE(boat_ball.needles[0]->frame->position_only);
}

TEST_F(instrument_files, chained_needles_hang_under_the_first) {
  write_instrument("horiz", "2 needles\n" + needle_lines(0, 1) + needle_lines(0, 1));
  write_instrument("hsi", "3 needles\n" + needle_lines(0, 1) + needle_lines(0, 1) + needle_lines(0, 1));
  instrument horizon, hsi;
  load(horizon, "horiz");
  // A child frame moves with its parent, so turning the first needle carries the second along. The
  // hsi makes a longer chain, with its third needle under the second and not directly under the
  // first.
  EXPECT_EQ(horizon.needles[1]->frame->parent, horizon.needles[0]->frame);
  load(hsi, "hsi");
  EXPECT_EQ(hsi.needles[1]->frame->parent, hsi.needles[0]->frame);
  EXPECT_EQ(hsi.needles[2]->frame->parent, hsi.needles[1]->frame);
}

TEST_F(instrument_files, a_read_out_takes_its_text_place_size_and_masked_colour) {
  // A read-out's file has its own order: four lengths, which the scale 0.5 halves, then red,
  // green, blue, alpha and bold. Only the low byte of each channel counts: 300 becomes 0x2C, -1
  // becomes 0xFF and 256 becomes 0, packed with alpha on top and blue lowest.
  write_instrument("dgspeed", "0.2 x\n-0.4 y\n1 spare\n8 size\n300 red\n255 green\n-1 blue\n256 alpha\n0 bold\n");
  instrument i;
  load(i, "dgspeed", 0.5f);
  EXPECT_FLOAT_EQ(i.text_x, 0.1f);
  EXPECT_FLOAT_EQ(i.text_y, -0.2f);
  EXPECT_FLOAT_EQ(i.text_spare, 0.5f);
  EXPECT_FLOAT_EQ(i.text_size, 4.0f);
  // Each channel keeps its own byte: red 300 does not spill into alpha.
  EXPECT_EQ(i.colour, 0x002CFFFFu);
  EXPECT_FALSE(i.bold);
}

// No file is written for this name, and the absent log line shows that a page does not look for
// one, unlike the missing dial above.
TEST_F(instrument_files, pages_need_no_instrument_file) {
  instrument i;
  load(i, "dgnav");
  EXPECT_EQ(i.type, 206);
  EXPECT_NE(i.frame, nullptr);
  EXPECT_FALSE(log_has("Failed to load")) << g_app.log_text;
}

TEST_F(instrument_files, a_null_parent_only_releases_and_records_the_panel) {
  write_instrument("speed", "1 needle\n" + needle_lines(0, 60));
  instrument i;
  load(i, "speed");
  ASSERT_NE(i.frame, nullptr);
  // This second load of a loaded instrument must first drop the old frame and needles. Without a
  // parent it stops there, but the owner is still stored.
  load_instrument(&i, nullptr, &owner);
  EXPECT_EQ(i.frame, nullptr);
  EXPECT_EQ(i.needle_count, 0);
  EXPECT_EQ(i.panel, &owner);
}

}  // namespace
