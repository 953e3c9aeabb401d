/*
 * Converts distances, spans and angles into the numbers and texts the navigation displays show.
 * The format functions split a value into truncated whole parts first and then print those parts,
 * so a text and its split agree. Float-to-int conversions in the splits go through one saturating
 * helper, which lets huge or NaN input still give defined fields. The functions share no state.
 */
#include "navigation/nav_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/number_text.h"

namespace {

// snprintf's count is what it would have written; the text itself is cut
// to the buffer.
int written(int n, size_t size) {
  // A negative count is a formatting failure and reads as nothing written. Twelve characters meant
  // for a 10-byte buffer return 9.
  if (n < 0 || size == 0) return 0;
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int format_minutes(char* out, size_t size, float value, char positive, char negative) {
  if (!out || size == 0) return 0;
  const degree_parts p = split_degrees(value);
  return written(std::snprintf(out, size, "%02d:%02d.%03d%c", p.degrees, p.minutes, p.thousandths,
                               p.negative ? negative : positive),
                 size);
}

int format_seconds(char* out, size_t size, float value, char positive, char negative) {
  if (!out || size == 0) return 0;
  const degree_parts p = split_degrees(value);
  return written(std::snprintf(out, size, "%02d:%02d:%02d%c", p.degrees, p.minutes, p.seconds,
                               p.negative ? negative : positive),
                 size);
}

// Truncation toward zero of a value that may not fit an int (a span at
// speed 0 can be huge; NaN counts as 0).
int whole(float v) {
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31; casting anything larger to int would be undefined.
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483520.0f) return -2147483647;
  return static_cast<int>(v);
}

}  // namespace

double great_circle_miles(float lon1, float lat1, float lon2, float lat2) {
  constexpr double earth_radius = 6366707.0;  // m
  constexpr double radians_per_degree = 0.017453292519943295;
  const double p1 = lat1 * radians_per_degree, p2 = lat2 * radians_per_degree;
  const double dl = (static_cast<double>(lon1) - lon2) * radians_per_degree;
  // The spherical law of cosines: two points one degree apart on a meridian come out as 60 miles.
  // Rounding can also push the cosine of coinciding points above 1, where acos would give NaN.
  const double cosine = std::cos(p1) * std::cos(p2) * std::cos(dl) + std::sin(p1) * std::sin(p2);
  return earth_radius * std::acos(std::clamp(cosine, -1.0, 1.0)) / metres_per_nautical_mile;
}

float scale_bar_miles(float units_per_mile) {
  // The order matters, as the first length that fits is returned: at 0.003 units a mile, 200 gives
  // 0.6 and fails, 100 gives 0.3 and is taken.
  for (float n : {2000.0f, 1000.0f, 500.0f, 200.0f, 100.0f, 50.0f, 20.0f, 10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.2f})
    if (n * units_per_mile < 0.4f) return n;
  return 0.1f;
}

hours_minutes_seconds split_hours(float hours) {
  hours_minutes_seconds s;
  // 1.3125 hours leaves a fraction of 0.3125, which is 18.75 minutes: 18 whole minutes, then 1125
  // - 1080 = 45 seconds.
  s.hours = whole(hours);
  const float fraction = hours - static_cast<float>(s.hours);
  s.minutes = whole(60.0f * fraction);
  s.seconds = whole(3600.0f * fraction - 60.0f * static_cast<float>(s.minutes));
  return s;
}

int format_hours(char* out, size_t size, float hours) {
  if (!out || size == 0) return 0;
  const hours_minutes_seconds s = split_hours(hours);
  return written(std::snprintf(out, size, "%02d:%02d:%02d", s.hours, s.minutes, s.seconds), size);
}

degree_parts split_degrees(float value) {
  degree_parts p;
  // The sign is kept apart because whole degrees lose it: -0.5 has 0 degrees but still needs its S
  // or W.
  p.negative = value < 0;
  const float a = std::fabs(value);
  p.degrees = whole(a);
  const float fraction = a - static_cast<float>(p.degrees);
  const float minutes = 60.0f * fraction;
  p.minutes = whole(minutes);
  // Thousandths and seconds are alternative remainders of the same minute: 12.3125 gives 12, 18
  // and either 750 or 45. Cutting instead of rounding keeps 59.9996 minutes from printing as
  // 60.000.
  p.thousandths = whole(1000.0f * (minutes - static_cast<float>(p.minutes)));
  p.seconds = whole(3600.0f * fraction - 60.0f * static_cast<float>(p.minutes));
  return p;
}

int format_latitude(char* out, size_t size, float north) { return format_minutes(out, size, north, 'N', 'S'); }
int format_longitude(char* out, size_t size, float east) { return format_minutes(out, size, east, 'E', 'W'); }
int format_latitude_seconds(char* out, size_t size, float north) {
  return format_seconds(out, size, north, 'N', 'S');
}
int format_longitude_seconds(char* out, size_t size, float east) {
  return format_seconds(out, size, east, 'E', 'W');
}

// For example, -0.1 rad is -5.73 degrees, becomes 354.27 after the added turn and reads 354.
int32_t whole_compass_degrees(float radians) { return truncate_to_int32(compass_degrees(radians)); }
