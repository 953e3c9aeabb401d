#pragma once
// The netplay payloads: one ENet packet each, a fixed size per type, every
// field little-endian at its fixed offset. Every payload starts with a
// 32-bit header: the type in the low half and, in what the host relays, the
// originating slot in the high half.
//
// Encoding and decoding go field by field (never by copying a struct), and
// decoding refuses a payload a peer could not have built: a length other
// than its type's, a count or slot outside its arrays, a text without its
// end, a position that is not a number.
#include <array>
#include <cstddef>
#include <cstdint>

#include "vehicle/vehicle_state_record.h"

// Slot 99 addresses every player (from a client: the host).
constexpr int32_t every_player_slot = 99;
constexpr int32_t netplay_slot_count = 24;
constexpr int32_t netplay_name_size = 24;
constexpr int32_t netplay_text_size = 128;
constexpr int32_t netplay_vehicle_name_size = 40;
// Waypoint arrays hold 64 entries; the shared list holds at most 63.
constexpr int32_t netplay_waypoint_entries = 64;
constexpr int32_t netplay_waypoint_limit = 63;
// Vehicle list arrays hold 24 entries; the scene holds at most 23.
constexpr int32_t netplay_vehicle_entries = 24;
constexpr int32_t netplay_vehicle_limit = 23;
// The largest payload (the vehicle list); ENet refuses anything longer.
constexpr size_t netplay_max_payload = 1256;

enum netplay_message_type : uint16_t {
  netplay_chat = 10,
  netplay_position = 11,
  netplay_weather = 12,
  netplay_waypoints = 13,
  netplay_vehicle_list = 14,
  netplay_vehicle_added = 15,
  netplay_vehicle_removed = 16,
  netplay_vehicle_state = 17,
  netplay_ping = 18,
  netplay_pong = 19,
  netplay_hello = 20,
  netplay_player_joined = 21,
  netplay_player_left = 22,
  netplay_player_table = 23,
  netplay_session_closed = 24,
};

constexpr uint16_t header_type(uint32_t header) { return static_cast<uint16_t>(header & 0xffffu); }
constexpr int32_t header_slot(uint32_t header) { return static_cast<int32_t>(header >> 16); }
constexpr uint32_t make_header(uint32_t type, int32_t slot) {
  return (type & 0xffffu) | (static_cast<uint32_t>(slot) << 16);
}

// The payload size of a type; 0 for a number that is no type.
size_t netplay_payload_size(uint32_t type);
bool netplay_reliable(uint32_t type);
// The types the host passes on to the other clients.
bool netplay_relayed(uint32_t type);

// One entry of the player table, 32 bytes on the wire. The address is IPv4
// with the first octet in the lowest byte (as ENet keeps it); 0 marks a
// free slot. The port is in host order.
struct player_slot {
  uint32_t address = 0;
  int32_t port = 0;
  char name[netplay_name_size] = {};
};
// What vehicles driven by this slot's player carry: address + port, wrapping.
int32_t owner_key(const player_slot& s);

// Types 10 chat and 20 hello: a line of text, or the sender's name.
struct text_payload {
  uint32_t header = 0;
  char text[netplay_text_size] = {};
};

// Type 11: the sender's camera, degrees east and north, absolute altitude m.
struct position_payload {
  uint32_t header = 0;
  float east = 0, north = 0, altitude = 0;
};

// Type 12. Visibilities and heights in m, wind in m/s toward the direction
// (radians), intensities and cover 0..1, sea colour 0..1 per channel.
struct weather_payload {
  uint32_t header = 0;
  float time_of_day = 0, time_offset = 0, wind_direction = 0, wind_speed = 0;
  float fog_air = 0, fog_sea = 0, fog_above = 0, cloud_cover = 0;
  float fog_alt = 0, cloud_base = 0;
  float buffet_cell_size = 0, buffet_scale_x = 0, buffet_scale_y = 0;
  uint8_t use_buffet = 0;
  float rain = 0, hail = 0, snow = 0;
  uint8_t thunder = 0;
  float k_swell = 0, wave_cell = 0, k_bump = 0;
  uint8_t use_waves = 0;
  float sea_r = 0, sea_g = 0, sea_b = 0;
  float wave_height = 0, water_level = 0, current_x = 0, current_z = 0;
};

// Type 13: the shared waypoints, degrees and m; entries from count on are
// whatever the sender's buffer held.
struct waypoints_payload {
  uint32_t header = 0;
  int32_t count = 0;
  std::array<float, netplay_waypoint_entries> east{}, north{}, altitude{};
};
// A list the host hands to the one player who took a vehicle it stepped
// (under that player's own slot: the list of the vehicle that player
// drives) names that vehicle, by its index in the scene's vehicle array,
// in the last east entry, which no list reaches.
void name_handed_vehicle(waypoints_payload& p, int32_t index);
// The vehicle index a handed list names; -1 for none.
int32_t handed_vehicle(const waypoints_payload& p);
// The same waypoints: the count and each listed place.
bool same_waypoints(const waypoints_payload& a, const waypoints_payload& b);

// Type 14: the sender's vehicles by folder name and place.
struct vehicle_list_payload {
  uint32_t header = 0;
  int32_t count = 0;
  std::array<std::array<char, netplay_vehicle_name_size>, netplay_vehicle_entries> names{};
  std::array<float, netplay_vehicle_entries> east{}, north{}, altitude{};
};

// Type 15: a vehicle the sender added, by folder name and place.
struct vehicle_added_payload {
  uint32_t header = 0;
  char name[netplay_vehicle_name_size] = {};
  float east = 0, north = 0, altitude = 0;
};

// Type 16: the index of a vehicle the sender deleted.
struct vehicle_removed_payload {
  uint32_t header = 0;
  int32_t index = 0;
};

// Type 17: one state record of a vehicle of the sender's scene, and in the
// eight bytes behind it (left zero by a sender that writes nothing there,
// and skipped by one that reads nothing there) what the sender holds of the
// vehicle beside the record: whether its user drives it, and its autopilot.
// A host steps every vehicle no player drives, so its states alone do not
// tell its user's vehicle from the others.
struct vehicle_state_payload {
  uint32_t header = 0;
  int32_t index = 0;
  vehicle_state_record record{};
  // The bits below, at byte 140.
  uint32_t drive = 0;
  // The speed the autopilot holds, m/s (astern negative), at byte 144.
  float autopilot_speed = 0;
};
// Bits of `vehicle_state_payload::drive`: the sender's user drives the
// vehicle; its autopilot is engaged; its autopilot's modes (the `ap_flags`
// bits of vehicle/autopilot.h) from bit 8.
constexpr uint32_t state_drive_user = 1;
constexpr uint32_t state_drive_autopilot = 2;
constexpr int32_t state_drive_modes_shift = 8;
constexpr uint32_t state_drive_modes = 0x3f;

// Types 21 player joined and 22 player left, as the host sees the player.
struct player_change_payload {
  uint32_t header = 0;
  uint32_t address = 0;
  int32_t port = 0;
  int32_t slot = 0;
};

// Type 23: the host's whole table.
struct player_table_payload {
  uint32_t header = 0;
  int32_t count = 0;
  std::array<player_slot, netplay_slot_count> slots{};
};

// Types 18 ping, 19 pong and 24 session closed.
struct header_payload {
  uint32_t header = 0;
};

// Where a place a peer names may lie: degrees east within one turn of the
// prime meridian either way (the scenery projection does not wrap at the
// date line, so places beyond a scenery that reaches it count on past
// 180), degrees north -90..90, and an altitude from below the deepest sea
// floor to one earth radius above the sea; the ranges of the vehicles'
// values (vehicle_state_codec.h) hold them.
bool netplay_place_in_world(float east, float north, float altitude);
// Every place a payload names, up to its count, lies in the world.
bool places_in_world(const position_payload& p);
bool places_in_world(const waypoints_payload& p);
bool places_in_world(const vehicle_list_payload& p);
bool places_in_world(const vehicle_added_payload& p);

// Brings every weather value into the range its control on the weather,
// advanced weather or water page allows: the wind's direction wrapped into
// one turn, a current too fast shortened along its direction. The values
// must be finite. A received weather and a situation's both pass here.
void hold_weather(weather_payload& w);

// The sea colour travels as byte / 255 and comes back as 255 times the
// value, truncated, which gives every byte back unchanged.
float sea_channel_to_wire(int32_t byte);
int32_t sea_channel_from_wire(float value);

// Each writes exactly its type's size into `out` and returns it.
size_t encode_payload(const text_payload& p, uint8_t* out);
size_t encode_payload(const position_payload& p, uint8_t* out);
size_t encode_payload(const weather_payload& p, uint8_t* out);
size_t encode_payload(const waypoints_payload& p, uint8_t* out);
size_t encode_payload(const vehicle_list_payload& p, uint8_t* out);
size_t encode_payload(const vehicle_added_payload& p, uint8_t* out);
size_t encode_payload(const vehicle_removed_payload& p, uint8_t* out);
size_t encode_payload(const vehicle_state_payload& p, uint8_t* out);
size_t encode_payload(const player_change_payload& p, uint8_t* out);
size_t encode_payload(const player_table_payload& p, uint8_t* out);
size_t encode_payload(const header_payload& p, uint8_t* out);

// Each is false, leaving `p` as it was, for a payload that is not a sound
// one of its type (see above). Every weather value comes into the range
// its control on the weather, advanced weather or water page allows (the
// wind's direction wrapped into one turn, a current too fast shortened
// along its direction).
bool decode_payload(const uint8_t* in, size_t size, text_payload* p);
bool decode_payload(const uint8_t* in, size_t size, position_payload* p);
bool decode_payload(const uint8_t* in, size_t size, weather_payload* p);
bool decode_payload(const uint8_t* in, size_t size, waypoints_payload* p);
bool decode_payload(const uint8_t* in, size_t size, vehicle_list_payload* p);
bool decode_payload(const uint8_t* in, size_t size, vehicle_added_payload* p);
bool decode_payload(const uint8_t* in, size_t size, vehicle_removed_payload* p);
bool decode_payload(const uint8_t* in, size_t size, vehicle_state_payload* p);
bool decode_payload(const uint8_t* in, size_t size, player_change_payload* p);
bool decode_payload(const uint8_t* in, size_t size, player_table_payload* p);
bool decode_payload(const uint8_t* in, size_t size, header_payload* p);
