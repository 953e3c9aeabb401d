/*
 * Passes the generated colour map and star list through the program's own readers and checks what
 * comes out. The colour map travels through a temporary file because its reader takes a path,
 * while the stars are read straight from a string into an array of star_capacity records. The
 * colour tables are compared with the built-in ones and sampled by day and night. The stars are
 * judged by counts and averages with tolerances, and a last test feeds the star reader short,
 * broken and overlong lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ocean_sky/sky.h"
#include "ocean_sky/star_catalogue.h"
#include "platform/fs/fs.h"
#include "platform/private_temp_file.h"
#include "tools/datagen/sky_maps.h"

TEST(sky_maps, the_generated_colour_map_is_read_and_differs_from_the_built_in_one) {
  const std::string text = make_color_map_text();
  std::string path;
  ASSERT_TRUE(write_private_temp_file("color_map", text.data(), text.size(), path));
  auto generated = std::make_unique<sky>();
  // The result is kept until the temporary file is gone, because a failed assertion leaves the
  // test at once.
  const bool read = generated->read_color_map(path.c_str());
  remove_private_temp_file(path);
  ASSERT_TRUE(read);
  auto built_in = std::make_unique<sky>();
  built_in->set_default_color_map();
  EXPECT_NE(generated->light_table, built_in->light_table);
  EXPECT_NE(generated->fog_table, built_in->fog_table);
  EXPECT_NE(generated->sky_table, built_in->sky_table);
  // Like the built-in one: white-ish noon, a dark night, and rows 0 and 6
  // equal so that the deep night needs no interpolation.
  for (const color_table* t : {&generated->light_table, &generated->fog_table, &generated->sky_table}) {
    EXPECT_EQ((*t)[0][0], (*t)[6][0]);
    EXPECT_EQ(color_map_lookup(*t, 0), color_map_lookup(*t, 20));
  }
  EXPECT_GT(color_map_lookup(generated->light_table, 120)[0], 240);
  EXPECT_LT(color_map_lookup(generated->light_table, 10)[0], 40);
  EXPECT_GT(color_map_lookup(generated->light_table, 10)[3], 200) << "stars at night";
  EXPECT_EQ(color_map_lookup(generated->light_table, 120)[3], 0) << "no stars at noon";
}

TEST(sky_maps, the_star_catalogue_is_even_on_the_sphere_with_many_faint_stars) {
  const std::string text = make_star_map_text();
  EXPECT_EQ(text, make_star_map_text()) << "a fixed seed";
  auto stars = std::make_unique<std::array<star_record, star_capacity>>();
  // The full count is asserted first, since the loop below reads that many records.
  ASSERT_EQ(read_star_catalogue(text, stars.get()), generated_star_count);
  int north = 0, east = 0, faint = 0, bright = 0;
  double sum_sin = 0;
  for (int i = 0; i < generated_star_count; ++i) {
    const star_record& s = (*stars)[static_cast<size_t>(i)];
    // The angle around stops short of 360, which would be 0 again, while the elevation may reach
    // both poles.
    ASSERT_GE(s.around, 0.0f);
    ASSERT_LT(s.around, 360.0f);
    ASSERT_GE(s.above, -90.0f);
    ASSERT_LE(s.above, 90.0f);
    ASSERT_GE(s.size, 6.0f);
    ASSERT_LE(s.size, 48.0f);
    north += s.above > 0 ? 1 : 0;
    east += s.around < 180 ? 1 : 0;
    sum_sin += std::sin(s.above * 3.14159265 / 180);
    faint += s.size < 9 ? 1 : 0;
    bright += s.size > 24 ? 1 : 0;
  }
  // The split may miss one half by 90 stars. The text is the same on every run, so the outcome
  // does not vary by chance.
  EXPECT_NEAR(north, generated_star_count / 2, 90);
  EXPECT_NEAR(east, generated_star_count / 2, 90);
  // Even on the sphere: the sines of the elevations average 0 and crowd
  // no latitude band (a third of the stars within 19.5 degrees of the
  // equator).
  EXPECT_NEAR(sum_sin / generated_star_count, 0.0, 0.05);
  EXPECT_GT(faint, 3 * bright) << "a power law: about 45 % under size 9, 12 % over 24";
  EXPECT_GT(bright, 0);
}

TEST(star_catalogue, records_are_read_to_the_end_or_the_first_bad_token) {
  auto stars = std::make_unique<std::array<star_record, star_capacity>>();
  // The leading number does not decide the result: it says 3, two records follow, and 2 are read.
  // A record holds size, angle around and elevation.
  EXPECT_EQ(read_star_catalogue("3\n1 10 20\n2 30 -40\n", stars.get()), 2);
  EXPECT_FLOAT_EQ((*stars)[1].above, -40.0f);
  EXPECT_EQ(read_star_catalogue("3\n1 10 20\n2 30\n", stars.get()), 1) << "a record cut short";
  // The x ends the reading, so the complete record after it is not taken.
  EXPECT_EQ(read_star_catalogue("3\n1 10 20\nx 30 40\n5 5 5\n", stars.get()), 1);
  // A record that is not finite takes no slot and reading goes on, so the second record lands in
  // slot 0 with its size of 2.
  EXPECT_EQ(read_star_catalogue("3\n1 nan 20\n2 30 40\n", stars.get()), 1) << "not finite: skipped";
  EXPECT_EQ((*stars)[0].size, 2.0f);
  EXPECT_EQ(read_star_catalogue("", stars.get()), 0);
  std::string many = "3000\n";
  for (int i = 0; i < 3000; ++i) many += "1 2 3\n";
  // Reading stops when the array is full, whatever the text still holds.
  EXPECT_EQ(read_star_catalogue(many, stars.get()), star_capacity);
}
