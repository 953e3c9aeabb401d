#include "network/ais_messages.h"

#include <cmath>
#include <cstdio>

#include "network/nmea_sentences.h"

namespace {

// Writes the low `width` bits of value, most significant first. A field
// wider than the 64 bits of the value (the destination) repeats its
// sign above them, as two's complement does.
void put(std::string* bits, int64_t value, int width) {
  const uint64_t v = static_cast<uint64_t>(value);
  for (int i = width - 1; i >= 0; --i) {
    const bool one = i < 64 ? ((v >> i) & 1u) != 0 : value < 0;
    bits->push_back(one ? '1' : '0');
  }
}

// value × scale truncated toward zero; the caller keeps value in range.
int64_t scaled(float value, double scale) { return static_cast<int64_t>(std::trunc(static_cast<double>(value) * scale)); }

}  // namespace

std::string ais_sixbit_text(std::string_view text, int32_t n) {
  std::string bits;
  for (int32_t i = 0; i < n; ++i) {
    int value = 0;
    if (static_cast<size_t>(i) < text.size()) {
      const int c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
      if (c >= 64 && c <= 95)
        value = c - 64;
      else if (c >= 32 && c <= 63)
        value = c;
      else
        value = 35;  // '#'
    }
    put(&bits, value, 6);
  }
  return bits;
}

std::string uppercase_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ais_position_bits(int32_t mmsi, float sog_knots, float north, float east, float cog_degrees) {
  // 1023 is "not available" and 1022 "102.2 kn or more": a fast vessel
  // saturates instead of wrapping into the field.
  int64_t speed = 1023;
  if (std::isfinite(sog_knots)) {
    const double tenths = std::trunc(static_cast<double>(sog_knots) * 10.0);
    speed = tenths < 0 ? 0 : (tenths > 1022 ? 1022 : static_cast<int64_t>(tenths));
  }
  std::string bits;
  put(&bits, 1, 6);  // type
  put(&bits, 0, 2);  // repeat
  put(&bits, mmsi, 30);
  put(&bits, 0, 4);  // status: under way using engine
  put(&bits, 0, 8);  // turn
  put(&bits, speed, 10);
  put(&bits, 1, 1);  // accuracy
  // Off the globe a position is not available as a whole (lon 181, lat 91):
  // a chart moves no target to half of it.
  const bool on_globe = std::fabs(north) <= 90.0f && std::fabs(east) <= 180.0f;
  put(&bits, on_globe ? scaled(east, 600000.0) : 181 * 600000, 28);
  put(&bits, on_globe ? scaled(north, 600000.0) : 91 * 600000, 27);
  // 3600 is "not available".
  const bool course_known = cog_degrees >= 0.0f && cog_degrees < 360.0f;
  put(&bits, course_known ? scaled(cog_degrees, 10.0) : 3600, 12);
  put(&bits, 511, 9);  // heading not available
  put(&bits, 1, 6);    // second
  put(&bits, 0, 2);    // maneuver
  put(&bits, 0, 3);    // spare
  put(&bits, 0, 1);    // raim
  put(&bits, 0, 19);   // radio
  return bits;
}

std::string ais_static_bits(int32_t mmsi, std::string_view name) {
  std::string bits;
  put(&bits, 5, 6);  // type
  put(&bits, 0, 2);  // repeat
  put(&bits, mmsi, 30);
  put(&bits, 0, 2);   // ais_version
  put(&bits, 0, 30);  // imo
  put(&bits, 0, 42);  // callsign
  bits += ais_sixbit_text(uppercase_copy(name.substr(0, 19)), 20);
  put(&bits, 0, 8);   // shiptype
  put(&bits, 0, 9);   // to_bow
  put(&bits, 0, 9);   // to_stern
  put(&bits, 0, 6);   // to_port
  put(&bits, 0, 6);   // to_starboard
  put(&bits, 0, 4);   // epfd
  put(&bits, 0, 4);   // month
  put(&bits, 0, 5);   // day
  put(&bits, 24, 5);  // hour not available
  put(&bits, 60, 6);  // minute not available
  put(&bits, 0, 8);   // draught
  put(&bits, 0, 120);  // destination
  put(&bits, 0, 1);    // dte
  put(&bits, 0, 1);    // spare
  return bits;
}

std::string armour_aivdm(std::string_view bits, int32_t* sequence) {
  const int fill = static_cast<int>((6 - bits.size() % 6) % 6);
  std::string payload;
  for (size_t at = 0; at < bits.size() && payload.size() < ais_payload_limit; at += 6) {
    int v = 0;
    for (size_t k = 0; k < 6; ++k) {
      v <<= 1;
      // The fill bits are zeros.
      if (at + k < bits.size() && bits[at + k] == '1') v |= 1;
    }
    payload.push_back(static_cast<char>(v < 40 ? v + 48 : v + 56));
  }
  const size_t count = payload.size() / 62 + 1;
  char id[4] = "";
  if (count > 1) std::snprintf(id, sizeof id, "%d", ((*sequence % 10) + 10) % 10);
  std::string out;
  for (size_t j = 1; j <= count; ++j) {
    const std::string part = payload.substr((j - 1) * 62, 62);
    char text[128];
    std::snprintf(text, sizeof text, "!AIVDM,%zu,%zu,%s,A,%s,%d", count, j, id, part.c_str(), j == count ? fill : 0);
    out += nmea_checksum(text);
  }
  if (count > 1) *sequence = (((*sequence % 10) + 10) % 10 + 1) % 10;
  return out;
}

std::string build_ais_position_report(int32_t mmsi, float sog_knots, float north, float east, float cog_degrees,
                                      int32_t* sequence) {
  return armour_aivdm(ais_position_bits(mmsi, sog_knots, north, east, cog_degrees), sequence);
}

std::string build_ais_static_report(int32_t mmsi, std::string_view name, int32_t* sequence) {
  return armour_aivdm(ais_static_bits(mmsi, name), sequence);
}
