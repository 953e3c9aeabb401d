/*
 * Checks how the height of the sun is turned into light, fog, sky and ambient colours. The first
 * tests look up the colour tables directly and feed the reader good and broken text files. The
 * later ones share a fixture that puts the viewer at one place and date, sets a clock hour and
 * runs the lighting update, then reads the results from the global world and the sky object.
 * Because those results are global, the world is reset both before and after each fixture test.
 * Settings such as haze, altitude or tide must be made before the update they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "ocean_sky/sky.h"
#include "support_sky.h"

namespace {

constexpr float pi = 3.14159265f;

// Writes seven lines of four colour columns, a key and a tag. Only the first column and the keys
// can be varied, which is enough to tell rows and defects apart.
std::string rows(const char* tag, const int (&keys)[7], int red = 10) {
  std::string out;
  for (int i = 0; i < 7; ++i)
    out += std::to_string(red) + " 20 30 40 " + std::to_string(keys[i]) + " " + tag + "\n";
  return out;
}

// The light tag is a parameter so that a single wrong tag can be planted in an otherwise good
// file.
std::string color_map(const int (&keys)[7], const char* light_tag = "[light]") {
  return rows(light_tag, keys) + rows("[fog]", keys) + rows("[sky]", keys) + "1 2 3 [high_fog]\n4 5 6 [high_sky]\n";
}

// These keys meet the rules the refusal cases break: they rise strictly, the last is above 120,
// and first and last are less than a full circle of 240 apart.
constexpr int good_keys[7] = {30, 60, 90, 150, 170, 200, 230};

}  // namespace

// The lookup blends the two rows whose keys enclose k, wrapping from the last row to the first. At
// k = 70, between 127 at key 60 and 255 at key 80, green is (127 + 255) / 2 = 191.
TEST(color_map, the_default_table_at_the_sun_below_on_and_above_the_horizon) {
  sky s;
  s.set_default_color_map();
  // k = 60, the sun on the horizon: row 1 exactly.
  EXPECT_EQ(color_map_lookup(s.light_table, 60), (std::array<int32_t, 4>{255, 127, 63, 0}));
  EXPECT_EQ(color_map_lookup(s.fog_table, 60), (std::array<int32_t, 4>{255, 127, 0, 127}));
  // k = 120, the sun at the zenith: rows 2 and 3 are both white.
  EXPECT_EQ(color_map_lookup(s.light_table, 120), (std::array<int32_t, 4>{255, 255, 255, 0}));
  EXPECT_EQ(color_map_lookup(s.sky_table, 120), (std::array<int32_t, 4>{116, 195, 255, 80}));
  // k = 0, straight down: row 0 against row 6, which are equal.
  EXPECT_EQ(color_map_lookup(s.light_table, 0), (std::array<int32_t, 4>{16, 32, 48, 255}));
  // Half way from row 1 (key 60) to row 2 (key 80).
  EXPECT_EQ(color_map_lookup(s.light_table, 70), (std::array<int32_t, 4>{255, 191, 159, 0}));
}

TEST(color_map, a_well_formed_file_fills_the_tables) {
  sky_test_folder folder;
  folder.write("graphics/color_map.txt", color_map(good_keys));
  sky s;
  // The file was written with a forward slash and is asked for with a backslash, so the reader has
  // to accept both as the same path.
  ASSERT_TRUE(s.read_color_map("graphics\\color_map.txt"));
  // The fifth number of a row is its key, here good_keys[3] = 150.
  EXPECT_EQ(s.light_table[3], (std::array<int32_t, 5>{10, 20, 30, 40, 150}));
  EXPECT_EQ(s.high_fog, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(s.high_sky, (std::array<int32_t, 3>{4, 5, 6}));
}

TEST(color_map, malformed_files_are_refused) {
  struct bad_case {
    const char* what;
    std::string text;
  };
  // Keys 0 and 240 are the same point on the circle, so the wrap from the last row to the first
  // has no width to blend over.
  const int zero_span[7] = {0, 60, 90, 150, 170, 200, 240};
  const int falling[7] = {30, 60, 50, 150, 170, 200, 230};
  const int equal[7] = {30, 60, 60, 150, 170, 200, 230};
  const int low_top[7] = {10, 20, 30, 40, 50, 60, 120};
  // The value still fits a 32-bit integer, so it has to be caught by a range check and not by the
  // number parser.
  const int outside[7] = {30, 60, 90, 150, 170, 200, 2000000000};
  const bad_case cases[] = {
      {"a wrong tag", color_map(good_keys, "[Light]")},
      {"keys a whole circle apart (zero span)", color_map(zero_span)},
      {"falling keys", color_map(falling)},
      {"two equal keys", color_map(equal)},
      {"no key above 120", color_map(low_top)},
      {"a key off the circle", color_map(outside)},
      {"a word where a number belongs", "x" + color_map(good_keys).substr(2)},
      {"cut short", color_map(good_keys).substr(0, 200)},
      {"empty", ""},
  };
  // A fresh folder and sky for each case keep one case's file or tables from influencing the next.
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    sky_test_folder folder;
    folder.write("graphics/color_map.txt", c.text);
    sky s;
    EXPECT_FALSE(s.read_color_map("graphics\\color_map.txt"));
  }
  sky s;
  EXPECT_FALSE(s.read_color_map("graphics\\no_such_map.txt"));
}

TEST(color_map, colour_columns_are_clamped_to_a_byte) {
  sky_test_folder folder;
  std::string text = color_map(good_keys);
  // The text begins with the red value "10" of the first light row, so two characters are
  // replaced.
  text.replace(0, 2, "300");
  const size_t fog = text.find("[fog]");
  // The last line break before the first fog tag ends the light rows; the character after it
  // starts the first fog row and its red value.
  text.replace(text.rfind('\n', fog) + 1, 2, "-5");
  folder.write("graphics/color_map.txt", text);
  sky s;
  // An out-of-range colour is pulled into 0 to 255 and the file is still accepted, unlike an
  // out-of-range key.
  ASSERT_TRUE(s.read_color_map("graphics\\color_map.txt"));
  EXPECT_EQ(s.light_table[0][0], 255);
  EXPECT_EQ(s.fog_table[0][0], 0);
}

class sky_lighting_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_sky_world();
    s.set_default_color_map();
    g_world.camera_altitude = 0;
    // With the fog top at the camera's own height no haze dims the light, so the colour checks see
    // plain table values.
    g_world.fog_alt = 0;
    g_world.fog_air = 10000;
    g_world.time_zone = 2;
    g_world.camera_east = 13.4f;
    g_world.camera_north = 52.5f;
    g_world.time_offset = date_counter(2025, 6, 21);
  }
  void TearDown() override { reset_sky_world(); }

  // The update reads the clock from the world, so the hour is stored first.
  void at(float hours) {
    g_world.time_of_day = hours;
    s.update_lighting();
  }

  sky s;
};

TEST_F(sky_lighting_test, summer_noon_is_white_light_under_a_blue_sky) {
  // 13:30 in zone 2 is 11:30 universal time; longitude 13.4 adds 13.4 / 15 = 0.89 h, so the sun
  // stands at about 12:24, near its highest.
  at(13.5f);
  ASSERT_GT(s.position.sun_height, 0.5f);
  for (float c : g_world.light_color) EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_NEAR(g_world.sky_color[0], 116.0f / 255.0f, 1e-6);
  EXPECT_NEAR(g_world.sky_color[1], 195.0f / 255.0f, 1e-6);
  EXPECT_NEAR(g_world.sky_color[2], 1.0f, 1e-6);
  EXPECT_EQ(g_world.fog_color, (std::array<int32_t, 3>{225, 240, 255}));
  EXPECT_FLOAT_EQ(g_world.fog_max, 100000.0f);
  // The far distance is one and a half times the full-fog distance, here and above the globe
  // altitude.
  EXPECT_FLOAT_EQ(g_world.far_distance, 150000.0f);
  // Ambient: the light's height s shares sky and light, plus nine tenths of
  // the fog (visibility 10 km of the 100 km full-fog distance).
  const float h = s.position.sun_height;
  EXPECT_NEAR(g_world.ambient_color[0], 0.65f * ((1 - h) * 116 / 255.0f + h + 0.9f * 225 / 255.0f), 1e-5);
  // In blue, sky, light and fog are all 1, so the sum is 1.9 and the result 1.235: ambient light
  // may exceed 1.
  EXPECT_NEAR(g_world.ambient_color[2], 0.65f * ((1 - h) * 1.0f + h + 0.9f * 1.0f), 1e-5);
  EXPECT_EQ(g_world.night, 0);
  EXPECT_FLOAT_EQ(s.stars.material.diffuse.r, 0.0f) << "no stars by day";
}

TEST_F(sky_lighting_test, after_sunset_it_counts_as_night_while_the_sun_still_lights) {
  // About 22:00 summer time the sun is a few degrees under the horizon.
  at(21.9f);
  // The two bounds pin the sun to the dusk band, without which the checks below would test another
  // case.
  ASSERT_LT(s.position.sun_height, 0.0f);
  ASSERT_GT(s.position.sun_height, -0.2f);
  EXPECT_EQ(g_world.night, 1);
  EXPECT_GT(g_world.light_color[0], g_world.light_color[2]) << "a red dusk light";
}

TEST_F(sky_lighting_test, a_moonlit_night_takes_the_night_row_scaled_by_the_phase) {
  // This date has a full moon, which makes the phase large enough for the check below.
  g_world.time_offset = date_counter(2022, 11, 8);
  g_world.time_zone = 1;
  at(23.0f);
  ASSERT_LT(s.position.sun_height, -0.2f);
  const float phase = s.moon_phase;
  ASSERT_GT(phase, 0.9f);
  EXPECT_NEAR(g_world.light_color[0], 16 * phase / 255.0f, 1e-5);
  EXPECT_NEAR(g_world.light_color[2], 48 * phase / 255.0f, 1e-5);
  for (float c : g_world.sky_color) EXPECT_FLOAT_EQ(c, 0.0f);
  // Red fog is scaled by the phase and again by 1 - phase / 2, then truncated. A phase of 1 would
  // give 31 * 0.5 = 15.5, stored as 15, while blue would keep all of its 95.
  EXPECT_EQ(g_world.fog_color[0], static_cast<int32_t>(31 * phase * (1 - 0.5f * phase)));
  EXPECT_EQ(g_world.fog_color[2], static_cast<int32_t>(95 * phase));
  EXPECT_FLOAT_EQ(s.stars.material.diffuse.r, 1.0f) << "full star level of the night row";
  EXPECT_NEAR(s.moon_material.diffuse.r, phase, 1e-6);
  EXPECT_EQ(g_world.night, 1);
}

// The same noon without a flash gives fog 225, 240, 255; tripled light pushes these past a byte,
// and they must stop at 255.
TEST_F(sky_lighting_test, a_lightning_flash_is_clamped_in_light_and_fog) {
  s.light_scale = 3.0f;
  at(13.5f);
  for (float c : g_world.light_color) EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_EQ(g_world.fog_color, (std::array<int32_t, 3>{255, 255, 255}));
}

// 20000 lies above the threshold of 15240, so the distances become 304800 and 457200 instead of
// the 100000 and 150000 at sea level.
TEST_F(sky_lighting_test, above_the_globe_altitude_the_sky_is_black_and_the_view_wide) {
  g_world.camera_altitude = 20000;
  at(13.5f);
  for (float c : g_world.sky_color) EXPECT_FLOAT_EQ(c, 0.0f);
  EXPECT_FLOAT_EQ(g_world.fog_max, 20 * 15240.0f);
  EXPECT_FLOAT_EQ(g_world.far_distance, 30 * 15240.0f);
}

TEST_F(sky_lighting_test, haze_below_the_fog_top_dims_the_light) {
  g_world.fog_alt = 2000;
  g_world.fog_air = 2000;
  at(13.5f);
  // Fully inside the layer: under 1, haze 0.5, brightness 0.5.
  EXPECT_NEAR(g_world.light_color[0], 0.5f, 1e-6);
}

TEST_F(sky_lighting_test, the_tide_follows_moon_and_sun_when_on) {
  g_world.tide_alt = 3;
  g_world.tide_amp = 2;
  at(13.5f);
  EXPECT_FLOAT_EQ(g_world.water_level, 3.0f);
  g_app.use_tide = 1;
  at(13.5f);
  // Doubling the hour angles gives two high waters per turn, the sun adding a tenth of the moon's
  // share. The level stays within 3 plus or minus 2.2.
  const float expected = 3 + 2 * (std::cos(2 * s.position.moon_hour_angle) + 0.1f * std::cos(2 * s.position.sun_hour_angle));
  EXPECT_NEAR(g_world.water_level, expected, 1e-5);
}

TEST_F(sky_lighting_test, the_sun_matrix_points_from_the_sun_toward_the_viewer) {
  at(15.0f);
  const float alt = s.position.sun_altitude, az = s.position.sun_azimuth;
  // The third matrix row is the sun's direction negated. Azimuth is measured from z toward x, so
  // south is pi.
  EXPECT_NEAR(s.sun_matrix.m[2][0], -std::cos(alt) * std::sin(az), 1e-5);
  EXPECT_NEAR(s.sun_matrix.m[2][1], -std::sin(alt), 1e-5);
  EXPECT_NEAR(s.sun_matrix.m[2][2], -std::cos(alt) * std::cos(az), 1e-5);
  EXPECT_GT(az, pi) << "the afternoon sun stands west of south";
}
