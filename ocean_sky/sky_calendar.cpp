// Reading the date counter back into year, month and day.
#include "ocean_sky/sky_calendar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float units_per_year = 24.0f;
constexpr float days_per_year = 365.0f;
constexpr int32_t counter_first_year = 2005;
constexpr int32_t month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Years read from a counter stay within this many of the first year, so
// that a stored count far out of range cannot overflow the conversion.
constexpr double year_reach = 1000000.0;

}  // namespace

sky_date sky_date_of(float time_offset) {
  if (!std::isfinite(time_offset)) time_offset = 0;
  // The fraction of a year gives the day, the whole units the year; the
  // year is counted down for dates before 2005 as well.
  const float g = std::fmod(std::fmod(240.0f + time_offset, units_per_year) + units_per_year, units_per_year);
  int32_t n = static_cast<int32_t>(std::trunc(g * days_per_year / units_per_year + 0.5f));
  const double whole = std::floor(static_cast<double>((time_offset - g) / units_per_year) + 0.5);
  int32_t year = static_cast<int32_t>(std::clamp(whole, -year_reach, year_reach)) + counter_first_year;
  // No fraction left: day 365 of the year before.
  if (n < 1) {
    n = static_cast<int32_t>(days_per_year);
    --year;
  }
  int32_t month = 0;
  while (month < 11 && n > month_lengths[month]) n -= month_lengths[month++];
  return {year, month + 1, n};
}
