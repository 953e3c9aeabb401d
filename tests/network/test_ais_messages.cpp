// AIS messages 1 and 5: field values, six-bit names, armouring, fragments
// and their identifiers, the not-available values; and what python3-ais
// reads of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "network/ais_messages.h"
#include "tests/network/support_decoders.h"

namespace {

// The field at [from, from + width) of a bit text, unsigned.
int64_t ufield(const std::string& bits, size_t from, size_t width) {
  int64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 1) | (bits[from + i] == '1' ? 1 : 0);
  return v;
}
// The same as two's complement.
int64_t field(const std::string& bits, size_t from, size_t width) {
  const int64_t v = ufield(bits, from, width);
  return bits[from] == '1' ? v - (int64_t{1} << width) : v;
}
// Offsets of message 1's fields.
constexpr size_t speed_at = 50, lon_at = 61, lat_at = 89, course_at = 116;

const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(ais, position_report_fields) {
  struct position_case {
    float sog, north, east, cog;
    int64_t speed, lat, lon, course;
  };
  const position_case cases[] = {
      {12.34f, -33.5f, 151.25f, 359.99f, 123, -20100000, 90750000, 3599},
      {102.25f, 0, 0, 0, 1022, 0, 0, 0},
      {102.15f, 0, 0, 0, 1021, 0, 0, 0},
      {110.0f, 1, -1, 10, 1022, 600000, -600000, 100},  // saturates, does not wrap to 76
      {nan, nan, nan, nan, 1023, 91 * 600000, 181 * 600000, 3600},
      // The poles and the date line are on the globe.
      {0, -90, 180, 0, 0, -90 * 600000, 180 * 600000, 0},
      {0, 90, -180, 0, 0, 90 * 600000, -180 * 600000, 0},
      // Off the globe the whole position is not available, however far off,
      // and a course outside 0..360 as well.
      {5, -90.019f, 180.015f, -1, 50, 91 * 600000, 181 * 600000, 3600},
      {5, 10, 180.015f, 360, 50, 91 * 600000, 181 * 600000, 3600},
      {1e30f, 1e30f, 1e30f, 1e30f, 1022, 91 * 600000, 181 * 600000, 3600},
      {-1e30f, -1e30f, -1e30f, -1e30f, 0, 91 * 600000, 181 * 600000, 3600},
  };
  for (const position_case& c : cases) {
    const std::string bits = ais_position_bits(999000007, c.sog, c.north, c.east, c.cog);
    ASSERT_EQ(bits.size(), 168u);
    EXPECT_EQ(ufield(bits, 0, 6), 1);
    EXPECT_EQ(ufield(bits, 8, 30), 999000007) << "mmsi";
    // Unsigned fields: mask off the sign the helper gives.
    EXPECT_EQ(ufield(bits, speed_at, 10), c.speed) << c.sog;
    EXPECT_EQ(field(bits, lon_at, 28), c.lon) << c.east;
    EXPECT_EQ(field(bits, lat_at, 27), c.lat) << c.north;
    EXPECT_EQ(ufield(bits, course_at, 12), c.course) << c.cog;
    EXPECT_EQ(ufield(bits, 128, 9), 511) << "heading";
  }
}

TEST(ais, sixbit_names) {
  struct name_case {
    const char* text;
    int32_t n;
    const char* bits;
  };
  const name_case cases[] = {
      {"A@", 3, "000001000000000000"}, {"~", 1, "100011"}, {" 9", 2, "100000111001"}, {"", 2, "000000000000"}};
  for (const name_case& c : cases) EXPECT_EQ(ais_sixbit_text(c.text, c.n), c.bits) << c.text;
  EXPECT_EQ(uppercase_copy("Seal~x"), "SEAL~X");
  const std::string bits = ais_static_bits(999000001, "Seal");
  ASSERT_EQ(bits.size(), 424u);
  EXPECT_EQ(bits.substr(112, 120), ais_sixbit_text("SEAL", 20));
  EXPECT_EQ(bits.substr(112 + 24, 96), std::string(96, '0')) << "sixteen value-0 characters";
  // A long name keeps 19 characters and a closing 0.
  EXPECT_EQ(ais_static_bits(1, "abcdefghijklmnopqrstuvwxyz").substr(112, 120),
            ais_sixbit_text("ABCDEFGHIJKLMNOPQRS", 20));
}

TEST(ais, the_static_reports_wide_fields_hold_their_values) {
  // Fields wider than a 64-bit value: callsign (42 bits) is not, the name
  // and the destination (120 bits each) are.
  const std::string bits = ais_static_bits(999000001, "Seal");
  ASSERT_EQ(bits.size(), 424u);
  EXPECT_EQ(bits.substr(70, 42), std::string(42, '0')) << "callsign";
  EXPECT_EQ(ufield(bits, 283, 5), 24) << "hour not available";
  EXPECT_EQ(ufield(bits, 288, 6), 60) << "minute not available";
  EXPECT_EQ(bits.substr(302, 120), std::string(120, '0')) << "destination";
  EXPECT_EQ(bits.substr(422), "00") << "dte and spare";
}

TEST(ais, armouring_and_fragments) {
  int32_t sequence = 0;
  const std::string one = build_ais_position_report(999000001, 5, 50, 5, 90, &sequence);
  EXPECT_EQ(one.rfind("!AIVDM,1,1,,A,", 0), 0u);
  EXPECT_EQ(one.size(), 14 + 28 + 2 + 4u);
  EXPECT_EQ(one.substr(42, 3), ",0*");
  EXPECT_EQ(sequence, 0) << "position reports do not advance the identifier";

  for (int32_t k = 0; k < 12; ++k) {
    const std::string five = build_ais_static_report(999000002, "Seal", &sequence);
    const size_t second = five.find('\n') + 1;
    const std::string id = std::to_string(k % 10);
    EXPECT_EQ(five.rfind("!AIVDM,2,1," + id + ",A,", 0), 0u) << five;
    EXPECT_EQ(five.substr(15 + 62, 3), ",0*");
    EXPECT_EQ(five.substr(second).rfind("!AIVDM,2,2," + id + ",A,", 0), 0u);
    EXPECT_EQ(five.substr(second + 15, 12), "000000000,2*") << "9 characters, fill 2";
  }
  EXPECT_EQ(sequence, 2);
  // Armouring values either side of the gap in the character set.
  EXPECT_EQ(armour_aivdm("100111101000", &sequence).substr(14, 2), "W`");
}

TEST(ais, python3_ais_reassembles_and_decodes_both_messages) {
  int32_t sequence = 7;
  std::string stream;
  stream += build_ais_position_report(999000003, 12.34f, -33.5f, 151.25f, 359.99f, &sequence);
  stream += build_ais_static_report(999000003, "Harbour tug", &sequence);
  stream += build_ais_position_report(999000004, 110.0f, 60.25f, -3.125f, 0.0f, &sequence);
  stream += build_ais_static_report(999000004, "Ferry~1", &sequence);
  EXPECT_EQ(decode_ais(stream),
            "id=1 mmsi=999000003 x=151.25000 y=-33.50000 sog=12.3 cog=359.9\n"
            "id=5 mmsi=999000003 name=HARBOUR TUG\n"
            "id=1 mmsi=999000004 x=-3.12500 y=60.25000 sog=102.2 cog=0.0\n"
            "id=5 mmsi=999000004 name=FERRY#1\n");
}

TEST(ais, python3_ais_reads_a_position_off_the_globe_as_not_available) {
  int32_t sequence = 0;
  const std::string stream = build_ais_position_report(999000005, 5, -90.019f, 180.015f, -1, &sequence) +
                             build_ais_position_report(999000006, 5, 1e30f, 1e30f, 1e30f, &sequence);
  EXPECT_EQ(decode_ais(stream),
            "id=1 mmsi=999000005 x=181.00000 y=91.00000 sog=5.0 cog=360.0\n"
            "id=1 mmsi=999000006 x=181.00000 y=91.00000 sog=5.0 cog=360.0\n");
}

}  // namespace
