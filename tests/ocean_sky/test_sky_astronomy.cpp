/*
 * Checks the sun and moon angles that compute_sun_and_moon returns, and the date counter they are
 * computed from. For the sun, each case's local clock and zone become a Julian day, almanac_sun
 * turns that into a second altitude and azimuth, and separation measures the angle between the two
 * answers. The moon has no second calculation here, so its phase is tested at two eclipses and its
 * place by asking for one instant through two time zones. The phase tests go through the global
 * world, which their fixture resets before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "ocean_sky/sky.h"
#include "ocean_sky/sky_calendar.h"
#include "support_sky.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180.0;

// Julian day of a Gregorian date at 0 h universal time.
double julian_day(int year, int month, int day) {
  // a is 1 for January and February and 0 from March on, so those two months count as months 10
  // and 11 of the year before and the leap day falls at the end of the counted year.
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  // The integer division (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
  // April, 61 for May. For 1 January 2000, a = 1, y = 6799 and m = 10, and the sum is 2451545.
  const long jdn = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
  // The whole number belongs to noon, so half a day is taken off to reach 0 h.
  return static_cast<double>(jdn) - 0.5;
}

struct direction {
  double altitude, azimuth;  // radians; azimuth from north through east
};

// The Astronomical Almanac's low-precision sun (about 0.01 degrees),
// independent of the program's formulas.
direction almanac_sun(double jd, double east, double north) {
  // Days from noon of 1 January 2000, negative before it. The angles below are not wrapped to one
  // turn, since they enter through sines and cosines.
  const double n = jd - 2451545.0;
  const double l = 280.460 + 0.9856474 * n;
  const double g = (357.528 + 0.9856003 * n) * deg;
  const double lambda = (l + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * deg;
  const double epsilon = (23.439 - 0.0000004 * n) * deg;
  // atan2 keeps the quadrant, which an arcsine or arctangent of the ratio would lose for half of
  // the year.
  const double ra = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda));
  const double dec = std::asin(std::sin(epsilon) * std::sin(lambda));
  const double gmst = std::fmod(18.697374558 + 24.06570982441908 * n, 24.0);
  // Longitude becomes hours at 15 degrees each, so 151.2 east adds 10.08 h. The hour angle is
  // positive once the sun has passed the meridian.
  const double ha = (gmst + east / 15.0) * 15.0 * deg - ra;
  const double lat = north * deg;
  const double alt = std::asin(std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(ha));
  // The minus sign puts the afternoon sun, with its positive hour angle, in the west.
  const double az = std::atan2(-std::cos(dec) * std::sin(ha),
                               std::sin(dec) * std::cos(lat) - std::cos(dec) * std::sin(lat) * std::cos(ha));
  return {alt, az};
}

// The angle between two sky directions, degrees.
double separation(direction a, double alt_b, double az_b) {
  const double ax = std::cos(a.altitude) * std::sin(a.azimuth), ay = std::sin(a.altitude),
               az = std::cos(a.altitude) * std::cos(a.azimuth);
  const double bx = std::cos(alt_b) * std::sin(az_b), by = std::sin(alt_b), bz = std::cos(alt_b) * std::cos(az_b);
  // Rounding can lift the dot product of two equal directions just above 1, where acos gives NaN,
  // hence the clamp.
  return std::acos(std::clamp(ax * bx + ay * by + az * bz, -1.0, 1.0)) / deg;
}

struct sun_case {
  const char* what;
  int year, month, day;
  float local_hours;
  int zone;
  float east, north;
};

}  // namespace

TEST(sky_astronomy, sun_matches_the_almanac_over_dates_hours_zones_and_places) {
  const sun_case cases[] = {
      {"equator, March equinox morning", 2024, 3, 20, 9.5f, 0, 0.0f, 0.0f},
      {"equator, September equinox afternoon", 2023, 9, 23, 15.75f, 0, 10.0f, 0.0f},
      {"52 N, June solstice afternoon, summer time", 2025, 6, 21, 14.25f, 2, 13.4f, 52.5f},
      {"52 N, December solstice noon", 2023, 12, 21, 12.0f, 1, 13.4f, 52.5f},
      {"70 N, midnight sun (universal time on the day before)", 2024, 6, 21, 0.5f, 2, 25.0f, 70.0f},
      {"33 S, September equinox evening", 2022, 9, 23, 17.0f, 10, 151.2f, -33.9f},
      {"33 S, December solstice dawn (universal time on the day before)", 2021, 12, 21, 6.0f, 11, 151.2f,
       -33.9f},
      {"40 N west, evening (universal time on the day after)", 2024, 9, 22, 20.0f, -5, -75.0f, 40.0f},
  };
  for (const sun_case& c : cases) {
    SCOPED_TRACE(c.what);
    const sky_position p =
        compute_sun_and_moon(c.local_hours, date_counter(c.year, c.month, c.day), c.zone, c.east, c.north);
    // The hours may leave the day on either side: 0.5 at zone +2 is -1.5 h, the evening before,
    // and 20 at zone -5 is 25 h, the next morning.
    const double jd = julian_day(c.year, c.month, c.day) + (c.local_hours - c.zone) / 24.0;
    const direction expected = almanac_sun(jd, c.east, c.north);
    EXPECT_NEAR(p.sun_altitude / deg, expected.altitude / deg, 0.5);
    // The whole direction is compared instead of the azimuth alone, because near the zenith a tiny
    // offset swings the azimuth widely.
    EXPECT_LT(separation(expected, p.sun_altitude, p.sun_azimuth), 0.5);
    EXPECT_NEAR(p.sun_height, std::sin(p.sun_altitude), 1e-5);
    EXPECT_NEAR(p.co_latitude, pi / 2 - c.north * deg, 1e-5);
  }
}

TEST(sky_calendar, every_date_from_1990_to_2040_reads_back_from_its_counter) {
  // Before 2005 the whole units are negative, and the last day of a year is
  // a whole number of units, the count of the next year's start.
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Failures are counted and the first one kept, so a broken formula gives one message instead of
  // one for each of the 18615 days visited.
  int wrong = 0;
  std::string first;
  for (int year = 1990; year <= 2040; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= lengths[month - 1]; ++day) {
        // The counter is a float, so reading each day back also shows that neighbouring days stay
        // distinct in single precision.
        const float counter = date_counter(year, month, day);
        const sky_date d = sky_date_of(counter);
        if (d.year == year && d.month == month && d.day == day) continue;
        if (wrong++ == 0)
          first = std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " read as " +
                  std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
      }
  EXPECT_EQ(wrong, 0) << "first: " << first;
  const sky_date start = sky_date_of(0.0f);
  EXPECT_EQ(start.year, 2004);
  EXPECT_EQ(start.month, 12);
  EXPECT_EQ(start.day, 31);
}

TEST(sky_astronomy, the_midnight_sun_stays_above_the_horizon_at_70_north) {
  const sky_position p = compute_sun_and_moon(0.5f, date_counter(2024, 6, 21), 2, 25.0f, 70.0f);
  EXPECT_GT(p.sun_altitude, 0.0f);
  // Due north, give or take the hour from the meridian.
  EXPECT_LT(std::fabs(std::remainder(p.sun_azimuth, 2 * pi)), 25 * deg);
}

TEST(sky_astronomy, a_clock_or_place_that_is_not_a_number_still_gives_finite_angles) {
  const sky_position p = compute_sun_and_moon(NAN, INFINITY, 1000000, NAN, -INFINITY);
  for (float v : {p.co_latitude, p.sidereal_angle, p.sun_altitude, p.sun_azimuth, p.moon_altitude, p.moon_azimuth,
                  p.sun_height})
    EXPECT_TRUE(std::isfinite(v));
}

class moon_phase_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_sky_world(); }
  void TearDown() override { reset_sky_world(); }

  float phase_at(int year, int month, int day, float ut_hours) {
    // Each call lights a fresh sky, so no phase carries over from the call before. At zone 0 the
    // local clock is universal time.
    sky s;
    s.set_default_color_map();
    g_world.time_zone = 0;
    g_world.time_of_day = ut_hours;
    g_world.time_offset = date_counter(year, month, day);
    s.update_lighting();
    return s.moon_phase;
  }
};

// A solar eclipse needs a new moon and a lunar one a full moon, so the phase must lie near 0 and
// near 1.
TEST_F(moon_phase_test, new_and_full_moon_of_two_eclipses) {
  EXPECT_LT(phase_at(2024, 4, 8, 18.0f + 20.0f / 60.0f), 0.05f) << "new moon, 8 April 2024 18:20";
  EXPECT_GT(phase_at(2022, 11, 8, 11.0f), 0.95f) << "full moon, 8 November 2022 11:00";
}

TEST(sky_astronomy, one_instant_in_two_zones_gives_one_moon_across_midnight) {
  // 21 June 00:30 at zone +2 and 20 June 22:30 at zone 0 are the same
  // instant; the moon moves 13 degrees a day, so a date taken from the
  // wrong day shows at once.
  struct instant {
    float hours, date;
    int zone;
  };
  const instant pairs[][2] = {
      {{0.5f, date_counter(2024, 6, 21), 2}, {22.5f, date_counter(2024, 6, 20), 0}},
      {{20.0f, date_counter(2024, 9, 22), -5}, {1.0f, date_counter(2024, 9, 23), 0}},
      {{0.25f, date_counter(2023, 3, 1), 3}, {21.25f, date_counter(2023, 2, 28), 0}},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1].hours);
    const sky_position a = compute_sun_and_moon(pair[0].hours, pair[0].date, pair[0].zone, 20.0f, 45.0f);
    const sky_position b = compute_sun_and_moon(pair[1].hours, pair[1].date, pair[1].zone, 20.0f, 45.0f);
    // The sky turns 15 degrees an hour, so 0.05 degrees leaves room for roughly 12 seconds of
    // error between the two zones.
    EXPECT_LT(separation({a.moon_altitude, a.moon_azimuth}, b.moon_altitude, b.moon_azimuth), 0.05);
    EXPECT_LT(separation({a.sun_altitude, a.sun_azimuth}, b.sun_altitude, b.sun_azimuth), 0.05);
  }
}
