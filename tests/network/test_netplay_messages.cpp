// The netplay payloads byte for byte: each type's size and the offsets of
// its fields, decoding back what was encoded, the sea colour's round trip,
// weather values held to the pages' ranges, places inside and outside the
// world, and a table of payloads no session builds, each refused with the
// buffer left as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "network/netplay_messages.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

using bytes = std::vector<uint8_t>;

// Builds the value from the lowest byte up, so the result is the same whatever the machine's own
// byte order: 0a 00 03 00 reads as 0x0003000a. Each byte is widened before its shift, as a byte of
// 0x80 or more shifted by 24 would not fit a signed int. There is no bounds check, so callers
// first assert the size.
uint32_t u32_at(const bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
float f32_at(const bytes& b, size_t at) { return std::bit_cast<float>(u32_at(b, at)); }
// Overwrites four bytes in place and never grows the buffer, so at + 4 must lie within it. The
// tests use this to put values on the wire that a payload struct need not hold.
void put_u32(bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_f32(bytes& b, size_t at, float v) { put_u32(b, at, std::bit_cast<uint32_t>(v)); }

// Encodes into a buffer larger than the biggest payload and cuts it to the length the encoder
// returns. The 0xee fill makes a byte the encoder forgot to write stand out, where a zeroed buffer
// would hide it among fields that are meant to be 0.
template <class P>
bytes encoded(const P& p) {
  bytes b(netplay_max_payload + 16, 0xee);
  b.resize(encode_payload(p, b.data()));
  return b;
}

// The weather a program starts with.
weather_payload calm_weather() {
  // These values must stay inside the ranges the decoder holds weather to, because the range test
  // expects them back unchanged; a fog_air of 0, for example, would come back as 128. Fields not
  // set here keep the payload type's own defaults.
  weather_payload w;
  w.time_of_day = 10;
  w.time_offset = 132;
  w.wind_speed = 5;
  w.fog_air = 10000;
  w.fog_sea = 50;
  w.fog_above = 150000;
  w.fog_alt = 1000;
  w.cloud_base = 1000;
  w.buffet_cell_size = 5;
  w.buffet_scale_x = 1;
  w.buffet_scale_y = 2;
  w.wave_cell = 1;
  w.k_bump = 1;
  w.wave_height = 1;
  return w;
}

TEST(netplay_messages, every_type_has_its_size_reliability_and_relaying) {
  struct row {
    uint32_t type;
    size_t size;
    bool reliable, relayed;
  };
  // Sizes follow from the layouts. Type 13 is a header, a count and three arrays of 64 floats: 8 +
  // 3 * 256 = 776. Type 14 is 8 + 24 names of 40 bytes + three arrays of 24 floats: 8 + 960 + 288
  // = 1256. Types 13 and 23 share a size, as do 10 and 20, so a length alone does not tell the
  // type.
  const row rows[] = {{10, 132, true, true},   {11, 16, true, true},   {12, 152, true, true},
                      {13, 776, true, true},   {14, 1256, true, false}, {15, 56, true, true},
                      {16, 8, true, true},     {17, 148, false, true},  {18, 4, false, false},
                      {19, 4, false, false},   {20, 132, true, true},   {21, 16, true, false},
                      {22, 16, true, false},   {23, 776, true, false},  {24, 4, true, false}};
  for (const row& r : rows) {
    EXPECT_EQ(netplay_payload_size(r.type), r.size) << r.type;
    EXPECT_EQ(netplay_reliable(r.type), r.reliable) << r.type;
    EXPECT_EQ(netplay_relayed(r.type), r.relayed) << r.type;
  }
  // 9 and 25 lie just outside the known types. 0x1000a is a whole header, type 10 from slot 1, and
  // shows that the size lookup wants the bare type and does not mask the slot off itself.
  for (uint32_t other : {0u, 9u, 25u, 0x1000au}) EXPECT_EQ(netplay_payload_size(other), 0u) << other;
  EXPECT_EQ(header_type(make_header(17, 5)), 17);
  EXPECT_EQ(header_slot(make_header(17, 5)), 5);
}

// Fields are set to telling values, encoded and looked up at fixed offsets, so a reordered field
// fails here even if encoder and decoder still agree with each other. In the arrays the marks sit
// mostly in entry 1 or the last entry, since entry 0 alone would not show a wrong stride.
TEST(netplay_messages, fields_lie_at_their_offsets_and_decode_back) {
  text_payload chat;
  chat.header = make_header(netplay_chat, 3);
  std::snprintf(chat.text, sizeof chat.text, "%s", "ahoy");
  bytes b = encoded(chat);
  ASSERT_EQ(b.size(), 132u);
  // The slot fills the upper 16 bits and the type the lower 16: slot 3 and type 10 give
  // 0x0003000a.
  EXPECT_EQ(u32_at(b, 0), 0x0003000au);
  // Five bytes are compared, so the closing zero of the text counts too.
  EXPECT_EQ(std::memcmp(b.data() + 4, "ahoy", 5), 0);
  text_payload chat_back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &chat_back));
  EXPECT_STREQ(chat_back.text, "ahoy");
  EXPECT_EQ(chat_back.header, chat.header);

  weather_payload w = calm_weather();
  w.header = netplay_weather;
  w.time_of_day = 13.5f;
  w.cloud_cover = 0.25f;
  // Moved away from the starting 1000 so that the reserved 1000 at offset 44 cannot be mistaken
  // for the fog altitude, which belongs at 52.
  w.fog_alt = 300;
  w.use_buffet = 1;
  w.rain = 0.5f;
  w.thunder = 1;
  w.wave_cell = 2.5f;
  w.use_waves = 1;
  w.sea_r = 0.2f;
  w.current_z = -1.5f;
  b = encoded(w);
  ASSERT_EQ(b.size(), 152u);
  EXPECT_EQ(f32_at(b, 4), 13.5f);
  EXPECT_EQ(f32_at(b, 32), 0.25f);
  EXPECT_EQ(f32_at(b, 44), 1000.0f);  // reserved, as every sender puts it
  EXPECT_EQ(f32_at(b, 52), 300.0f);
  EXPECT_EQ(u32_at(b, 88), 1u);
  EXPECT_EQ(f32_at(b, 92), 0.5f);
  EXPECT_EQ(u32_at(b, 104), 1u);
  EXPECT_EQ(f32_at(b, 112), 2.5f);
  EXPECT_EQ(u32_at(b, 120), 1u);
  EXPECT_EQ(f32_at(b, 124), 0.2f);
  EXPECT_EQ(f32_at(b, 148), -1.5f);
  weather_payload w_back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &w_back));
  // Encoding the decoded weather again compares the whole wire image without naming each field. It
  // holds only because the values above are within range; one that the decoder had to pull in
  // would change its bytes.
  EXPECT_EQ(encoded(w_back), b);

  waypoints_payload wp;
  wp.count = 5;
  wp.east[0] = 1.5f;
  wp.north[0] = 2.5f;
  // The last altitude entry lies at 520 + 63 * 4 = 772 and ends the 776 bytes. It is far beyond
  // the count of 5, which shows that the arrays go out in full whatever the count.
  wp.altitude[63] = 7.0f;
  b = encoded(wp);
  ASSERT_EQ(b.size(), 776u);
  EXPECT_EQ(u32_at(b, 4), 5u);
  EXPECT_EQ(f32_at(b, 8), 1.5f);
  EXPECT_EQ(f32_at(b, 264), 2.5f);
  EXPECT_EQ(f32_at(b, 520 + 63 * 4), 7.0f);

  vehicle_list_payload list;
  list.count = 2;
  std::snprintf(list.names[1].data(), 40, "%s", "launch");
  list.east[1] = 10.25f;
  list.north[1] = 53.5f;
  list.altitude[1] = 4.0f;
  b = encoded(list);
  ASSERT_EQ(b.size(), 1256u);
  // Names take 40 bytes each from offset 8, so entry 1 starts at 48. The 24 names end at 968,
  // where the east values begin; north follows 96 bytes later at 1064 and altitude at 1160.
  EXPECT_EQ(std::memcmp(b.data() + 8 + 40, "launch", 7), 0);
  EXPECT_EQ(f32_at(b, 968 + 4), 10.25f);
  EXPECT_EQ(f32_at(b, 1064 + 4), 53.5f);
  EXPECT_EQ(f32_at(b, 1160 + 4), 4.0f);
  vehicle_list_payload list_back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &list_back));
  EXPECT_EQ(encoded(list_back), b);

  vehicle_added_payload added;
  std::snprintf(added.name, sizeof added.name, "%s", "skiff");
  added.east = 1;
  added.altitude = 3;
  b = encoded(added);
  ASSERT_EQ(b.size(), 56u);
  EXPECT_EQ(f32_at(b, 44), 1.0f);
  EXPECT_EQ(f32_at(b, 52), 3.0f);

  vehicle_state_payload state;
  state.index = 2;
  state.record.time = 777;
  state.record.throttle = 0.75f;
  b = encoded(state);
  ASSERT_EQ(b.size(), 148u);
  EXPECT_EQ(u32_at(b, 4), 2u);
  bytes record(vehicle_state_record_bytes);
  encode_state_record(state.record, record.data());
  // The record's own layout belongs to the state codec, so this checks only that its 132 bytes sit
  // unchanged behind the header and the index, from 8 up to 140.
  EXPECT_EQ(bytes(b.begin() + 8, b.begin() + 140), record);
  // With neither drive nor autopilot speed set, the tail must be written as zeros; bytes left
  // alone would still show the 0xee fill.
  EXPECT_EQ(bytes(b.begin() + 140, b.end()), bytes(8, 0));

  player_change_payload change;
  change.address = 0x0100007fu;  // 127.0.0.1, the first octet lowest
  change.port = 2502;
  change.slot = 4;
  b = encoded(change);
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(b[4], 127);
  EXPECT_EQ(b[7], 1);
  EXPECT_EQ(u32_at(b, 8), 2502u);
  EXPECT_EQ(u32_at(b, 12), 4u);

  player_table_payload table;
  table.count = 2;
  table.slots[1].address = 0x0200000au;
  table.slots[1].port = 40000;
  std::snprintf(table.slots[1].name, sizeof table.slots[1].name, "%s", "alice");
  b = encoded(table);
  ASSERT_EQ(b.size(), 776u);
  EXPECT_EQ(u32_at(b, 4), 2u);
  EXPECT_EQ(u32_at(b, 8 + 32), 0x0200000au);
  EXPECT_EQ(u32_at(b, 8 + 32 + 4), 40000u);
  // A slot is 32 bytes: address, port, then 24 bytes of name. Slot 1 starts at 8 + 32 = 40 and its
  // name at 48.
  EXPECT_EQ(std::memcmp(b.data() + 8 + 32 + 8, "alice", 6), 0);
  player_table_payload table_back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &table_back));
  EXPECT_STREQ(table_back.slots[1].name, "alice");

  header_payload ping{make_header(netplay_ping, 0)};
  EXPECT_EQ(encoded(ping), (bytes{18, 0, 0, 0}));
}

// Behind the record, in the eight bytes a sender that writes nothing leaves
// zero: whether the sender's user drives the vehicle and its autopilot.
// Bits without a meaning go; a speed that is no number takes the autopilot
// with it.
TEST(netplay_messages, a_state_carries_its_driver_and_autopilot_behind_the_record) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    const char* what;
    uint32_t word;
    float speed;
    uint32_t drive;
    float autopilot_speed;
  };
  // The mask counts from bit 0 and has to be shifted to where the modes lie in the drive word. It
  // stands for what must survive when a sender sets all 32 bits.
  const uint32_t all_modes = state_drive_modes << state_drive_modes_shift;
  const row rows[] = {
      {"nothing said", 0, 0.0f, 0, 0.0f},
      {"the user's, autopilot on its route at 3 m/s", 0x0703, 3.0f, 0x0703, 3.0f},
      {"no one's, autopilot off, astern", 0x0100, -2.5f, 0x0100, -2.5f},
      {"bits without a meaning", 0xffffffffu, 1.0f, state_drive_user | state_drive_autopilot | all_modes, 1.0f},
      {"a speed that is no number", 0x0703, nan, state_drive_user, 0.0f},
  };
  for (const row& r : rows) {
    vehicle_state_payload state;
    state.index = 1;
    state.drive = r.word;
    bytes b = encoded(state);
    ASSERT_EQ(b.size(), 148u);
    // The speed is patched into the encoded bytes, so the NaN reaches the decoder whatever the
    // encoder would do with it.
    put_f32(b, 144, r.speed);
    // The word goes out exactly as set, even 0xffffffff; dropping the meaningless bits is the
    // decoder's work. With a NaN speed, 0x0703 comes back as the user bit alone and a speed of 0.
    EXPECT_EQ(u32_at(b, 140), r.word) << r.what;
    vehicle_state_payload back;
    ASSERT_TRUE(decode_payload(b.data(), b.size(), &back)) << r.what;
    EXPECT_EQ(back.drive, r.drive) << r.what;
    EXPECT_EQ(back.autopilot_speed, r.autopilot_speed) << r.what;
  }
  // The loop above overwrote the speed after encoding, so the encoder's own placing of it at
  // offset 144 is checked here.
  vehicle_state_payload state;
  state.drive = state_drive_user;
  state.autopilot_speed = 3.0f;
  const bytes b = encoded(state);
  EXPECT_EQ(f32_at(b, 144), 3.0f);
}

// A list handed with a vehicle names it in the last east entry, which no
// list reaches; anything there that is no vehicle index names none.
TEST(netplay_messages, a_handed_list_names_its_vehicle_past_every_waypoint) {
  waypoints_payload w;
  w.count = netplay_waypoint_limit;
  name_handed_vehicle(w, 7);
  const bytes b = encoded(w);
  // The 64 east entries fill bytes 8 to 263, so the vehicle's number lies at 260, right before the
  // first north value. It travels as a float, hence 7.0f.
  EXPECT_EQ(f32_at(b, 8 + 4 * (netplay_waypoint_entries - 1)), 7.0f);
  waypoints_payload back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &back));
  EXPECT_EQ(handed_vehicle(back), 7);
  // A negative number, a fraction, the first index past the limit and a NaN must each give -1, and
  // not be rounded or cast into some vehicle's index.
  for (float x : {-1.0f, 2.5f, static_cast<float>(netplay_vehicle_limit), std::numeric_limits<float>::quiet_NaN()}) {
    w.east[netplay_waypoint_entries - 1] = x;
    EXPECT_EQ(handed_vehicle(w), -1) << x;
  }
}

TEST(netplay_messages, every_sea_colour_byte_survives_the_trip) {
  // All 256 values are tried because a rounding slip in the way to float and back could hit just a
  // few of them.
  for (int32_t v = 0; v <= 255; ++v) {
    weather_payload w;
    w.sea_r = w.sea_g = w.sea_b = sea_channel_to_wire(v);
    const bytes b = encoded(w);
    weather_payload back;
    ASSERT_TRUE(decode_payload(b.data(), b.size(), &back));
    EXPECT_EQ(sea_channel_from_wire(back.sea_r), v);
    EXPECT_EQ(sea_channel_from_wire(back.sea_b), v);
  }
}

// Finite values out of range are pulled to the nearer end and the payload is still taken: 3
// becomes 1 and -1 becomes 0. That differs from a NaN, for which the malformed payload test
// expects a refusal.
TEST(netplay_messages, cover_intensities_and_sea_colour_come_into_0_to_1) {
  weather_payload w;
  w.cloud_cover = 3;
  w.rain = -1;
  w.snow = 1e30f;
  w.sea_g = 7;
  const bytes b = encoded(w);
  weather_payload back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &back));
  EXPECT_EQ(back.cloud_cover, 1.0f);
  EXPECT_EQ(back.rain, 0.0f);
  EXPECT_EQ(back.snow, 1.0f);
  EXPECT_EQ(sea_channel_from_wire(back.sea_g), 255);
}

// Each weather value a peer sends comes into the range its control on the
// weather, advanced weather or water page allows; the values a program
// starts with pass unchanged.
TEST(netplay_messages, weather_values_are_held_to_what_the_pages_allow) {
  const weather_payload calm = calm_weather();
  const bytes calm_bytes = encoded(calm);
  weather_payload calm_back;
  ASSERT_TRUE(decode_payload(calm_bytes.data(), calm_bytes.size(), &calm_back));
  EXPECT_EQ(encoded(calm_back), calm_bytes);

  constexpr float huge = 1e30f, two_pi = 6.2831853f;
  struct row {
    const char* what;
    size_t offset;
    float sent;
    // A pointer to member lets one loop read back a different field for each row. It must name the
    // field that lies at the row's offset, or the row would check a value it never changed.
    float weather_payload::*field;
    float least, most;  // where the held value must lie
  };
  // Where least equals most the clamped value is known exactly. Directions wrap instead of
  // stopping at an end: 7 gives 7 - 6.2832 = 0.7168, and -1 gives 5.2832. For a huge direction and
  // for the wave cell the rows ask only that the result lies in range.
  const row rows[] = {
      {"time of day past midnight", 4, huge, &weather_payload::time_of_day, 24.0f, 24.001f},
      {"time of day below 0", 4, -5, &weather_payload::time_of_day, 0, 0},
      {"date past the last year", 8, huge, &weather_payload::time_offset, 4704, 4704},
      {"date before the first", 8, -huge, &weather_payload::time_offset, 0, 0},
      {"wind direction past a turn", 12, 7, &weather_payload::wind_direction, 7 - two_pi - 1e-5f, 7 - two_pi + 1e-5f},
      {"wind direction below 0", 12, -1, &weather_payload::wind_direction, two_pi - 1 - 1e-5f, two_pi - 1 + 1e-5f},
      {"wind direction huge", 12, huge, &weather_payload::wind_direction, 0, two_pi},
      {"wind speed", 16, huge, &weather_payload::wind_speed, 25.5f, 25.5f},
      {"wind speed below 0", 16, -3, &weather_payload::wind_speed, 0, 0},
      {"visibility", 20, huge, &weather_payload::fog_air, 25628, 25628},
      {"visibility 0", 20, 0, &weather_payload::fog_air, 128, 128},
      {"visibility under water", 24, huge, &weather_payload::fog_sea, 255, 255},
      {"visibility under water 0", 24, 0, &weather_payload::fog_sea, 1, 1},
      {"visibility above the fog", 28, huge, &weather_payload::fog_above, 304800, 304800},
      {"fog altitude", 52, huge, &weather_payload::fog_alt, 6375, 6375},
      {"fog altitude below 0", 52, -huge, &weather_payload::fog_alt, 0, 0},
      {"cloud base", 56, huge, &weather_payload::cloud_base, 6375, 6375},
      {"gust size 0", 76, 0, &weather_payload::buffet_cell_size, 1, 1},
      {"gust size", 76, huge, &weather_payload::buffet_cell_size, 25.5f, 25.5f},
      {"gust speed across", 80, huge, &weather_payload::buffet_scale_x, 10.2f, 10.2f},
      {"gust speed up", 84, -huge, &weather_payload::buffet_scale_y, 0, 0},
      {"swell", 108, huge, &weather_payload::k_swell, 5.1f, 5.1f},
      {"wave cell", 112, huge, &weather_payload::wave_cell, 0.5f, 14},
      {"wave cell 0", 112, 0, &weather_payload::wave_cell, 0.5f, 14},
      {"bump", 116, huge, &weather_payload::k_bump, 1, 1},
      {"wave height", 136, huge, &weather_payload::wave_height, 12.75f, 12.75f},
      {"wave height 0: a calm sea", 136, 0, &weather_payload::wave_height, 0, 0},
      {"wave height below 0", 136, -huge, &weather_payload::wave_height, 0, 0},
      {"water level", 140, huge, &weather_payload::water_level, 32767, 32767},
      {"water level below", 140, -huge, &weather_payload::water_level, -32768, -32768},
      {"current east", 144, huge, &weather_payload::current_x, 10.19f, 10.2f},
      {"current north", 148, -huge, &weather_payload::current_z, -10.2f, -10.19f},
  };
  for (const row& r : rows) {
    bytes b = calm_bytes;
    put_f32(b, r.offset, r.sent);
    weather_payload back;
    ASSERT_TRUE(decode_payload(b.data(), b.size(), &back)) << r.what;
    const float v = back.*r.field;
    // Single precision of the ends: a few units in the last place.
    EXPECT_GE(v, r.least - 1e-6f * (1 + std::fabs(r.least))) << r.what;
    // The slack grows with the size of the end: about 0.033 at 32767, but only 0.000001 at 0.
    EXPECT_LE(v, r.most + 1e-6f * (1 + std::fabs(r.most))) << r.what;
  }
  // A current faster than the page allows keeps its direction.
  bytes b = calm_bytes;
  // The limit applies to the length of the current, not to each axis. 30 east and -40 north have
  // length 50, so they scale by 10.2 / 50 to 6.12 and -8.16; clamping the axes apart would give
  // 10.2 and -10.2 and turn the current.
  put_f32(b, 144, 30);
  put_f32(b, 148, -40);
  weather_payload back;
  ASSERT_TRUE(decode_payload(b.data(), b.size(), &back));
  EXPECT_NEAR(back.current_x, 10.2f * 0.6f, 1e-4f);
  EXPECT_NEAR(back.current_z, -10.2f * 0.8f, 1e-4f);
}

// A place a peer names must lie in the world the scene can hold, in every
// payload that names places; an entry beyond a payload's count is no place.
TEST(netplay_messages, places_outside_the_world_are_told_apart_in_every_payload_that_names_them) {
  const float inf = std::numeric_limits<float>::infinity();
  struct place {
    const char* what;
    float east, north, altitude;
    bool in_world;
  };
  const place places[] = {
      {"the harbour", 10.5f, 53.25f, 2.0f, true},
      {"past the date line", -200.0f, 10.0f, 0.0f, true},
      {"more than a turn east", 361.0f, 0.0f, 0.0f, false},
      {"more than a turn west", -361.0f, 0.0f, 0.0f, false},
      {"the south pole", 0.0f, -90.0f, 0.0f, true},
      {"past the north pole", 0.0f, 90.5f, 0.0f, false},
      {"on the deepest sea floor", 0.0f, 0.0f, -10994.0f, true},
      {"below it", 0.0f, 0.0f, -11001.0f, false},
      {"high above the globe", 0.0f, 0.0f, 6.0e6f, true},
      {"farther than an earth radius", 0.0f, 0.0f, 7.0e6f, false},
      {"1e30 everywhere", 1e30f, 1e30f, 1e30f, false},
      {"an infinite altitude", 0.0f, 0.0f, inf, false},
  };
  // The first row must remain a place within the world, as it fills entry 0 of the lists below.
  const place& harbour = places[0];
  for (const place& p : places) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(netplay_place_in_world(p.east, p.north, p.altitude), p.in_world);
    EXPECT_EQ(places_in_world(position_payload{11, p.east, p.north, p.altitude}), p.in_world);
    vehicle_added_payload added{15, "skiff"};
    added.east = p.east;
    added.north = p.north;
    added.altitude = p.altitude;
    EXPECT_EQ(places_in_world(added), p.in_world);

    waypoints_payload w;
    vehicle_list_payload list;
    // Entry 0 is the harbour and entry 1 the place under test. With a count of 2 the verdict has
    // to follow the second entry, so a check that stopped at the first would fail. With a count of
    // 1 the same bad place is beyond the count and must not matter, even at 1e30.
    for (size_t i : {0, 1}) {
      const place& at = i == 0 ? harbour : p;
      w.east[i] = list.east[i] = at.east;
      w.north[i] = list.north[i] = at.north;
      w.altitude[i] = list.altitude[i] = at.altitude;
    }
    w.count = list.count = 2;
    EXPECT_EQ(places_in_world(w), p.in_world);
    EXPECT_EQ(places_in_world(list), p.in_world);
    w.count = list.count = 1;
    EXPECT_TRUE(places_in_world(w));
    EXPECT_TRUE(places_in_world(list));
  }
}

// Each case is a sound payload of its type with one thing made wrong.
TEST(netplay_messages, malformed_payloads_are_refused_and_leave_the_buffer) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    const char* what;
    uint32_t type;
    int32_t length_change;
    void (*spoil)(bytes&);
  };
  // The spoilers are plain function pointers, so their lambdas cannot capture the local NaN. A
  // static variable can be used without a capture.
  static float bad_value;
  bad_value = nan;
  // The numbers sit on the first refused value: 64 waypoints, 24 vehicles, vehicle index 23, slot
  // 24. A -1 is sent as 0xffffffff, which must fail whether the decoder reads it as signed or
  // unsigned.
  const row rows[] = {
      {"short chat", 10, -1, nullptr},
      {"long chat", 10, +1, nullptr},
      {"chat without its end", 10, 0, [](bytes& b) { std::memset(b.data() + 4, 'x', 128); }},
      {"empty position", 11, -12, nullptr},
      {"position NaN", 11, 0, [](bytes& b) { put_f32(b, 4, bad_value); }},
      {"altitude NaN", 11, 0, [](bytes& b) { put_f32(b, 12, bad_value); }},
      {"weather NaN wind", 12, 0, [](bytes& b) { put_f32(b, 16, bad_value); }},
      {"weather NaN current", 12, 0, [](bytes& b) { put_f32(b, 148, bad_value); }},
      {"short weather", 12, -4, nullptr},
      {"waypoints -1", 13, 0, [](bytes& b) { put_u32(b, 4, static_cast<uint32_t>(-1)); }},
      {"waypoints 64", 13, 0, [](bytes& b) { put_u32(b, 4, 64); }},
      {"waypoint NaN within the count", 13, 0,
       [](bytes& b) {
         // The count comes first so that the NaN counts: 264 + 8 is north of waypoint 2, the last
         // one within a count of 3.
         put_u32(b, 4, 3);
         put_f32(b, 264 + 8, bad_value);
       }},
      {"vehicles 24", 14, 0, [](bytes& b) { put_u32(b, 4, 24); }},
      {"vehicles -3", 14, 0, [](bytes& b) { put_u32(b, 4, static_cast<uint32_t>(-3)); }},
      {"vehicle name without its end", 14, 0,
       [](bytes& b) {
         put_u32(b, 4, 1);
         // Fills all 40 bytes of name 0, leaving no room for a closing zero. The count of 1 makes
         // that name part of the list.
         std::memset(b.data() + 8, 'v', 40);
       }},
      {"vehicle altitude NaN", 14, 0,
       [](bytes& b) {
         put_u32(b, 4, 1);
         put_f32(b, 1160, bad_value);
       }},
      {"added name without its end", 15, 0, [](bytes& b) { std::memset(b.data() + 4, 'v', 40); }},
      {"added east NaN", 15, 0, [](bytes& b) { put_f32(b, 44, bad_value); }},
      {"removed -1", 16, 0, [](bytes& b) { put_u32(b, 4, static_cast<uint32_t>(-1)); }},
      {"removed 23", 16, 0, [](bytes& b) { put_u32(b, 4, 23); }},
      {"state 23", 17, 0, [](bytes& b) { put_u32(b, 4, 23); }},
      {"short state", 17, -8, nullptr},
      {"long ping", 18, 4, nullptr},
      {"hello without its end", 20, 0, [](bytes& b) { std::memset(b.data() + 4, 'n', 128); }},
      {"joined slot 24", 21, 0, [](bytes& b) { put_u32(b, 12, 24); }},
      {"left slot -1", 22, 0, [](bytes& b) { put_u32(b, 12, static_cast<uint32_t>(-1)); }},
      {"table count 0", 23, 0, [](bytes& b) { put_u32(b, 4, 0); }},
      {"table count 25", 23, 0, [](bytes& b) { put_u32(b, 4, 25); }},
      {"table name without its end", 23, 0,
       [](bytes& b) {
         put_u32(b, 4, 2);
         std::memset(b.data() + 8 + 32 + 8, 'p', 24);
       }},
      {"short closed", 24, -1, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const size_t size = netplay_payload_size(r.type);
    bytes b(size, 0);
    put_u32(b, 0, r.type);
    // Table payloads need a host in their table to be sound.
    if (r.type == 23) put_u32(b, 4, 1);
    if (r.spoil) r.spoil(b);
    // Resized only after spoiling, because the spoilers write at offsets of the full size. An
    // empty position is 16 - 12 = 4 bytes, the header alone.
    b.resize(static_cast<size_t>(static_cast<int64_t>(size) + r.length_change), 0);
    // The same bytes unspoilt and at the right length are taken: the case
    // tests what it says.
    bytes sound(size, 0);
    put_u32(sound, 0, r.type);
    if (r.type == 23) put_u32(sound, 4, 1);

    // The marker holds values unlike a fresh payload's, and its encoding before and after the
    // refusal must match, so a decoder that filled some fields before finding the fault would be
    // caught. The sound bytes then go into the same buffer and must be taken.
    auto refused = [&](auto marker) {
      auto buffer = marker;
      const bytes before = encoded(buffer);
      EXPECT_FALSE(decode_payload(b.data(), b.size(), &buffer));
      EXPECT_EQ(encoded(buffer), before);
      EXPECT_TRUE(decode_payload(sound.data(), sound.size(), &buffer));
    };
    // Picks the struct that belongs to the type. Chat and hello share the text payload, joined and
    // left the player change; ping, pong and closed have nothing but a header and fall to the
    // default.
    switch (r.type) {
      case 10:
      case 20: refused(text_payload{7, "kept"}); break;
      case 11: refused(position_payload{7, 1, 2, 3}); break;
      case 12: refused(weather_payload{7}); break;
      case 13: refused(waypoints_payload{7, 2}); break;
      case 14: refused(vehicle_list_payload{7, 1}); break;
      case 15: refused(vehicle_added_payload{7, "kept"}); break;
      case 16: refused(vehicle_removed_payload{7, 1}); break;
      case 17: refused(vehicle_state_payload{7, 1}); break;
      case 21:
      case 22: refused(player_change_payload{7, 1, 2, 3}); break;
      case 23: refused(player_table_payload{7, 1}); break;
      default: refused(header_payload{7}); break;
    }
  }
}

TEST(netplay_messages, nothing_is_read_from_a_missing_or_empty_payload) {
  text_payload t;
  // The length claims a full chat, so the null pointer itself has to be the reason for refusal.
  EXPECT_FALSE(decode_payload(nullptr, 132, &t));
  const uint8_t one = 10;
  EXPECT_FALSE(decode_payload(&one, 0, &t));
  header_payload h;
  // Just one byte lies behind the pointer while a header takes four, so the length must be checked
  // before anything is read.
  EXPECT_FALSE(decode_payload(&one, 1, &h));
}

}  // namespace
