// Netplay payloads as a peer sends them: the input is one payload, header
// first. A payload its decoder takes must encode to a payload the decoder
// takes again unchanged, with its counts and slots inside their arrays,
// its texts terminated, its weather within the pages' ranges and, as the
// session takes them, its places in the world; applied to a client's
// session (over a scene table that only checks what reaches it), it must
// leave the player table sound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "network/netplay.h"

namespace {

void check_text(const char* text, size_t n) {
  if (!std::memchr(text, 0, n)) std::abort();
}

int32_t clock_ms(netplay_session&) { return 0; }
void text_sink(netplay_session&, const char* text) { check_text(text, 4096); }
void sound(netplay_session&, int32_t) {}
void nothing(netplay_session&) {}
void fill_position(netplay_session&, position_payload&) {}
void fill_weather(netplay_session&, weather_payload&) {}
void fill_waypoints(netplay_session&, waypoints_payload&) {}
void fill_vehicle_list(netplay_session&, vehicle_list_payload&) {}
bool fill_vehicle_added(netplay_session&, vehicle_added_payload&) { return false; }
void apply_position(netplay_session&, const position_payload& p) {
  if (!netplay_place_in_world(p.east, p.north, p.altitude)) std::abort();
}
void apply_weather(netplay_session&, const weather_payload& p) {
  if (!(p.rain >= 0 && p.rain <= 1 && p.cloud_cover >= 0 && p.cloud_cover <= 1 && p.sea_r >= 0 && p.sea_r <= 1))
    std::abort();
  // A few of the pages' ends: the wind, the visibility and the water level.
  if (!(p.wind_speed >= 0 && p.wind_speed <= 25.5f && p.fog_air >= 128 && std::fabs(p.water_level) <= 32768))
    std::abort();
}
void apply_waypoints(netplay_session&, const waypoints_payload& p, int32_t) {
  if (p.count < 0 || p.count > netplay_waypoint_limit || !places_in_world(p)) std::abort();
}
void apply_vehicle_list(netplay_session&, const vehicle_list_payload& p) {
  if (p.count < 0 || p.count > netplay_vehicle_limit) std::abort();
  for (int32_t i = 0; i < p.count; ++i) check_text(p.names[static_cast<size_t>(i)].data(), netplay_vehicle_name_size);
}
bool apply_vehicle_added(netplay_session&, const vehicle_added_payload& p) {
  check_text(p.name, sizeof p.name);
  return true;
}
bool remove_vehicle(netplay_session&, int32_t index) {
  if (index < 0 || index >= netplay_vehicle_limit) std::abort();
  return true;
}
bool push_state(netplay_session&, int32_t index, const vehicle_state_record&, int32_t, const char* sender) {
  if (index < 0 || index >= netplay_vehicle_limit) std::abort();
  check_text(sender, netplay_name_size);
  return true;
}
void release(netplay_session&, int32_t) {}

constexpr netplay_scene checking_table{
    clock_ms,      text_sink,     text_sink,        text_sink,          sound,         nothing,
    fill_position, fill_weather,  fill_waypoints,   fill_vehicle_list,  fill_vehicle_added, text_sink,
    apply_position, apply_weather, apply_waypoints, apply_vehicle_list, apply_vehicle_added, remove_vehicle,
    push_state,    release,
};

netplay_session* session = nullptr;

// Decodes into the buffer, checks the round trip, and answers whether the
// payload was taken.
template <class P>
bool take(const uint8_t* data, size_t size, P* buffer) {
  if (!decode_payload(data, size, buffer)) return false;
  uint8_t once[netplay_max_payload], twice[netplay_max_payload];
  const size_t n = encode_payload(*buffer, once);
  if (n != size) std::abort();
  P again;
  if (!decode_payload(once, n, &again)) std::abort();
  if (encode_payload(again, twice) != n || std::memcmp(once, twice, n) != 0) std::abort();
  return true;
}

bool take_payload(uint16_t type, const uint8_t* data, size_t size) {
  netplay_session& s = *session;
  switch (type) {
    case netplay_chat:
    case netplay_hello: return take(data, size, &s.chat);
    case netplay_position: return take(data, size, &s.position) && places_in_world(s.position);
    case netplay_weather: return take(data, size, &s.weather);
    case netplay_waypoints: return take(data, size, &s.waypoints) && places_in_world(s.waypoints);
    case netplay_vehicle_list: return take(data, size, &s.vehicle_list) && places_in_world(s.vehicle_list);
    case netplay_vehicle_added: return take(data, size, &s.vehicle_added) && places_in_world(s.vehicle_added);
    case netplay_vehicle_removed: return take(data, size, &s.vehicle_removed);
    case netplay_vehicle_state: return take(data, size, &s.vehicle_state);
    case netplay_player_joined:
    case netplay_player_left: return take(data, size, &s.player_change);
    case netplay_player_table: return take(data, size, &s.player_table);
    default: return take(data, size, &s.ping);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  session = new netplay_session;
  session->scene_link = checking_table;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  netplay_session& s = *session;
  // A client in a full session, as the most a peer can have it hold.
  s.is_host = false;
  s.player_count = netplay_slot_count;
  s.own_slot = 3;
  for (int32_t i = 0; i < netplay_slot_count; ++i) {
    player_slot& p = s.players[static_cast<size_t>(i)];
    p.address = static_cast<uint32_t>(i + 1);
    p.port = 2502;
    std::memcpy(p.name, "player", 7);
  }
  const uint32_t header = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                          static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  const uint16_t type = header_type(header);
  const int32_t slot = header_slot(header);
  if (!take_payload(type, data, size) || slot >= s.player_count) return 0;
  if (type == netplay_vehicle_state)
    s.apply_vehicle_controls(s.players[static_cast<size_t>(slot)]);
  else
    s.apply_scene_message(header, slot);
  if (s.player_count < 0 || s.player_count > netplay_slot_count) std::abort();
  if (s.own_slot < 0 || s.own_slot >= netplay_slot_count) std::abort();
  for (const player_slot& p : s.players) check_text(p.name, sizeof p.name);
  return 0;
}
