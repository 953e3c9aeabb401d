#pragma once
#include <array>
#include <cstdint>

// The multi-player session with its player table.
struct netplay_player {
  uint8_t header[8] = {};
  char name[24] = {};
};

struct netplay_session {
  bool running = false;
  int32_t player_count = 0;
  int32_t own_player = 0;
  std::array<netplay_player, 24> players{};

  // Once per scene update: connects, disconnects and received messages.
  void poll();

  // The last vehicle list received: count, folder names and positions
  // (degrees east and north, absolute altitude m).
  int32_t received_vehicle_count = 0;
  std::array<std::array<char, 40>, 24> received_names{};
  std::array<float, 24> received_east{};
  std::array<float, 24> received_north{};
  std::array<float, 24> received_altitude{};
  // Loads the received vehicles unless the scene already holds that list.
  void sync_vehicle_list();
};
