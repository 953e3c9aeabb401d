#pragma once
// NMEA 0183 sentences about the user's vessel, talker "GP". Each formatter
// takes plain values and gives the finished sentence ("$...*hh\n"), or an
// empty text when a value is not finite or the sentence would be longer
// than a receiver's 99 characters: a sentence is left out, never cut. No
// field carries a value outside its range: a position off the globe is sent
// as no fix (status V, empty position fields), angles as 0..360.
#include <cstdint>
#include <string>
#include <string_view>

#include "navigation/nav_units.h"

// The simulated UTC date and time a sentence carries.
struct nmea_time {
  int32_t year = 2000;
  int32_t month = 1;
  int32_t day = 1;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

// Longest checksummed sentence ("$...*hh"), without the line feed.
constexpr size_t nmea_sentence_limit = 99;
// Knots and kilometres an hour in a metre a second, as chart programs are sent them.
constexpr float knots_per_mps = 1.945f;

// text + "*hh" + "\n", where hh is the exclusive or of every character after
// the leading "$" or "!" in lower-case hexadecimal; empty when too long.
std::string nmea_checksum(std::string_view text);

// A heading in radians, of any turn, as degrees in [0, 360).
float heading_degrees(float radians);

std::string format_rmc(const nmea_time& utc, float north, float east, float sog_knots, float cog_degrees);
std::string format_gll(const nmea_time& utc, float north, float east);
// The zone hours and minutes come from the camera's longitude (degrees
// east); they are left empty for a longitude off the globe.
std::string format_zda(const nmea_time& utc, float camera_east);
// 'T' (true) or 'A' form; heading in radians.
std::string format_hdt(float heading_radians, char form);
// Turn rate in radians a second, sent in degrees a minute.
std::string format_rot(float turn_rate);
// The speed through the water is sent without its sign (moving astern too).
std::string format_vhw(float heading_radians, float speed_mps);
// 'T' for the true wind, 'R' for the relative one; the angle is the direction
// the wind blows toward (radians), sent as where it comes from.
std::string format_mwv(float angle_radians, float speed_mps, char reference);
// Metres of water under the vessel; negative over land.
std::string format_dpt(float depth);
