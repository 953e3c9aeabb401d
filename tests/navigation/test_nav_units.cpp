// The units of the navigation displays: conversions and position texts with
// truncated parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "navigation/nav_units.h"
#include "platform/math/math.h"

namespace {

// Holds the unit conversions, position and time texts, great-circle distance and scale bars to
// tables of expected values. Each table row runs through the same calls, and a row's flag picks
// the latitude or longitude pair of formatters. Float results are compared within a tolerance,
// while texts and whole degrees must match exactly.
TEST(nav_units, positions_split_into_truncated_parts) {
  struct row {
    // Degrees, negative for south or west. -33.875 leaves 0.875 of a degree, which is 52.5
    // minutes, or 52 minutes 30 seconds.
    float value;
    bool latitude;
    const char* minutes_text;
    const char* seconds_text;
  } rows[] = {
      {-33.875f, true, "33:52.500S", "33:52:30S"},
      {151.25f, false, "151:15.000E", "151:15:00E"},
      {0.0f, true, "00:00.000N", "00:00:00N"},
      {-0.5f, false, "00:30.000W", "00:30:00W"},
      // 59.9999 minutes stay 59 minutes, not a rounded-up degree.
      {10.999999f, true, "10:59.999N", "10:59:59N"},
  };
  for (const auto& r : rows) {
    char text[32];
    if (r.latitude) {
      format_latitude(text, sizeof text, r.value);
      EXPECT_STREQ(text, r.minutes_text);
      format_latitude_seconds(text, sizeof text, r.value);
      EXPECT_STREQ(text, r.seconds_text);
    } else {
      format_longitude(text, sizeof text, r.value);
      EXPECT_STREQ(text, r.minutes_text);
      format_longitude_seconds(text, sizeof text, r.value);
      EXPECT_STREQ(text, r.seconds_text);
    }
  }
}

TEST(nav_units, a_short_buffer_cuts_the_text) {
  char text[5];
  // Five bytes hold four characters and the terminator, and the result counts the characters
  // stored, not the full length of the text.
  EXPECT_EQ(format_latitude(text, sizeof text, 12.5f), 4);
  EXPECT_STREQ(text, "12:3");
  EXPECT_EQ(format_hours(text, 1, 2.0f), 0);
  EXPECT_STREQ(text, "");
}

TEST(nav_units, spans_in_hours_widen_past_ninety_nine) {
  struct row {
    float hours;
    const char* text;
  } rows[] = {{0.0f, "00:00:00"}, {1.5f, "01:30:00"}, {1852.0f, "1852:00:00"}, {2.75f, "02:45:00"}};
  for (const auto& r : rows) {
    char text[32];
    format_hours(text, sizeof text, r.hours);
    EXPECT_STREQ(text, r.text) << r.hours;
  }
}

TEST(nav_units, conversions) {
  // The expected value pins the factor near 1.945 knots for a metre a second; 3600 / 1852 would
  // give 9.999, outside the tolerance.
  EXPECT_NEAR(knots(5.144f), 10.005f, 1e-3f);
  EXPECT_FLOAT_EQ(nautical_miles(1852.0f), 1.0f);
  EXPECT_NEAR(feet(100.0f), 328.084f, 1e-3f);
  EXPECT_NEAR(compass_degrees(-math_half_pi), 270.0f, 1e-3f);
  EXPECT_NEAR(compass_degrees(math_half_pi), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(compass_degrees(0), 0.0f);
}

// Degrees are truncated, so 0.5 rad, 28.65 degrees, gives 28. Huge and infinite angles saturate
// instead of wrapping, and NaN gives 0, because C++ leaves such float-to-integer casts undefined.
TEST(nav_units, whole_compass_degrees_are_defined_for_every_angle) {
  struct row {
    float radians;
    int32_t degrees;
  } rows[] = {{-math_half_pi, 270},        {0.5f, 28},
              {NAN, 0},                    {INFINITY, INT32_MAX},
              {-INFINITY, INT32_MIN},      {1e30f, INT32_MAX},
              {-1e30f, INT32_MIN}};
  for (const row& r : rows) EXPECT_EQ(whole_compass_degrees(r.radians), r.degrees) << r.radians;
}

}  // namespace

namespace {

TEST(nav_units, the_great_circle_holds_at_the_antipode) {
  // A degree of latitude, and half the round of the earth at every
  // antipode, where the cosine's rounding can pass -1.
  EXPECT_NEAR(great_circle_miles(5, 43, 5, 44), 59.999, 0.01);
  int checked = 0;
  for (float lat = -89.5f; lat < 90; lat += 0.25f)
    for (float lon : {-179.75f, -33.3f, 0.0f, 12.5f, 100.1f}) {
      // The arguments go longitude first. lon + 180 is not wrapped, so 100.1 becomes 280.1 and the
      // function must accept it.
      const double miles = great_circle_miles(lon, lat, lon + 180.0f, -lat);
      ASSERT_TRUE(std::isfinite(miles)) << lat << " " << lon;
      EXPECT_NEAR(miles, 6366707.0 * 3.141592653589793 / 1852.0, 1.0) << lat << " " << lon;
      ++checked;
    }
  // 718 latitudes by 5 longitudes make 3590 checks.
  EXPECT_GT(checked, 3000);
}

TEST(nav_units, scale_bars_from_the_list) {
  struct bar {
    float units_per_mile, miles;
  };
  // Miles times units per mile gives 0.3 for the first three bars, then 0.2 and 1.0.
  for (const bar& b : {bar{0.6f, 0.5f}, bar{0.15f, 2}, bar{0.0015f, 200}, bar{0.0001f, 2000}, bar{10, 0.1f}})
    EXPECT_FLOAT_EQ(scale_bar_miles(b.units_per_mile), b.miles) << b.units_per_mile;
}

}  // namespace
