#pragma once
// AIS position reports (message 1) and static reports (message 5) of the
// other vessels, as bit texts ('0' and '1', one character a bit) armoured
// into !AIVDM sentences on channel A.
#include <cstdint>
#include <string>
#include <string_view>

// Vessel i of the scene is AIS station ais_mmsi_base + i: a number outside
// the ship station ranges, so no chart confuses it with a real ship.
constexpr int32_t ais_mmsi_base = 999000000;
// Longest armoured payload of one message, in characters.
constexpr size_t ais_payload_limit = 999;

// The name as n six-bit characters; values 0 past its end.
std::string ais_sixbit_text(std::string_view text, int32_t n);
std::string uppercase_copy(std::string_view text);

// Bit texts of the two messages. A value outside its field's range is sent
// as AIS's "not available": a speed that is not a number as 1023, a
// position off the globe (or not a number) as lon 181 and lat 91 together,
// a course outside 0..360 as 360. A speed of 102.2 kn or more is sent as
// 1022, a negative one as 0.
std::string ais_position_bits(int32_t mmsi, float sog_knots, float north, float east, float cog_degrees);
std::string ais_static_bits(int32_t mmsi, std::string_view name);

// The !AIVDM sentences of a bit text, one per fragment of at most 62
// characters. A message of more than one fragment carries the digit
// *sequence and advances it (9 wraps to 0).
std::string armour_aivdm(std::string_view bits, int32_t* sequence);

std::string build_ais_position_report(int32_t mmsi, float sog_knots, float north, float east, float cog_degrees,
                                      int32_t* sequence);
// The name is sent upper-cased, at most 19 characters.
std::string build_ais_static_report(int32_t mmsi, std::string_view name, int32_t* sequence);
