/*
 * Pins the byte layout of a vehicle state record by comparing the codec with a 132-byte image
 * written by hand, so an encoder and a decoder that share one mistake still fail. One test encodes
 * the sample record and compares it with the image; the other decodes the image, encodes the
 * result and decodes it once more. Both need sample_record() and sample_bytes to describe the same
 * values, so they have to change together. Numbers stand low byte first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "vehicle/vehicle_state_codec.h"

namespace {

// One record with a distinct value in every field.
vehicle_state_record sample_record() {
  vehicle_state_record r;
  r.time = 0x01020304;
  r.heading = 1.0f;
  r.pitch = -2.0f;
  r.roll = 0.5f;
  r.alpha_or_azipod_1 = 0.25f;
  r.beta_or_azipod_2 = -0.25f;
  r.velocity = {3, 4, 5};
  r.position = {-100000.5f, 12.25f, 65536};
  r.controls = {-1, 0.75f, 0.125f};
  r.throttle = 0.875f;
  r.pitch_or_jib = -1;
  r.mixture_or_main_sail = 0.0625f;
  r.load_factor = 6;
  r.left_throttle_or_rotor_speed = 7;
  r.rpm_2_or_torque = 8;
  r.rpm_1_or_rpm = 2500;
  r.main_boom_or_fuel = 1.5f;
  r.jib_boom_or_trim = -1.5f;
  r.aim_bearing_or_bow_thruster = 9;
  r.aim_elevation_or_stern_thruster = 10;
  // The flags count up from 1 instead of all being 1, so two flag bytes that change places show up
  // in the comparison.
  r.engine_on = 1;
  r.gear_down = 2;
  r.cable_down = 3;
  r.horn = 4;
  r.lights_on = 5;
  r.touching = 6;
  r.in_water = 7;
  r.stalled = 8;
  r.crashed = 9;
  r.boost = 10;
  r.weapon_fired = 11;
  // Not 0 on purpose: the encoder has to write 0 here and not copy the field.
  r.reserved = 0xEE;
  r.switches_or_flaps = 256;
  r.lights_or_spoilers = -7;
  r.target_waypoint = 0x7FFFFFFF;
  r.selected_station = 2;
  return r;
}

// The same record as bytes, written by hand from the layout.
constexpr std::array<uint8_t, 132> sample_bytes = {
    0x04, 0x03, 0x02, 0x01,  // time
    0x00, 0x00, 0x80, 0x3F,  // heading 1
    0x00, 0x00, 0x00, 0xC0,  // pitch -2
    0x00, 0x00, 0x00, 0x3F,  // roll 0.5
    0x00, 0x00, 0x80, 0x3E,  // 0.25
    0x00, 0x00, 0x80, 0xBE,  // -0.25
    0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xA0, 0x40,  // velocity 3 4 5
    0x40, 0x50, 0xC3, 0xC7, 0x00, 0x00, 0x44, 0x41, 0x00, 0x00, 0x80, 0x47,  // position
    0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x00, 0x3E,  // controls
    0x00, 0x00, 0x60, 0x3F,  // throttle 0.875
    0x00, 0x00, 0x80, 0xBF,  // -1
    0x00, 0x00, 0x80, 0x3D,  // 0.0625
    0x00, 0x00, 0xC0, 0x40,  // load factor 6
    0x00, 0x00, 0xE0, 0x40,  // 7
    0x00, 0x00, 0x00, 0x41,  // 8
    0x00, 0x40, 0x1C, 0x45,  // 2500
    0x00, 0x00, 0xC0, 0x3F,  // 1.5
    0x00, 0x00, 0xC0, 0xBF,  // -1.5
    0x00, 0x00, 0x10, 0x41,  // 9
    0x00, 0x00, 0x20, 0x41,  // 10
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,  // flags 104 to 114
    0,                                  // reserved, written as 0
    0x00, 0x01, 0x00, 0x00,             // 256
    0xF9, 0xFF, 0xFF, 0xFF,             // -7
    0xFF, 0xFF, 0xFF, 0x7F,             // waypoint
    0x02, 0x00, 0x00, 0x00,             // station 2
};

}  // namespace

TEST(state_codec, a_record_encodes_to_the_hand_written_bytes) {
  std::array<uint8_t, vehicle_state_record_bytes> out;
  // Filled with a pattern first, so a byte the encoder leaves out shows as 0xAA and not as a 0
  // that happens to be right.
  out.fill(0xAA);
  encode_state_record(sample_record(), out.data());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], sample_bytes[i]) << "byte " << i;
}

TEST(state_codec, the_bytes_decode_field_by_field_and_round_trip) {
  std::array<uint8_t, 132> bytes = sample_bytes;
  bytes[115] = 0x5A;  // ignored on reading
  const vehicle_state_record r = decode_state_record(bytes.data());
  vehicle_state_record expected = sample_record();
  expected.reserved = 0;
  // Compares bit patterns, which is stricter than comparing floats: even a 0 that turned into -0
  // would fail.
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
  EXPECT_EQ(r.time, 0x01020304);
  EXPECT_FLOAT_EQ(r.position.x, -100000.5f);
  EXPECT_EQ(r.lights_or_spoilers, -7);
  EXPECT_EQ(r.weapon_fired, 11);
  EXPECT_EQ(r.reserved, 0);

  // Encoding the decoded record gives the image with byte 115 back at 0, so the 0x5A put there has
  // not travelled through the record.
  std::array<uint8_t, 132> again{};
  encode_state_record(r, again.data());
  EXPECT_EQ(again, sample_bytes);
  const vehicle_state_record back = decode_state_record(again.data());
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}
