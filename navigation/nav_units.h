#pragma once
// The units every navigation display shows: knots, nautical miles, feet,
// compass degrees, and positions as degrees, minutes and thousandths of a
// minute (or seconds) with the hemisphere letter. Texts are written with a
// bounded format and always terminated.
#include <cstddef>
#include <cstdint>

constexpr float knots_per_metre_per_second = 1.945f;
constexpr float metres_per_nautical_mile = 1852.0f;
constexpr float feet_per_metre = 3.28084f;
constexpr float degrees_per_radian = 57.29578f;
// One degree of latitude on the ground.
constexpr float metres_per_degree_latitude = 111120.0f;

constexpr float knots(float metres_per_second) { return metres_per_second * knots_per_metre_per_second; }
constexpr float nautical_miles(float metres) { return metres / metres_per_nautical_mile; }
constexpr float feet(float metres) { return metres * feet_per_metre; }

// Radians to degrees for a compass read-out: one turn is added to a negative
// angle, so -pi/2 reads 270 (an angle more than a turn out stays outside).
constexpr float compass_degrees(float radians) {
  float d = radians * degrees_per_radian;
  if (d < 0) d += 360.0f;
  return d;
}

// Its whole degrees, cut toward zero as the read-outs show them, for every
// angle: NaN reads 0 and an angle beyond the int range the nearest int.
int32_t whole_compass_degrees(float radians);

// Nautical miles on the great circle between two points (degrees) of a
// sphere of radius 6366707 m. Near the antipode rounding takes the cosine
// of the angle past -1: it is held to -1..1, so the answer is never NaN.
double great_circle_miles(float lon1, float lat1, float lon2, float lat2);

// A map's scale bar, nautical miles: the longest of 2000, 1000, 500, 200,
// 100, 50, 20, 10, 5, 2, 1, 0.5 and 0.2 that is shorter than 0.4 window
// units at `units_per_mile`, else 0.1.
float scale_bar_miles(float units_per_mile);

// A span split into whole hours, minutes and seconds, each truncated.
struct hours_minutes_seconds {
  int hours = 0, minutes = 0, seconds = 0;
};
hours_minutes_seconds split_hours(float hours);
// "%02d:%02d:%02d" of a span in hours (the hours field widens past 99).
int format_hours(char* out, size_t size, float hours);

// An angle of latitude or longitude split as the displays show it, all
// parts truncated in single precision: whole degrees of the absolute value,
// whole minutes, and thousandths of a minute or whole seconds.
struct degree_parts {
  int degrees = 0, minutes = 0, thousandths = 0, seconds = 0;
  bool negative = false;
};
degree_parts split_degrees(float value);

// "%02d:%02d.%03dN" (S when below 0) and "%02d:%02d.%03dE" (W when below 0).
int format_latitude(char* out, size_t size, float north);
int format_longitude(char* out, size_t size, float east);
// "%02d:%02d:%02dN" and "%02d:%02d:%02dE" with whole seconds.
int format_latitude_seconds(char* out, size_t size, float north);
int format_longitude_seconds(char* out, size_t size, float east);
