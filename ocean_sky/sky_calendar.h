#pragma once
// The calendar of the simulated clock: 365-day years without leap days.
// The date counter holds a date in 24 units a year counted from the start
// of 2005: day of year x 24 / 365 + (year - 2005) x 24. The last day of a
// year is a whole number of units, the same count as the start of the
// next year.
#include <cstdint>

struct sky_date {
  int32_t year = 2005;
  int32_t month = 1;  // 1..12
  int32_t day = 1;    // 1..31
};

// The date a counter holds. A count that is not a number reads as the
// start of 2005.
sky_date sky_date_of(float time_offset);
