// The NMEA sentences as values in, text out: fields, hemispheres, rounding
// at the minute and at a full turn, the simulated date, sentences left out
// rather than cut, and values off their fields' ranges sent as not
// available; and what pynmea2 reads of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "network/nmea_sentences.h"
#include "tests/network/support_decoders.h"

namespace {

// Feeds fixed values to the NMEA formatters and compares the text they return, as whole sentences
// or as a leading or inner part. Positions go in as degrees, headings and wind angles as radians,
// water and wind speeds as metres per second; the sentences carry degrees with minutes, degrees,
// and knots or km/h. A non-finite input gives an empty string, while a finite position off the
// globe gives a sentence with blank position fields. The last two tests join sentences into one
// stream for pynmea2, so an independent reader judges them too.
const nmea_time utc{2026, 12, 15, 9, 36, 5};
const float float_nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

TEST(nmea, the_checksum_covers_all_after_the_dollar_in_lower_case) {
  EXPECT_EQ(format_hdt(1.5707964f, 'T'), "$GPHDT,90.0000,T*3c\n");
  EXPECT_EQ(nmea_checksum("$GPHDT,90.0000,T"), "$GPHDT,90.0000,T*3c\n");
  // The checksum is the XOR of the characters after the first one, whatever that first one is:
  // with A alone it is A's own code, 41 in hex.
  EXPECT_EQ(nmea_checksum("!A"), "!A*41\n");
}

TEST(nmea, positions_print_degrees_minutes_and_hemisphere) {
  struct position_case {
    float north, east;
    const char* fields;
  };
  // Latitude takes two degree digits and longitude three: 33.5 is 33 degrees and 0.5 * 60 = 30.000
  // minutes, printed 3330.000. In the last case the literals are already 46 and 180 once stored as
  // floats.
  const position_case cases[] = {
      {-33.5f, 151.25f, "3330.000,S,15115.000,E"},
      {0.0f, 0.0f, "0000.000,S,00000.000,W"},  // exactly 0 is S and W
      {10.0f, -0.5f, "1000.000,N,00030.000,W"},
      // 59.9996' rounds to the next degree, not to 60.000'
      {1.0f + 59.9996f / 60.0f, -(2.0f + 59.9997f / 60.0f), "0200.000,N,00300.000,W"},
      {45.999999f, 179.9999999f, "4600.000,N,18000.000,E"},
  };
  for (const position_case& c : cases) {
    const std::string gll = format_gll(utc, c.north, c.east);
    // rfind with position 0 looks for a match at the start and nowhere else, so a result of 0
    // means "starts with". The checksum digits after the star are left out of the comparison.
    EXPECT_EQ(gll.rfind(std::string("$GPGLL,") + c.fields + ",093605.00,A,A*", 0), 0u) << gll;
  }
}

TEST(nmea, rmc_carries_the_simulated_date) {
  EXPECT_EQ(format_rmc(utc, -33.5f, 151.25f, 12.3f, 45.6f),
            "$GPRMC,093605.00,A,3330.000,S,15115.000,E,12.30,45.60,151226,000.0,E,D*22\n");
  // One-digit month and day show the padding and the order day, month, year: 3 February 2031
  // becomes 030231.
  const nmea_time other{2031, 2, 3, 23, 59, 58};
  EXPECT_NE(format_rmc(other, 1, 1, 0, 0).find(",235958.00,"), std::string::npos);
  EXPECT_NE(format_rmc(other, 1, 1, 0, 0).find(",030231,"), std::string::npos);
}

TEST(nmea, zda_zone_from_the_camera_longitude_toward_zero) {
  struct zone_case {
    float east;
    const char* tail;
  };
  // Fifteen degrees make an hour, so 22.5 is 1 h 30 min. West of Greenwich hours and minutes both
  // carry the sign, giving -1,-30 and not -2,30; the minus takes the place of the leading zero.
  const zone_case cases[] = {{22.5f, ",15,12,2026,01,30*"}, {-22.5f, ",15,12,2026,-1,-30*"}, {0.0f, ",15,12,2026,00,00*"}};
  for (const zone_case& c : cases) EXPECT_NE(format_zda(utc, c.east).find(c.tail), std::string::npos) << c.east;
}

TEST(nmea, headings_turn_into_zero_to_360_and_never_print_360) {
  struct heading_case {
    float radians;
    const char* hdt;
  };
  // -0.1 rad is -5.7296 degrees, or 354.2704 after adding a turn. -1e-7 rad would become
  // 359.999994 and round to 360.0000 at four decimals, so the wrap has to hold after rounding as
  // well.
  const heading_case cases[] = {
      {-0.1f, "$GPHDT,354.2704,A*"}, {0.0f, "$GPHDT,0.0000,A*"}, {-1e-7f, "$GPHDT,0.0000,A*"}, {3.1415927f, "$GPHDT,180.0000,A*"},
      // More than a turn either way still gives 0..360.
      {8.0f, "$GPHDT,98.3662,A*"}, {-8.0f, "$GPHDT,261.6338,A*"}};
  for (const heading_case& c : cases) EXPECT_EQ(format_hdt(c.radians, 'A').rfind(c.hdt, 0), 0u) << c.radians;
  // VHW prints one decimal, so its rounding edge is wider: -1e-4 rad is 359.994 degrees, which
  // would print as 360.0.
  EXPECT_EQ(format_vhw(-1e-4f, 2.0f).rfind("$GPVHW,0.0,T,0.0,M,3.9,N,7.2,K*", 0), 0u);
}

TEST(nmea, rot_wind_and_depth) {
  // Radians per second become degrees per minute: 0.01 * 57.2958 * 60 = 34.4.
  EXPECT_EQ(format_rot(0.01f).rfind("$GPROT,34.4,A*", 0), 0u);
  EXPECT_EQ(format_rot(-0.01f).rfind("$GPROT,-34.4,A*", 0), 0u);
  // The wind angle gets half a turn added, so 0 in gives 180.0 out, and 5 m/s is 9.7 kn.
  EXPECT_EQ(format_mwv(0.0f, 5.0f, 'T').rfind("$GPMWV,180.0,T,9.7,N,A*", 0), 0u);
  EXPECT_EQ(format_mwv(3.1415927f, 0.0f, 'R').rfind("$GPMWV,0.0,R,0.0,N,A*", 0), 0u);
  // 10 rad is 572.96 degrees; with 180 added and two turns taken off, 32.96 is left and prints as
  // 33.0.
  EXPECT_EQ(format_mwv(10.0f, 0.0f, 'R').rfind("$GPMWV,33.0,R,0.0,N,A*", 0), 0u) << "more than a turn";
  EXPECT_EQ(format_dpt(-3.25f).rfind("$GPDPT,-3.2,0.0*", 0), 0u) << "over land the depth is negative";
}

TEST(nmea, a_value_that_is_not_finite_or_a_sentence_too_long_is_left_out) {
  // One bad field drops the whole sentence. The empty string lets a caller append the result
  // without a test.
  EXPECT_EQ(format_rmc(utc, float_nan, 1, 1, 1), "");
  EXPECT_EQ(format_rmc(utc, 1, 1, inf, 1), "");
  EXPECT_EQ(format_gll(utc, 1, -inf), "");
  EXPECT_EQ(format_zda(utc, float_nan), "");
  EXPECT_EQ(format_hdt(float_nan, 'T'), "");
  EXPECT_EQ(format_rot(inf), "");
  EXPECT_EQ(format_vhw(0, float_nan), "");
  EXPECT_EQ(format_mwv(float_nan, 1, 'T'), "");
  EXPECT_EQ(format_dpt(float_nan), "");
  // A speed of 1e30 knots would print 30 digits: over 99 characters.
  EXPECT_EQ(format_rmc(utc, 1, 1, 1e30f, 1e30f), "");
  // The star, two hex digits make 3 characters: 97 + 3 = 100 is one too many, while 96 + 3 = 99
  // still fits before the line feed.
  EXPECT_EQ(nmea_checksum(std::string(97, 'x')), "");
  EXPECT_EQ(nmea_checksum(std::string(96, 'x')).size(), 100u) << "99 characters and the line feed";
}

TEST(nmea, a_position_off_the_globe_is_sent_as_not_available) {
  struct off_case {
    float north, east;
  };
  // Finite values outside -90..90 and -180..180, the huge ones once wrapped
  // into the degree-minute fields.
  const off_case cases[] = {{1e30f, 1e30f}, {90.001f, 0}, {-91, 10}, {0, 180.01f}, {45, -1e30f}, {-1e30f, 45}};
  for (const off_case& c : cases) {
    // Status turns from A to V and the last field from D to N, but speed, course and date are
    // still sent. The commas stay, so later fields keep their places.
    EXPECT_EQ(format_rmc(utc, c.north, c.east, 12.3f, 45.6f),
              nmea_checksum("$GPRMC,093605.00,V,,,,,12.30,45.60,151226,000.0,E,N"))
        << c.north << " " << c.east;
    EXPECT_EQ(format_gll(utc, c.north, c.east), nmea_checksum("$GPGLL,,,,,093605.00,V,N")) << c.north << " " << c.east;
  }
  // The poles and the date line are on the globe; the minutes never reach 60.
  struct edge_case {
    float north, east;
    const char* fields;
  };
  // The limits themselves count as valid. As floats the last pair is about 89.9999924 and
  // -179.9999847: 59.9995 minutes round up to the pole, 59.9991 print as 59.999.
  const edge_case edges[] = {{90, 180, "9000.000,N,18000.000,E"},
                             {-90, -180, "9000.000,S,18000.000,W"},
                             {89.99999f, -179.99999f, "9000.000,N,17959.999,W"}};
  for (const edge_case& e : edges) {
    EXPECT_EQ(format_rmc(utc, e.north, e.east, 0, 0).rfind(std::string("$GPRMC,093605.00,A,") + e.fields + ",", 0), 0u)
        << format_rmc(utc, e.north, e.east, 0, 0);
    EXPECT_EQ(format_gll(utc, e.north, e.east).rfind(std::string("$GPGLL,") + e.fields + ",093605.00,A,A*", 0), 0u);
  }
}

TEST(nmea, zda_leaves_the_zone_out_for_a_camera_off_the_globe) {
  struct zone_case {
    float east;
    const char* tail;
  };
  // Beyond 180 degrees both zone fields are blank while the date stays. At the limit 180 / 15 = 12
  // hours, and the zero minutes carry no minus sign even in the west.
  const zone_case cases[] = {{1e30f, ",15,12,2026,,*"},
                             {-1e30f, ",15,12,2026,,*"},
                             {180.5f, ",15,12,2026,,*"},
                             {180.0f, ",15,12,2026,12,00*"},
                             {-180.0f, ",15,12,2026,-12,00*"}};
  for (const zone_case& c : cases) {
    const std::string zda = format_zda(utc, c.east);
    EXPECT_NE(zda.find(c.tail), std::string::npos) << c.east << " " << zda;
  }
}

TEST(nmea, vhw_sends_the_speed_through_the_water_moving_astern_too) {
  // A launch backing out of its berth at 0.2 m/s: 0.4 kn, never -0.4.
  EXPECT_EQ(format_vhw(0, -0.2f), nmea_checksum("$GPVHW,0.0,T,0.0,M,0.4,N,0.7,K"));
  // Equal as whole sentences, checksum included: the sign of the speed leaves no trace.
  EXPECT_EQ(format_vhw(0, 0.2f), format_vhw(0, -0.2f));
}

TEST(nmea, pynmea2_reads_the_not_available_forms) {
  // Sentences can be joined as they are because each ends in its own line feed. The GLL has a
  // valid longitude, but latitude -95 blanks both.
  const std::string stream = format_rmc(utc, 1e30f, 1e30f, 12.3f, 45.6f) + format_gll(utc, -95, 0) +
                             format_zda(utc, 1e30f) + format_vhw(0, -0.2f);
  EXPECT_EQ(decode_nmea(stream),
            "RMC timestamp=09:36:05 status=V lat= lat_dir= lon= lon_dir= spd_over_grnd=12.3 true_course=45.6 "
            "datestamp=2026-12-15 mag_variation=000.0 mag_var_dir=E\n"
            "GLL lat= lat_dir= lon= lon_dir= timestamp=09:36:05 status=V faa_mode=N\n"
            "ZDA timestamp=09:36:05 day=15 month=12 year=2026 local_zone=None local_zone_minutes=None\n"
            "VHW heading_true=0.0 true=T heading_magnetic=0.0 magnetic=M water_speed_knots=0.4 knots=N "
            "water_speed_km=0.7 kilometers=K\n");
}

TEST(nmea, pynmea2_reads_every_sentence_with_its_checksum) {
  // 59.999996 degrees is 59.9998 minutes past 59, so it carries to 6000.000. The zone -22.5 and
  // heading -0.1 send negative inputs through the decoder too.
  const std::string stream = format_rmc(utc, -33.5f, 151.25f, 12.3f, 45.6f) + format_gll(utc, 59.999996f, -0.5f) +
                             format_zda(utc, -22.5f) + format_hdt(-0.1f, 'T') + format_hdt(-0.1f, 'A') +
                             format_rot(0.01f) + format_vhw(1.0f, 3.0f) + format_mwv(0, 5, 'T') +
                             format_mwv(1, 5, 'R') + format_dpt(12.5f);
  // pynmea2 turns speed and course into numbers, so 12.30 reads back as 12.3. The second wind
  // angle is 57.3 + 180 = 237.3.
  EXPECT_EQ(decode_nmea(stream),
            "RMC timestamp=09:36:05 status=A lat=3330.000 lat_dir=S lon=15115.000 lon_dir=E spd_over_grnd=12.3 "
            "true_course=45.6 datestamp=2026-12-15 mag_variation=000.0 mag_var_dir=E\n"
            "GLL lat=6000.000 lat_dir=N lon=00030.000 lon_dir=W timestamp=09:36:05 status=A faa_mode=A\n"
            "ZDA timestamp=09:36:05 day=15 month=12 year=2026 local_zone=-1 local_zone_minutes=-30\n"
            "HDT heading=354.2704 hdg_true=T\n"
            "HDT heading=354.2704 hdg_true=A\n"
            "ROT rate_of_turn=34.4 status=A\n"
            "VHW heading_true=57.3 true=T heading_magnetic=57.3 magnetic=M water_speed_knots=5.8 knots=N "
            "water_speed_km=10.8 kilometers=K\n"
            "MWV wind_angle=180.0 reference=T wind_speed=9.7 wind_speed_units=N status=A\n"
            "MWV wind_angle=237.3 reference=R wind_speed=9.7 wind_speed_units=N status=A\n"
            "DPT depth=12.5 offset=0.0 range=None\n");
}

}  // namespace
