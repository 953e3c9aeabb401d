#pragma once
#include <array>
#include <cstdint>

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

  // A scene message filled from the live state (11 the camera position, 12
  // the weather, 13 the shared waypoints) to one player, or to every player
  // with slot 99. False when nothing was sent.
  bool send_scene_message(int32_t type, int32_t slot);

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
