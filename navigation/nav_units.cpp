#include "navigation/nav_units.h"

#include <cmath>
#include <cstdio>

namespace {

// snprintf's count is what it would have written; the text itself is cut
// to the buffer.
int written(int n, size_t size) {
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
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483520.0f) return -2147483647;
  return static_cast<int>(v);
}

}  // namespace

hours_minutes_seconds split_hours(float hours) {
  hours_minutes_seconds s;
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
  p.negative = value < 0;
  const float a = std::fabs(value);
  p.degrees = whole(a);
  const float fraction = a - static_cast<float>(p.degrees);
  const float minutes = 60.0f * fraction;
  p.minutes = whole(minutes);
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
