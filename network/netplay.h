#pragma once
#include <array>
#include <cstdint>

// Scene message types and the slot that addresses every player.
constexpr int32_t scene_message_weather = 12;
constexpr int32_t every_player_slot = 99;

// The multi-player session with its player table.
struct netplay_player {
  uint8_t header[8] = {};
  char name[24] = {};
};

// A vehicle a peer asks every player to load: its folder name (NUL within
// the 40 bytes), longitude and latitude in degrees, absolute altitude in m.
struct remote_vehicle_request {
  char name[40] = {};
  float east = 0, north = 0, altitude = 0;
};

struct netplay_session {
  bool running = false;
  bool connected = false;
  // The last vehicle request received.
  remote_vehicle_request received_vehicle;
  int32_t player_count = 0;
  int32_t own_player = 0;
  std::array<netplay_player, 24> players{};

  // Once per scene update: connects, disconnects and received messages.
  void poll();

  // Fills the scene message of the type (12 the weather) from the live state
  // and sends it to the player in the slot, 99 for every player. No session
  // layer exists yet, so nothing is sent: false.
  bool send_scene_message(int32_t type, int32_t slot);
  // Test hook: called with the type and slot of every scene message asked
  // for; null for none.
  static void (*scene_message_hook)(int32_t type, int32_t slot);

  // The last vehicle list received: count, folder names and positions
  // (degrees east and north, absolute altitude m).
  int32_t received_vehicle_count = 0;
  std::array<std::array<char, 40>, 24> received_names{};
  std::array<float, 24> received_east{};
  std::array<float, 24> received_north{};
  std::array<float, 24> received_altitude{};
  // Loads the received vehicles unless the scene already holds that list.
  void sync_vehicle_list();

  // Adds the received vehicle to the scene at its position; a name that is
  // not one plain folder name, a position that is not a number, or a
  // vehicle the folder lacks is reported and skipped. False then.
  bool load_remote_vehicle();
};
